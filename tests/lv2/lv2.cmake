# The LV2 wrapper: its ports against the parameter operations, the same samples
# as the VST 2 entry, hosts that misbehave, the heap on the audio path, and the
# bundle in real LV2 hosts (lilv's tools, ffmpeg, Ardour).
foreach(frame ${TOVRASK_VARIANTS})
  add_executable(lv2_test_${frame}
    ${CMAKE_CURRENT_LIST_DIR}/port_mapping_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_instance_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/descriptor_test.cpp)
  target_link_libraries(lv2_test_${frame} PRIVATE tovrask_lv2_wrapper_${frame} tovrask_test_support
                        PkgConfig::LV2 GTest::gtest_main ${CMAKE_DL_LIBS})
  target_compile_definitions(lv2_test_${frame} PRIVATE
    TOVRASK_LV2_LIBRARY="$<TARGET_FILE:tovrask_lv2_${frame}>")
  add_dependencies(lv2_test_${frame} tovrask_lv2_${frame})
  gtest_discover_tests(lv2_test_${frame} TEST_PREFIX "${frame}." DISCOVERY_TIMEOUT 60)

  # The heap counter replaces the allocator, as the sanitizers do: built without them.
  if(NOT TOVRASK_SANITIZE)
    add_executable(lv2_allocation_test_${frame} ${CMAKE_CURRENT_LIST_DIR}/allocation_test.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/heap_counter.cpp)
    target_link_libraries(lv2_allocation_test_${frame} PRIVATE tovrask_lv2_wrapper_${frame}
                          tovrask_test_support GTest::gtest_main)
    set_target_properties(lv2_allocation_test_${frame} PROPERTIES ENABLE_EXPORTS ON)
    gtest_discover_tests(lv2_allocation_test_${frame} TEST_PREFIX "${frame}." DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS no-sanitize)
  endif()
endforeach()

# The bundle in lilv's tools and ffmpeg, against tovrask-render through the VST 2
# libraries. Those hosts load libraries built without the sanitizers' runtime.
add_test(NAME lv2_hosts
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/lv2_hosts_test.py
                 --bundle ${TOVRASK_LV2_BUNDLE} --tool $<TARGET_FILE:tovrask-render>
                 --plugins ${CMAKE_BINARY_DIR}/vst --build ${CMAKE_BINARY_DIR})
set_tests_properties(lv2_hosts PROPERTIES LABELS no-sanitize TIMEOUT 300)

# Ardour 7, headless, with the LV2 effect on a track by its URI, against the same
# render through the VST 2 library.
add_test(NAME ardour_loads_lv2
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/ardour_loads_lv2.py
                 --bundle ${TOVRASK_LV2_BUNDLE} --tool $<TARGET_FILE:tovrask-render>
                 --plugins ${CMAKE_BINARY_DIR}/vst)
set_tests_properties(ardour_loads_lv2 PROPERTIES LABELS "ardour;no-sanitize" TIMEOUT 600)

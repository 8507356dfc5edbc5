# The frame scheduler, the spectrum dump and the audio path's use of the heap.
tovrask_add_variant_test(scheduler_test
  ${CMAKE_CURRENT_LIST_DIR}/scheduler_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheduler_robustness_test.cpp)
tovrask_add_variant_test(dump_test ${CMAKE_CURRENT_LIST_DIR}/dump_test.cpp)

# The heap counter replaces the allocator, which the sanitizers replace as well:
# built only without them, and labelled so sanitizer runs leave it out.
if(NOT TOVRASK_SANITIZE)
  foreach(frame ${TOVRASK_VARIANTS})
    add_executable(allocation_test_${frame} ${CMAKE_CURRENT_LIST_DIR}/allocation_test.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/heap_counter.cpp)
    target_link_libraries(allocation_test_${frame} PRIVATE tovrask_core_${frame}
                          tovrask_test_support GTest::gtest_main)
    # Every replaced entry point must be visible to the shared libraries too.
    set_target_properties(allocation_test_${frame} PROPERTIES ENABLE_EXPORTS ON)
    gtest_discover_tests(allocation_test_${frame} TEST_PREFIX "${frame}." DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS no-sanitize)
  endforeach()
endif()

# Several mixes of the parts from one pass, against separate effects.
tovrask_add_variant_test(part_lanes_test ${CMAKE_CURRENT_LIST_DIR}/part_lanes_test.cpp)

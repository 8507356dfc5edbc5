tovrask_add_test(dispatcher_test ${CMAKE_CURRENT_LIST_DIR}/dispatcher_test.cpp)
tovrask_add_variant_test(record_test ${CMAKE_CURRENT_LIST_DIR}/record_test.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/effect_dispatch_test.cpp)

tovrask_add_test(library_loader_test ${CMAKE_CURRENT_LIST_DIR}/library_loader_test.cpp)
target_link_libraries(library_loader_test PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(library_loader_test tovrask_plugin_4096 tovrask_plugin_1024)

set(TOVRASK_PLUGIN_LIBRARIES ${CMAKE_BINARY_DIR}/vst/Tovrask-4096.so ${CMAKE_BINARY_DIR}/vst/Tovrask-1024.so)
add_test(NAME exported_symbols
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/exported_symbols_test.sh ${TOVRASK_PLUGIN_LIBRARIES})
add_test(NAME ardour_scanner
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/ardour_scanner_test.sh ${TOVRASK_PLUGIN_LIBRARIES})
# The host loads libraries built without the sanitizers' runtime.
set_tests_properties(ardour_scanner PROPERTIES LABELS "ardour;no-sanitize" TIMEOUT 300)
set_tests_properties(exported_symbols PROPERTIES LABELS "no-sanitize")

# Its own program, linked with neither the plug-in's code nor FFTW, so that what
# the library brings in is unloaded with it as in a host.
add_executable(library_unload_test ${CMAKE_CURRENT_LIST_DIR}/library_unload_test.cpp)
target_include_directories(library_unload_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(library_unload_test PRIVATE GTest::gtest_main ${CMAKE_DL_LIBS})
target_compile_definitions(library_unload_test PRIVATE TOVRASK_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(library_unload_test tovrask_plugin_4096 tovrask_plugin_1024)
# The sanitizers hold freed memory back on purpose, so resident memory says
# nothing there.
gtest_discover_tests(library_unload_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS no-sanitize)

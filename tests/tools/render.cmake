# tovrask-render: unit tests of its parts, its command line end to end against
# small fixture plug-ins and the real libraries, and the comparison with Ardour.

# Fixture plug-ins, loaded only through dlopen.
set(TOVRASK_RENDER_FIXTURES ${CMAKE_BINARY_DIR}/tests/tools/fixtures)
function(tovrask_render_fixture name source)
  add_library(${name} MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TOVRASK_RENDER_FIXTURES})
endfunction()
tovrask_render_fixture(fixture_gain_delay gain_delay_plugin.cpp)
tovrask_render_fixture(fixture_main_entry gain_delay_plugin.cpp FIXTURE_ENTRY_NAME="main" FIXTURE_LATENCY=0)
tovrask_render_fixture(fixture_null_entry gain_delay_plugin.cpp FIXTURE_RETURNS_NULL)
tovrask_render_fixture(fixture_crash gain_delay_plugin.cpp FIXTURE_CRASH_AFTER=20000)
tovrask_render_fixture(fixture_no_entry no_entry_library.cpp)
set(TOVRASK_RENDER_FIXTURE_TARGETS fixture_gain_delay fixture_main_entry fixture_null_entry
    fixture_crash fixture_no_entry)

add_executable(render_tool_test
  ${CMAKE_CURRENT_LIST_DIR}/render_command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_formats_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_parameters_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_job_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_progress_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_test_files.cpp)
target_link_libraries(render_tool_test PRIVATE tovrask_render_core GTest::gtest_main)
target_compile_definitions(render_tool_test PRIVATE
  TOVRASK_RENDER_FIXTURES="${TOVRASK_RENDER_FIXTURES}" TOVRASK_BINARY_DIR="${PROJECT_BINARY_DIR}"
  TOVRASK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(render_tool_test ${TOVRASK_RENDER_FIXTURE_TARGETS}
                 tovrask_plugin_4096 tovrask_plugin_1024)
gtest_discover_tests(render_tool_test DISCOVERY_TIMEOUT 60)

# The writer threads on their own, so the ThreadSanitizer pass can build them
# without the fixture plug-ins and the libraries.
add_executable(background_sink_test ${CMAKE_CURRENT_LIST_DIR}/background_sink_test.cpp)
target_link_libraries(background_sink_test PRIVATE tovrask_render_core GTest::gtest_main)
gtest_discover_tests(background_sink_test DISCOVERY_TIMEOUT 60)

# The command line as users run it: exit codes, messages, files left behind.
add_test(NAME render_command_line
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/render_cli_test.py
                 --tool $<TARGET_FILE:tovrask-render> --fixtures ${TOVRASK_RENDER_FIXTURES}
                 --plugins ${CMAKE_BINARY_DIR}/vst)
set_tests_properties(render_command_line PROPERTIES TIMEOUT 300)

# The same render inside Ardour 7, headless. The host loads libraries built
# without the sanitizers' runtime.
add_test(NAME ardour_matches_render
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/ardour_matches_render.py
                 --tool $<TARGET_FILE:tovrask-render> --plugins ${CMAKE_BINARY_DIR}/vst
                 --fixtures ${TOVRASK_RENDER_FIXTURES})
set_tests_properties(ardour_matches_render PROPERTIES LABELS "ardour;no-sanitize" TIMEOUT 600)

# The render core driven from an effect linked into the program (as the Python
# module drives it), against the same library loaded from disk.
foreach(frame ${TOVRASK_VARIANTS})
  add_executable(render_session_test_${frame} ${CMAKE_CURRENT_LIST_DIR}/render_session_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/render_test_files.cpp)
  target_link_libraries(render_session_test_${frame} PRIVATE tovrask_render_core
                        tovrask_core_${frame} GTest::gtest_main)
  target_compile_definitions(render_session_test_${frame} PRIVATE
    TOVRASK_RENDER_FIXTURES="${TOVRASK_RENDER_FIXTURES}" TOVRASK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(render_session_test_${frame} fixture_gain_delay tovrask_plugin_${frame})
  gtest_discover_tests(render_session_test_${frame} TEST_PREFIX "${frame}." DISCOVERY_TIMEOUT 60)
endforeach()

# cmake --install into a temporary prefix, then the installed tool on the
# installed libraries, found by name.
add_test(NAME render_install
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(render_install PROPERTIES TIMEOUT 120)

# The presets still split the quick mixtures as measured when they were chosen
# (scripts/measure_presets.py; the full table is in docs/splitting.md).
add_test(NAME preset_scores
         COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/measure_presets.py --quick
                 --tool $<TARGET_FILE:tovrask-render> --plugins ${CMAKE_BINARY_DIR}/vst
                 --expect ${CMAKE_CURRENT_LIST_DIR}/preset_scores_quick.json)
set_tests_properties(preset_scores PROPERTIES TIMEOUT 300)

# Every command shown in the docs, the README and the manual page runs.
add_test(NAME documented_commands
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/docs_commands_test.py
                 --tool $<TARGET_FILE:tovrask-render> --source ${PROJECT_SOURCE_DIR}
                 --build ${CMAKE_BINARY_DIR})
set_tests_properties(documented_commands PROPERTIES TIMEOUT 600)

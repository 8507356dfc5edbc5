# The Python module: its pytest suite against the module in the build tree
# (the render tool and the plug-in libraries for the comparison with the
# tool), and the README's install step in a fresh venv.
if(TARGET tovrask_python)
  set(TOVRASK_PYTEST /usr/bin/python3 -m pytest -q -p no:cacheprovider)
  set(TOVRASK_PYTHON_TEST_ENVIRONMENT
    PYTHONPATH=${TOVRASK_PYTHON_BUILD_DIR} PYTHONDONTWRITEBYTECODE=1
    TOVRASK_RENDER=$<TARGET_FILE:tovrask-render> TOVRASK_PLUGINS=${CMAKE_BINARY_DIR}/vst)
  add_test(NAME python_module
           COMMAND ${TOVRASK_PYTEST} test_split.py test_effect.py test_files.py
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  # The dask batch starts clusters of worker processes; alone, so that it
  # does not compete with other tests for the cores.
  add_test(NAME python_batch COMMAND ${TOVRASK_PYTEST} test_batch.py
           WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  # The throughput benchmark on a few seconds of audio, so that it keeps working.
  add_test(NAME python_throughput_runs
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/bench/python_throughput.py
                   --seconds 2 --files 2 --repeats 1 --preset fourier-tonal-1024)
  set_tests_properties(python_module python_batch python_throughput_runs PROPERTIES
    ENVIRONMENT "${TOVRASK_PYTHON_TEST_ENVIRONMENT}" LABELS python TIMEOUT 900)
  set_tests_properties(python_batch python_throughput_runs PROPERTIES RUN_SERIAL TRUE)

  add_test(NAME python_install
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(python_install PROPERTIES LABELS "python;packaging" TIMEOUT 1800)
endif()

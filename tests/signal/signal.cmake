# Signal layer tests. The oracle tests run scripts/signal_oracle.py under a Python
# that has NumPy and PyWavelets: the system one, not whatever is first on PATH.
set(TOVRASK_SIGNAL_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
if(NOT DEFINED TOVRASK_ORACLE_PYTHON)
  set(TOVRASK_ORACLE_PYTHON /usr/bin/python3 CACHE FILEPATH
      "Python with NumPy and PyWavelets, for the tests' reference models")
endif()

tovrask_add_test(signal_vector_ops_test ${TOVRASK_SIGNAL_TEST_DIR}/vector_ops_test.cpp)

foreach(area fourier polar wavelet)
  tovrask_add_test(signal_${area}_test ${TOVRASK_SIGNAL_TEST_DIR}/${area}_test.cpp
                   ${TOVRASK_SIGNAL_TEST_DIR}/python_oracle.cpp)
  target_compile_definitions(signal_${area}_test PRIVATE
    TOVRASK_ORACLE_PYTHON="${TOVRASK_ORACLE_PYTHON}")
endforeach()

# The heap counter replaces the C allocator, which the sanitizers replace as well:
# built only without them, and labelled so sanitizer runs leave it out.
if(NOT TOVRASK_SANITIZE)
  add_executable(signal_heap_use_test ${TOVRASK_SIGNAL_TEST_DIR}/heap_use_test.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/heap_counter.cpp)
  target_link_libraries(signal_heap_use_test PRIVATE tovrask_signal GTest::gtest_main)
  # The replaced entry points must be seen by FFTW's shared library too.
  set_target_properties(signal_heap_use_test PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(signal_heap_use_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS no-sanitize)
endif()

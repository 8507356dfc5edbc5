# Signal layer tests. The oracle tests run scripts/signal_oracle.py under the
# system Python, which has NumPy and PyWavelets.
set(TOVRASK_SIGNAL_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

tovrask_add_test(signal_vector_ops_test ${TOVRASK_SIGNAL_TEST_DIR}/vector_ops_test.cpp)

foreach(area fourier polar wavelet)
  tovrask_add_test(signal_${area}_test ${TOVRASK_SIGNAL_TEST_DIR}/${area}_test.cpp
                   ${TOVRASK_SIGNAL_TEST_DIR}/python_oracle.cpp)
  target_compile_definitions(signal_${area}_test PRIVATE TOVRASK_ORACLE_PYTHON="/usr/bin/python3")
endforeach()

# The three decomposition methods and the threshold shaping rules.
tovrask_add_variant_test(methods_test
  ${CMAKE_CURRENT_LIST_DIR}/methods_shaping_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_common_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_fourier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_wavelet_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_combined_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_model_test.cpp)

# The model runs on the system's Python, which has NumPy and PyWavelets.
set(TOVRASK_ORACLE_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Python with NumPy and PyWavelets, for the tests' reference models")
foreach(frame ${TOVRASK_VARIANTS})
  target_compile_definitions(methods_test_${frame} PRIVATE
    TOVRASK_ORACLE_PYTHON="${TOVRASK_ORACLE_PYTHON}")
endforeach()

# The three decomposition methods and the threshold shaping rules.
tovrask_add_variant_test(methods_test
  ${CMAKE_CURRENT_LIST_DIR}/methods_shaping_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_common_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_fourier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods_combined_test.cpp)

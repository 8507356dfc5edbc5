tovrask_add_variant_test(presets_test ${CMAKE_CURRENT_LIST_DIR}/presets_test.cpp)

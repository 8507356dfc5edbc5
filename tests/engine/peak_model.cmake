# The peak model's arithmetic: the same for both frame sizes, so tested once
# against one build's core.
tovrask_add_test(peak_model_kernels_test ${CMAKE_CURRENT_LIST_DIR}/peak_model_kernels_test.cpp)
target_link_libraries(peak_model_kernels_test PRIVATE tovrask_core_4096)

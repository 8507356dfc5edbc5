# The Fourier method's pass over a frame's bins: the same for both frame sizes,
# so tested once against one build's core.
tovrask_add_test(fourier_bins_test ${CMAKE_CURRENT_LIST_DIR}/fourier_bins_test.cpp)
target_link_libraries(fourier_bins_test PRIVATE tovrask_core_4096)

# One frame of each decomposition method against the transforms it needs.
tovrask_add_variant_benchmark(methods_benchmark ${CMAKE_CURRENT_LIST_DIR}/methods_benchmark.cpp)

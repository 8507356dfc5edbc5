# The audio callback's cost against the duration of the audio it processes.
tovrask_add_variant_benchmark(scheduler_benchmark ${CMAKE_CURRENT_LIST_DIR}/scheduler_benchmark.cpp)

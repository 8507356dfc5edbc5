set(TOVRASK_SIGNAL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/vector_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fourier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/magnitude_avx512.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wavelet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wavelet_filters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu_features.cpp
)

# The vector kernels select with ?: and call sqrt; the compiler vectorises them
# only when it may evaluate both arms (no FP trap flags observed) and sqrt need not
# set errno. Neither option changes a computed value, unlike -ffast-math.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/polar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/magnitude_avx512.cpp
  PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-fno-math-errno")

# -O3 fuses pairs of filter-tap loops ("unroll and jam") into one loop that it
# then leaves scalar; keeping them apart lets each run as vector code.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/wavelet.cpp
  PROPERTIES COMPILE_OPTIONS "-fno-loop-unroll-and-jam")

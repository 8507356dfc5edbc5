# The signal layer against its references: raw FFTW plans, a plain libm loop for
# the polar conversions, and (through scripts/compare_wavelet_speed.py) PyWavelets.
foreach(part fourier polar wavelet)
  add_executable(signal_${part}_benchmark ${CMAKE_CURRENT_LIST_DIR}/signal_${part}_benchmark.cpp)
  target_link_libraries(signal_${part}_benchmark PRIVATE tovrask_signal benchmark::benchmark)
endforeach()

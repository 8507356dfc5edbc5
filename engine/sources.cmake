set(TOVRASK_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/decompose_effect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_scheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/part_lanes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threshold_shaping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fourier_method.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fourier_bins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polar_level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wavelet_method.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combined_method.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peak_picking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peak_model_kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostic_dump.cpp
)

# The shaping loops and the peak model's batch loops select with ?:
# (and the latter take square roots); the compiler vectorises them only when it
# may evaluate both arms and sqrt need not set errno. Neither option changes a
# computed value.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/peak_model_kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peak_picking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fourier_method.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fourier_bins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polar_level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wavelet_method.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combined_method.cpp
  PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-fno-math-errno")

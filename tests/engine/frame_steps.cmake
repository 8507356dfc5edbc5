# The frame steps whose loops the methods share: each instruction-set build of
# the mix against the baseline one, and the level summed in one pass with the
# window. The same for both frame sizes, so tested against one build's core.
tovrask_add_test(frame_steps_test ${CMAKE_CURRENT_LIST_DIR}/frame_steps_test.cpp)
target_link_libraries(frame_steps_test PRIVATE tovrask_core_4096)

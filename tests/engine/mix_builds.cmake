# The end of every frame, the mix: each instruction-set build against the
# baseline one. The same for both frame sizes, so tested against one build's core.
tovrask_add_test(mix_builds_test ${CMAKE_CURRENT_LIST_DIR}/mix_builds_test.cpp)
target_link_libraries(mix_builds_test PRIVATE tovrask_core_4096)

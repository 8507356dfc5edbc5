# Bins to polar form with the frame's level read in the same pass: the same for
# both frame sizes, so tested once against one build's core.
tovrask_add_test(polar_level_test ${CMAKE_CURRENT_LIST_DIR}/polar_level_test.cpp)
target_link_libraries(polar_level_test PRIVATE tovrask_core_4096)

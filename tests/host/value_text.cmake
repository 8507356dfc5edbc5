tovrask_add_test(value_text_test ${CMAKE_CURRENT_LIST_DIR}/value_text_test.cpp)

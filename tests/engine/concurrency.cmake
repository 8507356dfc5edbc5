# Audio, parameter and text threads at once; CI runs it under ThreadSanitizer too.
tovrask_add_variant_test(concurrency_test ${CMAKE_CURRENT_LIST_DIR}/concurrency_test.cpp)
foreach(frame ${TOVRASK_VARIANTS})
  target_link_libraries(concurrency_test_${frame} PRIVATE Threads::Threads)
endforeach()

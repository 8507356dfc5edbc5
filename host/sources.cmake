set(TOVRASK_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effect_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_base_ex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_text.cpp
)

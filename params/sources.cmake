set(TOVRASK_PARAMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/parameter_mapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stepped_parameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameter_text.cpp
)

# One design on videos of every size: the design frame, the scale and the template field.
stampora_gtest(NAME test_design_scale SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_design_scale.cpp
  LIBS stampora_layers TIMEOUT 120)

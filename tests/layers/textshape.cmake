# Text and shape layer renderers.
stampora_gtest(NAME test_shape_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shape_render.cpp
  LIBS stampora_layers TIMEOUT 120)
stampora_gtest(NAME test_text_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_render.cpp
  LIBS stampora_layers TIMEOUT 120)
stampora_gtest(NAME test_text_fields SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_fields.cpp
  LIBS stampora_layers TIMEOUT 120)

# The shape editor: its display rules and option controls.
stampora_gtest(NAME test_shape_editing SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shape_editing.cpp
  TIMEOUT 120)
# The shape editor's panel driven with the mouse on real clips.
stampora_gtest(NAME test_shape_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shape_editor.cpp
  TIMEOUT 600)

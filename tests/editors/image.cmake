# The clip-art browser on a copy of the built clip art, and the image editor on clips made at
# test time.
stampora_gtest(NAME test_browse_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_browse_window.cpp
  ${CMAKE_SOURCE_DIR}/assets/gif_writer.cpp TIMEOUT 120)
target_include_directories(test_browse_window PRIVATE ${CMAKE_SOURCE_DIR}/assets)
add_dependencies(test_browse_window clipart)
stampora_gtest(NAME test_image_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_image_editor.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/gif_writer.cpp TIMEOUT 600)
add_dependencies(test_image_editor clipart stampora-cli)

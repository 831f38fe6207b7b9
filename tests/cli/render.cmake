# stampora-cli render against what a burn shows.
stampora_gtest(NAME test_cli_render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli_render.cpp
          ${CMAKE_SOURCE_DIR}/tests/support/gif_writer.cpp
  TIMEOUT 300)
add_dependencies(test_cli_render stampora-cli oldfilm_clip)

# Colours through stampora-cli burn and probe, the preview, the thumbnail and the still.
stampora_gtest(NAME test_cli_colour SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli_colour.cpp
  TIMEOUT 600)
add_dependencies(test_cli_colour stampora-cli)

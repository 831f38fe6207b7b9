# Fields in the text: render and burn fill them for the video and the frame.
stampora_gtest(NAME test_cli_fields SOURCES test_cli_fields.cpp TIMEOUT 300)
add_dependencies(test_cli_fields stampora-cli)

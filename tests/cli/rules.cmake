# What the engine does for encoders and containers with limits of their own (frame and sound
# rates, time stamps), expert option texts and failure messages, through stampora-cli burn.
stampora_gtest(NAME test_cli_rules SOURCES test_cli_rules.cpp TIMEOUT 300)
add_dependencies(test_cli_rules stampora-cli)
# Every output profile on the everyday sources: HD at 48 kHz, portrait, silent, 5.1.
stampora_gtest(NAME test_cli_matrix
  SOURCES test_cli_matrix.cpp ${CMAKE_SOURCE_DIR}/tests/support/gif_writer.cpp TIMEOUT 600)
add_dependencies(test_cli_matrix stampora-cli)

# stampora-cli burn keeps every file safe: inputs, existing files, names taken by other runs,
# interrupted and failed conversions, a full disk.
stampora_gtest(NAME test_cli_safety SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli_safety.cpp
  TIMEOUT 400)
add_dependencies(test_cli_safety stampora-cli)

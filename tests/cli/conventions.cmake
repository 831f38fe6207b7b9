# stampora-cli's conventions for scripts: help, version, option errors, "--", exit statuses.
stampora_gtest(NAME test_cli_conventions SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli_conventions.cpp
  TIMEOUT 300)
add_dependencies(test_cli_conventions stampora-cli)

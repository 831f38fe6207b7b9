# stampora-cli options: parsing of the output settings and the per-file JSON lines.
stampora_gtest(NAME test_cli_options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli_options.cpp
          ${CMAKE_SOURCE_DIR}/app/cli/cli_options.cpp
          ${CMAKE_SOURCE_DIR}/app/cli/output_settings.cpp
          ${CMAKE_SOURCE_DIR}/app/cli/usage.cpp)
# The command line's own headers, as stampora-cli sees them.
target_include_directories(test_cli_options PRIVATE ${CMAKE_BINARY_DIR}/include/stampora-cli)

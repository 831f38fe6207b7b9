# Output options, the output, options and about windows, and the conversion run.
stampora_gtest(NAME test_output_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_output_options.cpp)
stampora_gtest(NAME test_option_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_option_window.cpp)
stampora_gtest(NAME test_conversion_run SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_conversion_run.cpp
  TIMEOUT 300)
add_dependencies(test_conversion_run stampora-cli)
# The lists' entries as the window and the command line read them, and absent values.
stampora_gtest(NAME test_output_lists
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_output_lists.cpp
          ${CMAKE_SOURCE_DIR}/app/cli/output_settings.cpp)
target_include_directories(test_output_lists PRIVATE ${CMAKE_BINARY_DIR}/include/stampora-cli)
# Fixed windows on a 1024x600 screen.
stampora_gtest(NAME test_small_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_small_screen.cpp)
set_property(TEST test_small_screen APPEND PROPERTY ENVIRONMENT
  "STAMPORA_TEST_SCREEN=${CMAKE_SOURCE_DIR}/tests/platform/netbook-screen.json")

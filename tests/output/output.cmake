# Output options, the output, options and about windows, and the conversion run.
stampora_gtest(NAME test_output_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_output_options.cpp)

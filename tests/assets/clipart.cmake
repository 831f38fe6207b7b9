# The clip art made at build time, and the GIF writer that animates it.
stampora_gtest(NAME test_clipart SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clipart.cpp
  ${CMAKE_SOURCE_DIR}/assets/gif_writer.cpp TIMEOUT 120)
target_include_directories(test_clipart PRIVATE ${CMAKE_SOURCE_DIR}/assets)
add_dependencies(test_clipart clipart)

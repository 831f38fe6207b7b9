stampora_gtest(NAME test_termination SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_termination.cpp
  TIMEOUT 60)

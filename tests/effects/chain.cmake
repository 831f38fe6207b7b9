# The chain run a few rows at a time and shared with a worker thread, against the steps run
# one after another over the whole picture.
stampora_gtest(NAME test_effects_chain SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_effects_chain.cpp
  TIMEOUT 120)

# The uninstaller: what each line of the uninstall list may remove, and whole passes.
stampora_gtest(NAME test_purge SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_purge.cpp
  LIBS stampora_purge)

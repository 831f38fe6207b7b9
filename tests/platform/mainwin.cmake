stampora_gtest(NAME test_platform_settings SOURCES test_ini_file.cpp test_folders.cpp)
stampora_gtest(NAME test_single_instance SOURCES test_single_instance.cpp TIMEOUT 60)
stampora_gtest(NAME test_dialogs SOURCES test_dialogs.cpp TIMEOUT 60)
stampora_gtest(NAME test_dialog_sizes SOURCES test_dialog_sizes.cpp TIMEOUT 60)
set_property(TEST test_dialog_sizes APPEND PROPERTY ENVIRONMENT
  "STAMPORA_TEST_SCREEN=${CMAKE_CURRENT_LIST_DIR}/laptop-screen.json")

stampora_gtest(NAME test_video_list SOURCES test_video_list.cpp test_splash.cpp test_info_texts.cpp
  TIMEOUT 60)
stampora_gtest(NAME test_main_window SOURCES test_main_window.cpp TIMEOUT 300)
add_dependencies(test_main_window stampora-cli)

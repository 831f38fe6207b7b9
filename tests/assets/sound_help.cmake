# The completion sound and the help page that the build writes beside the programs.
stampora_gtest(NAME test_sound_help SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sound_help.cpp
  LIBS PkgConfig::SDL2)
add_dependencies(test_sound_help completion_sound)

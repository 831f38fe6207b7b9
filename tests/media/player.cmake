# The player end to end; also run under ThreadSanitizer by `make tsan`. Built from the
# shared test main and fixtures without the window library, so the media tests do not wait
# on the windows compiling.
add_executable(test_player test_player.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/fixtures.cpp)
target_include_directories(test_player PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(test_player PRIVATE ffpack GTest::gtest Qt6::Test Qt6::Widgets)
add_test(NAME test_player COMMAND test_player)
set_tests_properties(test_player PROPERTIES TIMEOUT 300 LABELS tsan
  ENVIRONMENT "STAMPORA_BUILD_DIR=${CMAKE_BINARY_DIR};STAMPORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/ffmpeg.tsan.supp")

# The frame scrubber the editors and the effects window show their video with; also run under
# ThreadSanitizer by `make tsan`. Built without the window library, like the media tests.
add_executable(test_frame_scrubber test_frame_scrubber.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp ${CMAKE_SOURCE_DIR}/tests/support/fixtures.cpp)
target_include_directories(test_frame_scrubber PRIVATE ${CMAKE_SOURCE_DIR}/tests
  ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/media/include)
target_link_libraries(test_frame_scrubber PRIVATE stampora_core ffpack GTest::gtest Qt6::Test
  Qt6::Widgets)
add_test(NAME test_frame_scrubber COMMAND test_frame_scrubber)
set_tests_properties(test_frame_scrubber PROPERTIES TIMEOUT 120 LABELS tsan
  ENVIRONMENT "STAMPORA_BUILD_DIR=${CMAKE_BINARY_DIR};STAMPORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/media/ffmpeg.tsan.supp")

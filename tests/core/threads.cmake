# The document changed while the real player plays and the real encoder converts; also run
# under ThreadSanitizer by `make tsan`. Built without the window library, like the media tests.
add_executable(test_document_threads test_document_threads.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp ${CMAKE_SOURCE_DIR}/tests/support/fixtures.cpp)
target_include_directories(test_document_threads PRIVATE ${CMAKE_SOURCE_DIR}/tests
  ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/media/include)
target_link_libraries(test_document_threads PRIVATE stampora_core ffpack GTest::gtest Qt6::Test
  Qt6::Widgets)
add_test(NAME test_document_threads COMMAND test_document_threads)
set_tests_properties(test_document_threads PROPERTIES TIMEOUT 300 LABELS tsan
  ENVIRONMENT "STAMPORA_BUILD_DIR=${CMAKE_BINARY_DIR};STAMPORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/media/ffmpeg.tsan.supp")

# The list's prober, reading on its own thread; also run under ThreadSanitizer.
add_executable(test_file_prober test_file_prober.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp ${CMAKE_SOURCE_DIR}/tests/support/fixtures.cpp)
target_include_directories(test_file_prober PRIVATE ${CMAKE_SOURCE_DIR}/tests
  ${CMAKE_SOURCE_DIR}/media/include)
target_link_libraries(test_file_prober PRIVATE stampora_core ffpack GTest::gtest Qt6::Test
  Qt6::Widgets)
add_test(NAME test_file_prober COMMAND test_file_prober)
set_tests_properties(test_file_prober PROPERTIES TIMEOUT 300 LABELS tsan
  ENVIRONMENT "STAMPORA_BUILD_DIR=${CMAKE_BINARY_DIR};STAMPORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/media/ffmpeg.tsan.supp")

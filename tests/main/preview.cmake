# The preview on the main window; also run under ThreadSanitizer by `make tsan`.
stampora_gtest(NAME test_preview SOURCES test_preview.cpp LABELS tsan TIMEOUT 300)
set_tests_properties(test_preview PROPERTIES ENVIRONMENT
  "STAMPORA_BUILD_DIR=${CMAKE_BINARY_DIR};STAMPORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/media/ffmpeg.tsan.supp")

# The encoder end to end on clips made at test time; also run under ThreadSanitizer.
stampora_gtest(NAME test_encoder SOURCES test_encoder.cpp LABELS tsan TIMEOUT 300)
# The region colour conversions, compiled in (the library keeps its symbols hidden).
stampora_gtest(NAME test_region_convert
  SOURCES test_region_convert.cpp ${CMAKE_SOURCE_DIR}/media/src/region_convert.cpp TIMEOUT 60)
target_include_directories(test_region_convert PRIVATE ${CMAKE_SOURCE_DIR}/media/src)
# The thread checker ignores the codec libraries' own hand-overs.
set_property(TEST test_encoder APPEND PROPERTY ENVIRONMENT
  "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/ffmpeg.tsan.supp")

# The encoder end to end on clips made at test time; also run under ThreadSanitizer.
stampora_gtest(NAME test_encoder SOURCES test_encoder.cpp LABELS tsan TIMEOUT 300)

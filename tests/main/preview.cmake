# The preview on the main window; also run under ThreadSanitizer by `make tsan`.
stampora_gtest(NAME test_preview SOURCES test_preview.cpp LABELS tsan TIMEOUT 300)

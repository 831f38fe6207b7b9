# The silent audio track writer on the real media library.
stampora_gtest(NAME test_silent_wav SOURCES test_silent_wav.cpp TIMEOUT 120)

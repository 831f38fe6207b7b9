stampora_gtest(NAME test_media_api SOURCES test_media_api.cpp)

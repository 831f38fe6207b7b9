stampora_gtest(NAME test_probe SOURCES test_probe.cpp TIMEOUT 300)

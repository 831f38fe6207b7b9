stampora_gtest(NAME test_cli_probe SOURCES test_cli_probe.cpp TIMEOUT 300)
add_dependencies(test_cli_probe stampora-cli)

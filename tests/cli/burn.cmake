# stampora-cli burn end to end on clips made at test time.
stampora_gtest(NAME test_cli_burn SOURCES test_cli_burn.cpp TIMEOUT 300)
add_dependencies(test_cli_burn stampora-cli)

# What the engine does for encoders and containers with limits of their own (frame and sound
# rates, time stamps), expert option texts and failure messages, through stampora-cli burn.
stampora_gtest(NAME test_cli_rules SOURCES test_cli_rules.cpp TIMEOUT 300)
add_dependencies(test_cli_rules stampora-cli)

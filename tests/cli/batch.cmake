# stampora-cli burn driven by scripts and job runners, and the recipes of docs/batch.
stampora_gtest(NAME test_cli_batch SOURCES test_cli_batch.cpp TIMEOUT 400)
add_dependencies(test_cli_batch stampora-cli oldfilm_clip)

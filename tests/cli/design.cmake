# render --video: the template on the videos' own frames, one sheet for several.
stampora_gtest(NAME test_cli_design SOURCES test_cli_design.cpp LIBS stampora_core TIMEOUT 300)
add_dependencies(test_cli_design stampora-cli)

# The whole-frame effect chain and the old-film look.
stampora_gtest(NAME test_effects SOURCES test_effects.cpp test_effects_oldfilm.cpp TIMEOUT 120)

# The whole-frame effect chain, the old-film look, and the fast paths against plain loops.
stampora_gtest(NAME test_effects SOURCES test_effects.cpp test_effects_oldfilm.cpp
               test_effects_fast.cpp TIMEOUT 120)
# The "Effect" window over the real decoder and the built grain clip.
stampora_gtest(NAME test_effect_window SOURCES test_effect_window.cpp TIMEOUT 120)
add_dependencies(test_effect_window oldfilm_clip)

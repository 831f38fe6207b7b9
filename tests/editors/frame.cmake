# The editor frame's arithmetic, and the text editor with its style window on real clips.
stampora_gtest(NAME test_editor_math SOURCES test_editor_math.cpp TIMEOUT 60)
stampora_gtest(NAME test_text_editor SOURCES test_text_editor.cpp TIMEOUT 600)
# Draws a layer through stampora-cli to compare with what the editor showed.
add_dependencies(test_text_editor stampora-cli)

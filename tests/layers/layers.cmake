# Layer model, blending, picture layer, watermark template and the render command.
stampora_gtest(NAME test_blend SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_blend.cpp
  LIBS stampora_layers TIMEOUT 120)
stampora_gtest(NAME test_layer_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_layer_keys.cpp
  LIBS stampora_layers TIMEOUT 120)
stampora_gtest(NAME test_image_layer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_image_layer.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/gif_writer.cpp
  LIBS stampora_layers TIMEOUT 120)
stampora_gtest(NAME test_template SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_template.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/gif_writer.cpp LIBS stampora_layers TIMEOUT 180)
add_dependencies(test_template stampora-cli)
stampora_gtest(NAME test_layer_frame_plan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_layer_frame_plan.cpp LIBS stampora_layers TIMEOUT 120)

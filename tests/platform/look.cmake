# The look of message boxes and dialogs: the contrast of the skin's colours, rendered boxes.
stampora_gtest(NAME test_look SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_look.cpp TIMEOUT 60)

# The watermark document, its published copies and the painters that follow them; the
# activity log file.
stampora_gtest(NAME test_watermark_document
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watermark_document.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_activity_log.cpp LIBS stampora_core TIMEOUT 120)
# The batch service's outputs: names taken when chosen, stopped and unfinished outputs.
stampora_gtest(NAME test_batch_safety SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_batch_safety.cpp
  TIMEOUT 120)
# The share of the cores a file of a batch takes; `--jobs auto` on machines of any size.
stampora_gtest(NAME test_core_share SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_core_share.cpp
  LIBS stampora_core TIMEOUT 60)
# A copy for every recipient: the CSV, the copies' names and codes, the manifest line.
stampora_gtest(NAME test_recipients SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_recipients.cpp
  LIBS stampora_core TIMEOUT 60)
# A video converted in pieces side by side against the same video converted whole.
stampora_gtest(NAME test_pieces SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pieces.cpp TIMEOUT 300)
add_dependencies(test_pieces stampora-cli)

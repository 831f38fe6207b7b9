# The installer: the install run and the wizard with the real payload, then the uninstaller
# on what it installed.
stampora_gtest(NAME test_setup SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_setup.cpp
  ${CMAKE_BINARY_DIR}/setup/payload_blob.cpp LIBS stampora_setup stampora_purge TIMEOUT 900)
set_source_files_properties(${CMAKE_BINARY_DIR}/setup/payload_blob.cpp PROPERTIES GENERATED TRUE)
add_dependencies(test_setup setup_payload)

# The shell completion and the man page checked against stampora-cli's own help.
add_test(NAME test_cli_docs
  COMMAND bash --norc --noprofile ${CMAKE_CURRENT_LIST_DIR}/cli_docs_test.sh
    ${STAMPORA_OUT}/stampora-cli ${CMAKE_SOURCE_DIR}/packaging/stampora-cli.bash-completion
    ${CMAKE_SOURCE_DIR}/packaging/stampora-cli.1)
set_tests_properties(test_cli_docs PROPERTIES TIMEOUT 60)

# The help page: written from its template with the release's version, beside the programs.
configure_file(${CMAKE_CURRENT_LIST_DIR}/help.html.in ${STAMPORA_OUT}/Help.html @ONLY)

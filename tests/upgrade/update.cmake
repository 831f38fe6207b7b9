# The update check and download against a server the test starts on 127.0.0.1, and Upgrade
# putting the files in place.
stampora_gtest(NAME test_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_http.cpp ${CMAKE_CURRENT_LIST_DIR}/local_http.h
  LIBS stampora_upgrade PkgConfig::SODIUM TIMEOUT 300)
add_dependencies(test_update Upgrade)

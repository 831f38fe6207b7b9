# The direction of the window tier, checked by building: a file of app/editors or app/output
# that includes app/main (or its sibling) does not compile, however the path is spelt, while
# the folders below them do. Each case builds a probe object against one library's include
# paths; the probes are not part of the normal build.
set(_layering_cases
  "editors|main/main_window.h|refused"
  "editors|app/main/main_window.h|refused"
  "editors|main/conversion_run.h|refused"
  "editors|output/output_window.h|refused"
  "editors|core/app_state.h|built"
  "output|main/main_window.h|refused"
  "output|app/main/program_windows.h|refused"
  "output|editors/editor_frame.h|refused"
  "output|core/app_state.h|built"
  "main|editors/editor_frame.h|built")
set(_n 0)
foreach(_case ${_layering_cases})
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _lib)
  list(GET _parts 1 _header)
  list(GET _parts 2 _expect)
  math(EXPR _n "${_n} + 1")
  set(_probe layering_probe_${_n})
  add_library(${_probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/layering/probe.cpp)
  target_link_libraries(${_probe} PRIVATE stampora_${_lib})
  target_compile_definitions(${_probe} PRIVATE "LAYERING_PROBE_HEADER=\"${_header}\"")
  set_target_properties(${_probe} PROPERTIES AUTOMOC OFF)
  add_test(NAME layering_${_lib}_${_expect}_${_n}
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=${_probe}
      -DHEADER=${_header} -DEXPECT=${_expect} -P ${CMAKE_CURRENT_LIST_DIR}/layering/check.cmake)
  # A build in the build folder runs alone: nothing it brings up to date is in use by another
  # test meanwhile.
  set_tests_properties(layering_${_lib}_${_expect}_${_n} PROPERTIES RUN_SERIAL TRUE
    LABELS layering TIMEOUT 120)
endforeach()

# An include that climbs out of its folder ("../main/...") passes no include path: none in app/.
add_test(NAME layering_no_relative_includes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/app
    -P ${CMAKE_CURRENT_LIST_DIR}/layering/no_relative.cmake)

# Helpers shared by the folders' CMakeLists.

# A program of the suite: placed at the top of the build folder like an installed program.
function(stampora_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${STAMPORA_OUT}
    BUILD_RPATH "$ORIGIN/Data"
    INSTALL_RPATH "$ORIGIN/Data")
endfunction()

# One GoogleTest program registered as one ctest test. The shared test main gives every
# program its own temporary HOME and XDG folders, the offscreen platform and a dummy
# audio driver.
# stampora_gtest(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
function(stampora_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE stampora_testsupport ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "STAMPORA_BUILD_DIR=${CMAKE_BINARY_DIR};STAMPORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# The include root of a library that shows only its own folders: a folder of links under the
# build folder, so that `#include "core/x.h"` finds app/core/x.h and nothing beside it. A library
# that links another sees that one's folders too, and no others: includes can only go the way
# the links go.
# stampora_include_root(target SCOPE folder-as-included=source-folder ...)
function(stampora_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 name)
    list(GET parts 1 folder)
    get_filename_component(parent ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# A test of app/core with threads of its own, also run under ThreadSanitizer by `make tsan`
# (label tsan, FFmpeg's codec libraries suppressed). Built without the window library, like
# the media tests. stampora_core_thread_test(name [TIMEOUT s]) builds tests/core/<name>.cpp.
function(stampora_core_thread_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp ${CMAKE_SOURCE_DIR}/tests/support/fixtures.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests
    ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/media/include)
  target_link_libraries(${name} PRIVATE stampora_core ffpack GTest::gtest Qt6::Test Qt6::Widgets)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS tsan
    ENVIRONMENT "STAMPORA_BUILD_DIR=${CMAKE_BINARY_DIR};STAMPORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/media/ffmpeg.tsan.supp")
endfunction()

# Builds one probe target and tells whether the build did what the layering expects.
# cmake -DBUILD_DIR=... -DTARGET=... -DHEADER=... -DEXPECT=refused|built -P check.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "refused")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${TARGET}: \"${HEADER}\" was found; the folders' direction is not enforced")
  endif()
  # Refused for the right reason: the header is not on the library's include paths.
  string(FIND "${out}" "${HEADER}: No such file or directory" at)
  if(at LESS 0)
    message(FATAL_ERROR "${TARGET} failed, but not for want of \"${HEADER}\":\n${out}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET}: \"${HEADER}\" should compile:\n${out}")
endif()

# cmake -P: links in DATA to each of LIBS in LIBDIR, refusing when Debian's file is missing.
foreach(lib ${LIBS})
  if(NOT EXISTS "${LIBDIR}/${lib}")
    message(FATAL_ERROR "${LIBDIR}/${lib} is missing: the Debian package would not run")
  endif()
  file(CREATE_LINK "${LIBDIR}/${lib}" "${DATA}/${lib}" SYMBOLIC)
endforeach()

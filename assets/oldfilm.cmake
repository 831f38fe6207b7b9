# The old-film clip: made once per build by our own generator, into Data/OldFilm.Dat.
add_executable(make_oldfilm ${CMAKE_CURRENT_LIST_DIR}/make_oldfilm.cpp)
target_link_libraries(make_oldfilm PRIVATE PkgConfig::FFMPEG)
add_custom_command(OUTPUT ${STAMPORA_DATA}/OldFilm.Dat
  COMMAND make_oldfilm ${STAMPORA_DATA}/OldFilm.Dat
  DEPENDS make_oldfilm
  COMMENT "Making the old-film clip"
  VERBATIM)
add_custom_target(oldfilm_clip ALL DEPENDS ${STAMPORA_DATA}/OldFilm.Dat)

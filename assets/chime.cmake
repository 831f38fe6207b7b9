# The completion sound: synthesised once per build by our own generator, beside the programs.
add_executable(make_chime ${CMAKE_CURRENT_LIST_DIR}/make_chime.cpp)
add_custom_command(OUTPUT ${STAMPORA_OUT}/Complete.wav
  COMMAND make_chime ${STAMPORA_OUT}/Complete.wav
  DEPENDS make_chime
  COMMENT "Making the completion sound"
  VERBATIM)
add_custom_target(completion_sound ALL DEPENDS ${STAMPORA_OUT}/Complete.wav)

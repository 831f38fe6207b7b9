# The clip art: drawn once per build by our own generator into Example/<category>/, with the
# empty Example/User/ for the user's own pictures.
add_executable(make_clipart ${CMAKE_CURRENT_LIST_DIR}/make_clipart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipart_catalogue.h ${CMAKE_CURRENT_LIST_DIR}/clipart_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipart_paint.h ${CMAKE_CURRENT_LIST_DIR}/clipart_badges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipart_things.cpp ${CMAKE_CURRENT_LIST_DIR}/clipart_animated.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gif_writer.cpp ${CMAKE_CURRENT_LIST_DIR}/gif_writer.h)
target_link_libraries(make_clipart PRIVATE Qt6::Gui)
set_target_properties(make_clipart PROPERTIES AUTOMOC OFF)

# The installed names, in the installer's order: two-digit names stop at 09 and the animations
# go on with a leading 0 (010 .. 073); the installer reads this list.
set(_clipart_names)
foreach(_n RANGE 1 73)
  list(APPEND _clipart_names Example/Animated/0${_n}.gif)
endforeach()
foreach(_category_count Business:15 Cute:20 Digital:11 Feature:15 Festival:16 Icon:14 Life:17
    Love:13 Protection:19)
  string(REPLACE ":" ";" _pair ${_category_count})
  list(GET _pair 0 _category)
  list(GET _pair 1 _count)
  foreach(_n RANGE 1 ${_count})
    if(_n LESS 10)
      list(APPEND _clipart_names Example/${_category}/0${_n}.png)
    else()
      list(APPEND _clipart_names Example/${_category}/${_n}.png)
    endif()
  endforeach()
endforeach()
set_property(GLOBAL PROPERTY STAMPORA_CLIPART_FILES ${_clipart_names})
set(STAMPORA_EXAMPLE ${STAMPORA_OUT}/Example)
list(TRANSFORM _clipart_names PREPEND ${STAMPORA_OUT}/ OUTPUT_VARIABLE _clipart_files)
add_custom_command(OUTPUT ${_clipart_files}
  COMMAND make_clipart ${STAMPORA_EXAMPLE}
  DEPENDS make_clipart
  COMMENT "Drawing the clip art"
  VERBATIM)
add_custom_target(clipart ALL DEPENDS ${_clipart_files})

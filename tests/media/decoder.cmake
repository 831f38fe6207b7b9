stampora_gtest(NAME test_decoder SOURCES test_decoder.cpp TIMEOUT 300)

# Many damaged copies of real clips through the decoder and the probe, built with
# AddressSanitizer: the decoder and probe sources are compiled into the program itself.
add_executable(test_decoder_fuzz
  test_decoder_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/media/src/decoder.cpp
  ${CMAKE_SOURCE_DIR}/media/src/upright.cpp
  ${CMAKE_SOURCE_DIR}/media/src/picture_colour.cpp
  ${CMAKE_SOURCE_DIR}/app/core/probe.cpp
  ${CMAKE_SOURCE_DIR}/app/core/shorten_path.cpp)
target_include_directories(test_decoder_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/media/src
  ${CMAKE_SOURCE_DIR}/media/include ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(test_decoder_fuzz PRIVATE Qt6::Gui PkgConfig::FFMPEG GTest::gtest)
# A build with another sanitizer (ThreadSanitizer cannot be mixed with it) gets that one.
if(NOT STAMPORA_SANITIZE)
  target_compile_options(test_decoder_fuzz PRIVATE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(test_decoder_fuzz PRIVATE -fsanitize=address)
endif()
add_test(NAME test_decoder_fuzz COMMAND test_decoder_fuzz)
set_tests_properties(test_decoder_fuzz PROPERTIES TIMEOUT 240
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1")
# Clips stored sideways with a display matrix, through the decoder, the list's probe, the
# player and the encoder.
stampora_gtest(NAME test_upright SOURCES test_upright.cpp TIMEOUT 300)

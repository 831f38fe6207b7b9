// The media library's entry points for a program that links it: stampora-cli and the tests.
// Stampora loads the library at run time (LoadMediaLibrary) and never includes this header, so
// it links no FFmpeg.
#pragma once

#include "core/media_api.h"
#include "core/output_options.h"
#include "ffpack/ffpack.h"

inline MediaApi LinkedMedia() {
    MediaApi api;
    api.createDecoder = &ffpack_create_decoder;
    api.createPlayer = &ffpack_create_player;
    api.createEncoder = &ffpack_create_encoder;
    api.playSound = &ffpack_play_sound;
    api.setWarningSink = &ffpack_set_warning_sink;
    return api;
}

// The encoder names FFmpeg would choose, asked of the linked library.
inline EncoderNames LinkedEncoderNames() {
    return {&ffpack_default_encoder_name, &ffpack_encoder_available};
}

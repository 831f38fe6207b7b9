// Entry points of the media library (Data/libffpack.so). The main program reaches them
// through dlsym; tests and stampora-cli link the library directly.
#pragma once

#include <QString>

#include "ffpack/decoder.h"
#include "ffpack/encoder.h"
#include "ffpack/player.h"

#define FFPACK_EXPORT __attribute__((visibility("default")))

extern "C" {
// Each returns a new component owned by the caller (wrap it in a std::unique_ptr).
FFPACK_EXPORT ffpack::Decoder* ffpack_create_decoder();
FFPACK_EXPORT ffpack::Player* ffpack_create_player();
FFPACK_EXPORT ffpack::Encoder* ffpack_create_encoder();
// Plays a WAV file through SDL without waiting; false when it cannot be played.
FFPACK_EXPORT bool ffpack_play_sound(const QString& path);
// How many of those sounds are still playing (their device is closed once they are heard).
FFPACK_EXPORT int ffpack_sounds_playing();
// The short name of the encoder FFmpeg picks for `fileName`'s format (video or audio
// stream), empty when there is none.
FFPACK_EXPORT QString ffpack_default_encoder_name(const QString& fileName, bool video);
// Whether an encoder of that short name is built in.
FFPACK_EXPORT bool ffpack_encoder_available(const QString& name);
// Sends the FFmpeg libraries' own messages to `sink`, a whole line at a time and from whichever
// thread wrote it, instead of to stderr (a caller whose stderr is read by a program); null
// sends them to stderr again. The level FFmpeg shows stays as it is.
FFPACK_EXPORT void ffpack_set_log_sink(void (*sink)(const QString& line));
// Sends every warning and error the FFmpeg libraries log to `sink` as well, a whole line at a
// time with FFmpeg's level (AV_LOG_WARNING 24 and below), from whichever thread wrote it,
// whatever the level FFmpeg shows or where its other lines go; null stops it.
FFPACK_EXPORT void ffpack_set_warning_sink(void (*sink)(int level, const QString& line));
}

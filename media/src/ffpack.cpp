// Factory entry points of the media library.
#include "ffpack/ffpack.h"

#include <memory>

#include "decoder.h"
#include "encoder.h"
#include "library_log.h"
#include "player.h"
#include "sound.h"

extern "C" {

// Gives the library's users plain functions with C linkage for making its objects and reaching its
// sound and log functions. Each create function builds an object and releases it from its
// unique_ptr, so the caller owns the pointer and must delete it.
ffpack::Decoder* ffpack_create_decoder() {
    return std::make_unique<ffpack::FfmpegDecoder>().release();
}
ffpack::Player* ffpack_create_player() { return std::make_unique<ffpack::FFPlayer>().release(); }
ffpack::Encoder* ffpack_create_encoder() {
    return std::make_unique<ffpack::EncoderEngine>().release();
}
bool ffpack_play_sound(const QString& path) { return ffpack::PlayWaveFile(path); }
int ffpack_sounds_playing() { return ffpack::SoundsPlaying(); }
void ffpack_set_log_sink(void (*sink)(const QString& line)) { ffpack::SetLibraryLogSink(sink); }

void ffpack_set_warning_sink(void (*sink)(int level, const QString& line)) {
    ffpack::SetLibraryWarningSink(sink);
}
}

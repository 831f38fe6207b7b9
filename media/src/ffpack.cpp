// Factory entry points of the media library.
#include "ffpack/ffpack.h"

#include <memory>

#include "decoder.h"

extern "C" {

ffpack::Decoder* ffpack_create_decoder() {
    return std::make_unique<ffpack::FfmpegDecoder>().release();
}
ffpack::Player* ffpack_create_player() { return nullptr; }
ffpack::Encoder* ffpack_create_encoder() { return nullptr; }
bool ffpack_play_sound(const QString&) { return false; }
}

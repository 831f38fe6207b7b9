// Factory entry points of the media library.
#include "ffpack/ffpack.h"

#include <atomic>
#include <cstdarg>
#include <memory>
#include <string>

#include "decoder.h"
#include "encoder.h"
#include "player.h"
#include "sound.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Hands the library's decoder, player and encoder to callers through C-linkage functions, and
// routes FFmpeg's log to a sink the host may set. The sink is atomic because FFmpeg can log from
// one thread while another replaces it.
std::atomic<void (*)(const QString&)> logSink{nullptr};

// FFmpeg writes a line in pieces; each thread gathers its own until the line ends.
void sendToSink(void* object, int level, const char* format, va_list args) {
    void (*sink)(const QString&) = logSink.load();
    if (!sink) return av_log_default_callback(object, level, format, args);
    // FFmpeg calls a custom callback for messages of every level, so the level filter has to be
    // applied here.
    if (level > av_log_get_level()) return;
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(object, level, format, args, piece, sizeof piece, &printPrefix);
    pending += piece;
    // A piece may hold several newlines or none; text after the last one waits in `pending` for
    // the next call.
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty()) sink(QString::fromStdString(line));
    }
}

}  // namespace

extern "C" {

ffpack::Decoder* ffpack_create_decoder() {
    // release() passes ownership to the caller.
    return std::make_unique<ffpack::FfmpegDecoder>().release();
}
ffpack::Player* ffpack_create_player() { return std::make_unique<ffpack::FFPlayer>().release(); }
ffpack::Encoder* ffpack_create_encoder() {
    return std::make_unique<ffpack::EncoderEngine>().release();
}
bool ffpack_play_sound(const QString& path) { return ffpack::PlayWaveFile(path); }
int ffpack_sounds_playing() { return ffpack::SoundsPlaying(); }
void ffpack_set_log_sink(void (*sink)(const QString& line)) {
    // Stored before the callback is installed, so sendToSink finds the new sink from its first
    // call.
    logSink = sink;
    av_log_set_callback(sink ? &sendToSink : &av_log_default_callback);
}
}

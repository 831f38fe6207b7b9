// Opens a wave input adapter as an FFmpeg input: its callback feeds a raw PCM demuxer through
// a custom I/O context, so the rest of a task treats it like any audio file.
#pragma once

#include <QString>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ffpack/wave_input.h"

namespace ffpack {

class WaveSource {
  public:
    ~WaveSource();

    // `sampleFormat` must be packed (s16, s32, flt, dbl or u8). On success `ctx` is an opened
    // input whose streams are already probed; close it with avformat_close_input before the
    // source goes away.
    static std::unique_ptr<WaveSource> Open(TWaveInputAdapter* adapter, int sampleRate,
                                            int channels, AVSampleFormat sampleFormat,
                                            AVFormatContext** ctx, QString* error);

  private:
    WaveSource() = default;
    static int readPacket(void* opaque, uint8_t* buf, int size);
    int read(uint8_t* buf, int size);

    TWaveInputAdapter* adapter_ = nullptr;
    TWaveInfo info_;
    AVIOContext* io_ = nullptr;
    std::unique_ptr<uint8_t[]> block_;
    int blockFill_ = 0;
    int blockPos_ = 0;
    bool ended_ = false;
};

}  // namespace ffpack

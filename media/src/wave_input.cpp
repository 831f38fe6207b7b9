// Wave input adapters read through a raw PCM demuxer with a callback-driven I/O context.
#include "wave_input.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace ffpack {

// Pulls sound from an adapter's callback block by block and serves it as the byte stream of a raw
// PCM demuxer. Open builds the chain: the demuxer asks the I/O context for bytes, readPacket
// passes the request on, and read copies from block_, refilling it when it runs dry. The format
// context must be closed before the source is destroyed, since it reads through io_. The I/O
// buffer is freed separately because avio_context_free leaves it alone. The adapter is only
// borrowed and must outlive the reading.
WaveSource::~WaveSource() {
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int WaveSource::readPacket(void* opaque, uint8_t* buf, int size) {
    return static_cast<WaveSource*>(opaque)->read(buf, size);
}

int WaveSource::read(uint8_t* buf, int size) {
    int written = 0;
    while (written < size) {
        if (blockPos_ >= blockFill_) {
            // Once the callback has signalled the end it is not called again, however often the
            // demuxer asks.
            if (ended_) break;
            ++info_.BlocksRequested;
            std::memset(block_.get(), 0, size_t(info_.BlockSize));
            const int n = adapter_->OnReadWaveData
                              ? adapter_->OnReadWaveData(adapter_, block_.get(), info_)
                              : -1;
            if (n <= 0) {
                ended_ = true;
                break;
            }
            // Whole sample frames only, never more than the block holds.
            const int frameBytes = info_.BytesPerSample * info_.Channels;
            // With 16-bit stereo a frame is 4 bytes, so a return of 1023 is cut to 1020, and a
            // return of 3 to 0, which ends the stream.
            blockFill_ = std::min(n, info_.BlockSize) / frameBytes * frameBytes;
            blockPos_ = 0;
            if (blockFill_ == 0) {
                ended_ = true;
                break;
            }
        }
        const int chunk = std::min(size - written, blockFill_ - blockPos_);
        std::memcpy(buf + written, block_.get() + blockPos_, size_t(chunk));
        blockPos_ += chunk;
        written += chunk;
    }
    // Bytes gathered before the end are delivered first; the end is reported by the next call,
    // which finds nothing to add.
    return written > 0 ? written : AVERROR_EOF;
}

std::unique_ptr<WaveSource> WaveSource::Open(TWaveInputAdapter* adapter, int sampleRate,
                                             int channels, AVSampleFormat sampleFormat,
                                             AVFormatContext** ctx, QString* error) {
    const char* demuxer = nullptr;
    switch (sampleFormat) {
        case AV_SAMPLE_FMT_U8:
            demuxer = "u8";
            break;
        case AV_SAMPLE_FMT_S16:
            demuxer = "s16le";
            break;
        case AV_SAMPLE_FMT_S32:
            demuxer = "s32le";
            break;
        case AV_SAMPLE_FMT_FLT:
            demuxer = "f32le";
            break;
        case AV_SAMPLE_FMT_DBL:
            demuxer = "f64le";
            break;
        // Planar formats land here too: a raw PCM demuxer expects the channels interleaved.
        default:
            break;
    }
    if (!demuxer) {
        if (error) *error = "The wave input needs a packed sample format (-sample_fmt s16)";
        return nullptr;
    }
    if (sampleRate <= 0 || channels <= 0) {
        if (error) *error = "The wave input needs a sample rate (-ar) and a channel count (-ac)";
        return nullptr;
    }
    std::unique_ptr<WaveSource> src(new WaveSource);
    src->adapter_ = adapter;
    src->info_.Channels = channels;
    src->info_.SampleRate = sampleRate;
    src->info_.BytesPerSample = av_get_bytes_per_sample(sampleFormat);
    src->info_.BlockSize = TWaveInputAdapter::FramesPerBlock * channels * src->info_.BytesPerSample;
    src->block_.reset(new uint8_t[size_t(src->info_.BlockSize)]);
    // Allocated with av_malloc because libavformat may replace the buffer, which is also why the
    // destructor frees io_->buffer and not this pointer. Without a seek callback the input can
    // only be read forwards.
    auto* buffer = static_cast<uint8_t*>(av_malloc(size_t(src->info_.BlockSize)));
    src->io_ = avio_alloc_context(buffer, src->info_.BlockSize, 0, src.get(), &readPacket, nullptr,
                                  nullptr);
    if (!buffer || !src->io_) {
        // Without an I/O context nothing owns the buffer yet. If the buffer itself is missing this
        // does nothing, and the destructor of src frees the context.
        av_free(buffer);
        if (error) *error = "Out of memory";
        return nullptr;
    }
    AVFormatContext* fc = avformat_alloc_context();
    fc->pb = src->io_;
    // Keeps avformat_close_input from closing the I/O context, which belongs to the WaveSource.
    fc->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* opts = nullptr;
    av_dict_set_int(&opts, "sample_rate", sampleRate, 0);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    char name[64] = {0};
    av_channel_layout_describe(&layout, name, sizeof name);
    av_dict_set(&opts, "ch_layout", name, 0);
    // On failure this call frees the format context itself, so only src is left to clean up.
    const int ret = avformat_open_input(&fc, adapter->Identity().toUtf8().constData(),
                                        av_find_input_format(demuxer), &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        if (error) *error = "Cannot open the wave input";
        return nullptr;
    }
    *ctx = fc;
    return src;
}

}  // namespace ffpack

// Text subtitles from one codec into another (SRT into an MP4's mov_text, mov_text into a
// Matroska file's ASS), packet by packet, through FFmpeg's subtitle decoder and encoder.
#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct AVStream;

namespace ffpack {

class SubtitleConverter {
  public:
    SubtitleConverter() = default;
    ~SubtitleConverter();
    SubtitleConverter(const SubtitleConverter&) = delete;
    SubtitleConverter& operator=(const SubtitleConverter&) = delete;

    // Opens the decoder of `stream` and the encoder of `to`; false with `error` set when either
    // will not open.
    bool open(const AVStream* stream, AVCodecID to, QString* error);
    // The output stream's codec parameters (the encoder's header, such as mov_text's style).
    bool fill(AVCodecParameters* par) const;
    // The packet in the new codec, stamped in the source stream's time base; null when the
    // packet holds nothing to show or cannot be read (a damaged one costs its line only).
    AVPacket* convert(const AVPacket* packet);

  private:
    AVCodecContext* dec_ = nullptr;
    AVCodecContext* enc_ = nullptr;
    AVRational timeBase_{1, 1000};
};

}  // namespace ffpack

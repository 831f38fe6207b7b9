// Converting text subtitles.
#include "subtitle_convert.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace ffpack {

// Both calls accept null, so this also serves an object never opened or one whose open stopped
// half way.
SubtitleConverter::~SubtitleConverter() {
    avcodec_free_context(&dec_);
    avcodec_free_context(&enc_);
}

// Must succeed before fill or convert, which use the two contexts set up here.
bool SubtitleConverter::open(const AVStream* stream, AVCodecID to, QString* error) {
    auto refuse = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const AVCodec* dc = avcodec_find_decoder(stream->codecpar->codec_id);
    const AVCodec* ec = avcodec_find_encoder(to);
    if (!dc) return refuse("no decoder for its subtitles");
    if (!ec) return refuse(QString("no %1 encoder").arg(avcodec_get_name(to)));
    timeBase_ = stream->time_base;
    dec_ = avcodec_alloc_context3(dc);
    enc_ = avcodec_alloc_context3(ec);
    if (!dec_ || !enc_) return refuse("out of memory");
    avcodec_parameters_to_context(dec_, stream->codecpar);
    // With this the decoder can turn a packet's duration into the display times, in milliseconds,
    // that convert reads.
    dec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(dec_, dc, nullptr) < 0) return refuse("its subtitles cannot be read");
    enc_->time_base = AV_TIME_BASE_Q;
    // The styles the text decoders describe their lines with, which the encoders need.
    if (dec_->subtitle_header && dec_->subtitle_header_size > 0) {
        // The decoder had to be opened first, as that is what makes the header. The extra byte
        // keeps the text zero-terminated and is not counted in the size; the encoder's context
        // frees the copy.
        enc_->subtitle_header = static_cast<uint8_t*>(av_mallocz(dec_->subtitle_header_size + 1));
        if (!enc_->subtitle_header) return refuse("out of memory");
        memcpy(enc_->subtitle_header, dec_->subtitle_header, dec_->subtitle_header_size);
        enc_->subtitle_header_size = dec_->subtitle_header_size;
    }
    if (avcodec_open2(enc_, ec, nullptr) < 0)
        return refuse(QString("the %1 encoder does not open").arg(ec->name));
    return true;
}

bool SubtitleConverter::fill(AVCodecParameters* par) const {
    return avcodec_parameters_from_context(par, enc_) >= 0;
}

// The caller owns the packet returned and frees it.
AVPacket* SubtitleConverter::convert(const AVPacket* packet) {
    AVSubtitle sub;
    int got = 0;
    if (avcodec_decode_subtitle2(dec_, &sub, &got, const_cast<AVPacket*>(packet)) < 0 || !got)
        return nullptr;
    std::vector<uint8_t> buf(size_t(1) << 16);
    const int n =
        sub.num_rects > 0 ? avcodec_encode_subtitle(enc_, buf.data(), int(buf.size()), &sub) : 0;
    AVPacket* out = nullptr;
    // An empty subtitle (0) or a failed encode (negative) allocates nothing.
    if (n > 0 && (out = av_packet_alloc()) && av_new_packet(out, n) == 0) {
        memcpy(out->data, buf.data(), size_t(n));
        // Display times are milliseconds counted from the packet's stamp: 500 ms in a 1/90000 base
        // adds 45000 ticks. A missing stamp stays missing, since adding to its marker would make a
        // false time.
        const int64_t start = av_rescale_q(sub.start_display_time, {1, 1000}, timeBase_);
        out->pts = packet->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : packet->pts + start;
        out->dts = out->pts;
        // UINT32_MAX stands for an end that is not known; then, or when the end is not after the
        // start, the source packet's duration is kept.
        out->duration =
            sub.end_display_time != UINT32_MAX && sub.end_display_time > sub.start_display_time
                ? av_rescale_q(sub.end_display_time - sub.start_display_time, {1, 1000}, timeBase_)
                : packet->duration;
        out->flags = AV_PKT_FLAG_KEY;
    } else {
        // Also frees a packet whose data could not be allocated, and leaves out null for the
        // return.
        av_packet_free(&out);
    }
    avsubtitle_free(&sub);
    return out;
}

}  // namespace ffpack

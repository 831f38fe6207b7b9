// Writes the old-film clip (Data/OldFilm.Dat): three seconds of a mostly white picture with
// film grain, dust specks, soft blotches, the odd hair and a slight vignette, as MPEG-4 video
// in a QuickTime container. The effects stage multiplies it over the video, so white leaves
// the picture alone and the grey marks darken it lightly. Made at build time from a fixed
// seed, so every build carries the same clip.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRate = 25;
constexpr int kFrames = 75;

// Luminance 0..255 of one frame of the clip.
std::vector<float> PaintFrame(int index, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> grain(0.0f, 5.0f);
    std::vector<float> l(size_t(kWidth * kHeight));

    // Exposure flicker from frame to frame, and a vignette that darkens the corners a little.
    const float flicker = 250.0f + 4.0f * std::sin(float(index) * 1.7f) * unit(rng);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float dx = (x - kWidth / 2.0f) / (kWidth / 2.0f);
            const float dy = (y - kHeight / 2.0f) / (kHeight / 2.0f);
            const float vignette = 1.0f - 0.10f * (dx * dx + dy * dy);
            l[size_t(y * kWidth + x)] = flicker * vignette - std::fabs(grain(rng));
        }

    auto darken = [&](float cx, float cy, float radius, float depth) {
        const int x0 = std::max(0, int(cx - radius - 1)),
                  x1 = std::min(kWidth - 1, int(cx + radius + 1));
        const int y0 = std::max(0, int(cy - radius - 1)),
                  y1 = std::min(kHeight - 1, int(cy + radius + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float d = std::hypot(x - cx, y - cy) / radius;
                if (d >= 1.0f) continue;
                const float fall = 1.0f - d * d;
                float& v = l[size_t(y * kWidth + x)];
                v -= depth * fall;
            }
    };

    // Dust: small dark specks, new ones every frame.
    const int specks = 6 + int(unit(rng) * 12);
    for (int i = 0; i < specks; ++i)
        darken(unit(rng) * kWidth, unit(rng) * kHeight, 0.8f + unit(rng) * 1.8f,
               90.0f + unit(rng) * 110.0f);
    // Blotches: soft grey stains, now and then.
    if (unit(rng) < 0.35f)
        darken(unit(rng) * kWidth, unit(rng) * kHeight, 5.0f + unit(rng) * 10.0f,
               25.0f + unit(rng) * 35.0f);
    // A hair: a thin wavy dark curve in about one frame out of eight.
    if (unit(rng) < 0.12f) {
        float x = unit(rng) * kWidth, y = unit(rng) * kHeight;
        float angle = unit(rng) * 6.2832f;
        const int steps = 30 + int(unit(rng) * 60);
        for (int s = 0; s < steps; ++s) {
            darken(x, y, 0.9f, 120.0f);
            angle += (unit(rng) - 0.5f) * 0.4f;
            x += std::cos(angle);
            y += std::sin(angle);
        }
    }
    for (float& v : l) v = std::clamp(v, 0.0f, 255.0f);
    return l;
}

bool Encode(AVCodecContext* enc, AVFrame* frame, AVFormatContext* out, AVStream* stream,
            AVPacket* packet) {
    if (avcodec_send_frame(enc, frame) < 0) return false;
    for (;;) {
        const int r = avcodec_receive_packet(enc, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0) return false;
    }
}

int Fail(const char* what) {
    std::fprintf(stderr, "make_oldfilm: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: make_oldfilm OUTPUT");
    const std::string path = argv[1];
    const std::string partial = path + ".part";

    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mov", partial.c_str()) < 0 || !out)
        return Fail("no QuickTime muxer");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return Fail("no MPEG-4 encoder");
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = kWidth;
    enc->height = kHeight;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, kRate};
    enc->framerate = AVRational{kRate, 1};
    enc->gop_size = 5;  // short groups: rewinding to the start is always a clean cut
    enc->max_b_frames = 0;
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * 4;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0) return Fail("cannot open the encoder");
    avcodec_parameters_from_context(stream->codecpar, enc);
    stream->time_base = enc->time_base;
    if (avio_open(&out->pb, partial.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail("cannot write the output file");
    if (avformat_write_header(out, nullptr) < 0) return Fail("cannot write the header");

    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    if (av_frame_get_buffer(frame, 0) < 0) return Fail("out of memory");
    AVPacket* packet = av_packet_alloc();

    std::mt19937 rng(19051895u);
    bool ok = true;
    for (int i = 0; i < kFrames && ok; ++i) {
        if (av_frame_make_writable(frame) < 0) return Fail("frame not writable");
        const std::vector<float> l = PaintFrame(i, rng);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = frame->data[0] + y * frame->linesize[0];
            for (int x = 0; x < kWidth; ++x)  // limited-range luma
                row[x] = uint8_t(16.0f + l[size_t(y * kWidth + x)] * 219.0f / 255.0f + 0.5f);
        }
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < kHeight / 2; ++y)
                std::fill_n(frame->data[p] + y * frame->linesize[p], kWidth / 2, uint8_t(128));
        frame->pts = i;
        ok = Encode(enc, frame, out, stream, packet);
    }
    ok = ok && Encode(enc, nullptr, out, stream, packet);
    ok = ok && av_write_trailer(out) == 0;

    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avio_closep(&out->pb);
    avformat_free_context(out);
    if (!ok) {
        std::remove(partial.c_str());
        return Fail("encoding failed");
    }
    // Only a complete clip takes the final name.
    if (std::rename(partial.c_str(), path.c_str()) != 0) return Fail("cannot rename the clip");
    return 0;
}

// The decoder component: demuxing with libavformat, decoding with libavcodec, conversion
// to Format_RGB32 pictures with libswscale. Every wait on the file is bounded by a
// deadline, so a broken file that makes a demuxer spin gives up instead of hanging the list.
#include "decoder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "time_gaps.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace ffpack {

namespace {

// Enough to find the streams of any ordinary file, small enough that a hostile one
// cannot keep the demuxer reading for long.
constexpr const char* kProbeSize = "5000000";
constexpr const char* kAnalyzeDuration = "5000000";
// Broken packets tolerated in a row before a decode gives up.
constexpr int kMaxDecodeErrors = 200;

QString SizeText(int64_t bytes) {
    if (bytes < 0) return QStringLiteral("N/A");
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024) return QString::asprintf("%.2f KB", bytes / 1024.0);
    if (bytes < int64_t(1024) * 1024 * 1024)
        return QString::asprintf("%.2f MB", bytes / (1024.0 * 1024.0));
    return QString::asprintf("%.2f GB", bytes / (1024.0 * 1024.0 * 1024.0));
}

// "hh:mm:ss.mmm", rounded to the millisecond.
QString ClockText(int64_t us) {
    const int64_t d = us <= INT64_MAX - 500 ? us + 500 : us;
    int64_t secs = d / AV_TIME_BASE;
    const int64_t ms = (d % AV_TIME_BASE) / 1000;
    int64_t mins = secs / 60;
    secs %= 60;
    const int64_t hours = mins / 60;
    mins %= 60;
    return QString::asprintf("%02lld:%02lld:%02lld.%03lld", static_cast<long long>(hours),
                             static_cast<long long>(mins), static_cast<long long>(secs),
                             static_cast<long long>(ms));
}

QString StreamLine(const AVFormatContext* format, unsigned index) {
    const AVStream* st = format->streams[index];
    QString line = QStringLiteral("  Stream #0:%1").arg(index);
    if (const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0))
        line += QStringLiteral("(%1)").arg(QString::fromUtf8(lang->value).left(16));
    line += QStringLiteral(": ");

    char buf[512] = {};
    AVCodecContext* ctx = avcodec_alloc_context3(nullptr);
    if (ctx && avcodec_parameters_to_context(ctx, st->codecpar) >= 0) {
        avcodec_string(buf, sizeof buf, ctx, 0);
        line += QString::fromUtf8(buf);
    } else {
        line += QString::fromUtf8(av_get_media_type_string(st->codecpar->codec_type)
                                      ? av_get_media_type_string(st->codecpar->codec_type)
                                      : "Unknown");
    }
    avcodec_free_context(&ctx);

    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
            line += QString::asprintf(", %.4g fps", av_q2d(st->avg_frame_rate));
        if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0)
            line += QString::asprintf(", %.4g tbr", av_q2d(st->r_frame_rate));
        if (st->time_base.num > 0 && st->time_base.den > 0)
            line += QString::asprintf(", %.4g tbn", 1.0 / av_q2d(st->time_base));
    }
    // Line breaks inside codec descriptions would break the one-line-per-stream shape.
    line.replace('\r', ' ');
    line.replace('\n', ' ');
    return line;
}

}  // namespace

FfmpegDecoder::FfmpegDecoder()
    : packet_(av_packet_alloc()), frame_(av_frame_alloc()), rgb_(SWS_BILINEAR) {}

FfmpegDecoder::~FfmpegDecoder() {
    closeFile();
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

int FfmpegDecoder::interruptCallback(void* opaque) {
    const auto* self = static_cast<const FfmpegDecoder*>(opaque);
    return std::chrono::steady_clock::now() > self->deadline_ ? 1 : 0;
}

void FfmpegDecoder::armDeadline() { deadline_ = std::chrono::steady_clock::now() + timeLimit_; }

bool FfmpegDecoder::openFile(const QString& path) {
    closeFile();
    if (!packet_ || !frame_ || path.isEmpty()) return false;
    // Only regular files: a pipe or a device would block the open beyond any deadline.
    const QByteArray localName = QFile::encodeName(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(localName.toStdString()), error))
        return false;

    format_ = avformat_alloc_context();
    if (!format_) return false;
    format_->interrupt_callback.callback = &FfmpegDecoder::interruptCallback;
    format_->interrupt_callback.opaque = this;
    armDeadline();

    AVDictionary* options = nullptr;
    av_dict_set(&options, "probesize", kProbeSize, 0);
    av_dict_set(&options, "analyzeduration", kAnalyzeDuration, 0);
    // The path is a local file: never a network address, and a playlist inside the file
    // may not reach beyond local files either.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArray("file:") + localName;
    const int opened = avformat_open_input(&format_, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        format_ = nullptr;  // freed by avformat_open_input
        return false;
    }
    // The decoders the stream analysis opens need one thread each: more only allocate
    // pictures that are never used.
    std::vector<AVDictionary*> streamOptions(format_->nb_streams, nullptr);
    for (AVDictionary*& o : streamOptions) av_dict_set(&o, "threads", "1", 0);
    const int found = avformat_find_stream_info(format_, streamOptions.data());
    for (AVDictionary*& o : streamOptions) av_dict_free(&o);
    if (found < 0 && format_->nb_streams == 0) {
        closeFile();
        return false;
    }

    const AVCodec* decoder = nullptr;
    videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (videoIndex_ < 0) videoIndex_ = -1;
    if (audioIndex_ < 0) audioIndex_ = -1;

    if (videoIndex_ >= 0 && decoder) {
        const AVStream* st = format_->streams[videoIndex_];
        codec_ = avcodec_alloc_context3(decoder);
        if (codec_ && avcodec_parameters_to_context(codec_, st->codecpar) >= 0) {
            codec_->pkt_timebase = st->time_base;
            // Slice threads only: frame threads would hold several pictures back (and allocate
            // them) before the first one comes out, and most opens here want one picture.
            codec_->thread_count = 0;
            codec_->thread_type = FF_THREAD_SLICE;
            if (avcodec_open2(codec_, decoder, nullptr) < 0) avcodec_free_context(&codec_);
            upright_.setFilters(UprightFilters(st));
        } else {
            avcodec_free_context(&codec_);
        }
    }
    // Only the default video stream is read; the demuxer may drop everything else early.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (int(i) != videoIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
    }
    // Picture demuxers ("png_pipe", "jpeg_pipe", ...) give no duration; a picture shows
    // for one frame, which is what tells a still from a video.
    if (format_->duration == AV_NOPTS_VALUE && format_->iformat &&
        QByteArray(format_->iformat->name).endsWith("_pipe") && videoIndex_ >= 0) {
        AVRational rate = av_guess_frame_rate(format_, format_->streams[videoIndex_], nullptr);
        if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
        format_->duration = av_rescale(AV_TIME_BASE, rate.den, rate.num);
    }
    info_ = buildInformationText(path);
    return true;
}

QString FfmpegDecoder::buildInformationText(const QString& path) const {
    QString text;
    text += QStringLiteral("File Name: ") + path + QStringLiteral("\r\n");
    int64_t bytes = format_->pb ? avio_size(format_->pb) : -1;
    if (bytes < 0) bytes = QFileInfo(path).size();
    text += QStringLiteral("File Size: ") + SizeText(bytes) + QStringLiteral("\r\n");
    text += QStringLiteral("Input #0, %1:\r\n")
                .arg(QString::fromUtf8(format_->iformat ? format_->iformat->name : "unknown"));

    text += QStringLiteral("  Duration: ");
    if (format_->duration != AV_NOPTS_VALUE && format_->duration >= 0)
        text += ClockText(format_->duration);
    else
        text += QStringLiteral("N/A");
    text += QStringLiteral(", start: ");
    if (format_->start_time != AV_NOPTS_VALUE) {
        const int64_t start = format_->start_time;
        text += QString::asprintf("%s%lld.%06lld", start < 0 ? "-" : "",
                                  static_cast<long long>(std::llabs(start / AV_TIME_BASE)),
                                  static_cast<long long>(std::llabs(start % AV_TIME_BASE)));
    } else {
        text += QStringLiteral("N/A");
    }
    text += QStringLiteral(", bitrate: ");
    if (format_->bit_rate > 0)
        text += QStringLiteral("%1 kb/s").arg(format_->bit_rate / 1000);
    else
        text += QStringLiteral("N/A");
    text += QStringLiteral("\r\n");

    for (unsigned i = 0; i < format_->nb_streams; ++i) text += StreamLine(format_, i) + "\r\n";
    return text;
}

int64_t FfmpegDecoder::frameTimeOf(const AVFrame* frame) const {
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) return frameTime_;
    const AVStream* st = format_->streams[videoIndex_];
    int64_t us = av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q);
    if (format_->start_time != AV_NOPTS_VALUE) us -= format_->start_time;
    return us;
}

int64_t FfmpegDecoder::startTime() const {
    return format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
}

void FfmpegDecoder::keepFrame(AVFrame* decoded) {
    av_frame_unref(frame_);
    av_frame_move_ref(frame_, decoded);
    // A picture that cannot be turned is still better shown as stored than not at all.
    upright_.turn(frame_);
    haveFrame_ = true;
    frameTime_ = frameTimeOf(frame_);
}

bool FfmpegDecoder::receiveFrame() {
    if (!format_ || !codec_) return false;
    AVFrame* work = av_frame_alloc();
    if (!work) return false;
    int errors = 0;
    bool got = false;
    while (std::chrono::steady_clock::now() <= deadline_) {
        int ret = avcodec_receive_frame(codec_, work);
        if (ret == 0) {
            keepFrame(work);
            got = true;
            break;
        }
        if (ret == AVERROR_EOF) break;
        if (ret != AVERROR(EAGAIN)) {
            // A frame that failed to decode; later ones may still be fine.
            if (++errors > kMaxDecodeErrors) break;
            continue;
        }
        if (inputEnded_) break;  // drained and nothing more will come
        ret = av_read_frame(format_, packet_);
        if (ret == AVERROR(EAGAIN)) continue;
        if (ret < 0) {
            // The end of the file, an unreadable stretch or the deadline: drain the codec.
            inputEnded_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == videoIndex_) {
            ret = avcodec_send_packet(codec_, packet_);
            if (ret < 0 && ret != AVERROR(EAGAIN) && ++errors > kMaxDecodeErrors) {
                av_packet_unref(packet_);
                break;
            }
        }
        av_packet_unref(packet_);
    }
    av_frame_free(&work);
    return got;
}

bool FfmpegDecoder::decodeNextFrame(int streamIndex) {
    if (!codec_) return false;
    if (streamIndex != -1 && streamIndex != videoIndex_) return false;
    if (pending_) {
        pending_ = false;
        return true;
    }
    armDeadline();
    if (rewindNeeded_) {
        // The quick first picture left the codec without the pictures after it.
        rewindNeeded_ = false;
        if (!seekDemuxer(startTime())) return false;
    }
    return receiveFrame();
}

bool FfmpegDecoder::decodeFirstPicture() {
    if (!codec_ || videoIndex_ < 0) return false;
    armDeadline();
    // A reordering codec (H.264 with B pictures, say) holds its first picture back until the
    // next few are decoded too. Draining it right after the first packet it takes hands that
    // picture out after one decode.
    int errors = 0;
    bool sent = false;
    while (!sent && std::chrono::steady_clock::now() <= deadline_) {
        int ret = av_read_frame(format_, packet_);
        if (ret == AVERROR(EAGAIN)) continue;
        if (ret < 0) break;
        if (packet_->stream_index == videoIndex_) {
            ret = avcodec_send_packet(codec_, packet_);
            if (ret >= 0)
                sent = true;
            else if (++errors > kMaxDecodeErrors)
                break;
        }
        av_packet_unref(packet_);
    }
    bool got = false;
    if (sent && avcodec_send_packet(codec_, nullptr) >= 0) {
        AVFrame* work = av_frame_alloc();
        while (work && std::chrono::steady_clock::now() <= deadline_) {
            const int ret = avcodec_receive_frame(codec_, work);
            if (ret == AVERROR_EOF || ret == AVERROR(EAGAIN)) break;
            if (ret < 0) continue;
            if (!got) {
                keepFrame(work);
                got = true;
            } else {
                av_frame_unref(work);
            }
        }
        av_frame_free(&work);
    }
    // Ready for packets again; whatever decodes next starts over from the beginning.
    avcodec_flush_buffers(codec_);
    inputEnded_ = false;
    pending_ = false;
    if (got) {
        rewindNeeded_ = true;
        return true;
    }
    // The first packet alone gave no picture (one spread over several packets, or one that
    // needs those before it): decode from the start the usual way.
    return seekDemuxer(startTime()) && receiveFrame();
}

bool FfmpegDecoder::seekDemuxer(int64_t target) {
    const AVStream* st = format_->streams[videoIndex_];
    const int64_t start = startTime();
    int ret = -1;
    // In streams whose clock may jump (MPEG-TS, MPEG-PS) the very beginning is found most
    // reliably by position.
    if (target <= start && (format_->iformat->flags & AVFMT_TS_DISCONT) &&
        !(format_->iformat->flags & AVFMT_NO_BYTE_SEEK) && format_->pb &&
        (format_->pb->seekable & AVIO_SEEKABLE_NORMAL)) {
        ret = av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE);
    }
    if (ret < 0) {
        ret =
            av_seek_frame(format_, videoIndex_, av_rescale_q(target, AV_TIME_BASE_Q, st->time_base),
                          AVSEEK_FLAG_BACKWARD);
    }
    if (ret < 0) ret = avformat_seek_file(format_, -1, INT64_MIN, target, target, 0);
    if (ret < 0) return false;
    avcodec_flush_buffers(codec_);
    inputEnded_ = false;
    pending_ = false;
    rewindNeeded_ = false;
    return true;
}

bool FfmpegDecoder::seek(int64_t time) {
    if (!format_ || !codec_ || videoIndex_ < 0) return false;
    armDeadline();
    if (time < 0) time = 0;
    const AVStream* st = format_->streams[videoIndex_];
    const int64_t start = startTime();
    int64_t tolerance = 0;
    const AVRational rate = av_guess_frame_rate(format_, const_cast<AVStream*>(st), nullptr);
    if (rate.num > 0 && rate.den > 0) tolerance = av_rescale(AV_TIME_BASE / 2, rate.den, rate.num);

    // Some containers (MPEG-TS among them) land after the wanted time, or on a frame the
    // decoder cannot start from; step back further until the first picture is not too late.
    int64_t backoff = 0;
    bool got = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int64_t target = start + time - backoff;
        if (!seekDemuxer(target)) return false;
        got = receiveFrame();
        if (!got) {
            if (target <= start) return false;
        } else if (frameTime_ <= time + tolerance || target <= start) {
            break;
        }
        backoff = backoff ? backoff * 2 : AV_TIME_BASE;
    }
    if (!got) return false;
    // Decode forward from there to the frame that shows at `time`.
    while (frameTime_ + tolerance < time) {
        if (!receiveFrame()) break;  // past the last frame: the last one stands for it
    }
    pending_ = true;
    return true;
}

int64_t FfmpegDecoder::frameTime() const { return frameTime_; }

bool FfmpegDecoder::copyPicture(QImage& picture) {
    if (!haveFrame_ || frame_->width <= 0 || frame_->height <= 0 || frame_->format < 0)
        return false;
    const int w = frame_->width;
    const int h = frame_->height;
    // libswscale's vector paths write whole blocks of pixels: the last row of a width that is
    // no multiple of them runs past its end (a 1080-wide portrait picture's by 16 bytes), so
    // the rows are padded to 64 bytes and 64 spare bytes follow the last.
    const qsizetype stride = (qsizetype(w) * 4 + 63) / 64 * 64;
    if (picture.format() != QImage::Format_RGB32 || picture.width() != w || picture.height() != h ||
        picture.bytesPerLine() != stride || !picture.isDetached()) {
        auto* data = static_cast<uchar*>(std::malloc(size_t(stride) * size_t(h) + 64));
        if (!data) return false;
        picture = QImage(data, w, h, stride, QImage::Format_RGB32, std::free, data);
        if (picture.isNull()) return false;
    }
    const auto source = static_cast<AVPixelFormat>(frame_->format);
    if (!rgb_.convert(frame_, picture.bits(), int(picture.bytesPerLine()))) return false;
    // An opaque picture: the alpha of sources that carry one has no place in RGB32.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(source);
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < w; ++x) line[x] |= 0xff000000u;
        }
    }
    return true;
}

AudioStreamFacts FfmpegDecoder::audioStreamFacts() const {
    AudioStreamFacts facts;
    if (!format_ || audioIndex_ < 0) return facts;
    const AVCodecParameters* par = format_->streams[audioIndex_]->codecpar;
    facts.bitRate = par->bit_rate;
    facts.channels = par->ch_layout.nb_channels;
    facts.sampleRate = par->sample_rate;
    return facts;
}

VideoStreamFacts FfmpegDecoder::videoStreamFacts() const {
    VideoStreamFacts facts;
    if (!format_ || videoIndex_ < 0) return facts;
    AVStream* st = format_->streams[videoIndex_];
    const AVCodecParameters* par = st->codecpar;
    facts.bitRate = par->bit_rate;
    // The sizes of the upright picture: a turned picture's pixels turn with it.
    const bool swap = upright_.swapsSize();
    facts.turn = UprightTurn(st);
    facts.width = swap ? par->height : par->width;
    facts.height = swap ? par->width : par->height;
    AVRational sar =
        st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : par->sample_aspect_ratio;
    if (swap) std::swap(sar.num, sar.den);
    if (sar.num > 0 && sar.den > 0 && facts.width > 0 && facts.height > 0) {
        facts.aspectRatio = float(double(facts.width) * sar.num / (double(facts.height) * sar.den));
    }
    AVRational rate = av_guess_frame_rate(format_, st, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{0, 1};
    facts.frameRateNum = rate.num;
    facts.frameRateDen = rate.den;
    auto tag = [](const AVDictionary* d, const char* key) {
        const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
        return e && e->value ? QString::fromUtf8(e->value).trimmed() : QString();
    };
    // A timecode track (QuickTime "tmcd") is a data stream of its own that the demuxer
    // reads into that stream's metadata.
    facts.startTimecode = tag(st->metadata, "timecode");
    for (unsigned i = 0; facts.startTimecode.isEmpty() && i < format_->nb_streams; ++i)
        facts.startTimecode = tag(format_->streams[i]->metadata, "timecode");
    if (facts.startTimecode.isEmpty()) facts.startTimecode = tag(format_->metadata, "timecode");
    facts.creationTime = tag(format_->metadata, "creation_time");
    if (facts.creationTime.isEmpty()) facts.creationTime = tag(st->metadata, "creation_time");
    facts.dynamicRange = HdrName(par->color_trc);
    return facts;
}

int64_t FfmpegDecoder::fileDuration() const {
    if (!format_ || format_->duration == AV_NOPTS_VALUE || format_->duration < 0) return -1;
    return format_->duration;
}

int64_t FfmpegDecoder::presentDuration(const QString& path) {
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0) return -1;
    int64_t result = -1;
    const int k = avformat_find_stream_info(ctx, nullptr) >= 0
                      ? av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                      : -1;
    AVPacket* pkt = av_packet_alloc();
    if (k >= 0 && pkt) {
        // Only the pictures' packets are wanted: the others are not even read into memory.
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            if (int(i) != k) ctx->streams[i]->discard = AVDISCARD_ALL;
        AVStream* st = ctx->streams[k];
        const AVRational rate = av_guess_frame_rate(ctx, st, nullptr);
        TimeGapCloser gaps;
        int64_t first = AV_NOPTS_VALUE;
        while (av_read_frame(ctx, pkt) >= 0) {
            if (pkt->stream_index == k &&
                (pkt->pts != AV_NOPTS_VALUE || pkt->dts != AV_NOPTS_VALUE)) {
                const int64_t pts = av_rescale_q(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts,
                                                 st->time_base, AV_TIME_BASE_Q);
                const int64_t dts = av_rescale_q(pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts,
                                                 st->time_base, AV_TIME_BASE_Q);
                int64_t length = pkt->duration > 0
                                     ? av_rescale_q(pkt->duration, st->time_base, AV_TIME_BASE_Q)
                                     : 0;
                // A picture lasting past the gap limit (how MP4 keeps a gap) is one frame.
                if ((length == 0 || length > kClosedGapUs) && rate.num > 0 && rate.den > 0)
                    length = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
                gaps.feed(pts, dts, length);
                first = first == AV_NOPTS_VALUE ? gaps.map(pts) : std::min(first, gaps.map(pts));
            }
            av_packet_unref(pkt);
        }
        if (first != AV_NOPTS_VALUE) result = std::max<int64_t>(0, gaps.end() - first);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return result;
}

QString FfmpegDecoder::informationText() const { return info_; }

void FfmpegDecoder::closeFile() {
    avcodec_free_context(&codec_);
    if (format_) avformat_close_input(&format_);
    format_ = nullptr;
    if (frame_) av_frame_unref(frame_);
    if (packet_) av_packet_unref(packet_);
    videoIndex_ = -1;
    audioIndex_ = -1;
    upright_.setFilters(QString());
    rgb_.reset();
    haveFrame_ = false;
    pending_ = false;
    rewindNeeded_ = false;
    inputEnded_ = false;
    frameTime_ = 0;
    info_.clear();
}

}  // namespace ffpack

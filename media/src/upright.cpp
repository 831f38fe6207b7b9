// Turning pictures upright by their stream's display matrix.
#include "upright.h"

#include <QStringList>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
}

#include "picture_colour.h"

namespace ffpack {

namespace {

const int32_t* DisplayMatrix(const AVStream* stream) {
    if (!stream) return nullptr;
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    return matrix && size >= 9 * sizeof(int32_t) ? matrix : nullptr;
}

// The angle to turn the picture by, clockwise, in [0, 360), rounded to the degree; NaN when
// the matrix says nothing usable.
double TurnOf(const int32_t* matrix) {
    double theta = -std::round(av_display_rotation_get(matrix));
    if (std::isnan(theta)) return theta;
    return theta - 360 * std::floor(theta / 360 + 0.9 / 360);
}

}  // namespace

int UprightTurn(const AVStream* stream) {
    const int32_t* matrix = DisplayMatrix(stream);
    if (!matrix) return 0;
    const double theta = TurnOf(matrix);
    // The filters' angle runs the other way round from the one a viewer sees (and the
    // "rotate" tag states): transpose=cclock for a phone's 90 degrees.
    return std::isnan(theta) ? 0 : (360 - int(theta)) % 360;
}

QString UprightFilters(const AVStream* stream) {
    const int32_t* matrix = DisplayMatrix(stream);
    if (!matrix) return {};
    const double theta = TurnOf(matrix);
    if (std::isnan(theta)) return {};
    // Mirrored matrices (a front camera's) are turned and flipped back in the same step.
    if (std::fabs(theta - 90) < 1.0)
        return matrix[3] > 0 ? QStringLiteral("transpose=cclock_flip")
                             : QStringLiteral("transpose=clock");
    if (std::fabs(theta - 180) < 1.0) {
        QStringList flips;
        if (matrix[0] < 0) flips << QStringLiteral("hflip");
        if (matrix[4] < 0) flips << QStringLiteral("vflip");
        return flips.join(',');
    }
    if (std::fabs(theta - 270) < 1.0)
        return matrix[3] < 0 ? QStringLiteral("transpose=clock_flip")
                             : QStringLiteral("transpose=cclock");
    if (std::fabs(theta) > 1.0) return QString::asprintf("rotate=%f*PI/180", theta);
    return matrix[4] < 0 ? QStringLiteral("vflip") : QString();
}

// Transposing makes 1920x1080 into 1080x1920; flips and the rotate filter's default keep the
// stored size.
bool UprightSwapsSize(const QString& filters) {
    return filters.startsWith(QLatin1String("transpose="));
}

QString ToneMapFilters() {
    // Möbius's curve keeps the light levels SDR can show as they are and rolls only the
    // brighter ones off towards white, so the picture keeps its contrast and colours (desat=0)
    // where another curve would darken all of it to make room for the highlights.
    // Linear light and BT.709 primaries come in one pass: the same pictures as two.
    return QStringLiteral(
        "zscale=t=linear:npl=100:p=bt709,format=gbrpf32le,tonemap=tonemap=mobius:desat=0,"
        "zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
}

UprightTurner::~UprightTurner() { release(); }

// Freeing the graph frees its filters too, so source_ and sink_ are only cleared. Null members are
// accepted, which lets this run in any state.
void UprightTurner::release() {
    avfilter_graph_free(&graph_);
    source_ = nullptr;
    sink_ = nullptr;
    av_frame_free(&out_);
    width_ = height_ = 0;
    format_ = -1;
}

void UprightTurner::setFilters(const QString& filters) {
    if (filters == filters_) return;
    release();
    filters_ = filters;
}

bool UprightTurner::configure(const AVFrame* frame) {
    release();
    graph_ = avfilter_graph_alloc();
    out_ = av_frame_alloc();
    if (!graph_ || !out_) return false;
    // One thread for a turn, a plain copy where the callers run their own threads already;
    // tone-mapping is worth the cores.
    graph_->nb_threads = toneMap_ ? 0 : 1;
    AVRational sar = frame->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0) sar = {0, 1};
    const QByteArray args = QStringLiteral(
                                "video_size=%1x%2:pix_fmt=%3:time_base=1/%4:"
                                "pixel_aspect=%5/%6")
                                .arg(frame->width)
                                .arg(frame->height)
                                .arg(frame->format)
                                .arg(AV_TIME_BASE)
                                .arg(sar.num)
                                .arg(sar.den)
                                .toLatin1();
    if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                     args.constData(), nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph_) < 0) {
        return false;
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    int ret = outputs && inputs ? 0 : AVERROR(ENOMEM);
    if (ret == 0) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        QStringList chain;
        // Tone-mapped first: the turn then moves the smaller 8-bit picture.
        if (toneMap_) chain << ToneMapFilters();
        if (!filters_.isEmpty()) chain << filters_;
        ret = avfilter_graph_parse_ptr(graph_, chain.join(',').toLatin1().constData(), &inputs,
                                       &outputs, nullptr);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (ret >= 0) ret = avfilter_graph_config(graph_, nullptr);
    if (ret < 0) return false;
    width_ = frame->width;
    height_ = frame->height;
    format_ = frame->format;
    aspect_ = frame->sample_aspect_ratio;
    return true;
}

bool UprightTurner::turn(AVFrame* frame) {
    const bool hdr = IsHdr(frame->color_trc);
    if (filters_.isEmpty() && !hdr) {
        toneMap_ = false;
        return true;
    }
    // The tone curve needs the primaries and matrix a stream may leave out.
    if (hdr) TagFrame(frame, ColourOf(frame));
    if (!graph_ || frame->width != width_ || frame->height != height_ || frame->format != format_ ||
        hdr != toneMap_ || av_cmp_q(frame->sample_aspect_ratio, aspect_) != 0) {
        toneMap_ = hdr;
        if (!configure(frame)) {
            release();
            return false;
        }
    }
    // The filters see a made-up clock; the caller's stamps are put back afterwards.
    const int64_t pts = frame->pts;
    const int64_t bestEffort = frame->best_effort_timestamp;
    const int64_t duration = frame->pkt_duration;
    frame->pts = 0;
    int ret = av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (ret >= 0) ret = av_buffersink_get_frame(sink_, out_);
    frame->pts = pts;
    if (ret < 0) {
        // A graph left holding a picture would hand out the wrong one next time.
        release();
        return false;
    }
    av_frame_unref(frame);
    av_frame_move_ref(frame, out_);
    frame->pts = pts;
    frame->best_effort_timestamp = bestEffort;
    frame->pkt_duration = duration;
    av_frame_remove_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
    if (hdr) {
        // An SDR picture now: the HDR light levels no longer describe it.
        av_frame_remove_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        av_frame_remove_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        av_frame_remove_side_data(frame, AV_FRAME_DATA_DYNAMIC_HDR_PLUS);
    }
    return true;
}

}  // namespace ffpack

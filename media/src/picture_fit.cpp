// Bringing every picture of a stream to its first picture's size.
#include "picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace ffpack {

// Fills the box along its limiting side and derives the other side from the picture's shape. For
// 720x576 with 16:15 pixels in 1920x1080 square pixels the shape is 1.333, so the result is
// 1440x1080 at 240,0. A zero or negative size returns the box itself.
QRect FitInside(int w, int h, AVRational sar, int boxW, int boxH, AVRational boxSar, int stepW,
                int stepH) {
    stepW = std::max(1, stepW);
    stepH = std::max(1, stepH);
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) return QRect(0, 0, boxW, boxH);
    const double pixel = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    const double boxPixel = boxSar.num > 0 && boxSar.den > 0 ? av_q2d(boxSar) : 1.0;
    // The picture's width to its height in the box's pixels.
    const double shape = double(w) * pixel / (double(h) * boxPixel);
    double fw = boxW, fh = boxH;
    if (shape * boxH <= boxW) {
        fw = shape * boxH;
    } else {
        fh = boxW / shape;
    }
    // Rounding can pass the box or reach zero, hence the clamp: 1079 in steps of 2 rounds to 1080
    // and is cut to 1078, while a sliver is raised to one step.
    auto whole = [](double v, int step, int limit) {
        const int n = int(std::lround(v / step)) * step;
        return std::clamp(n, std::min(step, limit), limit - limit % step);
    };
    const int iw = whole(fw, stepW, boxW), ih = whole(fh, stepH, boxH);
    const int x = (boxW - iw) / 2 / stepW * stepW, y = (boxH - ih) / 2 / stepH * stepH;
    return QRect(x, y, iw, ih);
}

PictureKeeper::~PictureKeeper() { sws_freeContext(scale_); }

// Compares with the previous picture for `changed`, but with the first one to decide on fitting,
// so the last size is stored before any return.
bool PictureKeeper::keep(AVFrame* frame, bool* changed) {
    const bool differs =
        frame->width != lastW_ || frame->height != lastH_ || frame->format != lastFormat_;
    if (changed) *changed = width_ > 0 && differs;
    lastW_ = frame->width;
    lastH_ = frame->height;
    lastFormat_ = frame->format;
    if (width_ == 0) {
        width_ = frame->width;
        height_ = frame->height;
        format_ = frame->format;
        if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0)
            sar_ = frame->sample_aspect_ratio;
        range_ = frame->color_range;
        return true;
    }
    if (frame->width == width_ && frame->height == height_ && frame->format == format_) {
        frame->sample_aspect_ratio = sar_;
        return true;
    }
    const AVPixelFormat to = AVPixelFormat(format_);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(to);
    // Hardware frames have no plane bytes to write here, and bitstream formats pack pixels across
    // byte borders, so no pointer could mark the corner.
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM))) return false;
    const bool yuv = !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
    if (!scale_ || frame->width != fromW_ || frame->height != fromH_ ||
        frame->format != fromFormat_) {
        sws_freeContext(scale_);
        // With 4:2:0 both shifts are 1, so the steps are 2 and the corner falls on a whole chroma
        // sample.
        place_ = FitInside(frame->width, frame->height, frame->sample_aspect_ratio, width_, height_,
                           sar_, yuv ? 1 << d->log2_chroma_w : 1, yuv ? 1 << d->log2_chroma_h : 1);
        scale_ = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                place_.width(), place_.height(), to, SWS_BICUBIC, nullptr, nullptr,
                                nullptr);
        fromW_ = frame->width;
        fromH_ = frame->height;
        fromFormat_ = frame->format;
        if (!scale_) return false;
    }
    AVFrame* out = av_frame_alloc();
    if (!out) return false;
    out->format = format_;
    out->width = width_;
    out->height = height_;
    if (av_frame_get_buffer(out, 0) < 0 || av_frame_copy_props(out, frame) < 0) {
        av_frame_free(&out);
        return false;
    }
    ptrdiff_t lines[4] = {out->linesize[0], out->linesize[1], out->linesize[2], out->linesize[3]};
    // The range decides which luma is black: 16 for limited 8-bit video, 0 for full. If the format
    // has no black fill, zeroing keeps uninitialised memory out of the border.
    if (av_image_fill_black(out->data, lines, to, AVColorRange(range_), width_, height_) < 0) {
        for (int p = 0; p < 4 && out->buf[p]; ++p) memset(out->buf[p]->data, 0, out->buf[p]->size);
    }
    // The fitted picture's corner in each plane; colour planes are stored at the chroma
    // blocks' size.
    uint8_t* at[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int p = 0; p < 4 && out->data[p]; ++p) {
        const bool chroma = yuv && (p == 1 || p == 2);
        const int row = chroma ? place_.y() >> d->log2_chroma_h : place_.y();
        // The bytes that x pixels take in this plane: for x = 240 in planar 4:2:0, 240 in luma and
        // 120 in each chroma plane.
        const int column = av_image_get_linesize(to, place_.x(), p);
        at[p] = out->data[p] + ptrdiff_t(row) * out->linesize[p] + std::max(0, column);
    }
    // Plane 1 of a paletted format is the palette, not rows of pixels, so it must not be offset.
    if (d->flags & AV_PIX_FMT_FLAG_PAL) at[1] = out->data[1];
    const int rows =
        sws_scale(scale_, frame->data, frame->linesize, 0, frame->height, at, out->linesize);
    if (rows <= 0) {
        av_frame_free(&out);
        return false;
    }
    // Copying the properties also brought the source's pixel aspect, which no longer holds after
    // fitting.
    out->sample_aspect_ratio = sar_;
    // The move overwrites its destination without releasing it, so the old buffers are dropped
    // first. Until here `frame` is untouched, which lets every failure above return it as it came.
    av_frame_unref(frame);
    av_frame_move_ref(frame, out);
    av_frame_free(&out);
    return true;
}

}  // namespace ffpack

// Bringing a design's pixel sizes to the video under it.
#include "layers/design_frame.h"

#include <algorithm>
#include <cmath>

#include "layers/video_context.h"

double DesignScale(const DesignFrame& design, int videoWidth, int videoHeight) {
    if (!design.ScaleWithVideo || !design.Known() || videoWidth <= 0 || videoHeight <= 0) return 1;
    const int designShort = std::min(design.Width, design.Height);
    const int videoShort = std::min(videoWidth, videoHeight);
    if (designShort == videoShort) return 1;
    return double(videoShort) / double(designShort);
}

std::shared_ptr<const VideoContext> ScaledVideoContext(std::shared_ptr<const VideoContext> video,
                                                       const DesignFrame& design) {
    if (!video) return video;
    const int w = video->Width, h = video->Height;
    // A frame of another shape with the same short side keeps the sizes but still moves its
    // layers inside; only the design's own frame is drawn exactly as designed.
    const bool scaled = design.ScaleWithVideo && design.Known() && w > 0 && h > 0 &&
                        (w != design.Width || h != design.Height);
    const double factor = scaled ? DesignScale(design, w, h) : 1;
    const int dw = scaled ? design.Width : 0, dh = scaled ? design.Height : 0;
    if (video->Scale == factor && video->DesignWidth == dw && video->DesignHeight == dh)
        return video;
    auto copy = std::make_shared<VideoContext>(*video);
    copy->Scale = factor;
    copy->DesignWidth = dw;
    copy->DesignHeight = dh;
    return copy;
}

namespace {

bool DrawsScaled(const VideoContext* video) {
    return video && video->DesignWidth > 0 && video->DesignHeight > 0 &&
           std::isfinite(video->Scale) && video->Scale > 0;
}

}  // namespace

QSize DesignSizeOf(QSize frame, const VideoContext* video) {
    return DrawsScaled(video) ? QSize(video->DesignWidth, video->DesignHeight) : frame;
}

QPoint DesignPointOf(QPoint framePoint, QSize frame, const VideoContext* video) {
    if (!DrawsScaled(video) || frame.isEmpty()) return framePoint;
    // A shape's box keeps its top-left's share of the frame (see ScaleSignSettings).
    return QPoint(int(std::lround(double(framePoint.x()) * video->DesignWidth / frame.width())),
                  int(std::lround(double(framePoint.y()) * video->DesignHeight / frame.height())));
}

bool ScalesWithDesign(const TLayer& layer) { return DrawsScaled(layer.Video.get()); }

double LayerScale(const TLayer& layer) { return ScalesWithDesign(layer) ? layer.Video->Scale : 1; }

int ScaledPixels(int32_t value, double factor) {
    const double v = double(value) * factor;
    int out = int(std::clamp<double>(RoundEven(v), -1e9, 1e9));
    // A width or offset of a pixel or more stays visible on a small video.
    if (out == 0 && value != 0) out = value > 0 ? 1 : -1;
    return out;
}

void ScaleTextSettings(TMyTEXT_LAYER& s, double factor) {
    // A text sized as a share of the frame already follows the video.
    if (!s.AutoSize) {
        s.FontSize = ScaledPixels(s.FontSize, factor);
        s.LineSpacing = ScaledPixels(s.LineSpacing, factor);
    }
    s.CharSpacing = ScaledPixels(s.CharSpacing, factor);
    s.ShadowOffset = ScaledPixels(s.ShadowOffset, factor);
    s.StrokeWidth = ScaledPixels(s.StrokeWidth, factor);
    s.ArcRadiusX = ScaledPixels(s.ArcRadiusX, factor);
    s.ArcRadiusY = ScaledPixels(s.ArcRadiusY, factor);
    s.TileSpacing = ScaledPixels(s.TileSpacing, factor);
    if (std::isfinite(s.ScrollLength)) s.ScrollLength *= factor;
    // The speed box holds the time a pixel takes (larger is slower): a scaled text crosses the
    // same share of its strip in the same time.
    if (std::isfinite(s.ScrollSpeed)) s.ScrollSpeed /= factor;
}

void ScaleSignSettings(TMySign_LAYER& s, double factor, int frameWidth, int frameHeight,
                       int designWidth, int designHeight) {
    s.LineWidth = ScaledPixels(s.LineWidth, factor);
    s.ArrowSize = ScaledPixels(s.ArrowSize, factor);
    if (s.Points.empty() || designWidth <= 0 || designHeight <= 0) return;
    double left = FromFixed(s.Points.front().X), top = FromFixed(s.Points.front().Y);
    double right = left, bottom = top;
    for (const TFixedPoint& p : s.Points) {
        left = std::min(left, FromFixed(p.X));
        right = std::max(right, FromFixed(p.X));
        top = std::min(top, FromFixed(p.Y));
        bottom = std::max(bottom, FromFixed(p.Y));
    }
    // The line's half width and the soft edge beyond it, as the shape's picture grows; an
    // arrow head reaches further.
    const double grow = (std::max(s.LineWidth, s.Arrow ? s.ArrowSize : 0) / 2.0 + 2) / factor;
    auto place = [&](double from, double to, int frameSide, int designSide) {
        const double g = grow * factor;
        return KeepScaledInFrame(from / designSide, g, (to - from) * factor + 2 * g, frameSide,
                                 designSide, factor) +
               g;
    };
    const double newLeft = place(left, right, frameWidth, designWidth);
    const double newTop = place(top, bottom, frameHeight, designHeight);
    for (TFixedPoint& p : s.Points) {
        p.X = ToFixed(newLeft + (FromFixed(p.X) - left) * factor);
        p.Y = ToFixed(newTop + (FromFixed(p.Y) - top) * factor);
    }
}

double KeepScaledInFrame(double share, double before, double extent, int frameSide, int designSide,
                         double factor) {
    const double start = share * frameSide - before;
    if (designSide <= 0 || frameSide <= 0 || !(factor > 0)) return start;
    const double designStart = share * designSide - before / factor;
    const double designEnd = designStart + extent / factor;
    const double hangNear = std::max(0.0, -designStart) * factor;
    const double hangFar = std::max(0.0, designEnd - designSide) * factor;
    const double low = -hangNear;
    const double high = frameSide - extent + hangFar;
    if (low > high) return low;
    return std::clamp(start, low, high);
}

// The frame a watermark was designed on, and how its layers are brought to a video of
// another size. Text and picture positions are shares of the frame already; what is in pixels
// (font sizes, outlines, shadows, arcs, picture sizes, shape points, line widths, arrow heads,
// tile spacing, scroll speed) is drawn larger or smaller by the ratio of the video's short side
// to the design frame's, so a design made once keeps its proportions on every video.
#pragma once

#include <QPoint>
#include <QSize>
#include <memory>

#include "layers/layer.h"

struct VideoContext;

struct DesignFrame {
    // The size of the video the design was made on; 0 when unknown (a template written
    // before designs knew it), and then layers draw in pixels as they always did.
    int Width = 0;
    int Height = 0;
    // "Scale the watermark with each video"; on for a new design.
    bool ScaleWithVideo = true;
    bool Known() const { return Width > 0 && Height > 0; }
    bool operator==(const DesignFrame&) const = default;
};

// The factor the design's pixel sizes are drawn with on a videoWidth x videoHeight video: 1
// unless the design scales and its frame is known.
double DesignScale(const DesignFrame& design, int videoWidth, int videoHeight);

// `video` with the design's scale for it filled in (the same pointer when nothing changes, a
// context of the video's size when `video` is null and the design scales).
std::shared_ptr<const VideoContext> ScaledVideoContext(std::shared_ptr<const VideoContext> video,
                                                       const DesignFrame& design);

// The frame a scaled paint on a `frame`-sized picture for `video` takes its design pixels from:
// the design frame when the design scales for the video, else the picture itself.
QSize DesignSizeOf(QSize frame, const VideoContext* video);
// Where a point of that picture lies in design pixels: the inverse of the scaled paint's move of
// a shape's points, exact for a shape the design frame holds on a video of the design's shape.
// The editors map the mouse through it, so a point picked on the display lands where it shows.
QPoint DesignPointOf(QPoint framePoint, QSize frame, const VideoContext* video);

// Whether a layer is drawn on a video of another frame than its design's, with the design
// scaling: its sizes are scaled by LayerScale and its box kept inside the frame.
bool ScalesWithDesign(const TLayer& layer);
// The factor a layer's pixel sizes are drawn with (1 without a scaled video).
double LayerScale(const TLayer& layer);

// The settings of one paint scaled by `factor`: what is in pixels grows or shrinks, positions
// (shares of the frame) stay. Shape points move so the shape's top-left keeps its share of a
// frame of `frameWidth` x `frameHeight` designed on `designWidth` x `designHeight`.
void ScaleTextSettings(TMyTEXT_LAYER& s, double factor);
void ScaleSignSettings(TMySign_LAYER& s, double factor, int frameWidth, int frameHeight,
                       int designWidth, int designHeight);
int ScaledPixels(int32_t value, double factor);

// Where a scaled layer's box starts along one side of the frame. The layer's position is
// `share` of the side; its box starts `before` frame pixels ahead of it and is `extent` long.
// The box is moved as little as brings it inside the frame as far as it was inside the design
// frame (a layer the design let hang over an edge may hang over by as much, scaled).
// `frameSide` and `designSide` are the frame's and the design frame's lengths on this axis.
double KeepScaledInFrame(double share, double before, double extent, int frameSide, int designSide,
                         double factor);

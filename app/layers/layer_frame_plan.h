// The watermark layers of one video frame, worked out before the frame's pixels are at hand,
// so that the encoder turns only the part of the frame they change into a picture.
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>

#include "layers/layer.h"

// On the calling thread: paints `layers` for a width x height frame at `time` into a record of
// blending calls and returns the frame pixels they change (the whole frame when `wholeFrame`,
// for steps such as the effects that change every pixel).
QRegion PrepareLayerFrame(const TLayerList& layers, int width, int height, int64_t time,
                          bool wholeFrame);
// On the same thread: draws what PrepareLayerFrame worked out into `frame`, or paints the
// layers afresh when nothing was prepared for this frame's size and time. Only the pixels in
// the returned rectangle are read or written.
void PaintPreparedLayers(const TLayerList& layers, QImage& frame, int64_t time);
// The same, a band of rows at a time: `band` holds the rows of a frame band.width() x
// frameHeight from its row `top` on, and gets what PaintPreparedLayers would draw there. A
// caller can so turn a band into a picture, draw on it and turn it back while it is still in
// the processor's cache; the bands of a frame give the pixels of one PaintPreparedLayers. A
// frame not worked out ahead is worked out at its first band.
void PaintPreparedLayerRows(const TLayerList& layers, QImage& band, int64_t time, int top,
                            int frameHeight);

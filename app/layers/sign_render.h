// Drawing of a shape layer into a frame, and the shape's key-frame bookkeeping.
#pragma once

#include <QImage>

class TSignLayer;

// Draws `layer` with its current Settings into `frame` (Format_RGB32); the layer has resolved
// its key frames first. `final` is false in the editors' previews (handles, placing border).
// `hasKeys` tells whether the points came from key frames (turned by the full Rotation) or are
// the layer's own (turned by Rotation - PrevRotation, then PrevRotation := Rotation).
void PaintSignLayer(TSignLayer& layer, QImage& frame, bool final, bool hasKeys);

// TSignLayer::AddKey: appends a copy of the settings to Keys with the points' rotation taken
// out, and sets LastKey.
void AddSignKey(TSignLayer& layer);

// The shape editor's pick test: true when (x, y) (frame pixels) lies within 5 pixels of the
// shape's outline (segments between the points of a line, the flattened curve, the turned
// rectangle's sides, the ellipse). Layers of another kind are never hit.
bool HitTest(const TSignLayer& layer, double x, double y);

// The render cache a shape layer keeps between paints; opaque outside the renderer.
struct SignRenderCache;

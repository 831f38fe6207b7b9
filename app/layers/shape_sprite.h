// A coverage sprite: vector drawing rendered once into a colour picture and a coverage mask
// covering only the part of the frame it touches, then blended into frames through the
// masked blend. Text and shape layers keep one between frames while their settings stay.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>

class QPainter;

struct CoverageSprite {
    QImage Colour;  // Format_RGB32, the colour where the mask is non-zero
    QImage Mask;    // Format_Grayscale8, coverage with the drawing's own alpha folded in
    QPoint Origin;  // frame position of the pictures' top-left corner

    bool IsEmpty() const { return Mask.isNull(); }
};

// Renders `draw` (frame coordinates, any alpha) into a sprite covering `area` clipped to the
// frame rectangle `frameRect`; an empty sprite when nothing of `area` lies in the frame.
CoverageSprite RenderSprite(const QRectF& area, const QRect& frameRect,
                            const std::function<void(QPainter&)>& draw);

// Blends the sprite into the frame, moved by `offset`: each pixel moves towards the colour
// by its coverage.
void BlendSprite(const CoverageSprite& sprite, QImage& frame, QPoint offset = QPoint());

// Splits a premultiplied picture into a colour picture and an alpha mask.
void SplitPremultiplied(const QImage& premultiplied, QImage& colour, QImage& mask);

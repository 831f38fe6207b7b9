// Coverage sprites for the text and shape layers.
#include "layers/shape_sprite.h"

#include <QPainter>
#include <cmath>

#include "layers/blend.h"

// Renders a drawing once into a small colour picture and mask, which can then be blended into
// frames repeatedly. RenderSprite clips the area to the frame, paints on a transparent canvas and
// has SplitPremultiplied separate colour from alpha. BlendSprite later places the result by its
// stored origin, and a null mask marks a sprite with nothing to draw.
CoverageSprite RenderSprite(const QRectF& area, const QRect& frameRect,
                            const std::function<void(QPainter&)>& draw) {
    CoverageSprite sprite;
    if (!area.isValid() || !std::isfinite(area.left()) || !std::isfinite(area.right()) ||
        !std::isfinite(area.top()) || !std::isfinite(area.bottom())) {
        return sprite;
    }
    // One pixel of slack on each side for anti-aliasing that leaks past the exact bounds.
    const double left = std::max<double>(std::floor(area.left()) - 1, frameRect.left());
    const double top = std::max<double>(std::floor(area.top()) - 1, frameRect.top());
    // QRect::right() is the last column inside, so adding 1 gives the exclusive edge: 1920 for a
    // frame 1920 wide at 0.
    const double right = std::min<double>(std::ceil(area.right()) + 1, frameRect.right() + 1);
    const double bottom = std::min<double>(std::ceil(area.bottom()) + 1, frameRect.bottom() + 1);
    if (right <= left || bottom <= top) return sprite;
    const QRect box(int(left), int(top), int(right - left), int(bottom - top));

    QImage canvas(box.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the canvas before the
        // pixels are read.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Lets the callback keep using frame coordinates although the canvas starts at the box
        // corner.
        p.translate(-box.left(), -box.top());
        draw(p);
    }
    SplitPremultiplied(canvas, sprite.Colour, sprite.Mask);
    sprite.Origin = box.topLeft();
    return sprite;
}

void SplitPremultiplied(const QImage& premultiplied, QImage& colour, QImage& mask) {
    const int w = premultiplied.width();
    const int h = premultiplied.height();
    colour = QImage(w, h, QImage::Format_RGB32);
    mask = QImage(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        auto* c = reinterpret_cast<QRgb*>(colour.scanLine(y));
        uchar* m = mask.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const QRgb v = src[x];
            const int a = qAlpha(v);
            m[x] = uchar(a);
            if (a == 0) {
                c[x] = 0xFF000000u;
            } else if (a == 255) {
                c[x] = v;
            } else {
                // Undoes the premultiplication, with a / 2 added to round to nearest: red 64 at
                // alpha 128 becomes (16320 + 64) / 128 = 128. A channel no larger than its alpha
                // stays within 255.
                c[x] = qRgb((qRed(v) * 255 + a / 2) / a, (qGreen(v) * 255 + a / 2) / a,
                            (qBlue(v) * 255 + a / 2) / a);
            }
        }
    }
}

// The offset lets PaintSignLayer reuse a cached sprite for a shape moved by whole pixels.
void BlendSprite(const CoverageSprite& sprite, QImage& frame, QPoint offset) {
    if (sprite.IsEmpty()) return;
    // The drawing's alpha is already in the mask, so the blend runs at full opacity.
    const QPoint at = sprite.Origin + offset;
    BlendMasked(sprite.Colour, sprite.Mask, frame, 255, at.x(), at.y());
}

/*
 * Builds outlines as QPainterPath values, makes brushes for them, fills them through Draw and
 * reworks finished pixels in two image passes. The shape helpers only return geometry: RoundPoints
 * feeds PathThrough for stars and regular polygons, and text becomes outlines so that it can be
 * measured, scaled and bent like other shapes. No state is kept between calls; what carries over
 * is the painter's own pen and brush, which Draw overwrites. DropShadow and WearInk change the
 * image itself, so they come after the painter that drew it has ended.
 */
#include "clipart_paint.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace clipart {

QImage Canvas(int width, int height) {
    // A new QImage holds undefined memory, so the fill is what makes it transparent.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont Font(double pixels, int weight, const QString& family) {
    QFont f(family);
    // Qt refuses a pixel size of 0 or less, so a value such as 0.3, which rounds to 0, is raised
    // to 1.
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    return path.translated(centre - box.center());
}

QPainterPath FitText(const QString& text, const QFont& font, const QRectF& box) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF b = path.boundingRect();
    // Blank text has no size to divide by; its path goes back as it is, neither scaled nor moved.
    if (b.isEmpty()) return path;
    // A 300 x 100 outline in a 150 x 80 box gives min(1, 0.5, 0.8) = 0.5. The leading 1 prevents
    // enlargement.
    const double k = std::min({1.0, box.width() / b.width(), box.height() / b.height()});
    // The last call applies first: move the outline's centre to the origin, scale there, then move
    // to the box's centre.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(k, k);
    t.translate(-b.center().x(), -b.center().y());
    return t.map(path);
}

QPainterPath ArcText(const QString& text, const QFont& font, QPointF centre, double radius,
                     double angle, bool bottom, double spacing) {
    const QFontMetricsF m(font);
    std::vector<double> advances;
    double total = 0;
    for (QChar c : text) {
        advances.push_back(m.horizontalAdvance(c) + spacing);
        total += advances.back();
    }
    // The last letter has no gap after it. Two letters 10 wide with spacing 2 give 12 + 12 - 2 =
    // 22; their centres are then at 5 and 17, which is 6 to either side of the middle at 11.
    total -= spacing;
    QPainterPath out;
    const double sweep = total / radius;  // radians
    const double mid = angle * kPi / 180;
    double along = 0;
    for (int i = 0; i < text.size(); ++i) {
        const double centreAlong = along + (advances[size_t(i)] - spacing) / 2;
        along += advances[size_t(i)];
        const double offset = centreAlong / radius - sweep / 2;
        // Angles grow clockwise on screen, which runs left to right along the top but right to
        // left along the bottom, so there the offset is subtracted.
        const double a = bottom ? mid - offset : mid + offset;
        const QPointF at(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
        QPainterPath glyph;
        // The glyph is centred on the origin, by its advance across and by half the capital height
        // upwards, so that the turn below happens about its middle.
        glyph.addText(-(advances[size_t(i)] - spacing) / 2, m.capHeight() / 2, font,
                      QString(text[i]));
        QTransform t;
        t.translate(at.x(), at.y());
        t.rotate((bottom ? a - kPi / 2 : a + kPi / 2) * 180 / kPi);
        out.addPath(t.map(glyph));
    }
    return out;
}

QPainterPath PathThrough(const std::vector<QPointF>& points) {
    QPainterPath path;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.moveTo(points[i]);
        else
            path.lineTo(points[i]);
    }
    path.closeSubpath();
    return path;
}

// Points on circles round `centre`: point i at `radius(i)`, turned `turnDeg` + i x `step`.
template <class Radius>
std::vector<QPointF> RoundPoints(QPointF centre, int count, double turnDeg, double step,
                                 Radius radius) {
    std::vector<QPointF> out;
    for (int i = 0; i < count; ++i) {
        const double r = radius(i);
        const double a = (turnDeg + step * i) * kPi / 180;
        out.emplace_back(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
    }
    return out;
}

QPainterPath Star(QPointF centre, int points, double outer, double inner, double turnDeg) {
    // Five tips give ten points 36 degrees apart; even ones take the outer radius.
    return PathThrough(RoundPoints(centre, points * 2, turnDeg, 180.0 / points,
                                   [&](int i) { return i % 2 ? inner : outer; }));
}

QPainterPath Heart(QPointF centre, double width) {
    // With a width of 200, `w` is 100: the heart covers 100 to each side, 95 up and 85 down, and
    // the notch is 55 above `centre`.
    const double w = width / 2, x = centre.x(), y = centre.y();
    QPainterPath path;
    path.moveTo(x, y + 0.85 * w);
    path.cubicTo(x - 0.35 * w, y + 0.55 * w, x - 1.0 * w, y + 0.15 * w, x - 1.0 * w, y - 0.3 * w);
    path.cubicTo(x - 1.0 * w, y - 0.75 * w, x - 0.65 * w, y - 0.95 * w, x - 0.48 * w, y - 0.95 * w);
    path.cubicTo(x - 0.22 * w, y - 0.95 * w, x - 0.05 * w, y - 0.78 * w, x, y - 0.55 * w);
    path.cubicTo(x + 0.05 * w, y - 0.78 * w, x + 0.22 * w, y - 0.95 * w, x + 0.48 * w,
                 y - 0.95 * w);
    path.cubicTo(x + 0.65 * w, y - 0.95 * w, x + 1.0 * w, y - 0.75 * w, x + 1.0 * w, y - 0.3 * w);
    path.cubicTo(x + 1.0 * w, y + 0.15 * w, x + 0.35 * w, y + 0.55 * w, x, y + 0.85 * w);
    path.closeSubpath();
    return path;
}

QPainterPath RibbonBand(const QRectF& band) {
    QPainterPath path;
    path.addRect(band);
    return path;
}

QPainterPath RibbonTails(const QRectF& band, double tail, double drop) {
    const double h = band.height(), notch = h * 0.35;
    QPainterPath path;
    // Left tail: starts under the band, hangs lower, notched at its outer end.
    const double ly = band.top() + drop;
    path.moveTo(band.left() + tail * 0.6, ly);
    path.lineTo(band.left() - tail, ly);
    path.lineTo(band.left() - tail + notch, ly + h / 2);
    path.lineTo(band.left() - tail, ly + h);
    path.lineTo(band.left() + tail * 0.6, ly + h);
    path.closeSubpath();
    path.moveTo(band.right() - tail * 0.6, ly);
    path.lineTo(band.right() + tail, ly);
    path.lineTo(band.right() + tail - notch, ly + h / 2);
    path.lineTo(band.right() + tail, ly + h);
    path.lineTo(band.right() - tail * 0.6, ly + h);
    path.closeSubpath();
    return path;
}

QPainterPath RoundRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath Circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
    return PathThrough(std::vector<QPointF>(points));
}

QPainterPath RegularPolygon(QPointF centre, int sides, double radius, double turnDeg) {
    return PathThrough(
        RoundPoints(centre, sides, turnDeg, 360.0 / sides, [radius](int) { return radius; }));
}

QPainterPath Seal(QPointF centre, int teeth, double outer, double inner) {
    QPainterPath path;
    // Eight samples a tooth: every eighth one is on `outer`, the ones halfway between on `inner`.
    // `teeth` must be at least 1, as `steps` is a divisor.
    const int steps = teeth * 8;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * kPi * i / steps;
        const double wave = 0.5 + 0.5 * std::cos(a * teeth);
        const double r = inner + (outer - inner) * wave;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

QRadialGradient Ball(QPointF c, double r, const QColor& colour) {
    QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.4), r * 1.5);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(0.45, colour);
    g.setColorAt(1, colour.darker(150));
    return g;
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    // Only the left edge, top and bottom of `r` count, so callers may pass a rectangle 1 wide.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

void Gloss(QPainter& p, const QPainterPath& clip, const QRectF& r, int alpha) {
    // The clip replaces the caller's until restore, which also brings back the pen and brush.
    p.save();
    p.setClipPath(clip);
    QLinearGradient g(r.topLeft(), QPointF(r.left(), r.top() + r.height() * 0.55));
    g.setColorAt(0, QColor(255, 255, 255, alpha));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(r.left() - r.width() * 0.1, r.top() - r.height() * 0.45, r.width() * 1.2,
                         r.height() * 0.95));
    p.restore();
}

void Draw(QPainter& p, const QPainterPath& path, const QBrush& brush, const QPen& pen) {
    // Pen and brush stay set afterwards; a caller that then draws lines directly has to set its
    // own pen again.
    p.setPen(pen);
    p.setBrush(brush);
    p.drawPath(path);
}

namespace {

// Three passes of a box blur approximate a Gaussian.
void BoxBlur(std::vector<float>& v, int w, int h, int radius) {
    if (radius < 1) return;
    std::vector<float> tmp(v.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            // `sum` holds the 2 x radius + 1 values round the current pixel and slides along by
            // adding one and dropping one, so the cost does not grow with the radius. Clamped
            // indices repeat the edge pixel. Rows go from `v` to `tmp` and columns back, so each
            // pass ends in `v`.
            float sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += v[size_t(y * w + std::clamp(x, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                tmp[size_t(y * w + x)] = sum / float(2 * radius + 1);
                sum += v[size_t(y * w + std::min(x + radius + 1, w - 1))] -
                       v[size_t(y * w + std::max(x - radius, 0))];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += tmp[size_t(std::clamp(y, 0, h - 1) * w + x)];
            for (int y = 0; y < h; ++y) {
                v[size_t(y * w + x)] = sum / float(2 * radius + 1);
                sum += tmp[size_t(std::min(y + radius + 1, h - 1) * w + x)] -
                       tmp[size_t(std::max(y - radius, 0) * w + x)];
            }
        }
    }
}

}  // namespace

void DropShadow(QImage& image, double dx, double dy, int blur, int alpha) {
    const int w = image.width(), h = image.height();
    std::vector<float> a(size_t(w) * size_t(h), 0.0f);
    const int ox = int(std::lround(dx)), oy = int(std::lround(dy));
    for (int y = 0; y < h; ++y) {
        const int sy = y - oy;
        if (sy < 0 || sy >= h) continue;
        // Reads pixels as 32-bit ARGB, so the image must be in such a format, as Canvas makes it.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
        for (int x = 0; x < w; ++x) {
            const int sx = x - ox;
            if (sx >= 0 && sx < w) a[size_t(y * w + x)] = float(qAlpha(line[sx]));
        }
    }
    BoxBlur(a, w, h, std::max(1, blur / 3));
    QImage shadow = Canvas(w, h);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int v = int(a[size_t(y * w + x)] * float(alpha) / 255.0f);
            // Black with any alpha is a valid premultiplied pixel. An opaque source with `alpha`
            // 100 gives 255 x 100 / 255 = 100.
            line[x] = qRgba(0, 0, 0, std::clamp(v, 0, 255));
        }
    }
    QPainter p(&shadow);
    p.drawImage(0, 0, image);
    p.end();
    image = shadow;
}

void WearInk(QImage& image, uint32_t seed, double amount) {
    Random rnd(seed);
    QPainter p(&image);
    Smooth(p);
    // This mode reduces what is already there by the source's alpha, so the black of the brushes
    // is never seen.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setPen(Qt::NoPen);
    const int w = image.width(), h = image.height();
    // A 300 x 300 image with `amount` 1 gets 1000 specks. `seed` fixes the whole sequence, so
    // another random call here would shift the later marks.
    const int specks = int(w * h / 90.0 * amount);
    for (int i = 0; i < specks; ++i) {
        const double r = rnd.range(0.4, 1.6);
        p.setBrush(QColor(0, 0, 0, int(rnd.range(120, 255))));
        p.drawEllipse(QPointF(rnd.range(0, w), rnd.range(0, h)), r, r);
    }
    // A few dry streaks across the stamp, as where the rubber held too little ink.
    const int streaks = int(6 * amount) + 2;
    for (int i = 0; i < streaks; ++i) {
        QPen pen(QColor(0, 0, 0, int(rnd.range(60, 140))), rnd.range(1.0, 3.0));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QPointF a(rnd.range(0, w), rnd.range(0, h));
        p.drawLine(a, a + QPointF(rnd.range(10, 40), rnd.range(-6, 6)));
    }
}

}  // namespace clipart

// Drawing helpers of the clip-art generator: canvases with real transparency, text as paths
// (centred, fitted, along arcs), stars, hearts, ribbons, a soft drop shadow and the worn-ink
// look of rubber stamps.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cstdint>
#include <vector>

namespace clipart {

constexpr double kPi = 3.14159265358979323846;

// A transparent canvas (premultiplied ARGB).
QImage Canvas(int width, int height);
// A painter with antialiasing on.
void Smooth(QPainter& p);

// "Liberation Sans" (or `family`) at `pixels`, bold unless told.
QFont Font(double pixels, int weight = QFont::Bold, const QString& family = "Liberation Sans");

// The text's outline centred on `centre` (by its tight box).
QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre);
// The text's outline scaled down (never up) to fit `box`, centred in it.
QPainterPath FitText(const QString& text, const QFont& font, const QRectF& box);
// The text laid along a circle of `radius` round `centre`, centred at `angle` degrees
// (0 = right, 90 = down). `bottom` reads left to right along the lower side with the
// letters upright.
QPainterPath ArcText(const QString& text, const QFont& font, QPointF centre, double radius,
                     double angle, bool bottom, double spacing = 0);

QPainterPath Star(QPointF centre, int points, double outer, double inner, double turnDeg = -90);
QPainterPath Heart(QPointF centre, double width);
// A band with notched tails hanging behind both ends.
QPainterPath RibbonBand(const QRectF& band);
QPainterPath RibbonTails(const QRectF& band, double tail, double drop);
QPainterPath RoundRect(const QRectF& r, double radius);
QPainterPath Circle(QPointF centre, double radius);
QPainterPath Polygon(std::initializer_list<QPointF> points);
QPainterPath RegularPolygon(QPointF centre, int sides, double radius, double turnDeg = -90);
// A sawtooth-edged seal: `teeth` rounded points between two radii.
QPainterPath Seal(QPointF centre, int teeth, double outer, double inner);

// The faces and colours the clip art shares.
inline const QString kSans = QStringLiteral("Liberation Sans");
inline const QString kCondensed = QStringLiteral("DejaVu Sans Condensed");
inline const QString kSerif = QStringLiteral("Liberation Serif");
inline const QString kBookSerif = QStringLiteral("DejaVu Serif");
inline const QString kMono = QStringLiteral("DejaVu Sans Mono");
inline const QColor kCherry{0xe5, 0x39, 0x35};
inline const QColor kPink{0xf0, 0x62, 0x92};
inline const QColor kGold{0xf2, 0xb7, 0x2b};
inline const QColor kGoldDark{0xb9, 0x7a, 0x10};
inline const QColor kGoldLight{0xff, 0xe0, 0x82};
inline const QColor kInk{0x26, 0x32, 0x38};

QColor Mix(const QColor& a, const QColor& b, double t);
// A ball's shading: light from the upper left.
QRadialGradient Ball(QPointF c, double r, const QColor& colour);
// A closed path through `points`.
QPainterPath PathThrough(const std::vector<QPointF>& points);
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom);
// A gloss: a light ellipse fading out over the upper part of `r`.
void Gloss(QPainter& p, const QPainterPath& clip, const QRectF& r, int alpha = 90);

// Fills `path` with `brush` and strokes it with `pen` (no stroke for Qt::NoPen).
void Draw(QPainter& p, const QPainterPath& path, const QBrush& brush, const QPen& pen = Qt::NoPen);

// A soft shadow of everything drawn so far, put underneath it.
void DropShadow(QImage& image, double dx, double dy, int blur, int alpha);
// Worn ink: specks and streaks taken out of the picture's coverage, from a fixed seed.
void WearInk(QImage& image, uint32_t seed, double amount);

// A small deterministic random source, so every build draws the same pictures.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double unit() { return (next() & 0xFFFFFF) / double(0x1000000); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

  private:
    uint32_t state_;
};

}  // namespace clipart

// Shape layer drawing, its key-frame point bookkeeping and the pick-by-mouse rule.
#include "layers/sign_render.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <optional>

#include "layers/layer.h"
#include "layers/shape_geometry.h"
#include "layers/shape_sprite.h"

namespace {

constexpr double kHitTolerance = 5.0;

// Everything that shapes the drawn picture; equal looks give equal pictures.
struct SignLook {
    int32_t ShapeKind = 0;
    TArrayOfFixedPoint Points;
    int64_t Rotation = 0;
    int32_t Opacity = 0;
    int32_t LineWidth = 0;
    TColor LineColor = 0;
    TColor FillColor = 0;
    bool Arrow = false;
    int32_t ArrowSize = 0;
    bool Closed = false;
    bool Filled = false;
    QSize Frame;
    bool operator==(const SignLook&) const = default;
};

QColor ColourOf(TColor c, int alpha) {
    QColor q = QColor::fromRgb(TColorToRgb(c));
    q.setAlpha(std::clamp(alpha, 0, 255));
    return q;
}

// Widths and arrow heads beyond a few frame sizes cover the same pixels of the frame as
// smaller ones, but cost the rasterizer time in proportion to their size.
double Drawable(int32_t size, QSize frame) {
    return std::min<double>(size, 4.0 * std::max({frame.width(), frame.height(), 1}));
}
double LineWidthOf(const TMySign_LAYER& s, QSize frame) {
    return std::max(1.0, Drawable(s.LineWidth, frame));
}

// The outline and fill of a shape in frame pixels, after its rotation.
struct Outline {
    QPolygonF Line;  // the drawn line
    bool Closed = false;
    bool Filled = false;
    QPolygonF Head;  // arrow head triangle, empty for none
};

Outline MakeOutline(const TSignLayer& layer, QSize frame) {
    const TMySign_LAYER& s = layer.Settings;
    Outline o;
    const QPolygonF pts = FixedToPolygon(s.Points);
    switch (layer.ShapeKind) {
        case skLine:
        case skCurve: {
            o.Line = layer.ShapeKind == skLine ? pts : SplinePolyline(pts);
            o.Closed = layer.ShapeKind == skLine && s.Closed;
            o.Filled = o.Closed && s.Filled;
            if (s.Arrow && !o.Closed && o.Line.size() >= 2) {
                // The head points along the last stretch that has a length.
                const QPointF tip = o.Line.last();
                for (qsizetype i = o.Line.size() - 2; i >= 0; --i) {
                    if (o.Line[i] != tip) {
                        o.Head = ArrowHead(o.Line[i], tip, Drawable(s.ArrowSize, frame));
                        break;
                    }
                }
            }
            break;
        }
        case skRectangle:
            if (pts.size() >= 2) {
                o.Line = RectangleCorners(pts[0], pts[1], double(s.Rotation));
                o.Closed = true;
                o.Filled = s.Filled;
            }
            break;
        case skCircle:
            if (pts.size() >= 2) {
                o.Line = EllipsePoints(QRectF(pts[0], pts[1]));
                if (s.Rotation != 0) {
                    const QPointF centre = (pts[0] + pts[1]) / 2.0;
                    for (QPointF& p : o.Line) p = TurnPoint(p, centre, double(s.Rotation));
                }
                // The ellipse is drawn all the way round; an open polyline would leave a gap.
                o.Closed = true;
                o.Filled = s.Filled;
            }
            break;
        default:
            break;
    }
    return o;
}

// A line whose segments cross each row of the frame many times over is stroked in pieces of
// a few segments: the rasterizer takes many seconds over one outline of thousands of long,
// crossing segments, and about one over the pieces. Ellipses, curves and ordinary lines
// cross each row a few times and keep their single outline.
constexpr qsizetype kSegmentsPerPiece = 8;
constexpr double kCrossingsForPieces = 32;

bool StrokeNeedsPieces(const QPolygonF& line, const QRectF& visible) {
    if (line.size() <= 8 * kSegmentsPerPiece || visible.height() <= 0) return false;
    double rows = 0;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) rows += std::abs(line[i + 1].y() - line[i].y());
    return rows > kCrossingsForPieces * visible.height();
}

// Strokes `line` opaquely in pieces of a few segments each, skipping pieces that cannot
// reach `visible`; the pieces overlap by one segment so that every join is drawn.
void StrokeInPieces(QPainter& p, const QPolygonF& line, bool closed, double width,
                    const QColor& colour, const QRectF& visible) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::FlatCap);
    QPolygonF all = line;
    if (closed) all.append(line.first());
    const QRectF reach = visible.adjusted(-width, -width, width, width);
    const qsizetype segments = all.size() - 1;
    for (qsizetype first = 0; first < segments; first += kSegmentsPerPiece) {
        const qsizetype last = std::min(segments, first + kSegmentsPerPiece + 1);
        QPolygonF piece(all.begin() + first, all.begin() + last + 1);
        if (!piece.boundingRect().intersects(reach)) continue;
        QPainterPath path;
        path.addPolygon(piece);
        QPainterPath stroke = stroker.createStroke(path);
        stroke.setFillRule(Qt::WindingFill);
        p.fillPath(stroke, colour);
    }
    if (closed) {
        // The join where the line closes on its first point.
        QPainterPath path;
        path.addPolygon(QPolygonF{all[segments - 1], all[segments], all[1]});
        QPainterPath stroke = stroker.createStroke(path);
        stroke.setFillRule(Qt::WindingFill);
        p.fillPath(stroke, colour);
    }
}

void DrawOutline(QPainter& p, const Outline& o, const TMySign_LAYER& s, QSize frame) {
    const QColor lc = ColourOf(s.LineColor, s.Opacity);
    const QColor fc = ColourOf(s.FillColor, s.Opacity);
    const double width = LineWidthOf(s, frame);
    if (o.Filled && o.Line.size() >= 3) {
        QPainterPath fill;
        fill.setFillRule(Qt::WindingFill);
        fill.addPolygon(o.Line);
        fill.closeSubpath();
        p.fillPath(fill, fc);
    }
    const QRect device(QPoint(0, 0), QSize(p.device()->width(), p.device()->height()));
    const QRectF visible = p.transform().inverted().mapRect(QRectF(device));
    if (o.Line.size() >= 2 && !StrokeNeedsPieces(o.Line, visible)) {
        QPainterPath line;
        line.addPolygon(o.Line);
        if (o.Closed) line.closeSubpath();
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::FlatCap);
        // One stroke outline filled with winding fill paints overlapping parts of the line
        // once, so a translucent line does not darken where it crosses itself.
        QPainterPath stroke = stroker.createStroke(line);
        stroke.setFillRule(Qt::WindingFill);
        p.fillPath(stroke, lc);
    } else if (o.Line.size() >= 2) {
        // The pieces go opaque onto a layer of their own that is laid on with the opacity,
        // so that where they overlap the line is still painted once.
        QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHints(p.renderHints());
            lp.setTransform(p.transform());
            QColor opaque = lc;
            opaque.setAlpha(255);
            StrokeInPieces(lp, o.Line, o.Closed, width, opaque, visible);
        }
        p.save();
        p.resetTransform();
        p.setOpacity(lc.alphaF());
        p.drawImage(0, 0, layer);
        p.restore();
    }
    if (!o.Head.isEmpty()) {
        p.setPen(QPen(lc, 1));
        p.setBrush(lc);
        p.drawPolygon(o.Head);
    }
}

SignLook MakeLook(const TSignLayer& layer, QSize frame) {
    const TMySign_LAYER& s = layer.Settings;
    SignLook l;
    l.ShapeKind = layer.ShapeKind;
    l.Points = s.Points;
    l.Rotation = layer.ShapeKind >= skRectangle ? s.Rotation : 0;
    l.Opacity = s.Opacity;
    l.LineWidth = s.LineWidth;
    l.LineColor = s.LineColor;
    l.FillColor = s.FillColor;
    l.Arrow = s.Arrow;
    l.ArrowSize = s.ArrowSize;
    l.Closed = s.Closed;
    l.Filled = s.Filled;
    l.Frame = frame;
    return l;
}

void DrawEditingMarks(const TSignLayer& layer, QImage& frame) {
    const TMySign_LAYER& s = layer.Settings;
    const int W = frame.width();
    const int H = frame.height();
    const int size = int(RoundEven(W / 320.0)) + 7;
    QPainter p(&frame);
    if (layer.Drawing) {
        // A red and black band round the frame tells the user that clicks place points.
        const QPolygonF border{QPointF(0, 0), QPointF(W - 2, 0), QPointF(W - 2, H - 2),
                               QPointF(0, H - 2)};
        p.setPen(QPen(QColor(0, 0, 0), size, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolygon(border);
        QPen red(QColor(255, 0, 0), size, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        red.setDashPattern({4.0 / size, 3.0 / size});
        p.setPen(red);
        p.drawPolygon(border);
    }
    if (layer.Selected && s.Rotation == 0) {
        p.setPen(QPen(QColor(0, 0, 0), 1));
        for (size_t i = 0; i < s.Points.size(); ++i) {
            const QPointF c(FromFixed(s.Points[i].X), FromFixed(s.Points[i].Y));
            p.setBrush(int(i) == layer.SelectedPoint ? QColor(255, 0, 0) : QColor(255, 255, 255));
            p.drawRect(QRectF(c.x() - size, c.y() - size, 2.0 * size, 2.0 * size));
        }
    }
}

}  // namespace

struct SignRenderCache {
    std::optional<SignLook> Look;
    CoverageSprite Sprite;
    bool WholeInFrame = false;  // nothing of the drawing was cut off at the frame's edge
};

namespace {

// Where `now` is `drawn` moved by whole pixels, the offset of that move. A drawing shifted by
// whole pixels covers the same pixels shifted, so a shape dragged in the editor is not drawn
// again for every mouse move.
std::optional<QPoint> WholePixelMove(const SignLook& drawn, const SignLook& now) {
    if (drawn.Points.empty() || drawn.Points.size() != now.Points.size()) return std::nullopt;
    const int64_t dx = int64_t(now.Points[0].X) - drawn.Points[0].X;
    const int64_t dy = int64_t(now.Points[0].Y) - drawn.Points[0].Y;
    if (dx % 65536 != 0 || dy % 65536 != 0) return std::nullopt;
    SignLook moved = drawn;
    for (TFixedPoint& p : moved.Points) {
        p.X = int32_t(p.X + dx);
        p.Y = int32_t(p.Y + dy);
    }
    if (!(moved == now)) return std::nullopt;
    return QPoint(int(dx / 65536), int(dy / 65536));
}

}  // namespace

void PaintSignLayer(TSignLayer& layer, QImage& frame, bool final, bool hasKeys) {
    TMySign_LAYER& s = layer.Settings;
    if (frame.isNull()) return;
    if (s.Opacity == 0) {
        if (!final) DrawEditingMarks(layer, frame);
        return;
    }

    // Lines and curves carry their rotation in their points: on their own points only the
    // part not yet applied is turned, key frames hold theirs with the rotation taken out.
    if ((layer.ShapeKind == skLine || layer.ShapeKind == skCurve) && !s.Points.empty()) {
        const int64_t turn = hasKeys ? s.Rotation : s.Rotation - s.PrevRotation;
        if (turn != 0) TurnFixedPoints(s.Points, s.Points.front(), double(turn));
        s.PrevRotation = s.Rotation;
    }

    if (!layer.RenderCache) layer.RenderCache = std::make_shared<SignRenderCache>();
    SignRenderCache& cache = *layer.RenderCache;
    SignLook look = MakeLook(layer, frame.size());
    QPoint offset;
    if (cache.Look && !(*cache.Look == look)) {
        const std::optional<QPoint> move = WholePixelMove(*cache.Look, look);
        const QRect movedBox(cache.Sprite.Origin + move.value_or(QPoint()),
                             cache.Sprite.Mask.size());
        if (move && cache.WholeInFrame && frame.rect().contains(movedBox))
            offset = *move;
        else
            cache.Look.reset();
    }
    if (!cache.Look) {
        const Outline o = MakeOutline(layer, frame.size());
        QRectF area = o.Line.boundingRect() | o.Head.boundingRect();
        const double grow = LineWidthOf(s, frame.size()) / 2.0 + 2;
        area.adjust(-grow, -grow, grow, grow);
        cache.Sprite = RenderSprite(area, frame.rect(),
                                    [&](QPainter& p) { DrawOutline(p, o, s, frame.size()); });
        cache.WholeInFrame = frame.rect().contains(area.adjusted(-1, -1, 1, 1).toAlignedRect());
        cache.Look = std::move(look);
    }
    BlendSprite(cache.Sprite, frame, offset);
    if (!final) DrawEditingMarks(layer, frame);
}

void AddSignKey(TSignLayer& layer) {
    auto key = std::make_unique<TMySign_LAYER>(layer.Settings);
    // Only lines and curves have the rotation in their points; rectangles and ellipses are
    // turned at paint time, so their points are kept as they are.
    const bool turnedPoints = layer.ShapeKind == skLine || layer.ShapeKind == skCurve;
    if (turnedPoints && key->Rotation != 0 && !key->Points.empty()) {
        const TFixedPoint origin = key->Points.front();
        TurnFixedPoints(key->Points, origin, -double(key->Rotation));
    }
    layer.LastKey = key.get();
    layer.Keys.push_back(std::move(key));
}

bool HitTest(const TSignLayer& layer, double x, double y) {
    if (layer.Kind != lkShape) return false;
    const TMySign_LAYER& s = layer.Settings;
    const QPolygonF pts = FixedToPolygon(s.Points);
    switch (layer.ShapeKind) {
        case skLine:
            return NearPolyline(pts, x, y, kHitTolerance);
        case skCurve:
            return NearPolyline(SplinePolyline(pts), x, y, kHitTolerance);
        case skRectangle: {
            if (pts.size() < 2) return false;
            QPolygonF corners = RectangleCorners(pts[0], pts[1], double(s.Rotation));
            corners.append(corners.first());
            return NearPolyline(corners, x, y, kHitTolerance);
        }
        case skCircle: {
            if (pts.size() < 2) return false;
            QPolygonF ring = EllipsePoints(QRectF(pts[0], pts[1]));
            if (!ring.isEmpty()) ring.append(ring.first());
            return NearPolyline(ring, x, y, kHitTolerance);
        }
        default:
            return false;
    }
}

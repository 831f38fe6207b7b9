// Point arithmetic of the shape layer.
#include "layers/shape_geometry.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "layers/layer.h"

namespace {

// Turns, flattens and measures shapes as plain point lists, with no state kept between calls.
// Angles come in as degrees and y grows downwards, so a positive angle turns counter-clockwise on
// screen. Curves, ellipses and arcs become polylines whose step count StepsFor derives from an
// estimated length. Closed outlines come back without their first point repeated, so a caller that
// tests them with NearPolyline has to append it.
constexpr double kDegToRad = std::numbers::pi / 180.0;
// Shared out over the segments of one curve: 1000 segments get 65 steps each. Beyond 32768
// segments the floor of two steps wins and the total exceeds the budget.
constexpr qsizetype kCurveStepBudget = 65536;

// Segments a smooth outline needs so that neighbouring points are about 3 pixels apart,
// within sane limits for tiny and huge shapes.
int StepsFor(double length, int minimum, int maximum) {
    // NaN or infinity has no int value, so the cast below must not see it.
    if (!std::isfinite(length)) return minimum;
    return std::clamp(int(std::ceil(length / 3.0)), minimum, maximum);
}

}  // namespace

void TurnFixedPoints(TArrayOfFixedPoint& points, const TFixedPoint& origin, double degrees) {
    if (degrees == 0) return;
    const double a = degrees * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Copied before the loop because the origin may be an element of the same array:
    // PaintSignLayer passes the front point, which the first pass overwrites.
    const double ox = origin.X;
    const double oy = origin.Y;
    for (TFixedPoint& p : points) {
        const double dx = p.X - ox;
        const double dy = p.Y - oy;
        // At 90 degrees an offset of (10, 0) becomes (0, -10), which is upwards on screen.
        const double x = dx * c + dy * s + ox;
        const double y = dy * c - dx * s + oy;
        // Clamped while still a double, since casting a value outside the int32_t range is
        // undefined.
        p.X = int32_t(std::clamp<double>(std::nearbyint(x), INT32_MIN, INT32_MAX));
        p.Y = int32_t(std::clamp<double>(std::nearbyint(y), INT32_MIN, INT32_MAX));
    }
}

QPointF TurnPoint(const QPointF& p, const QPointF& origin, double degrees) {
    const double a = degrees * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = p.x() - origin.x();
    const double dy = p.y() - origin.y();
    return {dx * c + dy * s + origin.x(), dy * c - dx * s + origin.y()};
}

QPolygonF FixedToPolygon(const TArrayOfFixedPoint& points) {
    QPolygonF out;
    out.reserve(qsizetype(points.size()));
    for (const TFixedPoint& p : points) out.append(QPointF(FromFixed(p.X), FromFixed(p.Y)));
    return out;
}

QPolygonF SplinePolyline(const QPolygonF& points) {
    QPolygonF out;
    const qsizetype n = points.size();
    if (n < 3) return out;
    out.append(points[0]);
    QPointF start = points[0];
    // A curve of thousands of long segments shares a budget of steps, so drawing and picking
    // it stays quick; ordinary curves never reach it.
    const int most = int(std::clamp<qsizetype>(kCurveStepBudget / (n - 2), 2, 256));
    for (qsizetype i = 1; i <= n - 2; ++i) {
        const QPointF control = points[i];
        // With four points the first segment ends halfway between points 1 and 2, and the second
        // ends on point 3. Each halfway point lies on the line joining its two controls, so
        // neighbouring segments meet without a corner.
        const QPointF end = i == n - 2 ? points[n - 1] : (points[i] + points[i + 1]) / 2.0;
        // The path through the control point is never shorter than the curve itself, so the step
        // count errs on the fine side.
        const double length = QLineF(start, control).length() + QLineF(control, end).length();
        const int steps = StepsFor(length, 2, most);
        // Starts at 1 because the segment's start point is already in the list.
        for (int k = 1; k <= steps; ++k) {
            const double t = double(k) / steps;
            const double u = 1.0 - t;
            out.append(start * (u * u) + control * (2 * u * t) + end * (t * t));
        }
        start = end;
    }
    return out;
}

QPolygonF EllipsePoints(const QRectF& box) {
    const QRectF r = box.normalized();
    const double rx = r.width() / 2.0;
    const double ry = r.height() / 2.0;
    const QPointF c = r.center();
    // Uses the circumference of a circle with the larger radius: a radius of 30 gives 188.5 pixels
    // and 63 steps.
    const int steps = StepsFor(2 * std::numbers::pi * std::max(rx, ry), 8, 2048);
    QPolygonF out;
    out.reserve(steps);
    for (int k = 0; k < steps; ++k) {
        const double a = 2 * std::numbers::pi * k / steps;
        out.append(QPointF(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a)));
    }
    return out;
}

QPolygonF ArcPoints(const QRectF& box, double startDegrees, double endDegrees) {
    const QRectF r = box.normalized();
    const double rx = r.width() / 2.0;
    const double ry = r.height() / 2.0;
    const QPointF c = r.center();
    // The sign is kept, so an end angle below the start runs clockwise: 180 to -179 sweeps -359
    // degrees.
    const double sweep = (endDegrees - startDegrees) * kDegToRad;
    const int steps = StepsFor(std::abs(sweep) * std::max(rx, ry), 2, 4096);
    QPolygonF out;
    out.reserve(steps + 1);
    // Includes both ends, giving steps + 1 points; equal angles yield three identical points.
    for (int k = 0; k <= steps; ++k) {
        const double a = startDegrees * kDegToRad + sweep * k / steps;
        out.append(QPointF(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a)));
    }
    return out;
}

QPolygonF RectangleCorners(const QPointF& a, const QPointF& b, double degrees) {
    // Corners go round the edge, so consecutive ones form sides; swapping the last two would cross
    // the outline.
    QPolygonF corners{QPointF(a.x(), a.y()), QPointF(a.x(), b.y()), QPointF(b.x(), b.y()),
                      QPointF(b.x(), a.y())};
    if (degrees != 0) {
        const QPointF centre = (a + b) / 2.0;
        for (QPointF& p : corners) p = TurnPoint(p, centre, degrees);
    }
    return corners;
}

QPolygonF ArrowHead(const QPointF& from, const QPointF& tip, double size) {
    const QLineF shaft(from, tip);
    const double length = shaft.length();
    if (length <= 0 || size <= 0) return {};
    const QPointF dir = (tip - from) / length;
    const QPointF normal(-dir.y(), dir.x());
    // The head is as wide as it is long: from (0, 0) to (10, 0) with size 4 the triangle is (10,
    // 0), (6, 2), (6, -2).
    const QPointF base = tip - dir * size;
    const double half = size / 2.0;
    return QPolygonF{tip, base + normal * half, base - normal * half};
}

bool NearSegment(const QPointF& p, const QPointF& q, double x, double y, double tolerance) {
    const double left = std::min(p.x(), q.x()) - tolerance;
    const double right = std::max(p.x(), q.x()) + tolerance;
    const double top = std::min(p.y(), q.y()) - tolerance;
    const double bottom = std::max(p.y(), q.y()) + tolerance;
    // The line distance below ignores where the segment ends, so this box is what limits hits
    // beyond them. For (0, 0) to (10, 0) and tolerance 5, (14, 4) is a hit but (16, 0) is not.
    if (x < left || x > right || y < top || y > bottom) return false;
    const double dx = q.x() - p.x();
    const double dy = q.y() - p.y();
    const double length = std::hypot(dx, dy);
    // A segment of two equal points is a point: the box test above is then a square around
    // it, and the distance is measured to the point itself.
    const double distance = length > 0 ? std::abs(dy * (x - p.x()) - dx * (y - p.y())) / length
                                       : std::hypot(x - p.x(), y - p.y());
    return distance <= tolerance;
}

bool NearPolyline(const QPolygonF& line, double x, double y, double tolerance) {
    // A line of fewer than two points has no segment and is never hit.
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (NearSegment(line[i], line[i + 1], x, y, tolerance)) return true;
    }
    return false;
}

// Point arithmetic of the shape layer: turning 16.16 points, the smoothed curve, ellipse and
// arc points, arrow heads, and the distance rule that picks a shape with the mouse.
#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <cstdint>
#include <vector>

struct TFixedPoint;
using TArrayOfFixedPoint = std::vector<TFixedPoint>;

// Turns `points` in place by `degrees` (positive: counter-clockwise on screen) about `origin`,
// all in 16.16 units; each coordinate is rounded to the nearest unit, halves to even.
void TurnFixedPoints(TArrayOfFixedPoint& points, const TFixedPoint& origin, double degrees);
// The same for one floating-point point (frame pixels), without rounding.
QPointF TurnPoint(const QPointF& p, const QPointF& origin, double degrees);

QPolygonF FixedToPolygon(const TArrayOfFixedPoint& points);

// The quadratic spline through `points` (each inner point controls a segment that ends
// halfway to the next point; the last segment ends at the last point), flattened into a
// polyline. Fewer than 3 points give an empty polyline.
QPolygonF SplinePolyline(const QPolygonF& points);

// Points of the ellipse inscribed in `box`, going round once (the last point is not repeated).
QPolygonF EllipsePoints(const QRectF& box);

// Points of the arc of the ellipse inscribed in `box` from `startDegrees` to `endDegrees`
// (0 is the right-hand end of the box, positive angles counter-clockwise on screen). The arc
// runs through the angles between the two in order, so 180 to -179 goes over the top.
QPolygonF ArcPoints(const QRectF& box, double startDegrees, double endDegrees);

// The corners of the rectangle spanned by two points, turned by `degrees` about its centre.
QPolygonF RectangleCorners(const QPointF& a, const QPointF& b, double degrees);

// The triangle of an arrow head of `size` pixels pointing from `from` to `tip`, or an empty
// polygon when the two points coincide.
QPolygonF ArrowHead(const QPointF& from, const QPointF& tip, double size);

// True when (x, y) lies inside the box of segment (p, q) grown by `tolerance` on every side
// and no farther than `tolerance` from the straight line through p and q.
bool NearSegment(const QPointF& p, const QPointF& q, double x, double y, double tolerance);
// NearSegment for the consecutive segments of `line` (not closed).
bool NearPolyline(const QPolygonF& line, double x, double y, double tolerance);

// Shape layer drawing: rotation bookkeeping with and without key frames, what each kind
// covers, arrow heads, fills, editing marks and the 5-pixel pick rule.
#include <gtest/gtest.h>

#include <chrono>

#include "layers/layer.h"
#include "layers/shape_geometry.h"
#include "layers/sign_render.h"
#include "test_shape_pixels.h"

namespace {

// Paints shape layers into black frames and judges the result by its pixels, and checks the
// geometry and the picking of shapes directly. MakeShape builds a layer with a red line and a
// green fill, Painted runs its Paint on a new frame, and the tests compare that frame with a blank
// one, with another layer's or with single pixels. Paint also changes the layer: it turns a line's
// points in place, remembers the rotation applied and may keep its drawing. Successive Painted
// calls on one layer therefore depend on each other, which many tests use on purpose.
TFixedPoint P(double x, double y) { return TFixedPoint{ToFixed(x), ToFixed(y)}; }

// Settings is assigned as a whole first, because that assignment would wipe out points or colours
// set before it. Colours are TColor values with red in the lowest byte, the reverse of the QRgb
// values read back from the frames, where red is 0xFF0000.
std::unique_ptr<TSignLayer> MakeShape(int kind, std::initializer_list<TFixedPoint> points) {
    auto layer = std::make_unique<TSignLayer>(kind);
    layer->Settings = DefaultSignSettings(kind);
    layer->Settings.Points = points;
    layer->Settings.LineColor = 0x0000FF;  // red as TColor
    layer->Settings.LineWidth = 4;
    layer->Settings.FillColor = 0x00FF00;  // green
    return layer;
}

// The frame is new for each call, so paint does not pile up between calls, but changes that Paint
// makes to the layer stay. That is why the layer is taken by non-const reference.
QImage Painted(TSignLayer& layer, bool final = true, int64_t time = 0, int w = 400, int h = 300) {
    QImage frame = SolidFrame(w, h);
    layer.Paint(frame, final, time);
    return frame;
}

// Turned points are stored in fixed point, which cannot hold most sine and cosine products
// exactly, so a thousandth of a pixel is allowed.
void ExpectPoint(const TFixedPoint& p, double x, double y) {
    EXPECT_NEAR(FromFixed(p.X), x, 1e-3);
    EXPECT_NEAR(FromFixed(p.Y), y, 1e-3);
}

}  // namespace

TEST(ShapeGeometry, TurnsCounterClockwiseOnScreenAboutTheOrigin) {
    TArrayOfFixedPoint pts{P(10, 10), P(20, 10), P(10, 30)};
    // The pivot is itself an element of the array being turned. It has to come out unchanged,
    // since the second call uses it again to turn back. With y growing downwards, the offset (10,
    // 0) becomes (0, -10) and (0, 20) becomes (20, 0).
    TurnFixedPoints(pts, pts[0], 90);
    ExpectPoint(pts[0], 10, 10);
    ExpectPoint(pts[1], 10, 0);   // right of the origin goes up
    ExpectPoint(pts[2], 30, 10);  // below goes right
    TurnFixedPoints(pts, pts[0], -90);
    ExpectPoint(pts[1], 20, 10);
    ExpectPoint(pts[2], 10, 30);
}

TEST(ShapeGeometry, SplineStartsAndEndsOnTheOuterPointsAndNeedsThree) {
    EXPECT_TRUE(SplinePolyline(QPolygonF{QPointF(0, 0), QPointF(10, 0)}).isEmpty());
    const QPolygonF line = SplinePolyline(
        QPolygonF{QPointF(0, 0), QPointF(50, 100), QPointF(100, 0), QPointF(150, 100)});
    ASSERT_GE(line.size(), 3);
    EXPECT_EQ(line.first(), QPointF(0, 0));
    EXPECT_EQ(line.last(), QPointF(150, 100));
    // The first segment ends halfway between the second and third points.
    EXPECT_TRUE(line.contains(QPointF(75, 50)));
}

TEST(ShapeGeometry, ArcFromTheEditorDefaultsGoesOverTheTopNearlyAllRound) {
    // Going from 180 down to -179 covers 359 degrees, starting at the left end of the box and
    // passing the top at 90 degrees.
    const QPolygonF arc = ArcPoints(QRectF(0, 0, 200, 100), 180, -179);
    ASSERT_GE(arc.size(), 3);
    EXPECT_NEAR(arc.first().x(), 0, 1e-9);
    EXPECT_NEAR(arc.first().y(), 50, 1e-9);
    // A quarter of the way along it is at the top of the box.
    const QPointF quarter = arc[arc.size() / 4];
    // The vertex at a quarter of the count need not fall exactly on 90 degrees. The ellipse is
    // flat at the top, so a small angle error moves x more than y, and x gets the wider tolerance.
    EXPECT_NEAR(quarter.x(), 100, 3);
    EXPECT_NEAR(quarter.y(), 0, 1);
    for (const QPointF& p : arc) {
        // Ellipse equation with centre (100, 50) and half-axes 100 and 50: a vertex on the curve
        // gives 1.
        const double e = std::pow((p.x() - 100) / 100, 2) + std::pow((p.y() - 50) / 50, 2);
        EXPECT_NEAR(e, 1.0, 1e-9);
    }
}

TEST(ShapeRotation, OwnPointsAreTurnedOnceByWhatIsNotYetApplied) {
    auto layer = MakeShape(skLine, {P(100, 100), P(200, 100)});
    layer->Settings.Rotation = 90;
    Painted(*layer);
    ExpectPoint(layer->Settings.Points[1], 100, 0);
    EXPECT_EQ(layer->Settings.PrevRotation, 90);
    Painted(*layer);
    Painted(*layer);
    ExpectPoint(layer->Settings.Points[1], 100, 0);  // repeated paints do not turn again
    // The points already carry 90 degrees, so just the remaining 180 - 90 = 90 are applied: the
    // end point goes from above the pivot, (100, 0), to the left of it, (0, 100). Applying the
    // full 180 to the turned points would put it at (100, 200).
    layer->Settings.Rotation = 180;
    Painted(*layer);
    ExpectPoint(layer->Settings.Points[1], 0, 100);
}

TEST(ShapeRotation, KeysHoldUnturnedPointsAndPaintTurnsThemByTheFullRotation) {
    auto layer = MakeShape(skLine, {P(100, 100), P(200, 100)});
    layer->Settings.Rotation = 90;
    Painted(*layer);  // points now carry the turn
    layer->Settings.KeyTime = 1000;
    // AddKey has to turn the copied points back by the rotation already in them. Otherwise the
    // paint, which turns key points by the full 90, would show them at 180.
    layer->AddKey();
    ASSERT_EQ(layer->Keys.size(), 1u);
    EXPECT_EQ(layer->LastKey, layer->Keys.back().get());
    ExpectPoint(layer->Keys[0]->Points[1], 200, 100);  // rotation taken out
    ExpectPoint(layer->Settings.Points[1], 100, 0);    // the layer's own points unchanged

    // With keys each paint starts again from the unturned key points, so the full turn does not
    // add up; several rounds would expose a turn applied on top of the last one.
    for (int i = 0; i < 3; ++i) {
        Painted(*layer, true, 5000);
        ExpectPoint(layer->Settings.Points[1], 100, 0);
    }
    // Before the first key nothing is drawn.
    EXPECT_TRUE(ChangedBox(SolidFrame(400, 300), Painted(*layer, true, 0)).isNull());
}

TEST(ShapeRotation, RectangleKeysKeepTheirCornersAsDrawn) {
    auto layer = MakeShape(skRectangle, {P(100, 100), P(300, 140)});
    layer->Settings.Rotation = 30;
    const QImage before = Painted(*layer);
    layer->Settings.KeyTime = 0;
    layer->AddKey();
    // Unlike a line, a rectangle keeps its two corners unturned and is rotated while being drawn.
    // There is nothing to take out for the key, and undoing 30 degrees here would move the corner.
    ExpectPoint(layer->Keys[0]->Points[1], 300, 140);
    EXPECT_EQ(Painted(*layer, true, 10), before);  // adding a key does not move the shape
}

TEST(ShapeRender, RectangleTurnedQuarterSwapsWidthAndHeight) {
    auto layer = MakeShape(skRectangle, {P(100, 100), P(300, 140)});
    layer->Settings.LineWidth = 2;
    const QRect flat = ChangedBox(SolidFrame(400, 300), Painted(*layer));
    // The box is 200 by 40 and the 2-pixel outline adds one pixel on each side, which makes 202 by
    // 42.
    EXPECT_NEAR(flat.width(), 202, 3);
    EXPECT_NEAR(flat.height(), 42, 3);
    layer->Settings.Rotation = 90;
    const QRect turned = ChangedBox(SolidFrame(400, 300), Painted(*layer));
    EXPECT_NEAR(turned.width(), 42, 3);
    EXPECT_NEAR(turned.height(), 202, 3);
    // The turn goes about the middle of the box, (200, 120), so the centre stays put; turning
    // about a corner would shift it.
    EXPECT_NEAR(turned.center().x(), 200, 2);
    EXPECT_NEAR(turned.center().y(), 120, 2);
}

TEST(ShapeRender, FillsOnlyClosedFilledShapes) {
    struct Case {
        int kind;
        bool closed, filled, expectFill;
    } cases[] = {
        {skLine, true, true, true},         {skLine, false, true, false},
        {skLine, true, false, false},       {skRectangle, false, true, true},
        {skRectangle, false, false, false}, {skCircle, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " closed " << c.closed << " filled " << c.filled);
        // The line gets all four corners of the box that the other kinds get from two. This way
        // (200, 175) is the middle and (200, 100) lies on the top edge for each kind, the circle
        // included.
        auto layer = c.kind == skLine
                         ? MakeShape(skLine, {P(100, 100), P(300, 100), P(300, 250), P(100, 250)})
                         : MakeShape(c.kind, {P(100, 100), P(300, 250)});
        layer->Settings.Closed = c.closed;
        layer->Settings.Filled = c.filled;
        const QImage f = Painted(*layer);
        // The mask drops the alpha byte, which pixel() reports as opaque for this format, so
        // untouched black compares equal to 0.
        const QRgb centre = f.pixel(200, 175) & 0xFFFFFF;
        if (c.expectFill) {
            EXPECT_GT(qGreen(centre), 240);
            EXPECT_LT(qRed(centre), 10);
        } else {
            EXPECT_EQ(centre, 0u);
        }
        // The outline is there in every case: the top side of the shape in red.
        EXPECT_GT(qRed(f.pixel(200, 100)), 200);
    }
}

TEST(ShapeRender, ArrowHeadOnlyOnOpenLinesAndCurves) {
    auto plain = MakeShape(skLine, {P(50, 150), P(300, 150)});
    const QImage noArrow = Painted(*plain);
    auto arrow = MakeShape(skLine, {P(50, 150), P(300, 150)});
    arrow->Settings.Arrow = true;
    arrow->Settings.ArrowSize = 20;
    const QImage withArrow = Painted(*arrow);
    // The head widens the line near its end, beyond the 4-pixel line.
    EXPECT_EQ(noArrow.pixel(285, 156) & 0xFFFFFF, 0u);
    // This pixel is 15 to the left of the tip and 6 below the line. The line itself reaches about
    // 2 pixels to either side of y = 150, so red here can come from the head alone.
    EXPECT_GT(qRed(withArrow.pixel(285, 156)), 100);
    EXPECT_EQ(withArrow.pixel(100, 157) & 0xFFFFFF, 0u);

    auto closedArrow = MakeShape(skLine, {P(50, 50), P(300, 50), P(300, 250)});
    closedArrow->Settings.Closed = true;
    closedArrow->Settings.Arrow = true;
    closedArrow->Settings.ArrowSize = 20;
    auto closedPlain = MakeShape(skLine, {P(50, 50), P(300, 50), P(300, 250)});
    closedPlain->Settings.Closed = true;
    // A closed outline has no free end to carry a head, so switching the arrow on must leave the
    // whole frame identical.
    EXPECT_EQ(Painted(*closedArrow), Painted(*closedPlain));

    auto curve = MakeShape(skCurve, {P(50, 150), P(150, 50), P(300, 150)});
    const QImage curveNoArrow = Painted(*curve);
    // The same layer is painted again after the switch, so a drawing kept from the first paint
    // must not be used for this one.
    curve->Settings.Arrow = true;
    curve->Settings.ArrowSize = 20;
    EXPECT_GT(CountChanged(curveNoArrow, Painted(*curve)), 20);
}

TEST(ShapeRender, TooFewPointsOrNoOpacityDrawNothing) {
    const QImage blank = SolidFrame(400, 300);
    // A curve needs three points and a rectangle or circle two corners; with one point fewer the
    // paint leaves the frame alone.
    auto curve = MakeShape(skCurve, {P(50, 150), P(150, 50)});
    EXPECT_EQ(Painted(*curve), blank);
    auto rect = MakeShape(skRectangle, {P(50, 150)});
    EXPECT_EQ(Painted(*rect), blank);
    auto circle = MakeShape(skCircle, {P(50, 150)});
    EXPECT_EQ(Painted(*circle), blank);
    auto faded = MakeShape(skLine, {P(50, 150), P(300, 150)});
    faded->Settings.Opacity = 0;
    EXPECT_EQ(Painted(*faded), blank);
}

TEST(ShapeRender, OpacityBlendsTheLineWithTheFrame) {
    auto layer = MakeShape(skLine, {P(50, 150), P(300, 150)});
    layer->Settings.Opacity = 128;
    const QImage f = Painted(*layer);
    EXPECT_NEAR(qRed(f.pixel(150, 150)), 128, 3);
}

TEST(ShapeRender, RepaintFollowsEveryChangeOfTheSettings) {
    auto layer = MakeShape(skCircle, {P(100, 100), P(300, 250)});
    const QImage first = Painted(*layer);
    EXPECT_EQ(Painted(*layer), first);     // kept picture gives the same frame
    layer->Settings.LineColor = 0xFF0000;  // blue
    const QImage blue = Painted(*layer);
    EXPECT_GT(qBlue(blue.pixel(100, 175)), 200);
    layer->Settings.Points[1] = P(200, 250);
    // The right edge has moved from x = 300 to x = 200, so red at the old place would mean that a
    // stale drawing was shown.
    EXPECT_EQ(Painted(*layer).pixel(300, 175) & 0xFFFFFF, 0u);
    layer->Settings.Points[1] = P(300, 250);
    // Points are frame pixels and not shares of its width, so the left edge stays at x = 100 in a
    // frame of 500.
    EXPECT_EQ(Painted(*layer, true, 0, 500, 300).pixel(100, 175) & 0xFFFFFF,
              blue.pixel(100, 175) & 0xFFFFFF);  // another frame size
}

TEST(ShapeRender, HandlesOnlyInTheEditorAndOnlyUnturned) {
    auto layer = MakeShape(skLine, {P(100, 100), P(300, 200)});
    layer->Selected = true;
    layer->SelectedPoint = 1;
    const QImage finalFrame = Painted(*layer, true);
    const QImage editor = Painted(*layer, false);
    // Half-size round(400 / 320) + 7 = 8: the handle's corner area is marked.
    EXPECT_EQ(finalFrame.pixel(94, 94) & 0xFFFFFF, 0u);
    // Around (100, 100) a half-size of 8 covers 92 to 108, which takes in (94, 94). The selected
    // point at (300, 200) likewise covers (306, 206).
    EXPECT_EQ(editor.pixel(94, 94) & 0xFFFFFF, 0xFFFFFFu);    // white handle
    EXPECT_EQ(editor.pixel(306, 206) & 0xFFFFFF, 0xFF0000u);  // selected point in red
    layer->Settings.Rotation = 10;
    const QImage turned = Painted(*layer, false);
    // The point is read after the paint, because the paint turns the points; the probe must sit
    // where a handle would be now.
    const QPointF first(FromFixed(layer->Settings.Points[0].X),
                        FromFixed(layer->Settings.Points[0].Y));
    EXPECT_EQ(turned.pixel(int(first.x()) - 6, int(first.y()) - 6) & 0xFFFFFF, 0u);
}

TEST(ShapeRender, PlacingBorderRunsRoundTheFrameInTheEditor) {
    auto layer = MakeShape(skLine, {P(100, 100)});
    layer->Drawing = true;
    const QImage editor = Painted(*layer, false);
    const int redOnTop = CountPixels(
        editor, [](int, int y, QRgb v) { return y == 1 && (v & 0xFFFFFF) == 0xFF0000; });
    const int blackOnTop =
        CountPixels(editor, [](int, int y, QRgb v) { return y == 1 && (v & 0xFFFFFF) == 0; });
    // Four of every seven pixels are expected to be red: 400 * 4 / 7 is 228 in integer arithmetic,
    // less 20 for the pattern's ends. The black count proves that the border has gaps.
    EXPECT_GT(redOnTop, 400 * 4 / 7 - 20);
    EXPECT_GT(blackOnTop, 0);
    EXPECT_EQ(editor.pixel(200, 150) & 0xFFFFFF, 0u);
    EXPECT_EQ(Painted(*layer, true), SolidFrame(400, 300));  // never in the output
}

TEST(ShapeRender, HugeCoordinatesStayBoundedAndDoNotCrash) {
    auto layer = MakeShape(skLine, {P(-30000, -30000), P(30000, 30000)});
    layer->Settings.LineWidth = 50;
    const auto start = std::chrono::steady_clock::now();
    const QImage f = Painted(*layer);
    // The line is 60,000 pixels wide and high, so a drawing buffer of the shape's own size would
    // be enormous. The time limit holds the cost to what falls inside the frame.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_GT(qRed(f.pixel(150, 150)), 200);
}

TEST(ShapeRender, AShapeMovedByWholePixelsDrawsAsIfDrawnThereFresh) {
    // A dragged shape reuses its drawing where it can; the frame must not tell.
    struct Case {
        const char* name;
        double fromX, toX;
    } cases[] = {
        {"inside to inside", 100, 137},
        {"cut off at the edge to inside", -60, 120},
        {"inside to cut off at the edge", 120, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill is translucent, so a shape that is painted twice or has a part missing differs
        // from the fresh one.
        auto make = [&](double x) {
            auto l = MakeShape(skCircle, {P(x, 80), P(x + 90, 200)});
            l->Settings.Filled = true;
            l->Settings.Opacity = 140;
            return l;
        };
        auto moved = make(c.fromX);
        // This paint is thrown away; it exists to give the layer a drawing it could reuse. In the
        // second case the circle spans -60 to 30, so a reused drawing would lack the part cut off
        // at the left.
        Painted(*moved);
        const int32_t d = ToFixed(c.toX - c.fromX);
        for (TFixedPoint& p : moved->Settings.Points) p.X += d;
        EXPECT_EQ(Painted(*moved), Painted(*make(c.toX)));
    }
}

TEST(ShapeRender, ExtremeWidthsAndThousandsOfCrossingSegmentsDrawSoundly) {
    // No width draws as one pixel; a width far beyond the frame covers all of it that the
    // line's flat ends leave in its way.
    auto thin = MakeShape(skLine, {P(50, 150), P(350, 150)});
    thin->Settings.LineWidth = 0;
    EXPECT_GT(CountChanged(SolidFrame(400, 300), Painted(*thin)), 250);
    auto ring = MakeShape(skCircle, {P(150, 100), P(250, 200)});
    ring->Settings.LineWidth = INT32_MAX;
    EXPECT_EQ(CountPixels(Painted(*ring), [](int, int, QRgb v) { return qRed(v) < 250; }), 0);
    auto line = MakeShape(skLine, {P(150, 100), P(250, 200)});
    line->Settings.LineWidth = INT32_MAX;
    const QImage band = Painted(*line);
    // The band lies between two lines at right angles to the shape, x + y = 250 and x + y = 450.
    // These three pixels each add up to 350 and are covered, while (10, 10) adds up to 20 and lies
    // before the start.
    for (QPoint across : {QPoint(349, 1), QPoint(200, 150), QPoint(51, 299)})
        EXPECT_GT(qRed(band.pixel(across)), 250) << across.x();
    EXPECT_EQ(qRed(band.pixel(10, 10)), 0) << "beyond the line's start";
    line->Settings.Arrow = true;
    line->Settings.ArrowSize = INT32_MAX;
    EXPECT_GT(qRed(Painted(*line).pixel(10, 10)), 250) << "the arrow head reaches back";
    // A translucent line of thousands of segments crossing each other is still painted
    // once where it crosses itself, up to the smoothing at the edges.
    auto zigzag = MakeShape(skLine, {});
    for (int i = 0; i < 3000; ++i)
        zigzag->Settings.Points.push_back(P(20 + (i * 37) % 360, 20 + (i * 53) % 260));
    zigzag->Settings.Opacity = 100;
    zigzag->Settings.LineWidth = 3;
    const QImage f = Painted(*zigzag);
    // One coat at opacity 100 gives about 100 red on black. A second coat would give 100 + 155 *
    // 100 / 255, about 161, so anything above 103 means that a crossing was painted twice.
    const int tooDark = CountPixels(f, [](int, int, QRgb v) { return qRed(v) > 103; });
    const int covered = CountPixels(f, [](int, int, QRgb v) { return qRed(v) >= 98; });
    EXPECT_EQ(tooDark, 0);
    EXPECT_GT(covered, 400 * 300 / 2);
}

TEST(ShapeHitTest, FivePixelsHitSixDoNotForEveryKind) {
    struct Case {
        const char* name;
        int kind;
        std::vector<TFixedPoint> points;
        int64_t rotation;
        QPointF hit, miss;
    };
    const Case cases[] = {
        {"line", skLine, {P(100, 100), P(300, 100)}, 0, {200, 105}, {200, 106}},
        {"line end box", skLine, {P(100, 100), P(300, 100)}, 0, {305, 100}, {306, 100}},
        {"curve", skCurve, {P(100, 100), P(200, 100), P(300, 100)}, 0, {250, 95}, {250, 94}},
        {"rectangle", skRectangle, {P(100, 100), P(300, 200)}, 0, {200, 95}, {200, 94}},
        {"turned rectangle", skRectangle, {P(100, 100), P(300, 200)}, 90, {145, 150}, {144, 150}},
        {"circle", skCircle, {P(100, 100), P(300, 300)}, 0, {305, 200}, {306, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSignLayer layer(c.kind);
        layer.Settings = DefaultSignSettings(c.kind);
        layer.Settings.Points = c.points;
        // The layer is not painted before the test, so HitTest has to allow for the rotation
        // itself. The 200 by 100 rectangle turned by 90 about (200, 150) has its left side at x =
        // 150, so 145 hits and 144 misses.
        layer.Settings.Rotation = c.rotation;
        EXPECT_TRUE(HitTest(layer, c.hit.x(), c.hit.y()));
        EXPECT_FALSE(HitTest(layer, c.miss.x(), c.miss.y()));
    }
}

TEST(ShapeHitTest, ClosingSegmentOfALineAndOtherKindsAreNotPicked) {
    TSignLayer layer(skLine);
    layer.Settings = DefaultSignSettings(skLine);
    layer.Settings.Points = {P(100, 100), P(300, 100), P(300, 300)};
    layer.Settings.Closed = true;
    EXPECT_FALSE(HitTest(layer, 200, 200));  // on the closing diagonal
    // This point lies on the second real segment, which shows that the miss above concerns the
    // closing one alone.
    EXPECT_TRUE(HitTest(layer, 300, 200));
    // Changing Kind on the same object turns the hit into a miss, so the decision rests on that
    // field and not on the C++ type.
    layer.Kind = lkText;
    EXPECT_FALSE(HitTest(layer, 300, 200));
}

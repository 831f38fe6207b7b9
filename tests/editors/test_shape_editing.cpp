// The shape editor's display rules without a window: placing each kind point by point and
// finishing it, picking a shape at the edge of the pick distance, grabbing handles, dragging
// shapes and points (with and without a selected key frame), and the option controls.
#include <gtest/gtest.h>

#include <vector>

#include "editors/shape_editing.h"
#include "layers/sign_render.h"

namespace {

// Positions in percent are worked out against this size: one percent is 4 pixels across and 3
// down, so a top-left corner at (40, 30) is expected as X 10 and Y 10.
const QSize kFrame(400, 300);

TFixedPoint P(double x, double y) { return TFixedPoint{ToFixed(x), ToFixed(y)}; }

// Turns the stored fixed-point coordinates back into pixels. The tests compare the result with ==,
// so they keep to whole pixel coordinates.
std::vector<QPointF> PointsOf(const TArrayOfFixedPoint& pts) {
    std::vector<QPointF> out;
    for (const TFixedPoint& p : pts) out.emplace_back(FromFixed(p.X), FromFixed(p.Y));
    return out;
}

// Builds a finished shape without going through the placing steps: Drawing is cleared by hand and
// the points are written directly. X and Y are not derived from the points here, so a test that
// depends on them must set them itself.
std::unique_ptr<TSignLayer> Placed(int kind, std::initializer_list<TFixedPoint> points) {
    auto layer = NewShapeToPlace(kind, TShapeDefaults{});
    layer->Drawing = false;
    layer->Settings.Points = points;
    layer->Settings.LineWidth = 4;
    return layer;
}

// One user action while a shape is being placed.
struct Act {
    // Only Left and Move use pos; the loop that runs the actions ignores it for Finish and Delete,
    // which is why F and D leave it empty.
    enum Op { Left, Move, Finish, Delete } op;
    QPoint pos;
};
Act L(int x, int y) { return {Act::Left, QPoint(x, y)}; }
Act M(int x, int y) { return {Act::Move, QPoint(x, y)}; }
const Act F{Act::Finish, {}};
const Act D{Act::Delete, {}};

// For a shape that is not kept, the points and the position are left empty or zero and are not
// compared.
struct PlaceCase {
    const char* name;
    int kind;
    std::vector<Act> acts;
    bool kept;
    std::vector<QPointF> points;  // when kept
    double x, y;                  // X and Y (percent) when kept
};

}  // namespace

// Lines and curves are expected to take X and Y from the top-left of their points: (200, 150),
// (100, 240), (300, 60) give (100, 60), which is 25 and 20 percent. Rectangles and ellipses expect
// 50 and 50 wherever they were clicked. A last Move before Finish must leave no trace, because the
// point that follows the mouse is dropped at the end.
TEST(ShapePlacing, EachKindFromClicksToTheKeptPointsFlagsAndPosition) {
    const std::vector<PlaceCase> cases = {
        {"finish right after Add", skLine, {F}, false, {}, 0, 0},
        {"rectangle finished right after Add", skRectangle, {M(5, 5), F}, false, {}, 0, 0},
        {"line of one click", skLine, {L(10, 20), F}, false, {}, 0, 0},
        {"line of two clicks",
         skLine,
         {L(40, 30), M(90, 60), L(100, 60), F},
         true,
         {{40, 30}, {100, 60}},
         10.0,
         10.0},
        {"line takes the top-left of its points",
         skLine,
         {L(200, 150), L(100, 240), L(300, 60), M(310, 70), F},
         true,
         {{200, 150}, {100, 240}, {300, 60}},
         25.0,
         20.0},
        {"curve needs three clicks", skCurve, {L(10, 10), L(50, 50), F}, false, {}, 0, 0},
        {"curve of three clicks",
         skCurve,
         {L(10, 30), L(50, 90), L(120, 30), F},
         true,
         {{10, 30}, {50, 90}, {120, 30}},
         2.5,
         10.0},
        {"rectangle ends at its second click",
         skRectangle,
         {L(20, 30), M(70, 80), L(80, 90)},
         true,
         {{20, 30}, {80, 90}},
         50.0,
         50.0},
        {"ellipse ends at its second click",
         skCircle,
         {L(100, 100), L(200, 150)},
         true,
         {{100, 100}, {200, 150}},
         50.0,
         50.0},
        {"rectangle finished after one corner",
         skRectangle,
         {L(20, 30), M(60, 60), F},
         false,
         {},
         0,
         0},
        {"delete takes back the last click",
         skLine,
         {L(10, 10), L(20, 20), L(30, 30), D, M(40, 10), F},
         true,
         {{10, 10}, {20, 20}},
         2.5,
         10.0 / 3},
        {"delete with nothing placed keeps placing",
         skRectangle,
         {D, L(10, 10), D, L(30, 30), L(60, 40)},
         true,
         {{30, 30}, {60, 40}},
         50.0,
         50.0},
        {"clicks beside the picture land on its edge",
         skLine,
         {L(-20, 150), L(450, 320), F},
         true,
         {{0, 150}, {399, 299}},
         0.0,
         50.0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = NewShapeToPlace(c.kind, TShapeDefaults{});
        ASSERT_TRUE(layer->Drawing);
        ShapeEditing edit;
        // Empty means still being placed, true means finished and kept, false means finished with
        // too few points. A plain bool could not tell the first state from the last.
        std::optional<bool> kept;
        for (const Act& a : c.acts) {
            // Stops a case whose shape ended sooner than its list of actions, such as a rectangle
            // with a third click.
            ASSERT_FALSE(kept.has_value()) << "an action after the shape was finished";
            switch (a.op) {
                case Act::Left:
                    // placePoint answers true when the click itself completes the shape, as the
                    // second corner of a rectangle or ellipse does. Lines and curves stay open for
                    // more points, so their cases need F.
                    if (edit.placePoint(*layer, a.pos, kFrame)) kept = true;
                    break;
                case Act::Move:
                    edit.followMouse(*layer, a.pos, kFrame);
                    break;
                case Act::Delete:
                    ShapeEditing::removeLastPlaced(*layer);
                    break;
                case Act::Finish:
                    // finishPlacing reports whether enough points were clicked: two for a line,
                    // three for a curve. Its answer goes straight into kept.
                    kept = edit.finishPlacing(*layer, kFrame);
                    break;
            }
        }
        ASSERT_TRUE(kept.has_value()) << "the shape was never finished";
        EXPECT_EQ(*kept, c.kept);
        // Drawing must be cleared for a rejected shape as well, so this is checked before the
        // cases that were not kept are skipped.
        EXPECT_FALSE(layer->Drawing);
        EXPECT_FALSE(edit.placingPoint());
        if (!c.kept) continue;
        EXPECT_EQ(PointsOf(layer->Settings.Points), c.points);
        EXPECT_DOUBLE_EQ(layer->Settings.X, c.x);
        EXPECT_DOUBLE_EQ(layer->Settings.Y, c.y);
    }
}

// A new shape already holds one point, at (0, 0). It stays there until the first click; from then
// on the shape holds the clicked points plus one more that follows the mouse.
TEST(ShapePlacing, TheFloatingPointFollowsOnlyOnceAPointIsPlaced) {
    auto layer = NewShapeToPlace(skLine, TShapeDefaults{});
    ShapeEditing edit;
    EXPECT_FALSE(edit.followMouse(*layer, QPoint(50, 50), kFrame));
    EXPECT_EQ(PointsOf(layer->Settings.Points), (std::vector<QPointF>{{0, 0}}));
    edit.placePoint(*layer, QPoint(10, 10), kFrame);
    EXPECT_TRUE(edit.placingPoint());
    EXPECT_TRUE(edit.followMouse(*layer, QPoint(70, 80), kFrame));
    // The return value tells the caller whether to redraw, so a repeated position must give false.
    EXPECT_FALSE(edit.followMouse(*layer, QPoint(70, 80), kFrame)) << "no change, no redraw";
    // One click gives two points here: (10, 10) was clicked and (70, 80) is still floating.
    EXPECT_EQ(PointsOf(layer->Settings.Points), (std::vector<QPointF>{{10, 10}, {70, 80}}));
}

TEST(ShapePlacing, TheNewShapeTakesTheCheckedKindsOptions) {
    ShapeControls c;
    c.DrawColor = 0x00FF00;
    c.LineWidth = 7;
    c.LineArrow = true;
    c.LineArrowSize = 20;
    c.CircleFill = true;
    c.CircleFillColor = 0x123456;
    // The line's arrow and the ellipse's fill are both checked in the controls. The new line must
    // take the arrow and leave the fill alone.
    auto line = NewShapeToPlace(skLine, ShapeDefaultsFrom(c));
    EXPECT_TRUE(line->Settings.Arrow);
    EXPECT_EQ(line->Settings.ArrowSize, 20);
    EXPECT_FALSE(line->Settings.Filled);
    // ShapeDefaultsFrom is given nothing but the controls, so the kind has to be switched in them
    // first for the ellipse's fill to be read instead of the line's arrow.
    ChooseShapeKind(c, skCircle);
    auto circle = NewShapeToPlace(c.Kind, ShapeDefaultsFrom(c));
    EXPECT_EQ(circle->ShapeKind, skCircle);
    EXPECT_FALSE(circle->Settings.Arrow) << "the line's arrow is not the ellipse's";
    EXPECT_TRUE(circle->Settings.Filled);
    EXPECT_EQ(circle->Settings.FillColor, 0x123456);
    // Colour and width are shared by both kinds. A new shape also starts opaque, with no key frame
    // and no point selected, the last two shown by -1.
    for (const TSignLayer* s : {line.get(), circle.get()}) {
        EXPECT_EQ(s->Settings.LineColor, 0x00FF00);
        EXPECT_EQ(s->Settings.LineWidth, 7);
        EXPECT_EQ(s->Settings.Opacity, 255);
        EXPECT_EQ(s->Settings.KeyIndex, -1);
        EXPECT_EQ(s->SelectedPoint, -1);
    }
}

TEST(ShapeControlsRules, KindsEnableTheirOwnOptionsAndArrowAndCloseExcludeEachOther) {
    ShapeControls c;
    ChooseShapeKind(c, skRectangle);
    EXPECT_TRUE(c.RectOptionsEnabled);
    EXPECT_FALSE(c.LineArrowEnabled || c.LineFillEnabled || c.CurveOptionsEnabled ||
                 c.CircleOptionsEnabled);

    ChooseShapeKind(c, skLine);
    // Closing is checked first so that checking the arrow afterwards has something to clear; the
    // same is then tried the other way round further down.
    CheckLineClose(c, true);
    CheckLineArrow(c, true);
    EXPECT_TRUE(c.LineArrow);
    EXPECT_FALSE(c.LineClose);
    EXPECT_TRUE(c.LineArrowSizeEnabled);
    EXPECT_FALSE(c.LineFillEnabled || c.LineFillColorEnabled);
    // Clearing the arrow enables nothing again; checking close does.
    CheckLineArrow(c, false);
    EXPECT_FALSE(c.LineFillEnabled);
    CheckLineClose(c, true);
    EXPECT_TRUE(c.LineFillEnabled && c.LineFillColorEnabled);
    EXPECT_FALSE(c.LineArrowSizeEnabled || c.LineArrow);

    // Loading a closed, filled line from a shape gives the same controls as clicking them.
    TMySign_LAYER s = DefaultSignSettings(skLine);
    s.Closed = true;
    s.Filled = true;
    s.FillColor = 0x0A0B0C;
    s.LineWidth = 9;
    ShapeControls loaded;
    // Starts from another kind, so that loading has to switch to the line and also turn the
    // curve's options off again.
    ChooseShapeKind(loaded, skCurve);
    LoadShapeControls(loaded, skLine, s);
    EXPECT_EQ(loaded.Kind, skLine);
    EXPECT_TRUE(loaded.LineClose && loaded.LineFill && loaded.LineFillEnabled);
    EXPECT_FALSE(loaded.LineArrowSizeEnabled || loaded.CurveOptionsEnabled);
    EXPECT_EQ(loaded.LineFillColor, 0x0A0B0C);
    EXPECT_EQ(loaded.LineWidth, 9);
}

// Layers 1 and 2 are the same line, and a press on it is expected to give 1: the lower index lies
// on top. Layer 0 is a text layer, which a press must pass over.
TEST(ShapePicking, APressSelectsTheTopVisibleShapeWithinFivePixels) {
    TLayerList layers;
    layers.push_back(std::make_unique<TTextLayer>(QStringList{"text"}));
    layers.push_back(Placed(skLine, {P(100, 100), P(200, 100)}));
    layers.push_back(Placed(skLine, {P(100, 100), P(200, 100)}));
    layers.push_back(Placed(skRectangle, {P(20, 150), P(80, 280)}));
    layers.push_back(Placed(skCircle, {P(200, 100), P(300, 200)}));
    // The cast is unchecked and layer 0 is no TSignLayer, so this may be called with 1 and above
    // only.
    auto shape = [&](int i) { return static_cast<TSignLayer*>(layers[size_t(i)].get()); };

    struct Case {
        const char* name;
        QPointF pos;
        int only;  // freeze: only this layer can be picked, -1 off
        int hit;
    } cases[] = {
        {"5 pixels off a line", {150, 105}, -1, 1},
        {"6 pixels off a line", {150, 106}, -1, -1},
        {"5 pixels past a line's end", {205, 100}, -1, 1},
        {"6 pixels past a line's end", {206, 100}, -1, -1},
        {"on a rectangle's side", {25, 200}, -1, 3},
        {"inside a rectangle is not on it", {50, 200}, -1, -1},
        {"on the ellipse's top", {250, 96}, -1, 4},
        {"the ellipse's centre", {250, 150}, -1, -1},
        {"freeze passes over the others", {150, 100}, 2, 2},
        {"freeze on a shape not under the mouse", {150, 100}, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeEditing edit;
        // No selected shape is passed, so there are no handles to take the press and the answer
        // depends on the outlines alone.
        EXPECT_EQ(edit.press(layers, nullptr, c.pos, kFrame, c.only, true), c.hit);
        // The layers are shared by the cases, so this also proves that a press deselects the shape
        // picked by the case before, even when it hits nothing.
        for (int i = 1; i < int(layers.size()); ++i) EXPECT_EQ(shape(i)->Selected, i == c.hit);
        EXPECT_EQ(edit.grab(), c.hit >= 0 ? ShapeGrab::Shape : ShapeGrab::None);
    }

    // Hidden shapes and shapes still being placed cannot be picked.
    shape(1)->Visible = false;
    shape(2)->Drawing = true;
    ShapeEditing edit;
    EXPECT_EQ(edit.press(layers, nullptr, QPointF(150, 100), kFrame, -1, true), -1);
    // Another button than the left selects without grabbing.
    EXPECT_EQ(edit.press(layers, nullptr, QPointF(25, 200), kFrame, -1, false), 3);
    EXPECT_EQ(edit.grab(), ShapeGrab::None);
}

TEST(ShapePicking, HandlesGrowWithTheFrameAndATurnedShapeOffersNone) {
    struct Case {
        int width, radius;
    } sizes[] = {{160, 7}, {320, 8}, {640, 9}, {1920, 13}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(c.width);
        // The expected radii fit the width divided by 320, rounded, plus 7: 640 gives 2 + 7 = 9
        // and 1920 gives 6 + 7 = 13. At 160 the quotient is 0.5 and the radius 7, so that half
        // goes down to 0.
        EXPECT_EQ(HandleRadius(c.width), c.radius);
        auto line = Placed(skLine, {P(100, 100), P(400, 300)});
        line->Selected = true;
        const QSize frame(c.width, c.width * 9 / 16);
        ShapeEditing edit;
        // The near position is off by the full radius on both axes, so a handle is a square and
        // not a circle. The far one is a single pixel beyond it on x. In the 160 by 90 frame the
        // end point lies outside the picture and must still be found.
        const QPointF near(400 + c.radius, 300 - c.radius), far(400 + c.radius + 1, 300);
        // The layer list is empty, so a hand cursor can come only from the handle of the selected
        // line.
        EXPECT_EQ(edit.hoverCursor({}, line.get(), near, c.width, -1), ShapeCursor::Hand);
        EXPECT_EQ(edit.hoverCursor({}, line.get(), far, c.width, -1), ShapeCursor::Default);
        // press returns the index of a shape picked as a whole. Grabbing a handle therefore gives
        // -1, just like a miss, and grab() is what tells the two apart.
        EXPECT_EQ(edit.press({}, line.get(), near, frame, -1, true), -1);
        EXPECT_EQ(edit.grab(), ShapeGrab::Point);
        EXPECT_EQ(line->SelectedPoint, 1);
    }
    // A handle belongs to a selected shape only, and not to a turned one.
    auto line = Placed(skLine, {P(100, 100), P(200, 100)});
    EXPECT_EQ(PointHandleAt(*line, QPointF(100, 100), 7), -1);
    line->Selected = true;
    EXPECT_EQ(PointHandleAt(*line, QPointF(100, 100), 7), 0);
    line->Settings.Rotation = 30;
    EXPECT_EQ(PointHandleAt(*line, QPointF(100, 100), 7), -1);
}

TEST(ShapeDragging, ATurnedShapesPointCannotBeDraggedAlone) {
    TLayerList layers;
    layers.push_back(Placed(skLine, {P(100, 100), P(200, 100)}));
    auto& line = static_cast<TSignLayer&>(*layers[0]);
    line.Settings.Rotation = 90;
    QImage frame(kFrame, QImage::Format_RGB32);
    // Painting is what turns the points, so it has to come before the press. The first point stays
    // and the second goes from 100 pixels right of it to 100 pixels above it.
    line.Paint(frame, false, 0);  // the points are turned in place: (100, 100), (100, 0)
    const std::vector<QPointF> turned = PointsOf(line.Settings.Points);
    ASSERT_EQ(turned, (std::vector<QPointF>{{100, 100}, {100, 0}}));

    ShapeEditing edit;
    line.Selected = true;
    // The press on the end point grabs the whole shape, not the point.
    EXPECT_EQ(edit.press(layers, &line, QPointF(100, 2), kFrame, -1, true), 0);
    EXPECT_EQ(edit.grab(), ShapeGrab::Shape);
    EXPECT_EQ(line.SelectedPoint, -1);
    // The mouse has moved by (30, 10) since the press, and both points move by that amount.
    EXPECT_TRUE(edit.dragMove(line, QPoint(130, 12), false, kFrame));
    EXPECT_EQ(PointsOf(line.Settings.Points), (std::vector<QPointF>{{130, 110}, {130, 10}}));

    // A point grabbed before the shape was turned stays put once it is turned.
    line.Settings.Rotation = 0;
    // Both angles return to 0 while the points stay where the drag left them, so the line counts
    // as unturned in its present place.
    line.Settings.PrevRotation = 0;
    edit.release();
    ASSERT_EQ(edit.press(layers, &line, QPointF(130, 10), kFrame, -1, true), -1);
    ASSERT_EQ(edit.grab(), ShapeGrab::Point);
    // The angle changes in the middle of a drag and without a paint, so dragMove has to look at
    // the rotation on its own; the check made by press is already past.
    line.Settings.Rotation = 45;
    EXPECT_FALSE(edit.dragMove(line, QPoint(160, 40), false, kFrame));
    EXPECT_EQ(PointsOf(line.Settings.Points), (std::vector<QPointF>{{130, 110}, {130, 10}}));
}

TEST(ShapeDragging, ShapeAndPointDragsWithShiftKeysAndTheFramesEdge) {
    TLayerList layers;
    layers.push_back(Placed(skLine, {P(100, 100), P(200, 100)}));
    auto& line = static_cast<TSignLayer&>(*layers[0]);
    // Placed leaves X and Y alone, so they are set to match the top-left point (100, 100): 100 /
    // 400 is 25 percent and 100 / 300 is a third.
    line.Settings.X = 25.0;
    line.Settings.Y = 100.0 / 3;

    // The whole shape follows the mouse; X and Y with it.
    ShapeEditing edit;
    ASSERT_EQ(edit.press(layers, nullptr, QPointF(150, 100), kFrame, -1, true), 0);
    EXPECT_TRUE(edit.dragMove(line, QPoint(160, 130), false, kFrame));
    EXPECT_EQ(PointsOf(line.Settings.Points), (std::vector<QPointF>{{110, 130}, {210, 130}}));
    EXPECT_DOUBLE_EQ(line.Settings.X, 110.0 / 400 * 100);
    EXPECT_DOUBLE_EQ(line.Settings.Y, 130.0 / 300 * 100);
    // Past the frame's edge the mouse counts as on it.
    EXPECT_TRUE(edit.dragMove(line, QPoint(-500, 5000), false, kFrame));
    // The mouse is held at (0, 299), which is (-150, 199) from the press at (150, 100). The limit
    // applies to the mouse and not to the shape, so a point may end up at x = -50.
    EXPECT_EQ(PointsOf(line.Settings.Points), (std::vector<QPointF>{{-50, 299}, {50, 299}}));
    edit.release();
    EXPECT_FALSE(edit.dragMove(line, QPoint(10, 10), false, kFrame)) << "released";

    // With Shift the larger movement since the drag began decides the axis.
    line.Settings.Points = {P(100, 100), P(200, 100)};
    ASSERT_EQ(edit.press(layers, nullptr, QPointF(150, 100), kFrame, -1, true), 0);
    // The movement since the press is (10, 3) here and (12, 10) after the next call, so x wins
    // both times, although the second step alone is (2, 7).
    edit.dragMove(line, QPoint(160, 103), true, kFrame);
    edit.dragMove(line, QPoint(162, 110), true, kFrame);  // this step is mostly downwards
    EXPECT_EQ(PointsOf(line.Settings.Points), (std::vector<QPointF>{{112, 100}, {212, 100}}));
    edit.release();

    // With a key selected the key's points move, and the paint at its time draws them.
    line.Settings.Points = {P(100, 100), P(200, 100)};
    line.Settings.Y = 100.0 / 3;
    line.Settings.KeyTime = 0;
    // The key gets its own copy of the current points, so moving one set leaves the other as it
    // was.
    line.AddKey();
    line.Settings.KeyIndex = 0;
    ASSERT_EQ(edit.press(layers, nullptr, QPointF(150, 100), kFrame, -1, true), 0);
    edit.dragMove(line, QPoint(150, 150), false, kFrame);
    edit.release();
    EXPECT_EQ(PointsOf(line.Keys[0]->Points), (std::vector<QPointF>{{100, 150}, {200, 150}}));
    // The layer's own points are still the old ones at this stage; the next paint brings them to
    // the key's.
    EXPECT_EQ(PointsOf(line.Settings.Points), (std::vector<QPointF>{{100, 100}, {200, 100}}));
    EXPECT_DOUBLE_EQ(line.Keys[0]->Y, 50.0);

    // A point drag with the key selected moves the point and copies it into the key.
    QImage frame(kFrame, QImage::Format_RGB32);
    // Without this paint the line would still have its end at (200, 100), and the press near (200,
    // 150) would find no handle.
    line.Paint(frame, false, 0);
    ASSERT_EQ(edit.press(layers, &line, QPointF(203, 148), kFrame, -1, true), -1);
    ASSERT_EQ(line.SelectedPoint, 1);
    // The grab was 3 pixels right of the point and 2 above it, and that offset is kept: the point
    // moves by (20, 30) to (220, 180) and does not jump to the mouse.
    edit.dragMove(line, QPoint(223, 178), false, kFrame);
    EXPECT_EQ(PointsOf(line.Settings.Points), (std::vector<QPointF>{{100, 150}, {220, 180}}));
    EXPECT_EQ(PointsOf(line.Keys[0]->Points), PointsOf(line.Settings.Points));
}

TEST(ShapeDragging, KeysMadeByDraggingAreInterpolatedOnARender) {
    // A thick horizontal line keyed at 0 s and dragged 100 pixels down for a key at 1 s is
    // drawn halfway at 0.5 s.
    TLayerList layers;
    layers.push_back(Placed(skLine, {P(100, 50), P(300, 50)}));
    auto& line = static_cast<TSignLayer&>(*layers[0]);
    line.Settings.LineWidth = 10;
    line.Settings.KeyTime = 0;
    line.AddKey();
    line.Settings.KeyTime = 1000000;
    line.AddKey();
    // Both keys hold the same points so far. Selecting the second one makes the drag move it alone
    // and leaves the key at 0 s at y = 50.
    line.Settings.KeyIndex = 1;

    ShapeEditing edit;
    ASSERT_EQ(edit.press(layers, nullptr, QPointF(200, 50), kFrame, -1, true), 0);
    edit.dragMove(line, QPoint(200, 150), false, kFrame);
    edit.release();

    // Finds the line's height by averaging the lit rows in column 200, which lies between its ends
    // at 100 and 300. If nothing is drawn it gives -1, which matches none of the expected rows.
    auto rowOfLine = [&](int64_t time) {
        QImage frame(kFrame, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it must be filled before the lit rows can be
        // counted.
        frame.fill(Qt::black);
        line.Paint(frame, true, time);
        double sum = 0;
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            if (qRed(frame.pixel(200, y)) > 128) sum += y, ++n;
        return n ? sum / n : -1.0;
    };
    // Rows y - 5 to y + 4 are covered, so their middle is half a row above the line's y.
    EXPECT_NEAR(rowOfLine(0), 49.5, 0.3);
    // Halfway between y = 50 and y = 150 is 100, less the half row.
    EXPECT_NEAR(rowOfLine(500000), 99.5, 0.3);
    EXPECT_NEAR(rowOfLine(1000000), 149.5, 0.3);
    // After the last key the line stays where that key put it.
    EXPECT_NEAR(rowOfLine(5000000), 149.5, 0.3);
}

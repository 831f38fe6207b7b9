// The shape editor's panel on the shared frame, driven like a user with mouse events on its
// display and its option controls, on clips made at test time: placing each kind and what the
// shape then holds, picking at the edge of the pick distance, dragging shapes, points and key
// frames, the option rules on a selected shape, the drawing hint, closing mid-way, and key
// frames of a shape drawn by stampora-cli between its keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "core/watermark_document.h"
#include "editors/editor_math.h"
#include "editors/editor_rig.h"
#include "editors/shape_editor.h"
#include "layers/design_frame.h"
#include "layers/template.h"
#include "platform/dialogs.h"
#include "support/fixtures.h"

using namespace testing_support;
using Check = TADD_SIGN_FORM::Check;
using Spin = TADD_SIGN_FORM::Spin;
using Swatch = TADD_SIGN_FORM::Swatch;

namespace {

constexpr int64_t kSec = 1000000;

QString BlackClip() {
    return MakeClip("black.mp4", {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=4",
                                  "-pix_fmt", "yuv420p", "-c:v", "libx264"});
}

std::vector<QPoint> PointsOf(const TArrayOfFixedPoint& pts) {
    std::vector<QPoint> out;
    for (const TFixedPoint& p : pts)
        out.emplace_back(int(std::lround(FromFixed(p.X))), int(std::lround(FromFixed(p.Y))));
    return out;
}

// The box around what is drawn on a black picture, and its brightest red.
QRect DrawnBox(const QImage& picture, int* maxRed = nullptr) {
    QRect box;
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            red = std::max(red, qRed(p));
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) > 60) box = box.united(QRect(x, y, 1, 1));
        }
    if (maxRed) *maxRed = red;
    return box;
}

// A shape editor on one listed clip.
struct ShapeRig {
    WatermarkDocument doc;
    platform::ScriptedDialogs dialogs;
    EditorContext context;
    std::unique_ptr<TADD_SIGN_FORM> editor;

    explicit ShapeRig(const QString& clip, int64_t duration = 4 * kSec)
        : context(OneClipContext(doc, dialogs, clip, duration)) {
        editor = std::make_unique<TADD_SIGN_FORM>(context);
        editor->show();
        EXPECT_TRUE(Settle(*editor));
    }
    TSignLayer& shape(int i = 0) { return *dynamic_cast<TSignLayer*>(doc.layer(i)); }

    // The display position of a frame point, exactly (the display is scaled).
    QPointF at(QPoint frame) const {
        const QRect r = editor_math::FrameRectInDisplay(editor->displayWidget()->size(),
                                                        editor->editorFrame().size());
        const QImage& shown = editor->editorFrame();
        return QPointF(r.x() + frame.x() * double(r.width()) / shown.width(),
                       r.y() + frame.y() * double(r.height()) / shown.height());
    }
    void mouse(QEvent::Type type, QPoint frame, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* d = editor->displayWidget();
        const QPointF pos = at(frame);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                      : type == QEvent::MouseMove        ? heldButtons
                                                                         : Qt::MouseButtons(button);
        QMouseEvent e(type, pos, d->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        QApplication::sendEvent(d, &e);
        if (type == QEvent::MouseButtonPress) heldButtons = button;
        if (type == QEvent::MouseButtonRelease) heldButtons = Qt::NoButton;
    }
    void move(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseMove, p, Qt::NoButton, mods);
    }
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        move(p);
        mouse(QEvent::MouseButtonPress, p, button);
        mouse(QEvent::MouseButtonRelease, p, button);
    }
    void doubleClick(QPoint p) {
        click(p);
        mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        move(from);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        move((from + to) / 2, mods);
        move(to, mods);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }
    void key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(editor.get(), &press);
    }
    void clickTimeLine(int x, int y = 25) {
        QWidget* t = editor->timeLineWidget();
        for (QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton;
            QMouseEvent e(type, QPointF(x, y), QPointF(t->mapToGlobal(QPoint(x, y))), b, held,
                          Qt::NoModifier);
            QApplication::sendEvent(t, &e);
        }
        EXPECT_TRUE(Settle(*editor));
    }
    // A line placed with clicks and ended with a right click (the kind is chosen after Add:
    // before it, it would turn the selected shape into a line).
    void placeLine(std::initializer_list<QPoint> points) {
        editor->ADD_Sign_BUTTONClick();
        editor->chooseKind(skLine);
        for (QPoint p : points) click(p);
        click(*points.begin(), Qt::RightButton);
    }
    Qt::MouseButtons heldButtons = Qt::NoButton;
};

// One user action while placing.
struct Act {
    enum Op { Left, Right, Move, Double, Key } op;
    QPoint pos;
    int key = 0;
};
Act L(int x, int y) { return {Act::Left, {x, y}}; }
Act R() { return {Act::Right, {5, 5}}; }
Act M(int x, int y) { return {Act::Move, {x, y}}; }
Act D(int x, int y) { return {Act::Double, {x, y}}; }
Act K(int key) { return {Act::Key, {}, key}; }

struct PlaceCase {
    const char* name;
    int kind;
    std::vector<std::pair<Check, bool>> checks;  // set before Add
    int width;
    std::vector<Act> acts;
    std::vector<QPoint> points;  // empty: the shape is removed
    bool arrow = false, closed = false, filled = false;
    double x = 0, y = 0;
};

}  // namespace

TEST(ShapeEditor, PlacingEachKindGivesItsPointsFlagsAndPosition) {
    const QString clip = BlackClip();
    ASSERT_FALSE(clip.isEmpty());
    ShapeRig rig(clip);
    TADD_SIGN_FORM& ed = *rig.editor;
    ASSERT_TRUE(ed.fileOpen());
    ASSERT_EQ(rig.editor->editorFrame().size(), QSize(320, 240));

    const std::vector<PlaceCase> cases = {
        {"line with an arrow, ended by a right click",
         skLine,
         {{Check::LineArrow, true}},
         5,
         {M(40, 30), L(40, 30), M(120, 90), L(120, 90), M(200, 60), R()},
         {{40, 30}, {120, 90}},
         true,
         false,
         false,
         12.5,
         12.5},
        {"closed filled line ended by Enter",
         skLine,
         {{Check::LineClose, true}, {Check::LineFill, true}},
         2,
         {L(20, 20), L(100, 20), L(60, 90), K(Qt::Key_Return)},
         {{20, 20}, {100, 20}, {60, 90}},
         false,
         true,
         true,
         6.25,
         100.0 / 12},
        {"curve with an arrow ended by Esc",
         skCurve,
         {{Check::CurveArrow, true}},
         3,
         {L(10, 200), L(150, 40), L(300, 200), M(310, 100), K(Qt::Key_Escape)},
         {{10, 200}, {150, 40}, {300, 200}},
         true,
         false,
         false,
         3.125,
         100.0 / 6},
        {"curve of two clicks is removed", skCurve, {}, 2, {L(10, 10), L(50, 50), R()}, {}},
        {"line ended by a double click where it was clicked last",
         skLine,
         {},
         2,
         {L(30, 30), D(90, 30)},
         {{30, 30}, {90, 30}},
         false,
         false,
         false,
         9.375,
         12.5},
        {"filled rectangle ends at its second click",
         skRectangle,
         {{Check::RectFill, true}},
         2,
         {L(50, 40), M(150, 100), L(200, 120)},
         {{50, 40}, {200, 120}},
         false,
         false,
         true,
         50,
         50},
        {"ellipse with a line far wider than the frame",
         skCircle,
         {},
         1000,
         {L(60, 60), L(260, 180)},
         {{60, 60}, {260, 180}},
         false,
         false,
         false,
         50,
         50},
        {"Delete takes back the last click",
         skLine,
         {},
         2,
         {L(10, 10), L(50, 50), L(90, 10), K(Qt::Key_Delete), R()},
         {{10, 10}, {50, 50}},
         false,
         false,
         false,
         3.125,
         100.0 / 24},
        {"Esc and Delete before the first click leave the shape being placed",
         skLine,
         {},
         2,
         {K(Qt::Key_Escape), K(Qt::Key_Delete), L(10, 20), L(30, 40), R()},
         {{10, 20}, {30, 40}},
         false,
         false,
         false,
         3.125,
         100.0 / 12},
        {"right click right after Add removes the shape", skRectangle, {}, 2, {R()}, {}},
        {"rectangle with one corner is removed", skRectangle, {}, 2, {L(10, 10), R()}, {}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        while (rig.doc.count() > 0) rig.doc.removeLayer(0);
        ed.chooseKind(c.kind);
        for (Check which : {Check::LineArrow, Check::LineClose, Check::LineFill, Check::CurveArrow,
                            Check::RectFill, Check::CircleFill})
            ed.setCheck(which, false);
        for (const auto& [which, on] : c.checks) ed.setCheck(which, on);
        ed.setSpin(Spin::LineWidth, c.width);

        ed.ADD_Sign_BUTTONClick();
        ASSERT_EQ(rig.doc.count(), 1);
        EXPECT_TRUE(ed.placing());
        EXPECT_EQ(ed.displayWidget()->cursor().shape(), Qt::CrossCursor);
        EXPECT_EQ(rig.editor->selectedLayer(), 0);
        for (const Act& a : c.acts) {
            switch (a.op) {
                case Act::Left:
                    rig.click(a.pos);
                    break;
                case Act::Right:
                    rig.click(a.pos, Qt::RightButton);
                    break;
                case Act::Move:
                    rig.move(a.pos);
                    break;
                case Act::Double:
                    rig.doubleClick(a.pos);
                    break;
                case Act::Key:
                    rig.key(a.key);
                    break;
            }
        }
        EXPECT_FALSE(ed.placing());
        EXPECT_EQ(ed.displayWidget()->cursor().shape(), Qt::ArrowCursor);
        if (c.points.empty()) {
            EXPECT_EQ(rig.doc.count(), 0);
            EXPECT_EQ(rig.editor->selectedLayer(), -1);
            continue;
        }
        ASSERT_EQ(rig.doc.count(), 1);
        const TSignLayer& s = rig.shape();
        EXPECT_EQ(s.ShapeKind, c.kind);
        EXPECT_EQ(PointsOf(s.Settings.Points), c.points);
        EXPECT_FALSE(s.Drawing);
        EXPECT_TRUE(s.Selected);  // finished, it shows its handles
        EXPECT_EQ(s.Settings.Arrow, c.arrow);
        // Each kind takes its own options: arrows for lines and curves, fills for the rest.
        if (c.kind == skLine || c.kind == skCurve) {
            EXPECT_EQ(s.Settings.ArrowSize, 8);
        }
        EXPECT_EQ(s.Settings.Closed, c.closed);
        EXPECT_EQ(s.Settings.Filled, c.filled);
        EXPECT_EQ(s.Settings.LineWidth, c.width);
        EXPECT_EQ(s.Settings.LineColor, 0x000000FF);
        if (c.kind != skCurve) {
            EXPECT_EQ(s.Settings.FillColor, 0x0000FFFF);
        }
        EXPECT_EQ(s.Settings.Opacity, 255);
        EXPECT_DOUBLE_EQ(s.Settings.X, c.x);
        EXPECT_DOUBLE_EQ(s.Settings.Y, c.y);
        EXPECT_DOUBLE_EQ(ed.xValue(), c.x);
        EXPECT_TRUE(s.Keys.empty());
        // Add and the whole placing are two undo steps.
        EXPECT_EQ(rig.doc.undoText(), "Draw");
    }
}

TEST(ShapeEditor, UndoTakesTheDrawingBackIntoPlacingAndRedoFinishesIt) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    rig.placeLine({{40, 40}, {120, 60}, {200, 40}});
    ASSERT_EQ(rig.doc.count(), 1);
    const auto drawn = PointsOf(rig.shape().Settings.Points);

    ed.Undo();  // the whole placing at once: the shape waits for its first click again
    ASSERT_EQ(rig.doc.count(), 1);
    EXPECT_TRUE(rig.shape().Drawing);
    EXPECT_EQ(rig.shape().Settings.Points.size(), 1u);
    EXPECT_TRUE(ed.placing());
    EXPECT_EQ(ed.displayWidget()->cursor().shape(), Qt::CrossCursor);
    ed.Undo();  // and then Add
    EXPECT_EQ(rig.doc.count(), 0);
    EXPECT_FALSE(ed.placing());
    EXPECT_EQ(ed.displayWidget()->cursor().shape(), Qt::ArrowCursor);
    ed.Redo();
    EXPECT_TRUE(ed.placing());
    ed.Redo();
    EXPECT_FALSE(ed.placing());
    EXPECT_EQ(PointsOf(rig.shape().Settings.Points), drawn);

    // A shape undone back into placing can be placed anew.
    ed.Undo();
    rig.click({10, 10});
    rig.click({60, 10});
    rig.key(Qt::Key_Enter);
    EXPECT_EQ(PointsOf(rig.shape().Settings.Points), (std::vector<QPoint>{{10, 10}, {60, 10}}));

    // Add while a shape is still being placed finishes that one first.
    ed.ADD_Sign_BUTTONClick();
    rig.click({100, 100});
    rig.click({150, 150});
    ed.ADD_Sign_BUTTONClick();
    ASSERT_EQ(rig.doc.count(), 3);
    EXPECT_TRUE(rig.shape(0).Drawing);
    EXPECT_FALSE(rig.shape(1).Drawing);
    EXPECT_EQ(PointsOf(rig.shape(1).Settings.Points),
              (std::vector<QPoint>{{100, 100}, {150, 150}}));
}

// What the user drew stays: a kind chosen after Add goes to the shape being placed, a
// rectangle may be dragged out corner to corner, Add and closing finish a shape as far as the
// display shows it, and the kind of a finished, selected shape changes that shape. Before, the
// dragged rectangle had one corner and went at the next Add or at closing, and the kind chosen
// after Add was only for the next shape.
TEST(ShapeEditor, NothingDrawnIsLostByKindAddOrClosing) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    const QPoint a(40, 30), b(200, 150);
    const auto dragOut = [&] {
        rig.move(a);
        rig.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton);
        rig.move((a + b) / 2);
        rig.move(b);
        rig.mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton);
    };
    const auto close = [&] {
        ed.reject();
        ed.show();
        ASSERT_TRUE(Settle(ed));
    };
    struct Shape {
        int32_t kind;
        std::vector<QPoint> points;
    };
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<Shape> finished;  // from the top of the list, the one being placed left out
        bool placing;
    } cases[] = {
        {"kind chosen after Add, two clicks",
         [&] {
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skRectangle);
             rig.click(a);
             rig.click(b);
         },
         {{skRectangle, {a, b}}},
         false},
        {"a rectangle dragged out, then Add",
         [&] {
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skRectangle);
             dragOut();
             EXPECT_FALSE(ed.placing());
             ed.ADD_Sign_BUTTONClick();
         },
         {{skRectangle, {a, b}}},
         true},
        {"a rectangle dragged out, then closing",
         [&] {
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skRectangle);
             dragOut();
             close();
         },
         {{skRectangle, {a, b}}},
         false},
        {"an ellipse's first corner and the mouse away, then Add",
         [&] {
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skCircle);
             rig.click(a);
             rig.move(b);
             ed.ADD_Sign_BUTTONClick();
         },
         {{skCircle, {a, b}}},
         true},
        {"a line's first point and the mouse away, then closing",
         [&] {
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skLine);
             rig.click(a);
             rig.move(b);
             close();
         },
         {{skLine, {a, b}}},
         false},
        {"a finished rectangle made a line with an arrow",
         [&] {
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skRectangle);
             rig.click(a);
             rig.click(b);
             ed.chooseKind(skLine);
             ed.setCheck(Check::LineArrow, true);
             EXPECT_TRUE(rig.shape().Settings.Arrow);
         },
         {{skLine, {a, b}}},
         false},
        {"a finished line made a rectangle, then a curve",
         [&] {
             rig.placeLine({a, QPoint(120, 150), b});
             ed.chooseKind(skRectangle);
             EXPECT_EQ(PointsOf(rig.shape().Settings.Points),
                       (std::vector<QPoint>{{40, 30}, {200, 150}}));
             ed.chooseKind(skCurve);
         },
         {{skCurve, {a, (a + b) / 2, b}}},
         false},
        {"a finished rectangle, Add, ellipse chosen for the new one",
         [&] {
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skRectangle);
             rig.click(a);
             rig.click(b);
             ed.ADD_Sign_BUTTONClick();
             ed.chooseKind(skCircle);
             rig.click(QPoint(60, 60));
             rig.click(QPoint(100, 100));
         },
         {{skCircle, {{60, 60}, {100, 100}}}, {skRectangle, {a, b}}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (rig.doc.count() > 0) rig.doc.removeLayer(0);
        ed.chooseKind(skLine);
        ed.setCheck(Check::LineArrow, false);
        c.act();
        EXPECT_EQ(ed.placing(), c.placing);
        const int first = c.placing ? 1 : 0;
        ASSERT_EQ(rig.doc.count(), first + int(c.finished.size()));
        for (size_t i = 0; i < c.finished.size(); ++i) {
            const TSignLayer& s = rig.shape(first + int(i));
            EXPECT_FALSE(s.Drawing);
            EXPECT_EQ(s.ShapeKind, c.finished[i].kind) << i;
            EXPECT_EQ(PointsOf(s.Settings.Points), c.finished[i].points) << i;
        }
        // Undo takes everything back, step by step, to the empty list.
        for (int n = 0; n < 20 && rig.doc.canUndo(); ++n) ed.Undo();
        EXPECT_EQ(rig.doc.count(), 0);
        EXPECT_FALSE(ed.placing());
    }
}

TEST(ShapeEditor, PickingAtTheEdgeOfThePickDistanceAndOfTheHandles) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    rig.placeLine({{40, 100}, {200, 100}});
    ed.ADD_Sign_BUTTONClick();
    ed.chooseKind(skRectangle);
    rig.click({220, 40});
    rig.click({300, 200});
    ASSERT_EQ(rig.doc.count(), 2);  // 0 rectangle, 1 line

    // 5 pixels from an outline picks the shape, 6 pixels picks nothing and deselects.
    const struct {
        QPoint at;
        int picked;
    } picks[] = {{{120, 105}, 1},  {{120, 106}, -1}, {{120, 95}, 1},   {{215, 120}, 0},
                 {{214, 120}, -1}, {{305, 120}, 0},  {{306, 120}, -1}, {{260, 205}, 0},
                 {{260, 206}, -1}, {{260, 120}, -1}};
    for (const auto& p : picks) {
        SCOPED_TRACE(testing::Message() << p.at.x() << "," << p.at.y());
        rig.click(p.at);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(rig.shape(i).Selected, i == p.picked);
        if (p.picked >= 0) {
            EXPECT_EQ(rig.editor->selectedLayer(), p.picked);
        }
    }
    // Any button picks.
    rig.click({120, 100}, Qt::RightButton);
    EXPECT_TRUE(rig.shape(1).Selected);
    EXPECT_EQ(rig.editor->selectedLayer(), 1);
    EXPECT_EQ(ed.shownControls().Kind, skLine);  // the picked shape's settings are shown

    // Handles of the selected line reach round(320 / 320) + 7 = 8 pixels on each axis.
    const struct {
        QPoint at;
        int point;
        Qt::CursorShape hover;
    } handles[] = {{{32, 92}, 0, Qt::PointingHandCursor},
                   {{208, 108}, 1, Qt::PointingHandCursor},
                   {{31, 100}, -1, Qt::ArrowCursor}};
    for (const auto& h : handles) {
        SCOPED_TRACE(testing::Message() << h.at.x() << "," << h.at.y());
        rig.click({120, 100});  // select the line again
        rig.move(h.at);
        EXPECT_EQ(ed.displayWidget()->cursor().shape(), h.hover);
        rig.mouse(QEvent::MouseButtonPress, h.at, Qt::LeftButton);
        rig.mouse(QEvent::MouseButtonRelease, h.at, Qt::LeftButton);
        EXPECT_EQ(rig.shape(1).SelectedPoint, h.point);
        EXPECT_EQ(rig.shape(1).Selected, h.point >= 0);
    }
    rig.click({120, 100});
    rig.move({120, 101});
    EXPECT_EQ(ed.displayWidget()->cursor().shape(), Qt::SizeAllCursor);

    // Freeze: only the selected shape can be picked.
    ed.FreezeClick();
    rig.click({300, 120});
    EXPECT_FALSE(rig.shape(0).Selected);
    EXPECT_EQ(rig.editor->selectedLayer(), 1);
    ed.FreezeClick();
    rig.click({300, 120});
    EXPECT_TRUE(rig.shape(0).Selected);
    // A hidden shape cannot be picked.
    ed.ToggleVisible(1);
    rig.click({120, 100});
    EXPECT_FALSE(rig.shape(1).Selected);
}

TEST(ShapeEditor, DraggingShapesPointsAndKeyFrames) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    rig.placeLine({{40, 100}, {200, 100}});
    const auto points = [&] { return PointsOf(rig.shape().Settings.Points); };
    using Pts = std::vector<QPoint>;

    // The whole shape follows the mouse, with X and Y, as one undo step.
    rig.drag({120, 100}, {150, 120});
    EXPECT_EQ(points(), (Pts{{70, 120}, {230, 120}}));
    EXPECT_DOUBLE_EQ(rig.shape().Settings.X, 70.0 / 320 * 100);
    EXPECT_DOUBLE_EQ(rig.shape().Settings.Y, 50.0);
    EXPECT_DOUBLE_EQ(ed.xValue(), 70.0 / 320 * 100);
    ed.Undo();
    EXPECT_EQ(points(), (Pts{{40, 100}, {200, 100}}));
    // Shift keeps it on the axis of the larger movement.
    rig.drag({120, 100}, {150, 110}, Qt::ShiftModifier);
    EXPECT_EQ(points(), (Pts{{70, 100}, {230, 100}}));
    // The arrow keys move it by a pixel.
    rig.key(Qt::Key_Left);
    rig.key(Qt::Key_Down);
    EXPECT_EQ(points(), (Pts{{69, 101}, {229, 101}}));
    ed.Undo();
    EXPECT_EQ(points(), (Pts{{70, 100}, {230, 100}}));

    // A handle moves its point alone on an unturned shape; on a turned one the point does
    // not move alone: the press takes the whole shape, which moves as one.
    const struct {
        const char* name;
        int knob;  // rotation knob moved right by this
        bool pointAlone;
    } turns[] = {{"unturned", 0, true}, {"turned by 90 degrees", 40, false}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.name);
        rig.click({150, 100});
        if (t.knob) {
            ed.dragKnob(1, t.knob);
            ASSERT_EQ(rig.shape().Settings.Rotation, 90);
        }
        const Pts before = points();  // turned in place by the preview
        rig.drag(before[0], before[0] + QPoint(20, 30));
        const Pts after = points();
        EXPECT_EQ(after[0], before[0] + QPoint(20, 30));
        if (t.pointAlone) {
            EXPECT_EQ(after[1], before[1]);
            EXPECT_EQ(rig.shape().SelectedPoint, 0);
        } else {
            EXPECT_EQ(after[1], before[1] + QPoint(20, 30));
            EXPECT_EQ(rig.shape().SelectedPoint, -1);
        }
        ed.Undo();
    }
    ed.Undo();  // the rotation
    ASSERT_EQ(rig.shape().Settings.Rotation, 0);

    // With a key frame current, a drag moves the key's points; the other key keeps its own.
    rig.click({150, 100});
    ed.ADD_KEYClick();       // at 0
    rig.clickTimeLine(110);  // 2 s
    ed.ADD_KEYClick();
    ASSERT_EQ(rig.shape().Keys.size(), 2u);
    ASSERT_EQ(rig.shape().Settings.KeyIndex, 1);
    rig.drag({150, 100}, {150, 160});
    EXPECT_EQ(PointsOf(rig.shape().Keys[1]->Points), (Pts{{70, 160}, {230, 160}}));
    EXPECT_EQ(PointsOf(rig.shape().Keys[0]->Points), (Pts{{70, 100}, {230, 100}}));
    EXPECT_DOUBLE_EQ(rig.shape().Keys[1]->Y, 160.0 / 240 * 100);
    // A point dragged while the key is current lands in the key too.
    rig.drag({70, 160}, {60, 170});
    EXPECT_EQ(PointsOf(rig.shape().Keys[1]->Points), (Pts{{60, 170}, {230, 160}}));
    EXPECT_EQ(PointsOf(rig.shape().Keys[0]->Points), (Pts{{70, 100}, {230, 100}}));
}

TEST(ShapeEditor, OnAVideoSmallerThanTheDesignTheMouseLandsWhereTheShapeShows) {
    // A 1280x720 design shown on a 640x360 video: the display shows it at half size, so a
    // point picked there is twice as far out in the design's pixels.
    ShapeRig rig(MakeClip("black640.mp4", {"-f", "lavfi", "-i", "color=c=black:s=640x360:r=25:d=2",
                                           "-pix_fmt", "yuv420p", "-c:v", "libx264"}),
                 2 * kSec);
    TADD_SIGN_FORM& ed = *rig.editor;
    ASSERT_EQ(ed.editorFrame().size(), QSize(640, 360));
    rig.doc.setDesign(DesignFrame{1280, 720, true});
    using Pts = std::vector<QPoint>;
    const auto points = [&] { return PointsOf(rig.shape().Settings.Points); };

    rig.placeLine({{100, 100}, {300, 100}});
    ASSERT_EQ(rig.doc.count(), 1);
    EXPECT_EQ(points(), (Pts{{200, 200}, {600, 200}}));
    // Drawn where it was clicked, and nowhere far from it.
    ed.RefreshPreview();
    const QRect drawn = DrawnBox(ed.editorFrame());
    EXPECT_TRUE(drawn.contains(QPoint(100, 100)) && drawn.contains(QPoint(300, 100)))
        << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    EXPECT_LT(drawn.height(), 24);

    // Picked on the line as shown (unmapped, (200, 100) would miss the design's line at y 200)
    // and dragged by half the design's pixels; a handle moves its own point where it shows.
    rig.drag({200, 100}, {250, 130});
    EXPECT_EQ(points(), (Pts{{300, 260}, {700, 260}}));
    rig.drag({350, 130}, {360, 150});
    EXPECT_EQ(points(), (Pts{{300, 260}, {720, 300}}));

    // Drawn as designed again, the design's pixels are the display's.
    rig.doc.setDesign(DesignFrame{1280, 720, false});
    rig.drag({150, 130}, {160, 130});
    EXPECT_EQ(points(), (Pts{{300, 260}, {720, 300}}));  // nothing shows at (150, 130) now
    rig.drag({300, 260}, {310, 260});
    EXPECT_EQ(points()[0], QPoint(310, 260));
}

TEST(ShapeEditor, KeyFramesOfAShapeAreDrawnBetweenTheKeysAsTheEditorShowedThem) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    ed.setSpin(Spin::LineWidth, 6);
    rig.placeLine({{40, 100}, {140, 100}});
    ed.ADD_KEYClick();
    rig.clickTimeLine(110);  // 2 s
    ed.ADD_KEYClick();
    rig.drag({90, 100}, {190, 140});
    ed.dragKnob(0, -80);  // the second key at half opacity
    ASSERT_EQ(rig.shape().Keys[1]->Opacity, 128);

    const QString folder = MakeFolder("template");
    const QString tpl = folder + "/shape.json";
    QString error;
    ASSERT_TRUE(SaveWatermarkTemplate(tpl, rig.doc.layers(), rig.doc.effects(), &error))
        << error.toStdString();
    const struct {
        int64_t time;
        int timeLineX;
        int left, top;  // where the line's first point is then
        int red;        // the line's red at its opacity
    } stops[] = {
        {0, 10, 40, 100, 255}, {1 * kSec, 60, 90, 120, 192}, {2 * kSec, 110, 140, 140, 128}};
    for (const auto& s : stops) {
        SCOPED_TRACE(s.time);
        rig.clickTimeLine(s.timeLineX);
        rig.click({300, 20});  // the time line selected the shape again: no handles
        int shownRed = 0;
        const QRect shown = DrawnBox(rig.editor->editorFrame(), &shownRed);
        const QString out = folder + QString("/at%1.png").arg(s.time);
        const CliResult r = RunCli({"render", "--template", tpl, "--time", QString::number(s.time),
                                    "--size", "320x240", "--color", "#000000", "-o", out});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        int red = 0;
        const QRect drawn = DrawnBox(QImage(out), &red);
        EXPECT_EQ(drawn, shown);
        EXPECT_NEAR(drawn.left(), s.left, 2);
        EXPECT_NEAR(drawn.center().y(), s.top, 2);
        EXPECT_NEAR(drawn.width(), 100, 2);
        EXPECT_NEAR(drawn.height(), 6, 1);
        EXPECT_NEAR(red, s.red, 3);
        EXPECT_EQ(shownRed, red);
    }
}

TEST(ShapeEditor, OptionControlsFollowTheirRulesAndReachTheSelectedShape) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    const auto shown = [&] { return ed.shownControls(); };

    // At the start the line's options are the ones enabled.
    {
        const ShapeControls c = shown();
        EXPECT_EQ(c.Kind, skLine);
        EXPECT_TRUE(c.LineArrowEnabled && c.LineCloseEnabled && c.LineFillEnabled);
        EXPECT_FALSE(c.CurveOptionsEnabled || c.RectOptionsEnabled || c.CircleOptionsEnabled);
        EXPECT_EQ(c.DrawColor, 0x000000FF);
        EXPECT_EQ(c.RectFillColor, 0x0000FFFF);
        EXPECT_EQ(c.LineWidth, 2);
    }
    const struct {
        int kind;
        bool line, curve, rect, circle;
    } radios[] = {{skCurve, false, true, false, false},
                  {skRectangle, false, false, true, false},
                  {skCircle, false, false, false, true},
                  {skLine, true, false, false, false}};
    for (const auto& r : radios) {
        ed.chooseKind(r.kind);
        const ShapeControls c = shown();
        EXPECT_EQ(c.Kind, r.kind);
        EXPECT_EQ(c.LineArrowEnabled && c.LineArrowSizeEnabled && c.LineCloseEnabled &&
                      c.LineFillEnabled && c.LineFillColorEnabled,
                  r.line);
        EXPECT_EQ(c.CurveOptionsEnabled, r.curve);
        EXPECT_EQ(c.RectOptionsEnabled, r.rect);
        EXPECT_EQ(c.CircleOptionsEnabled, r.circle);
    }

    // A swatch takes its colour with nothing selected, for the next shape; Cancel keeps it.
    ed.chooseKind(skRectangle);
    rig.dialogs.colorAnswers.push_back(QColor(0, 128, 0));
    ed.pickColour(Swatch::RectFill);
    ed.pickColour(Swatch::RectFill);  // no answer: cancelled
    EXPECT_EQ(shown().RectFillColor, 0x00008000);
    ed.setCheck(Check::RectFill, true);
    ed.ADD_Sign_BUTTONClick();
    rig.click({20, 20});
    rig.click({120, 90});
    EXPECT_EQ(rig.shape().Settings.FillColor, 0x00008000);
    EXPECT_TRUE(rig.shape().Settings.Filled);

    // Arrow and closing of a line exclude each other on the boxes and on the line.
    rig.placeLine({{40, 150}, {200, 150}, {120, 220}});
    ASSERT_EQ(rig.shape().ShapeKind, skLine);
    ed.setCheck(Check::LineClose, true);
    EXPECT_TRUE(rig.shape().Settings.Closed);
    ed.setCheck(Check::LineArrow, true);
    EXPECT_TRUE(rig.shape().Settings.Arrow);
    EXPECT_FALSE(rig.shape().Settings.Closed);
    {
        const ShapeControls c = shown();
        EXPECT_FALSE(c.LineClose);
        EXPECT_TRUE(c.LineArrowSizeEnabled);
        EXPECT_FALSE(c.LineFillEnabled || c.LineFillColorEnabled);
    }
    ed.setCheck(Check::LineArrow, false);  // clearing changes no enabling
    EXPECT_FALSE(rig.shape().Settings.Arrow);
    EXPECT_FALSE(shown().LineFillEnabled);
    // A disabled swatch opens no dialog.
    const size_t dialogsShown = rig.dialogs.shown.size();
    ed.pickColour(Swatch::LineFill);
    EXPECT_EQ(rig.dialogs.shown.size(), dialogsShown);
    ed.setCheck(Check::LineClose, true);
    ed.setCheck(Check::LineFill, true);
    rig.dialogs.colorAnswers.push_back(QColor(0, 0, 255));
    ed.pickColour(Swatch::LineFill);
    rig.dialogs.colorAnswers.push_back(QColor(255, 255, 255));
    ed.pickColour(Swatch::Draw);
    ed.setSpin(Spin::LineArrowSize, 20);
    ed.setSpin(Spin::LineWidth, 3);
    ed.setSpin(Spin::LineWidth, 4);
    const TMySign_LAYER& s = rig.shape().Settings;
    EXPECT_TRUE(s.Closed && s.Filled);
    EXPECT_EQ(s.FillColor, 0x00FF0000);
    EXPECT_EQ(s.LineColor, 0x00FFFFFF);
    EXPECT_EQ(s.ArrowSize, 20);
    EXPECT_EQ(s.LineWidth, 4);
    ed.Undo();  // the width's steps at once
    EXPECT_EQ(rig.shape().Settings.LineWidth, 2);
    ed.Redo();

    // Another kind's options leave the selected shape alone; the kind radio makes the
    // selected shape that kind, and undo takes it back.
    ed.setCheck(Check::CurveArrow, true);  // disabled for a line: no change
    EXPECT_FALSE(rig.shape().Settings.Arrow);
    ed.chooseKind(skCurve);
    EXPECT_EQ(rig.shape().ShapeKind, skCurve);
    ed.Undo();
    EXPECT_EQ(rig.shape().ShapeKind, skLine);
    EXPECT_EQ(shown().Kind, skLine);

    // Selecting a row shows that shape's settings; a key shows the key's.
    ed.SelectRow(1);  // the rectangle
    {
        const ShapeControls c = shown();
        EXPECT_EQ(c.Kind, skRectangle);
        EXPECT_TRUE(c.RectFill);
        EXPECT_EQ(c.RectFillColor, 0x00008000);
        EXPECT_EQ(c.LineWidth, 2);
        EXPECT_TRUE(c.RectOptionsEnabled);
        EXPECT_FALSE(c.LineArrowEnabled);
    }
    ed.SelectRow(0);
    EXPECT_EQ(shown().Kind, skLine);
    EXPECT_TRUE(shown().LineClose);
    EXPECT_EQ(shown().LineWidth, 4);
    EXPECT_EQ(shown().LineFillColor, 0x00FF0000);
    ed.ADD_KEYClick();
    ed.setSpin(Spin::LineWidth, 9);  // the layer's own width; the key keeps 4
    rig.clickTimeLine(60);
    EXPECT_EQ(shown().LineWidth, 9);
    rig.clickTimeLine(10, 46);  // on the key's diamond
    EXPECT_EQ(ed.cursorX(), 10);
    EXPECT_EQ(shown().LineWidth, 4);
    EXPECT_EQ(shown().Kind, skLine);
}

// A shape's handles show only while its row is selected: selecting a row of another kind
// takes them off (before, they stayed drawn on the shape).
TEST(ShapeEditor, HandlesOnlyOnTheSelectedShape) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    rig.doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"text"}));
    rig.placeLine({{40, 100}, {200, 100}});
    ASSERT_EQ(rig.doc.count(), 2);
    ASSERT_TRUE(rig.shape(0).Selected);
    const QImage withHandles = ed.editorFrame().copy();
    ed.SelectRow(1);  // the text
    EXPECT_FALSE(rig.shape(0).Selected);
    EXPECT_NE(ed.editorFrame(), withHandles);
    ed.SelectRow(0);
    EXPECT_TRUE(rig.shape(0).Selected);
}

TEST(ShapeEditor, TheDrawingHintOnceAndClosingLeavesNoMarks) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    const auto hintPixels = [&] {
        const QImage shot = ed.displayWidget()->grab().toImage();
        int white = 0;
        for (int y = 160; y < 200; ++y)
            for (int x = 100; x < 400; ++x) white += shot.pixel(x, y) == qRgb(255, 255, 255);
        return white;
    };

    ed.ADD_Sign_BUTTONClick();
    EXPECT_FALSE(ed.hintOnDisplay());
    rig.move({50, 50});
    EXPECT_TRUE(ed.hintOnDisplay());
    EXPECT_GT(hintPixels(), 200);
    rig.click({50, 50});  // the first point: the hint goes
    EXPECT_FALSE(ed.hintOnDisplay());
    EXPECT_EQ(hintPixels(), 0);
    rig.click({150, 50});
    rig.click({150, 50}, Qt::RightButton);

    // Only for the first shape of the run.
    ed.ADD_Sign_BUTTONClick();
    rig.move({60, 60});
    EXPECT_FALSE(ed.hintOnDisplay());
    EXPECT_EQ(hintPixels(), 0);

    // Closing mid-way finishes the shape: kept with its points, or removed with too few;
    // either way no placing border or handles are left for the main window's preview.
    const struct {
        const char* name;
        std::vector<QPoint> clicks;
        int count;
    } closes[] = {{"two points placed", {{60, 60}, {100, 120}}, 2}, {"nothing placed", {}, 2}};
    for (const auto& c : closes) {
        SCOPED_TRACE(c.name);
        if (!ed.isVisible()) {
            ed.show();
            ed.ADD_Sign_BUTTONClick();
        }
        for (QPoint p : c.clicks) rig.click(p);
        ASSERT_TRUE(ed.placing());
        ed.reject();
        EXPECT_FALSE(ed.isVisible());
        EXPECT_FALSE(ed.placing());
        EXPECT_EQ(rig.doc.count(), c.count);
        for (int i = 0; i < rig.doc.count(); ++i) {
            EXPECT_FALSE(rig.shape(i).Drawing);
            EXPECT_FALSE(rig.shape(i).Selected);
            EXPECT_EQ(rig.shape(i).SelectedPoint, -1);
        }
        // The published copy, which the main window's player paints, has no half shape.
        for (const auto& l : rig.doc.published()->Layers)
            EXPECT_FALSE(static_cast<const TSignLayer&>(*l).Drawing);
    }

    // The window lives as long as the program: opened again, the hint stays shown once.
    if (rig.editor->isVisible()) rig.editor->reject();
    rig.editor->show();
    ASSERT_TRUE(Settle(*rig.editor));
    rig.editor->ADD_Sign_BUTTONClick();
    rig.move({70, 70});
    EXPECT_FALSE(rig.editor->hintOnDisplay());
}

TEST(ShapeEditor, ThousandsOfPointsPlaceAndDragWithoutStalling) {
    ShapeRig rig(BlackClip());
    TADD_SIGN_FORM& ed = *rig.editor;
    ed.ADD_Sign_BUTTONClick();
    QElapsedTimer clock;
    clock.start();
    constexpr int kClicks = 300;
    for (int i = 0; i < kClicks; ++i) rig.click({10 + (i * 7) % 300, 10 + (i * 13) % 220});
    rig.key(Qt::Key_Escape);
    const double perClick = double(clock.elapsed()) / kClicks;
    ASSERT_EQ(rig.shape().Settings.Points.size(), size_t(kClicks));

    // A shape of 5000 points dragged about, out past the frame's edge and back.
    auto big = std::make_unique<TSignLayer>(skLine);
    big->Settings = DefaultSignSettings(skLine);
    for (int i = 0; i < 5000; ++i)
        big->Settings.Points.push_back({ToFixed(20 + i % 280), ToFixed(20 + (i * 37) % 200)});
    rig.doc.insertLayer(0, std::move(big));
    const TFixedPoint first = rig.shape().Settings.Points[0];
    clock.restart();
    rig.move({20, 20});
    rig.mouse(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    ASSERT_TRUE(rig.shape().Selected);
    constexpr int kMoves = 40;
    for (int i = 1; i <= kMoves; ++i) rig.move({20 + 10 * i, 20 + 5 * i});
    rig.mouse(QEvent::MouseButtonRelease, {20 + 10 * kMoves, 20 + 5 * kMoves}, Qt::LeftButton);
    const double perMove = double(clock.elapsed()) / kMoves;
    // The mouse is held within the frame: 319 - 20 at most to the right, 239 - 20 down.
    EXPECT_EQ(rig.shape().Settings.Points[0].X, first.X + ToFixed(299));
    EXPECT_EQ(rig.shape().Settings.Points[0].Y, first.Y + ToFixed(200));
    std::printf(
        "placing: %.2f ms per click up to %d points; dragging 5000 points: %.2f ms per "
        "move\n",
        perClick, kClicks, perMove);
    EXPECT_LT(perMove, 250);
    EXPECT_LT(perClick, 250);
    ed.Undo();  // the drag is one step
    EXPECT_EQ(rig.shape().Settings.Points[0], first);
}

// A look at the editor as the user sees it: run with --gtest_also_run_disabled_tests and
// STAMPORA_SHAPE_PNG set to a file name; a second picture shows a shape being placed.
TEST(ShapeEditor, DISABLED_Showcase) {
    const QString out = qEnvironmentVariable("STAMPORA_SHAPE_PNG");
    if (out.isEmpty()) GTEST_SKIP();
    ShapeRig rig(MakeTestClip("showcase.mp4", 640, 360, 6.0, false));
    TADD_SIGN_FORM& ed = *rig.editor;
    // An arrow pointing at something, a filled ellipse at half opacity, a curve.
    ed.setCheck(Check::LineArrow, true);
    ed.setSpin(Spin::LineArrowSize, 16);
    ed.setSpin(Spin::LineWidth, 5);
    ed.ADD_Sign_BUTTONClick();
    rig.move({80, 300});
    QTest::qWait(100);
    ASSERT_TRUE(ed.grab().save(QString(out).replace(".png", "-hint.png")));
    rig.click({80, 300});
    rig.click({250, 190});
    rig.click({250, 190}, Qt::RightButton);
    ed.ADD_Sign_BUTTONClick();
    ed.chooseKind(skCircle);
    ed.setCheck(Check::CircleFill, true);
    ed.setSpin(Spin::LineWidth, 3);
    rig.click({380, 60});
    rig.click({590, 170});
    ed.dragKnob(0, -80);
    ed.ADD_Sign_BUTTONClick();
    ed.chooseKind(skCurve);
    ed.setCheck(Check::CurveArrow, false);
    for (QPoint p : {QPoint(300, 320), QPoint(420, 220), QPoint(540, 330), QPoint(620, 250)})
        rig.click(p);
    rig.key(Qt::Key_Return);
    rig.click({250, 190});  // the arrow, with its handles
    QTest::qWait(100);
    ASSERT_TRUE(ed.grab().save(out));
    ed.ADD_Sign_BUTTONClick();
    ed.chooseKind(skRectangle);
    rig.move({100, 60});
    rig.click({100, 60});
    rig.move({220, 140});
    QTest::qWait(100);
    ASSERT_TRUE(ed.grab().save(QString(out).replace(".png", "-placing.png")));
}

// The window lives as long as the program: the kind and the line width chosen stay for the
// next opening (the placing state does not), and the drawing colour with them.
TEST(ShapeEditor, KeepsTheKindAndLineWidthAcrossTwoOpenings) {
    const QString clip = MakeTestClip("shape_keep.mp4", 320, 240, 2.0, false);
    ASSERT_FALSE(clip.isEmpty());
    ShapeRig rig(clip, 2 * kSec);
    TADD_SIGN_FORM& ed = *rig.editor;
    ed.chooseKind(skCircle);
    ed.setSpin(Spin::LineWidth, 9);
    ed.ADD_Sign_BUTTONClick();
    ASSERT_TRUE(ed.placing());
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ed.reject();
        ed.show();
        ASSERT_TRUE(Settle(ed));
        EXPECT_FALSE(ed.placing());
        const ShapeControls shown = ed.shownControls();
        EXPECT_EQ(shown.Kind, skCircle);
        EXPECT_EQ(shown.LineWidth, 9);
    }
    // A shape added now is of that kind and width.
    ed.ADD_Sign_BUTTONClick();
    ASSERT_GE(rig.doc.count(), 1);
    EXPECT_EQ(rig.shape(0).ShapeKind, skCircle);
    EXPECT_EQ(rig.shape(0).Settings.LineWidth, 9);
}

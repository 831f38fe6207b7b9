// The text watermark editor on the shared frame, with its style window, driven like a user
// on clips made at test time: adding, typing, dragging on the display, key frames, playback,
// the layer list, undo, and the layer drawn by stampora-cli where the editor showed it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QWheelEvent>

#include "core/watermark_document.h"
#include "editors/editor_math.h"
#include "editors/editor_rig.h"
#include "editors/image_editor.h"
#include "editors/shape_editor.h"
#include "editors/text_editor.h"
#include "editors/text_style_window.h"
#include "layers/template.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "support/accessible_names.h"
#include "support/fixtures.h"

using namespace testing_support;

namespace {

constexpr int64_t kSec = 1000000;

// An editor on one listed clip, with everything a test looks at.
struct EditorRig {
    WatermarkDocument doc;
    platform::ScriptedDialogs dialogs;
    EditorContext context;
    std::unique_ptr<TADD_TEXT_Form> editor;

    explicit EditorRig(const QString& clip, int64_t duration)
        : context(OneClipContext(doc, dialogs, clip, duration)) {
        editor = std::make_unique<TADD_TEXT_Form>(context);
        editor->setRandomSource(std::make_unique<QRandomGenerator>(7));
        editor->show();
        EXPECT_TRUE(Settle(*editor));
    }
    TTextLayer& layer(int i = 0) { return *dynamic_cast<TTextLayer*>(doc.layer(i)); }

    // Mouse on a private widget of the editor, in that widget's coordinates.
    static void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    // A drag on the display between two frame points.
    void dragOnDisplay(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* d = editor->displayWidget();
        const QPoint a = editor->displayPointOf(from), b = editor->displayPointOf(to);
        mouse(d, QEvent::MouseMove, a, Qt::NoButton);
        mouse(d, QEvent::MouseButtonPress, a, Qt::LeftButton);
        mouse(d, QEvent::MouseMove, (a + b) / 2, Qt::LeftButton, mods);
        mouse(d, QEvent::MouseMove, b, Qt::LeftButton, mods);
        mouse(d, QEvent::MouseButtonRelease, b, Qt::NoButton);
    }
    // A click on the time line at pixel x (below the ruler's labels, away from the keys).
    void clickTimeLine(int x, int y = 25, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* t = editor->timeLineWidget();
        mouse(t, QEvent::MouseMove, {x, y}, Qt::NoButton);
        mouse(t, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton, mods);
        mouse(t, QEvent::MouseButtonRelease, {x, y}, Qt::NoButton);
        EXPECT_TRUE(Settle(*editor));
    }
    // One wheel turn of `notches` on a widget.
    static void wheel(QWidget* w, int notches) {
        const QPointF at(6, 6);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    static void doubleClick(QWidget* w) {
        mouse(w, QEvent::MouseButtonDblClick, {6, 6}, Qt::LeftButton);
    }
    static void keyOn(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &press);
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(editor.get(), &press);
    }
};

QPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// The box around what is drawn on a black picture (anything clearly brighter than black).
QRect DrawnBox(const QImage& picture) {
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) > 60) box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

QString Clip() { return MakeTestClip("editor.mp4", 320, 240, 4.0, false); }
// A black clip, so that what the editor shows can be compared with a render on black.
QString BlackClip() {
    return MakeClip("black.mp4", {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=4",
                                  "-pix_fmt", "yuv420p", "-c:v", "libx264"});
}

}  // namespace

TEST(TextEditor, AddTypeDragKeysPlayAndClose) {
    const QString clip = BlackClip();
    ASSERT_FALSE(clip.isEmpty());
    EditorRig rig(clip, 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    ASSERT_TRUE(ed.fileOpen());
    EXPECT_EQ(ed.timeText(), "00:00:00");
    EXPECT_EQ(rig.editor->editorFrame().size(), QSize(320, 240));
    EXPECT_FALSE(ed.keyButtonEnabled(0));  // nothing selected yet

    // Add: on top, with the box's text, a random place in its range and the style defaults.
    ed.ADD_TEXT_BUTTONClick();
    ASSERT_EQ(rig.doc.count(), 1);
    TTextLayer* l = &rig.layer();
    EXPECT_EQ(l->Lines, QStringList{"NEW TEXT WATERMARK"});
    EXPECT_GE(l->Settings.X, 10);
    EXPECT_LE(l->Settings.X, 49);
    EXPECT_GE(l->Settings.Y, 30);
    EXPECT_LE(l->Settings.Y, 69);
    EXPECT_EQ(l->Settings.FontName, "Arial");
    EXPECT_EQ(l->Settings.FontSize, 18);
    EXPECT_EQ(l->Settings.Opacity, 255);
    EXPECT_EQ(l->Settings.TextColor, 0x000000FF);
    EXPECT_TRUE(l->Keys.empty());
    EXPECT_EQ(ed.listRow(), 0);
    EXPECT_EQ(rig.editor->selectedLayer(), 0);
    EXPECT_EQ(ed.opacityText(), "100");
    EXPECT_TRUE(ed.keyButtonEnabled(0));

    // Typing replaces the text; an emptied box leaves it alone; undo brings the old text.
    ed.setText("Hello\nWorld");
    EXPECT_EQ(rig.layer().Lines, (QStringList{"Hello", "World"}));
    ed.setText("");
    EXPECT_EQ(rig.layer().Lines, (QStringList{"Hello", "World"}));
    ed.setText("Stampora");
    EXPECT_EQ(rig.layer().Lines, QStringList{"Stampora"});
    ed.Undo();
    EXPECT_EQ(rig.layer().Lines, QStringList{"NEW TEXT WATERMARK"});
    EXPECT_EQ(ed.text(), "NEW TEXT WATERMARK");
    ed.Redo();
    EXPECT_EQ(rig.layer().Lines, QStringList{"Stampora"});

    // A drag on the display moves the layer by the mouse's movement, as one undo step.
    const TRect before = rig.layer().Settings.Bounds;
    ASSERT_GT(before.Right, before.Left);
    const double x0 = rig.layer().Settings.X, y0 = rig.layer().Settings.Y;
    rig.dragOnDisplay(Centre(before), Centre(before) + QPoint(40, 20));
    const double x1 = rig.layer().Settings.X, y1 = rig.layer().Settings.Y;
    EXPECT_NEAR(x1 - x0, 40.0 / 320 * 100, 0.5);
    EXPECT_NEAR(y1 - y0, 20.0 / 240 * 100, 0.5);
    EXPECT_NEAR(ed.xValue(), x1, 0.005);
    EXPECT_NEAR(rig.layer().Settings.Bounds.Left - before.Left, 40, 2);
    ed.Undo();
    EXPECT_DOUBLE_EQ(rig.layer().Settings.X, x0);
    EXPECT_DOUBLE_EQ(rig.layer().Settings.Y, y0);
    ed.Redo();
    EXPECT_DOUBLE_EQ(rig.layer().Settings.X, x1);

    // Shift holds the drag to the axis of the larger movement.
    const TRect at = rig.layer().Settings.Bounds;
    rig.dragOnDisplay(Centre(at), Centre(at) + QPoint(30, 6), Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(rig.layer().Settings.Y, y1);
    EXPECT_GT(rig.layer().Settings.X, x1);
    ed.Undo();

    // Two keys: one at the start, one at 2 s; the second moved while it is current.
    ed.ADD_KEYClick();
    ASSERT_EQ(rig.layer().Keys.size(), 1u);
    EXPECT_EQ(rig.layer().Keys[0]->KeyTime, 0);
    EXPECT_FALSE(ed.keyButtonEnabled(0));
    EXPECT_TRUE(ed.keyButtonEnabled(1));
    EXPECT_FALSE(ed.keyButtonEnabled(2));
    EXPECT_FALSE(ed.keyButtonEnabled(3));

    rig.clickTimeLine(110);  // 100 pixels of 1/50 second
    EXPECT_EQ(ed.cursorTime(), 2 * kSec);
    EXPECT_EQ(ed.timeText(), "00:00:02");
    EXPECT_TRUE(ed.keyButtonEnabled(0));
    ed.ADD_KEYClick();
    ASSERT_EQ(rig.layer().Keys.size(), 2u);
    EXPECT_EQ(rig.layer().Keys[1]->KeyTime, 2 * kSec);
    EXPECT_TRUE(ed.keyButtonEnabled(2));   // previous
    EXPECT_FALSE(ed.keyButtonEnabled(3));  // no next on the last key
    ed.setPositionValues(70, 40);
    EXPECT_DOUBLE_EQ(rig.layer().Keys[1]->X, 70);
    EXPECT_DOUBLE_EQ(rig.layer().Keys[1]->Y, 40);
    EXPECT_DOUBLE_EQ(rig.layer().Keys[0]->X, x1);  // the first key keeps its place
    ed.dragKnob(0, -80);                           // opacity of the current key only
    EXPECT_EQ(rig.layer().Keys[1]->Opacity, 128);
    EXPECT_EQ(rig.layer().Keys[0]->Opacity, 255);
    EXPECT_EQ(ed.opacityText(), "50");
    ed.Undo();  // the whole knob drag at once
    EXPECT_EQ(rig.layer().Keys[1]->Opacity, 255);

    // The jump buttons walk the keys and show each key's values.
    ed.PRV_KEYClick();
    ASSERT_TRUE(Settle(ed));
    EXPECT_EQ(ed.cursorX(), 10);
    EXPECT_NEAR(ed.xValue(), x1, 0.005);
    EXPECT_TRUE(ed.keyButtonEnabled(3));
    EXPECT_FALSE(ed.keyButtonEnabled(2));
    const QRect atFirstKey = DrawnBox(rig.editor->editorFrame());
    ed.NEXT_KEYClick();
    ASSERT_TRUE(Settle(ed));
    EXPECT_EQ(ed.cursorX(), 110);
    EXPECT_DOUBLE_EQ(ed.xValue(), 70);
    const QRect atSecondKey = DrawnBox(rig.editor->editorFrame());

    // Deleting a key, and undo bringing it back whole.
    ed.DEL_KEYClick();
    EXPECT_EQ(rig.layer().Keys.size(), 1u);
    ed.Undo();
    ASSERT_EQ(rig.layer().Keys.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.layer().Keys[1]->X, 70);

    // Play: the cursor and the clock follow the frames; the end loops to the start.
    ed.Stop_ButtonClick();
    ASSERT_TRUE(Settle(ed));
    EXPECT_EQ(ed.cursorX(), 10);
    ed.Play_ButtonClick();
    EXPECT_TRUE(ed.isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ed.cursorX() > 30; }, 20000));
    ed.Pause_ButtonClick();
    EXPECT_FALSE(ed.isPlaying());

    // Closing keeps everything in the document and gives the decoder back.
    ed.reject();
    EXPECT_FALSE(ed.isVisible());
    ASSERT_EQ(rig.doc.count(), 1);
    EXPECT_EQ(rig.layer().Keys.size(), 2u);

    // The same layer as a template, drawn by stampora-cli at the key times, stands where
    // the editor showed it.
    const QString folder = MakeFolder("template");
    const QString tpl = folder + "/text.json";
    QString error;
    ASSERT_TRUE(SaveWatermarkTemplate(tpl, rig.doc.layers(), rig.doc.effects(), &error))
        << error.toStdString();
    const struct {
        int64_t time;
        QRect shown;
    } stops[] = {{0, atFirstKey}, {2 * kSec, atSecondKey}};
    EXPECT_NE(atFirstKey.topLeft(), atSecondKey.topLeft());
    for (const auto& s : stops) {
        const QString out = folder + QString("/at%1.png").arg(s.time);
        const CliResult r = RunCli({"render", "--template", tpl, "--time", QString::number(s.time),
                                    "--size", "320x240", "--color", "#000000", "-o", out});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QRect drawn = DrawnBox(QImage(out));
        ASSERT_FALSE(s.shown.isEmpty());
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        EXPECT_TRUE(near(drawn.left(), s.shown.left()) && near(drawn.top(), s.shown.top()) &&
                    near(drawn.right(), s.shown.right()) && near(drawn.bottom(), s.shown.bottom()))
            << s.time << ": drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
            << drawn.height() << ", shown " << s.shown.x() << "," << s.shown.y() << " "
            << s.shown.width() << "x" << s.shown.height();
    }
}

TEST(TextEditor, StyleWindowReachesTheLayerAndCancelRestores) {
    EditorRig rig(Clip(), 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    TTEXT_setup_Form& style = ed.styleWindow();

    // With no text layer the window only keeps its own controls, the defaults for Add.
    style.setSizeText("36");
    rig.dialogs.colorAnswers.push_back(QColor(0, 0, 255));
    style.pickColour(0);
    ed.ADD_TEXT_BUTTONClick();
    EXPECT_EQ(rig.layer().Settings.FontSize, 36);
    EXPECT_EQ(rig.layer().Settings.TextColor, 0x00FF0000);  // blue as 0x00BBGGRR

    style.show();  // the snapshot Cancel returns to
    const QString stepBefore = rig.doc.undoText();
    style.setBold(true);
    style.setAlignment(2);
    style.setShadow(true);
    style.setShadowOffset(4);
    style.setOutline(true);
    style.setOutlineWidth(3);
    style.setInnerFill(true);
    style.setScale(150, 80);
    style.setLineSpacing(25);
    style.setCharSpacing(5);
    const TMyTEXT_LAYER& s = rig.layer().Settings;
    EXPECT_TRUE(s.Bold);
    EXPECT_TRUE(s.AlignRight);
    EXPECT_FALSE(s.AlignLeft);
    EXPECT_FALSE(s.AlignCenter);
    EXPECT_TRUE(s.ShadowEnabled);
    EXPECT_EQ(s.ShadowOffset, 4);
    EXPECT_TRUE(s.StrokeEnabled);
    EXPECT_EQ(s.StrokeWidth, 3);
    EXPECT_TRUE(s.InnerFilled);
    EXPECT_EQ(s.ScaleWidth, 150);
    EXPECT_EQ(s.ScaleHeight, 80);
    EXPECT_EQ(s.LineSpacing, 25);
    EXPECT_EQ(s.CharSpacing, 5);

    // Outline and arc text exclude each other, both ways.
    style.setArc(true);
    EXPECT_TRUE(rig.layer().Settings.ArcEnabled);
    EXPECT_FALSE(rig.layer().Settings.StrokeEnabled);
    EXPECT_FALSE(style.outlineChecked());
    style.setArcValues(120, 80, 0, 359);
    EXPECT_EQ(rig.layer().Settings.ArcStart, 180);
    EXPECT_EQ(rig.layer().Settings.ArcEnd, -179);
    EXPECT_EQ(rig.layer().Settings.ArcRadiusX, 120);
    // One undo step takes back the arc values, the next the arc switch with the outline.
    ed.Undo();
    EXPECT_EQ(rig.layer().Settings.ArcRadiusX, 100);
    ed.Undo();
    EXPECT_TRUE(rig.layer().Settings.StrokeEnabled);
    EXPECT_FALSE(rig.layer().Settings.ArcEnabled);
    ed.Redo();
    ed.Redo();

    // Font size: a number is stored; the box takes digits only, and no number gives 20.
    style.setSizeText("48");
    EXPECT_EQ(rig.layer().Settings.FontSize, 48);
    style.setSizeText("");
    EXPECT_EQ(rig.layer().Settings.FontSize, 20);
    style.setSizeText("48");
    // A font that is not installed keeps its name in the window and on the layer.
    style.setFontName("No Such Font Family");
    EXPECT_EQ(style.fontName(), "No Such Font Family");
    EXPECT_EQ(rig.layer().Settings.FontName, "No Such Font Family");
    // A cancelled colour dialog changes nothing; a chosen colour reaches the layer.
    style.pickColour(1);
    EXPECT_EQ(rig.layer().Settings.ShadowColor, 0);
    rig.dialogs.colorAnswers.push_back(QColor(0x12, 0x34, 0x56));
    style.pickColour(2);
    EXPECT_EQ(rig.layer().Settings.InnerColor, 0x00563412);
    // The symbols go at the end of the text, and from there into the layer.
    style.symbolClick(QString(QChar(0x00A9)));
    EXPECT_EQ(rig.layer().Lines, QStringList{QString("NEW TEXT WATERMARK") + QChar(0x00A9)});

    // Cancel: every style field and the text back as the window found them.
    style.CancelClick();
    const TMyTEXT_LAYER& c = rig.layer().Settings;
    EXPECT_EQ(rig.layer().Lines, QStringList{"NEW TEXT WATERMARK"});
    EXPECT_EQ(ed.text(), "NEW TEXT WATERMARK");
    EXPECT_FALSE(c.Bold);
    EXPECT_TRUE(c.AlignLeft);
    EXPECT_FALSE(c.AlignCenter);
    EXPECT_FALSE(c.AlignRight);
    EXPECT_FALSE(c.ShadowEnabled);
    EXPECT_EQ(c.ShadowOffset, 2);
    EXPECT_FALSE(c.StrokeEnabled);
    EXPECT_FALSE(c.ArcEnabled);
    EXPECT_EQ(c.FontSize, 36);
    EXPECT_EQ(c.FontName, "Arial");
    EXPECT_EQ(c.ScaleWidth, 100);
    EXPECT_EQ(c.LineSpacing, 10);
    EXPECT_EQ(c.TextColor, 0x00FF0000);
    EXPECT_EQ(c.InnerColor, 0x0000FFFF);
    EXPECT_EQ(c.ArcStart, 180);
    EXPECT_EQ(c.ArcEnd, -179);
    EXPECT_EQ(style.sizeText(), "36");
    // Cancel leaves no step: undo would take back what came before the window, and there is
    // nothing to redo (before, an undo brought back what was cancelled).
    EXPECT_EQ(rig.doc.undoText(), stepBefore);
    EXPECT_FALSE(rig.doc.canRedo());

    // With auto size on, a new font size retakes the font ratio (a 320-pixel frame).
    ed.setAutoSize(true);
    EXPECT_DOUBLE_EQ(rig.layer().Settings.AutoFontRatio, 36.0 / 320);
    style.show();
    style.setSizeText("40");
    EXPECT_TRUE(rig.layer().Settings.AutoSize);
    EXPECT_DOUBLE_EQ(rig.layer().Settings.AutoFontRatio, 40.0 / 320);
    EXPECT_DOUBLE_EQ(rig.layer().Settings.AutoSpacingRatio, 10.0 / 240);  // as before the Cancel
    style.OKClick();
    EXPECT_EQ(rig.layer().Settings.FontSize, 40);
}

TEST(TextEditor, PanelSettingsAndTheScrollingTipOnce) {
    EditorRig rig(Clip(), 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    ed.ADD_TEXT_BUTTONClick();

    ed.setTileMode(true);
    EXPECT_TRUE(rig.layer().Settings.TileMode);
    ed.dragTileKnob(200);  // past the end: the knob stops at 711
    EXPECT_EQ(ed.tileKnob(), 711);
    EXPECT_EQ(rig.layer().Settings.TileSpacing, 100);
    ed.Undo();
    EXPECT_EQ(rig.layer().Settings.TileSpacing, 0);
    ed.setTileMode(false);

    const auto tips = [&] {
        int n = 0;
        for (const auto& m : rig.dialogs.messages()) n += m.text.startsWith("After activated");
        return n;
    };
    ed.setScrolling(true);
    EXPECT_TRUE(rig.layer().Settings.ScrollEnabled);
    ASSERT_EQ(tips(), 1);
    EXPECT_EQ(rig.dialogs.messages().back().text,
              "After activated the \"Scrolling\" function, you will can not \ruse \"Tile\" and "
              "\"Distorted Text\" function.");
    EXPECT_EQ(platform::SetupIni(rig.context.dataFolder)
                  .readString(platform::kSetupSection, "ScrollTip", "0"),
              "1");
    ed.setScrolling(false);
    ed.setScrolling(true);
    EXPECT_EQ(tips(), 1);
    ed.setScrollValues(300, 1, 20);
    ed.setScrollChecks(true, true, false);
    const TMyTEXT_LAYER& s = rig.layer().Settings;
    EXPECT_EQ(s.ScrollLength, 300);
    EXPECT_EQ(s.ScrollDirection, 1);
    EXPECT_EQ(s.ScrollSpeed, 20);
    EXPECT_TRUE(s.ScrollRepeat);
    EXPECT_TRUE(s.ScrollFadeFar);
    EXPECT_FALSE(s.ScrollFadeNear);

    // Auto size with a 40-point font on a 320-pixel frame: the ratio is 40 / 320.
    ed.styleWindow().setSizeText("40");
    ed.setAutoSize(true);
    EXPECT_TRUE(rig.layer().Settings.AutoSize);
    EXPECT_DOUBLE_EQ(rig.layer().Settings.AutoFontRatio, 0.125);

    // The position buttons place the text block from its last drawing.
    ed.setScrolling(false);
    ed.PositionButtonClick(4);
    const TMyTEXT_LAYER& t = rig.layer().Settings;
    EXPECT_EQ(t.X, std::nearbyint((320.0 - t.BlockWidth) / 2 / 320 * 100));
    EXPECT_EQ(ed.xValue(), t.X);
}

TEST(TextEditor, LayerListKeyboardAndFreeze) {
    EditorRig rig(Clip(), 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    // A shape below two text layers: listed, never highlighted, but deletable.
    rig.doc.insertLayer(0, std::make_unique<TSignLayer>(skRectangle));
    ed.ADD_TEXT_BUTTONClick();
    ed.setText("second");
    ed.ADD_TEXT_BUTTONClick();
    ed.setText("first");
    ASSERT_EQ(rig.doc.count(), 3);

    // Move down and up swap neighbours; undo puts the order back.
    ed.MoveDownClick();
    EXPECT_EQ(rig.layer(1).Lines, QStringList{"first"});
    EXPECT_EQ(ed.listRow(), 1);
    ed.Undo();
    EXPECT_EQ(rig.layer(0).Lines, QStringList{"first"});
    ed.SelectRow(0);
    ed.MoveUpClick();  // already on top: nothing
    EXPECT_EQ(rig.layer(0).Lines, QStringList{"first"});

    // The eye hides a layer from the preview; undo shows it again.
    ed.ToggleVisible(0);
    EXPECT_FALSE(rig.doc.layer(0)->Visible);
    ed.Undo();
    EXPECT_TRUE(rig.doc.layer(0)->Visible);

    // Arrow keys nudge the selected layer by one pixel.
    const double x = rig.layer(0).Settings.X;
    rig.key(Qt::Key_Right);
    EXPECT_NEAR(rig.layer(0).Settings.X, std::nearbyint(x / 100 * 320 + 1) / 320 * 100, 1e-9);

    // Freeze: the other text layer cannot be picked on the display.
    ed.SelectRow(1);
    const TRect other = rig.layer(0).Settings.Bounds;
    ed.FreezeClick();
    rig.dragOnDisplay(Centre(other), Centre(other));
    EXPECT_EQ(rig.editor->selectedLayer(), 1);
    ed.FreezeClick();
    rig.dragOnDisplay(Centre(other), Centre(other));
    EXPECT_EQ(rig.editor->selectedLayer(), 0);

    // The shape's row takes the Delete key like any row; text controls are left alone.
    ed.SelectRow(2);
    EXPECT_EQ(rig.editor->selectedLayer(), 2);
    EXPECT_FALSE(ed.keyButtonEnabled(0));
    rig.key(Qt::Key_Delete);
    EXPECT_EQ(rig.doc.count(), 2);
    EXPECT_EQ(rig.editor->selectedLayer(), 1);
    ed.Undo();
    EXPECT_EQ(rig.doc.count(), 3);
    EXPECT_EQ(rig.doc.layer(2)->Kind, lkShape);

    // Ctrl+Z from the keyboard, and Esc closes the editor.
    ed.SelectRow(0);
    rig.key(Qt::Key_Delete);
    EXPECT_EQ(rig.doc.count(), 2);
    QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rig.doc.count(), 3);
    QTest::keyClick(&ed, Qt::Key_Escape);
    EXPECT_FALSE(ed.isVisible());
}

TEST(TextEditor, KeysOnTheTimeLine) {
    EditorRig rig(Clip(), 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    ed.ADD_TEXT_BUTTONClick();
    ed.ADD_KEYClick();      // at 0
    rig.clickTimeLine(60);  // 1 s
    ed.ADD_KEYClick();      // at 1 s
    EXPECT_EQ(rig.layer().Keys.size(), 2u);

    // Shift-drag on the current key leaves it and moves a copy to 2 s.
    QWidget* t = ed.timeLineWidget();
    EditorRig::mouse(t, QEvent::MouseMove, {60, 46}, Qt::NoButton);
    EditorRig::mouse(t, QEvent::MouseButtonPress, {60, 46}, Qt::LeftButton, Qt::ShiftModifier);
    EditorRig::mouse(t, QEvent::MouseMove, {85, 46}, Qt::LeftButton, Qt::ShiftModifier);
    EditorRig::mouse(t, QEvent::MouseMove, {110, 46}, Qt::LeftButton, Qt::ShiftModifier);
    EditorRig::mouse(t, QEvent::MouseButtonRelease, {110, 46}, Qt::NoButton);
    ASSERT_EQ(rig.layer().Keys.size(), 3u);
    EXPECT_EQ(rig.layer().Keys[1]->KeyTime, 1 * kSec);
    EXPECT_EQ(rig.layer().Keys[2]->KeyTime, 2 * kSec);
    ed.Undo();  // the copy and its drag are one step
    EXPECT_EQ(rig.layer().Keys.size(), 2u);

    // A Shift-click without movement makes no copy.
    EditorRig::mouse(t, QEvent::MouseMove, {60, 46}, Qt::NoButton);
    EditorRig::mouse(t, QEvent::MouseButtonPress, {60, 46}, Qt::LeftButton, Qt::ShiftModifier);
    EditorRig::mouse(t, QEvent::MouseButtonRelease, {60, 46}, Qt::NoButton);
    EXPECT_EQ(rig.layer().Keys.size(), 2u);

    // Dragging a key onto another key's pixel keeps both, at the same time.
    EditorRig::mouse(t, QEvent::MouseMove, {60, 46}, Qt::NoButton);
    EditorRig::mouse(t, QEvent::MouseButtonPress, {60, 46}, Qt::LeftButton);
    EditorRig::mouse(t, QEvent::MouseMove, {35, 46}, Qt::LeftButton);
    EditorRig::mouse(t, QEvent::MouseMove, {10, 46}, Qt::LeftButton);
    EditorRig::mouse(t, QEvent::MouseButtonRelease, {10, 46}, Qt::NoButton);
    ASSERT_EQ(rig.layer().Keys.size(), 2u);
    EXPECT_EQ(rig.layer().Keys[0]->KeyTime, 0);
    EXPECT_EQ(rig.layer().Keys[1]->KeyTime, 0);
    EXPECT_EQ(rig.layer().Settings.KeyIndex, 1);  // the later one is current

    // Clicking left of the timed part does nothing; dragging the cursor off it is refused.
    rig.clickTimeLine(110);
    rig.clickTimeLine(5);
    EXPECT_EQ(ed.cursorX(), 110);
    EditorRig::mouse(t, QEvent::MouseMove, {110, 5}, Qt::NoButton);
    EditorRig::mouse(t, QEvent::MouseButtonPress, {110, 5}, Qt::LeftButton);
    EditorRig::mouse(t, QEvent::MouseMove, {400, 5}, Qt::LeftButton);
    EditorRig::mouse(t, QEvent::MouseButtonRelease, {400, 5}, Qt::NoButton);
    EXPECT_EQ(ed.cursorX(), 110);

    // The scale switch: minutes make the line short, seconds long again.
    ed.ScaleSwitchClick();  // minutes: 4 s is 3 pixels
    EXPECT_EQ(ed.timeLineWidth(), 23);
    ed.ScaleSwitchClick();
    EXPECT_EQ(ed.timeLineWidth(), 220);

    // The last label of the ruler ("4" at the end of the line) is drawn whole, its right half
    // over the black margin too.
    const QImage ruler = ed.timeLineWidget()->grab().toImage();
    int beyondEnd = 0;
    for (int y = 16; y < 30; ++y)
        for (int x = 211; x < 220; ++x) beyondEnd += qGreen(ruler.pixel(x, y)) > 150;
    EXPECT_GT(beyondEnd, 0);
}

// An edit of a keyed layer at a time without a key makes a key there that takes the edit, with
// the other values as drawn at that time, as one undo step; at a key it changes that key; a
// layer without keys takes the edit itself. Before, such an edit changed the fields only: the
// keys drew the layer where it was and the next "+ Key" took their values back.
TEST(TextEditor, AnEditAtATimeWithoutAKeyAddsOne) {
    EditorRig rig(BlackClip(), 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    using Field = double (*)(const TMyTEXT_LAYER&);
    const Field x = [](const TMyTEXT_LAYER& s) { return s.X; };
    const Field opacity = [](const TMyTEXT_LAYER& s) { return double(s.Opacity); };
    const Field rotation = [](const TMyTEXT_LAYER& s) { return double(s.Rotation); };
    const struct {
        const char* what;
        Field field;
        Field other;  // a keyed value the edit leaves as drawn
        std::function<void()> edit;
        std::function<double(double before)> expected;
    } edits[] = {
        {"drag on the display", x, opacity,
         [&] {
             const TRect b = rig.layer().Settings.Bounds;
             rig.dragOnDisplay(Centre(b), Centre(b) + QPoint(32, 0));
         },
         [](double before) { return before + 10; }},
        {"position fields", x, opacity, [&] { ed.setPositionValues(70, rig.layer().Settings.Y); },
         [](double) { return 70.0; }},
        {"opacity knob", opacity, x, [&] { ed.dragKnob(0, -30); },
         [&](double) { return double(editor_math::OpacityOfKnob(ed.opacityKnob())); }},
        {"rotation knob", rotation, x, [&] { ed.dragKnob(1, 25); },
         [&](double) { return double(editor_math::RotationOfKnob(ed.rotateKnob(), ed.turns())); }},
        {"rotation knob's wheel", rotation, x, [&] { EditorRig::wheel(ed.knobWidget(1), 1); },
         [&](double) { return double(editor_math::RotationOfKnob(ed.rotateKnob(), ed.turns())); }},
    };
    enum State { NoKeys, BetweenKeys, AtAKey };
    for (const auto& e : edits) {
        for (const State state : {NoKeys, BetweenKeys, AtAKey}) {
            SCOPED_TRACE(std::string(e.what) + ", state " + std::to_string(state));
            ed.ADD_TEXT_BUTTONClick();
            ed.setPositionValues(20, 50);
            if (state != NoKeys) {
                // Keys at 0 (X 20, opaque) and 2 s (X 60, half opaque).
                rig.clickTimeLine(10);
                ed.ADD_KEYClick();
                rig.clickTimeLine(110);
                ed.ADD_KEYClick();
                ed.setPositionValues(60, 50);
                ed.dragKnob(0, -80);
                ASSERT_EQ(rig.layer().Keys.size(), 2u);
                ASSERT_EQ(rig.layer().Keys[1]->Opacity, 128);
            }
            rig.clickTimeLine(state == AtAKey ? 110 : 60);
            const int64_t t = ed.cursorTime();
            const std::unique_ptr<TLayer> copy = rig.layer().Clone();
            const TTextLayer& keysBefore = static_cast<const TTextLayer&>(*copy);
            const double before = e.field(rig.layer().Settings);
            const double otherBefore = e.other(rig.layer().Settings);
            if (state == BetweenKeys) {  // half way
                ASSERT_DOUBLE_EQ(rig.layer().Settings.X, 40);
            }

            e.edit();
            const double want = e.expected(before);
            ASSERT_NE(want, before);
            TTextLayer& l = rig.layer();
            EXPECT_DOUBLE_EQ(e.field(l.Settings), want);  // drawn so, at this time
            switch (state) {
                case NoKeys:
                    EXPECT_TRUE(l.Keys.empty());
                    break;
                case BetweenKeys:
                    ASSERT_EQ(l.Keys.size(), 3u);
                    EXPECT_EQ(l.Keys[1]->KeyTime, t);
                    EXPECT_DOUBLE_EQ(e.field(*l.Keys[1]), want);
                    EXPECT_DOUBLE_EQ(e.other(*l.Keys[1]), otherBefore);
                    EXPECT_DOUBLE_EQ(l.Keys[0]->X, 20);  // the keys around it stay
                    EXPECT_DOUBLE_EQ(l.Keys[2]->X, 60);
                    EXPECT_EQ(l.Keys[2]->Opacity, 128);
                    EXPECT_TRUE(ed.keyButtonEnabled(1));  // the new key is current
                    break;
                case AtAKey:
                    ASSERT_EQ(l.Keys.size(), 2u);
                    EXPECT_DOUBLE_EQ(e.field(*l.Keys[1]), want);
                    EXPECT_DOUBLE_EQ(e.other(*l.Keys[1]), otherBefore);
                    EXPECT_DOUBLE_EQ(l.Keys[0]->X, 20);
                    break;
            }

            ed.Undo();  // the edit and any key it made, at once
            TTextLayer& u = rig.layer();
            EXPECT_DOUBLE_EQ(e.field(u.Settings), before);
            ASSERT_EQ(u.Keys.size(), keysBefore.Keys.size());
            for (size_t k = 0; k < u.Keys.size(); ++k) {
                EXPECT_EQ(u.Keys[k]->KeyTime, keysBefore.Keys[k]->KeyTime);
                EXPECT_DOUBLE_EQ(e.field(*u.Keys[k]), e.field(*keysBefore.Keys[k]));
            }
            ed.DeleteClick();
            ASSERT_EQ(rig.doc.count(), 0);
        }
    }

    // The style window's settings hold for the whole layer, at every time: a change at a time
    // without a key shows at once and makes no key, and undo takes it back in one step.
    ed.ADD_TEXT_BUTTONClick();
    rig.clickTimeLine(10);
    ed.ADD_KEYClick();
    rig.clickTimeLine(110);
    ed.ADD_KEYClick();
    rig.clickTimeLine(60);
    TTEXT_setup_Form& style = ed.styleWindow();
    style.show();
    const int size = rig.layer().Settings.FontSize;
    const QRect small = DrawnBox(ed.editorFrame());
    style.setSizeText(QString::number(size * 2));
    style.OKClick();
    EXPECT_EQ(rig.layer().Settings.FontSize, size * 2);
    EXPECT_EQ(rig.layer().Keys.size(), 2u);
    EXPECT_GT(DrawnBox(ed.editorFrame()).height(), small.height());
    ed.Undo();
    EXPECT_EQ(rig.layer().Settings.FontSize, size);
    EXPECT_EQ(DrawnBox(ed.editorFrame()), small);
}

// The knobs take the wheel, the arrow keys and a typed value as well as a drag, each as one
// undo step kept to the knob's range. Before, they could only be dragged.
TEST(TextEditor, KnobsTakeTheWheelTheArrowKeysAndATypedValue) {
    EditorRig rig(Clip(), 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    ed.ADD_TEXT_BUTTONClick();
    QWidget* rotation = ed.knobWidget(1);
    EXPECT_EQ(rotation->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(rotation->accessibleName(), "Rotation");
    EXPECT_EQ(ed.knobWidget(0)->accessibleName(), "Opacity");
    ed.dragKnob(1, 40);  // 90 degrees, so that both ways are open
    ASSERT_EQ(rig.layer().Settings.RotateAngle, 90);
    const int start = ed.rotateKnob();

    auto type = [&](const QString& text, int key) {
        EditorRig::doubleClick(rotation);
        QWidget* box = ed.knobValueBox(1);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(static_cast<QLineEdit*>(box)->text(), "90");  // the value it shows
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key(key));
        EXPECT_EQ(ed.knobValueBox(1), nullptr);
    };
    const struct {
        const char* what;
        std::function<void()> act;
        int angle;  // afterwards; 90 means no change and no undo step
    } cases[] = {
        {"wheel up a notch", [&] { EditorRig::wheel(rotation, 1); }, 92},
        {"wheel down a notch", [&] { EditorRig::wheel(rotation, -1); }, 88},
        {"Right", [&] { EditorRig::keyOn(rotation, Qt::Key_Right); }, 92},
        {"Up", [&] { EditorRig::keyOn(rotation, Qt::Key_Up); }, 92},
        {"Left", [&] { EditorRig::keyOn(rotation, Qt::Key_Left); }, 88},
        {"Down", [&] { EditorRig::keyOn(rotation, Qt::Key_Down); }, 88},
        {"Shift+Right", [&] { EditorRig::keyOn(rotation, Qt::Key_Right, Qt::ShiftModifier); }, 112},
        {"Shift+Left", [&] { EditorRig::keyOn(rotation, Qt::Key_Left, Qt::ShiftModifier); }, 68},
        {"typed 180", [&] { type("180", Qt::Key_Return); }, 180},
        {"typed beyond the top", [&] { type("500", Qt::Key_Enter); }, 360},
        {"typed below the bottom", [&] { type("-40", Qt::Key_Return); }, 0},
        {"typed, then Escape", [&] { type("180", Qt::Key_Escape); }, 90},
        {"typed, not a number", [&] { type("abc", Qt::Key_Return); }, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString stepBefore = rig.doc.undoText();
        c.act();
        EXPECT_EQ(rig.layer().Settings.RotateAngle, c.angle);
        EXPECT_EQ(ed.angleText(), QString::number(c.angle));
        if (c.angle == 90) {
            EXPECT_EQ(rig.doc.undoText(), stepBefore);
            continue;
        }
        ed.Undo();  // one step takes the whole change back
        EXPECT_EQ(rig.layer().Settings.RotateAngle, 90);
        EXPECT_EQ(ed.rotateKnob(), start);
    }

    // The opacity knob's typed value is in percent, as its figure shows.
    EditorRig::doubleClick(ed.knobWidget(0));
    ASSERT_NE(ed.knobValueBox(0), nullptr);
    QTest::keyClicks(ed.knobValueBox(0), "50");
    QTest::keyClick(ed.knobValueBox(0), Qt::Key_Return);
    EXPECT_EQ(ed.opacityText(), "50");
    EXPECT_NEAR(rig.layer().Settings.Opacity, 128, 1);
}

TEST(TextEditor, AVideoThatWillNotOpenClosesTheEditorAndChangesNothing) {
    const QString folder = MakeFolder("broken");
    const QByteArray junk("this is not a video at all, just some words");
    const QString path = WriteFile(folder + "/broken.mp4", junk);
    WatermarkDocument doc;
    doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"kept"}));
    platform::ScriptedDialogs dialogs;
    TADD_TEXT_Form ed(OneClipContext(doc, dialogs, path, 0));
    ed.show();
    EXPECT_FALSE(ed.fileOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages().empty(); }, 5000));
    EXPECT_EQ(dialogs.messages()[0].text, "Open File Error!");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ed.isVisible(); }, 5000));
    EXPECT_EQ(doc.count(), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

// A pasted text longer than a layer holds is cut at the limit with a message; the document
// keeps to the same limit for a layer made elsewhere.
TEST(TextEditor, TextBeyondTheLimitIsCutWithAMessage) {
    const QString clip = Clip();
    ASSERT_FALSE(clip.isEmpty());
    EditorRig rig(clip, 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    ed.ADD_TEXT_BUTTONClick();
    ASSERT_EQ(rig.doc.count(), 1);
    const QString pasted = QString(6000, 'a') + "\n" + QString(5999, 'b');
    ed.setText(pasted);
    ASSERT_FALSE(rig.dialogs.messages().empty());
    EXPECT_EQ(rig.dialogs.messages().back().text,
              "A text layer holds at most 10,000 characters; this text has 12,000. The rest was "
              "cut off.");
    EXPECT_EQ(ed.text(), pasted.left(kMaxTextLength));
    EXPECT_EQ(rig.layer().Lines, (QStringList{QString(6000, 'a'), QString(3999, 'b')}));

    rig.doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{QString(20000, 'z')}));
    EXPECT_EQ(rig.layer(0).Lines, QStringList{QString(kMaxTextLength, 'z')});
    rig.doc.editLayer(0, "Text", [](TLayer& l) {
        static_cast<TTextLayer&>(l).Lines = QStringList{QString(15000, 'y')};
    });
    EXPECT_EQ(TextLength(rig.layer(0).Lines), kMaxTextLength);
}

// The window lives as long as the program: closed and opened again, it keeps what the user
// set (the Font window's size, the speed, freeze, the time line's scale, which the other
// editors share), and takes again only what opening resets (the time cursor, the clock,
// playback, the first row selected).
TEST(TextEditor, KeepsWhatTheUserSetAcrossTwoOpenings) {
    const QString clip = Clip();
    ASSERT_FALSE(clip.isEmpty());
    EditorRig rig(clip, 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    TTEXT_setup_Form& style = ed.styleWindow();
    style.setSizeText("40");  // no layer yet: the size of the next one
    ed.setSpeedIndex(4);
    ed.FreezeClick();
    rig.clickTimeLine(110);
    EXPECT_EQ(ed.timeText(), "00:00:02");
    ed.Play_ButtonClick();
    ASSERT_TRUE(ed.isPlaying());
    ed.reject();
    EXPECT_FALSE(ed.isPlaying());

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ed.show();
        ASSERT_TRUE(Settle(ed));
        ASSERT_TRUE(ed.fileOpen());
        EXPECT_EQ(style.sizeText(), "40");
        EXPECT_EQ(ed.speedIndex(), 4);
        EXPECT_TRUE(ed.frozen());
        EXPECT_EQ(ed.cursorX(), 10);
        EXPECT_EQ(ed.timeText(), "00:00:00");
        EXPECT_FALSE(ed.isPlaying());
        EXPECT_EQ(ed.minuteScale(), opening == 1);
        ed.ScaleSwitchClick();  // to minutes, then back at the second opening
        if (opening == 0) {
            ed.ADD_TEXT_BUTTONClick();
            ed.ADD_TEXT_BUTTONClick();
            EXPECT_EQ(rig.layer(0).Settings.FontSize, 40);
            ed.SelectRow(1);
        } else {
            // Opening selects the first row again.
            EXPECT_EQ(ed.selectedLayer(), 0);
            EXPECT_EQ(ed.listRow(), 0);
        }
        ed.reject();
    }
    EXPECT_FALSE(ed.minuteScale());

    // The scale is one for the three editors: switched here, the shape editor opens with it.
    ed.show();
    ASSERT_TRUE(Settle(ed));
    ed.ScaleSwitchClick();
    ed.reject();
    TADD_SIGN_FORM shapes(rig.context);
    shapes.show();
    ASSERT_TRUE(Settle(shapes));
    EXPECT_TRUE(shapes.minuteScale());
    EXPECT_EQ(shapes.timeLineWidth(), 23);  // 4 s at 50 pixels a minute, and the margins
    shapes.reject();
}

// The field menu offers each field with what it reads for the edited video, puts the chosen
// one in at the text cursor, and the display shows the text filled while the document keeps
// it as written (and no video of its own).
TEST(TextEditor, FieldsShowFilledForTheEditedVideo) {
    const QString clip = BlackClip();
    ASSERT_FALSE(clip.isEmpty());
    WatermarkDocument doc;
    platform::ScriptedDialogs dialogs;
    EditorContext context = OneClipContext(doc, dialogs, clip, 4 * kSec);
    auto fields = std::make_shared<VideoContext>();
    fields->FilePath = clip;
    fields->Width = 320;
    fields->Height = 240;
    fields->RateNum = 25;
    context.video = [clip, fields] { return std::optional(EditedVideo{clip, 4 * kSec, fields}); };
    TADD_TEXT_Form ed(context);
    ed.show();
    ASSERT_TRUE(Settle(ed));
    const QStringList entries = ed.fieldEntries();
    EXPECT_TRUE(entries.contains("{filename}\tblack.mp4")) << entries.join('|').toStdString();
    EXPECT_TRUE(entries.contains("{width}\t320"));
    EXPECT_TRUE(entries.contains("{timecode}\t00:00:00:00"));

    ed.setText(" cam");  // the text cursor stays at the start
    ed.insertField("{name}");
    EXPECT_EQ(ed.text(), "{name} cam");
    ed.ADD_TEXT_BUTTONClick();
    ASSERT_EQ(doc.count(), 1);
    auto* layer = dynamic_cast<TTextLayer*>(doc.layer(0));
    ASSERT_TRUE(layer);
    const QRect filled = DrawnBox(ed.editorFrame());
    EXPECT_EQ(layer->Lines, QStringList{"{name} cam"});
    EXPECT_FALSE(layer->Video);
    // The same text written out draws the same box.
    ed.setText("black cam");
    ASSERT_EQ(layer->Lines, QStringList{"black cam"});
    EXPECT_EQ(DrawnBox(ed.editorFrame()), filled);
    ed.reject();
}

// The position knob seeks: the frame at the knob's time is shown and the time cursor follows
// it; a drag during playback pauses it, and the release lets it go on.
TEST(TextEditor, PositionKnobSeeksAndPlaybackGoesOnAfterTheDrag) {
    const QString clip = Clip();
    ASSERT_FALSE(clip.isEmpty());
    EditorRig rig(clip, 4 * kSec);
    TADD_TEXT_Form& ed = *rig.editor;
    EXPECT_EQ(ed.positionKnob(), 26);
    ed.dragKnob(2, 216);  // knob 242: (242 - 27) x round(4 s / 433) = 1.98 s
    EXPECT_EQ(ed.positionKnob(), 242);
    ASSERT_TRUE(Settle(ed));
    EXPECT_NEAR(ed.cursorTime(), 1986170, 40000);  // the frame there, within a frame
    EXPECT_NEAR(ed.cursorX(), 110, 2);             // its time on the 220-pixel line
    EXPECT_EQ(ed.positionKnob(), 242);             // the knob stays where it was put
    ed.dragKnob(2, 1000);                          // past the end of the bar: the knob stays
    EXPECT_EQ(ed.positionKnob(), 242);

    ed.Play_ButtonClick();
    ASSERT_TRUE(ed.isPlaying());
    ed.dragKnob(2, -100);
    EXPECT_EQ(ed.positionKnob(), 142);
    EXPECT_TRUE(ed.isPlaying());  // paused while held, going on after the release
    ASSERT_TRUE(Settle(ed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ed.positionKnob() != 142; }, 10000));
    ed.Pause_ButtonClick();
    // Played on from about 1.06 s, not from where playback was before the drag.
    EXPECT_GE(ed.cursorX(), 60);
    EXPECT_LT(ed.cursorX(), 180);
}

// A screen reader names every button of the three editors and the style window, each with a
// layer of its kind chosen; a button showing only a picture says what it does in a tooltip.
TEST(EditorNames, EveryButtonHasANameAndEveryPictureButtonATooltip) {
    WatermarkDocument doc;
    doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"named"}));
    doc.insertLayer(1, std::make_unique<TSignLayer>());
    doc.insertLayer(2, std::make_unique<TImageLayer>(QImage(), QString()));
    platform::ScriptedDialogs dialogs;
    const EditorContext context = OneClipContext(doc, dialogs, QString(), 0);
    TADD_TEXT_Form text(context);
    TADD_IMAGE_FORM image(context);
    TADD_SIGN_FORM shape(context);
    const struct {
        const char* name;
        QWidget* window;
    } all[] = {
        {"text", &text}, {"style", &text.styleWindow()}, {"image", &image}, {"shape", &shape}};
    for (const auto& w : all)
        EXPECT_EQ(UnnamedButtons(w.window).join(", ").toStdString(), "") << w.name;
}

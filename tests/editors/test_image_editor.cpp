// The image watermark editor on the shared frame, driven like a user on clips made at test
// time: pictures chosen in the clip-art browser, size, blend mode, tiling, position buttons,
// automatic size, key frames, pictures that cannot be read, and the layers drawn by
// stampora-cli exactly as the editor showed them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>

#include "core/watermark_document.h"
#include "editors/browse_window.h"
#include "editors/editor_rig.h"
#include "editors/image_editor.h"
#include "layers/template.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "support/fixtures.h"
#include "support/gif_writer.h"

using namespace image_rules;
using namespace testing_support;

namespace {

constexpr int64_t kSec = 1000000;

void CopyFiles(const QString& from, const QString& to, int limit) {
    QDir().mkpath(to);
    const QStringList names = QDir(from).entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < names.size() && i < limit; ++i)
        ASSERT_TRUE(QFile::copy(from + "/" + names[i], to + "/" + names[i]));
}

// A grey clip: what the editor shows can be compared with a render on the same grey.
QString GreyClip() {
    return MakeClip("grey.mp4", {"-f", "lavfi", "-i", "color=c=0x808080:s=320x240:r=25:d=4",
                                 "-pix_fmt", "yuv420p", "-c:v", "libx264"});
}

struct EditorRig {
    WatermarkDocument doc;
    platform::ScriptedDialogs dialogs;
    EditorContext context;
    std::unique_ptr<TADD_IMAGE_FORM> editor;

    EditorRig(const QString& name, const QString& clip, int clipArt = 3)
        : context(OneClipContext(doc, dialogs, clip, 4 * kSec, MakeFolder(name + "_data") + "/",
                                 MakeFolder(name + "_program") + "/")) {
        const QString& program = context.programFolder;
        if (!QDir(program + "Example/Protection").exists()) {
            CopyFiles(BuildDir() + "Example/Protection", program + "Example/Protection", clipArt);
            CopyFiles(BuildDir() + "Example/Animated", program + "Example/Animated", clipArt - 1);
        }
        make();
    }
    void make(bool show = true) {
        editor = std::make_unique<TADD_IMAGE_FORM>(context);
        editor->setRandomSource(std::make_unique<QRandomGenerator>(3));
        if (!show) return;
        editor->show();
        EXPECT_TRUE(Settle(*editor));
    }
    TImageLayer& layer(int i = 0) { return *dynamic_cast<TImageLayer*>(doc.layer(i)); }

    // Opens the browser from the editor and, once it shows its pictures, picks `cell` of
    // `category` with OK (or cancels).
    void pick(int category, int cell, bool ok = true) {
        Twatermark_browse& b = editor->browser();
        QObject::connect(
            &b, &Twatermark_browse::thumbnailsDrawn, &b,
            [&b, category, cell, ok] {
                b.CategoryClick(category);
                b.StripMouseDown(cell * 73 + 20);
                if (ok)
                    b.OkClick();
                else
                    b.CancelClick();
            },
            Qt::SingleShotConnection);
        editor->VynButton10Click();
    }
    QString logo() const {
        return platform::SetupIni(context.dataFolder)
            .readString(platform::kSetupSection, "logo", QString());
    }
};

}  // namespace

TEST(ImageRules, SizeKnobsPositionButtonsAndPreview) {
    const struct {
        int left, percent;
    } knobs[] = {{669, 0}, {690, 100}, {711, 200}, {679, 48}, {700, 148}};
    for (const auto& k : knobs) EXPECT_EQ(SizePercentOfKnob(k.left), k.percent) << k.left;
    EXPECT_EQ(SizeKnob(100), 690);
    EXPECT_EQ(SizeKnob(200), 711);
    EXPECT_EQ(SizeKnob(0), 669);
    EXPECT_EQ(SizeKnob(50), 679);  // 10.5 rounds to the even 10

    const QSize frame(320, 240), drawn(64, 48);
    const struct {
        int anchor;
        QPointF at;
    } anchors[] = {{0, {5, 5}},   {1, {40, 5}}, {2, {80, 5}},  {3, {5, 40}}, {4, {40, 40}},
                   {5, {80, 40}}, {6, {5, 80}}, {7, {40, 80}}, {8, {80, 80}}};
    for (const auto& a : anchors)
        EXPECT_EQ(AnchoredImagePosition(a.anchor, frame, drawn), a.at) << a.anchor;
    // Whole percent: (320 - 100) / 320 x 100 = 68.75 rounds to 69.
    EXPECT_EQ(AnchoredImagePosition(2, frame, QSize(100, 10)).x(), 69);

    EXPECT_EQ(PreviewPlace(QSize(120, 120), QSize(200, 100)), QRect(0, 30, 120, 60));
    EXPECT_EQ(PreviewPlace(QSize(120, 120), QSize(50, 100)), QRect(30, 0, 60, 120));
    EXPECT_EQ(EffectNames().size(), 9);
    EXPECT_EQ(EffectNames()[3], "Multiply");
}

TEST(ImageEditor, PickSizeBlendPlaceKeyAndRenderTheSame) {
    const QString clip = GreyClip();
    ASSERT_FALSE(clip.isEmpty());
    EditorRig rig("flow", clip);
    TADD_IMAGE_FORM& ed = *rig.editor;
    ASSERT_TRUE(ed.fileOpen());
    EXPECT_TRUE(ed.currentPicturePath().isEmpty());
    EXPECT_FALSE(ed.keepLoopingEnabled());

    // Add with no picture ever chosen: the built-in picture, at a random place in its range.
    ed.ADD_TEXT_BUTTONClick();
    ASSERT_EQ(rig.doc.count(), 1);
    EXPECT_EQ(rig.layer().Picture.size(), QSize(128, 128));
    EXPECT_GE(rig.layer().Settings.X, 40);
    EXPECT_LE(rig.layer().Settings.X, 59);
    EXPECT_TRUE(rig.layer().KeepLooping);
    EXPECT_EQ(rig.layer().Settings.WidthPercent, 100);

    // A stamp from "Protection": current picture, "logo", and the selected layer's picture.
    rig.pick(0, 1);
    const QString stamp = rig.context.programFolder + "Example/Protection/02.png";
    EXPECT_EQ(ed.currentPicturePath(), stamp);
    EXPECT_EQ(rig.logo(), stamp);
    const QImage file(stamp);
    EXPECT_EQ(ed.currentPicture().size(), file.size());
    EXPECT_EQ(rig.layer().FileName, stamp);
    EXPECT_EQ(rig.layer().Picture.size(), file.size());
    EXPECT_FALSE(rig.layer().Animated);
    EXPECT_FALSE(ed.keepLoopingEnabled());
    ed.Undo();
    EXPECT_TRUE(rig.layer().FileName.isEmpty()) << "choosing a picture is one undo step";
    ed.Redo();
    EXPECT_EQ(rig.layer().FileName, stamp);

    // Cancel keeps the path and gives the current picture to the layer again.
    rig.pick(0, 0, false);
    EXPECT_EQ(ed.currentPicturePath(), stamp);

    // Size: locked knobs move together, unlocked ones alone; the values reach the layer.
    ed.dragSizeKnob(0, -21);
    EXPECT_EQ(rig.layer().Settings.WidthPercent, 0);
    EXPECT_EQ(rig.layer().Settings.HeightPercent, 0);
    EXPECT_EQ(ed.widthText(), "0");
    ed.dragSizeKnob(0, 60);  // held at the right end
    EXPECT_EQ(ed.widthKnob(), 711);
    EXPECT_EQ(rig.layer().Settings.WidthPercent, 200);
    EXPECT_EQ(ed.heightText(), "200");
    ed.dragSizeKnob(0, -21);
    EXPECT_EQ(ed.widthKnob(), 690);
    EXPECT_EQ(rig.layer().Settings.WidthPercent, 100);
    ed.setSizeLock(false);
    ed.dragSizeKnob(1, -10);
    EXPECT_EQ(rig.layer().Settings.WidthPercent, 100);
    EXPECT_EQ(rig.layer().Settings.HeightPercent, 52);
    EXPECT_EQ(ed.widthKnob(), 690);
    ed.dragSizeKnob(1, 10);
    ed.setSizeLock(true);

    // Multiply at 60 % opacity, in the bottom right corner.
    ed.setEffect(3);
    EXPECT_EQ(rig.layer().Settings.Effect, 3);
    ed.dragKnob(0, -64);
    EXPECT_EQ(rig.layer().Settings.Opacity, 153);
    EXPECT_EQ(ed.opacityText(), "60");
    ed.PositionButtonClick(8);
    const TRect b = rig.layer().Settings.Bounds;
    EXPECT_LE(std::abs(b.Right - 320), 2);
    EXPECT_LE(std::abs(b.Bottom - 240), 2);
    ed.PositionButtonClick(0);
    EXPECT_EQ(rig.layer().Settings.X, 5);
    EXPECT_EQ(rig.layer().Settings.Y, 5);
    EXPECT_EQ(ed.xValue(), 5);

    // An animated clip art on a layer of its own, looping.
    rig.pick(9, 1);
    EXPECT_TRUE(ed.currentPictureAnimated());
    EXPECT_TRUE(ed.keepLoopingEnabled());
    EXPECT_TRUE(rig.layer(0).Animated) << "the selected layer took the animation";
    ed.Undo();
    EXPECT_EQ(rig.layer(0).FileName, stamp);
    ed.ADD_TEXT_BUTTONClick();
    ASSERT_EQ(rig.doc.count(), 2);
    EXPECT_TRUE(rig.layer(0).Animated);
    EXPECT_GE(rig.layer(0).FrameCount, 2);
    EXPECT_TRUE(ed.keepLoopingChecked());
    ed.setKeepLooping(false);
    EXPECT_FALSE(rig.layer(0).KeepLooping);
    ed.setKeepLooping(true);

    // Key frames hold the size: at 1 s the GIF is twice as big.
    ed.ADD_KEYClick();
    ASSERT_EQ(rig.layer(0).Keys.size(), 1u);
    ed.PositionButtonClick(4);
    ed.SeekAndShow(1 * kSec);
    ASSERT_TRUE(Settle(ed));
    ed.PlaceCursor(60);
    ed.ADD_KEYClick();
    ASSERT_EQ(rig.layer(0).Keys.size(), 2u);
    ed.dragSizeKnob(0, 21);
    EXPECT_EQ(rig.layer(0).Keys[1]->WidthPercent, 200);
    EXPECT_EQ(rig.layer(0).Keys[1]->HeightPercent, 200);
    EXPECT_EQ(rig.layer(0).Keys[0]->WidthPercent, 100);
    ed.PRV_KEYClick();
    ASSERT_TRUE(Settle(ed));
    EXPECT_EQ(ed.widthText(), "100");
    ed.NEXT_KEYClick();
    ASSERT_TRUE(Settle(ed));
    EXPECT_EQ(ed.widthText(), "200");

    // The size changed half way between the keys makes a key there, as one undo step.
    ed.SeekAndShow(kSec / 2);
    ASSERT_TRUE(Settle(ed));
    ed.PlaceCursor(35);
    ed.PaintTimeLine();
    ed.RefreshPreview();
    ASSERT_EQ(rig.layer(0).Settings.WidthPercent, 150);  // as drawn there
    ed.dragSizeKnob(0, -11);
    ASSERT_EQ(rig.layer(0).Keys.size(), 3u);
    EXPECT_EQ(rig.layer(0).Keys[1]->KeyTime, kSec / 2);
    EXPECT_LT(rig.layer(0).Keys[1]->WidthPercent, 150);
    EXPECT_EQ(rig.layer(0).Settings.WidthPercent, rig.layer(0).Keys[1]->WidthPercent);
    EXPECT_EQ(rig.layer(0).Keys[2]->WidthPercent, 200);
    ed.Undo();
    ASSERT_EQ(rig.layer(0).Keys.size(), 2u);
    EXPECT_EQ(rig.layer(0).Settings.WidthPercent, 150);
    ed.NEXT_KEYClick();
    ASSERT_TRUE(Settle(ed));

    // What the editor shows is what stampora-cli draws from the same layers.
    ed.RefreshPreview();
    const QImage shown = rig.editor->editorFrame().copy();
    const int64_t time = ed.cursorTime();
    const QString folder = MakeFolder("template");
    const QString tpl = folder + "/image.json";
    QString error;
    ASSERT_TRUE(SaveWatermarkTemplate(tpl, rig.doc.layers(), rig.doc.effects(), &error))
        << error.toStdString();
    const QString out = folder + "/render.png";
    const CliResult r = RunCli({"render", "--template", tpl, "--time", QString::number(time),
                                "--size", "320x240", "--color", "#808080", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QImage drawn = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), shown.size());
    int worst = 0, changed = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const QRgb a = shown.pixel(x, y), c = drawn.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(c)), std::abs(qGreen(a) - qGreen(c)),
                              std::abs(qBlue(a) - qBlue(c))});
            changed += std::abs(qRed(c) - 128) > 8;
        }
    EXPECT_LE(worst, 3);
    EXPECT_GT(changed, 2000) << "both layers are drawn";
}

TEST(ImageEditor, TileAutoSizeAndUnreadablePictures) {
    EditorRig rig("edge", MakeTestClip("edge.mp4", 320, 240, 2.0, false));
    TADD_IMAGE_FORM& ed = *rig.editor;
    rig.pick(0, 0);
    const QString good = ed.currentPicturePath();
    ed.ADD_TEXT_BUTTONClick();
    ASSERT_EQ(rig.layer().FileName, good);

    ed.setTileMode(true);
    EXPECT_TRUE(rig.layer().Settings.TileMode);
    ed.dragTileKnob(36);
    EXPECT_EQ(rig.layer().Settings.TileSpacing, 50);
    EXPECT_EQ(ed.tileText(), "50");
    ed.setTileMode(false);

    // Automatic size: the height knob rests, the ratio follows the drawn width, and a size
    // change takes the ratio again.
    ed.RefreshPreview();
    const int drawnWidth = rig.layer().Settings.DrawnWidth;
    ed.setAutoSize(true);
    EXPECT_FALSE(ed.heightKnobEnabled());
    EXPECT_TRUE(rig.layer().Settings.AutoSize);
    EXPECT_DOUBLE_EQ(rig.layer().Settings.AutoWidthRatio, double(drawnWidth) / 320);
    ed.dragSizeKnob(0, -10);
    EXPECT_TRUE(rig.layer().Settings.AutoSize);
    EXPECT_LT(rig.layer().Settings.AutoWidthRatio, double(drawnWidth) / 320);
    ed.setAutoSize(false);
    EXPECT_TRUE(ed.heightKnobEnabled());

    // Pictures that cannot be read: a message, and nothing changes.
    const QString user = browse_rules::UserPictureFolder(rig.context.dataFolder);
    QDir().mkpath(user);
    WriteFile(user + "01.png", "");
    QByteArray truncated;
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        truncated = f.read(60);
    }
    WriteFile(user + "02.png", truncated);
    // A few kilobytes asking for 300 pictures of 4000 x 4000: what a layer refuses.
    WriteFile(user + "03.gif", testing_support::OnePixelFramesGif(QSize(4000, 4000), 300));
    const TMyIMAGE_LAYER before = rig.layer().Settings;
    const QImage picture = ed.currentPicture();
    for (int cell : {0, 1, 2}) {
        rig.dialogs.shown.clear();
        rig.pick(10, cell);
        ASSERT_EQ(rig.dialogs.messages().size(), 1u) << cell;
        EXPECT_TRUE(rig.dialogs.messages()[0].text.contains(user))
            << rig.dialogs.messages()[0].text.toStdString();
        if (cell == 2) {
            EXPECT_TRUE(rig.dialogs.messages()[0].text.contains("an animation of 4000x4000 pixels"))
                << rig.dialogs.messages()[0].text.toStdString();
        }
        EXPECT_EQ(rig.layer().FileName, good);
        EXPECT_EQ(rig.layer().Settings.WidthPercent, before.WidthPercent);
        EXPECT_EQ(ed.currentPicture(), picture);
        EXPECT_EQ(rig.logo(), good);
    }

    // The window lives as long as the program: closed and opened again, the current picture
    // stays (not the built-in one a new window starts with).
    ASSERT_NE(picture.size(), QSize(128, 128));
    for (int opening = 0; opening < 2; ++opening) {
        ed.reject();
        ed.show();
        ASSERT_TRUE(Settle(ed));
        EXPECT_EQ(ed.currentPicture(), picture);
    }

    // "logo" at start-up: the last good picture comes back; a vanished one leaves the default.
    // (Before showing: a shown editor previews the selected layer's picture.)
    rig.editor.reset();
    rig.make(false);
    EXPECT_EQ(rig.editor->currentPicture().size(), QImage(good).size());
    platform::SetupIni(rig.context.dataFolder)
        .writeString(platform::kSetupSection, "logo", user + "gone.png");
    rig.editor.reset();
    rig.make(false);
    EXPECT_EQ(rig.editor->currentPicture().size(), QSize(128, 128));
}

// The editor with a stamp multiplied into the corner and a spinning animation, and the
// browser on two categories, drawn for a look; with STAMPORA_SCREENSHOT=folder the pictures
// are saved there.
TEST(ImageEditor, DrawsItselfAndTheBrowser) {
    EditorRig rig("look", MakeTestClip("look.mp4", 640, 360, 3.0, false), 30);
    TADD_IMAGE_FORM& ed = *rig.editor;
    rig.pick(0, 0);
    ed.ADD_TEXT_BUTTONClick();
    ed.setEffect(3);
    ed.dragKnob(0, -64);
    ed.PositionButtonClick(8);
    // A second layer, which then takes a spinning star from "Animated".
    ed.ADD_TEXT_BUTTONClick();
    rig.pick(9, 4);
    EXPECT_TRUE(rig.layer(0).FileName.endsWith("Animated/013.gif"));
    EXPECT_TRUE(rig.layer(1).FileName.endsWith("Protection/01.png"));
    ed.PositionButtonClick(0);
    ed.dragKnob(1, 20);
    const QImage editor = ed.grab().toImage();
    EXPECT_EQ(editor.size(), QSize(896, 585));

    Twatermark_browse& b = ed.browser();
    QSignalSpy drawn(&b, &Twatermark_browse::thumbnailsDrawn);
    b.show();
    ASSERT_TRUE(drawn.count() > 0 || drawn.wait(10000));
    b.StripMouseDown(73 + 10);
    const QImage protection = b.grab().toImage();
    EXPECT_EQ(protection.size(), QSize(656, 188));
    drawn.clear();
    b.CategoryClick(9);
    ASSERT_TRUE(drawn.count() > 0 || drawn.wait(10000));
    QSignalSpy stepped(&b, &Twatermark_browse::animationStepped);
    ASSERT_TRUE(stepped.wait(5000));
    const QImage animated = b.grab().toImage();
    b.CancelClick();

    const QString folder = qEnvironmentVariable("STAMPORA_SCREENSHOT");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(editor.save(folder + "/image_editor.png"));
        EXPECT_TRUE(protection.save(folder + "/browse_protection.png"));
        EXPECT_TRUE(animated.save(folder + "/browse_animated.png"));
    }
}

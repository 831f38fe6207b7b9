// The "Effect" window: slider and seek-knob arithmetic, and the window itself over the real
// decoder with the built grain clip, a small test clip and scripted message boxes.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "core/film_clip.h"
#include "main/effect_window.h"
#include "main/main_window.h"
#include "support/fixtures.h"

namespace {

TEST(EffectWindowArithmetic, SliderEndsAndCentre) {
    struct Case {
        int tag;
        int left, centre, right;         // value at 108, 316, 524
        int valueForPosition, position;  // a value and where the knob goes for it
    } cases[] = {
        {tagBrightness, -255, 0, 255, 100, 398},  // round(100 x 208 / 255) = 82
        {tagContrast, -255, 0, 255, -255, 108},
        {tagSaturation, -255, 0, 255, 255, 524},
        {tagMosaic, 0, 50, 100, 100, 523},  // round(100 x 4.15) + 108
        {tagBlur, 0, 5, 10, 10, 523},       // round(10 x 41.5) + 108
        {tagSharpen, 0, 5, 10, 1, 150},     // 41.5 -> 42, the even neighbour
        {tagEmboss, 0, 5, 10, 3, 232},      // 124.5 -> 124
        {tagNoise, 0, 128, 255, 255, 523},
        {tagOldFilm, 0, 5, 10, 5, 316},  // 207.5 -> 208
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EffectValueFromPosition(c.tag, 108), c.left) << c.tag;
        EXPECT_EQ(EffectValueFromPosition(c.tag, 316), c.centre) << c.tag;
        EXPECT_EQ(EffectValueFromPosition(c.tag, 524), c.right) << c.tag;
        EXPECT_EQ(EffectPositionFromValue(c.tag, c.valueForPosition), c.position) << c.tag;
        EXPECT_EQ(EffectPositionFromValue(c.tag, 0), EffectZeroPosition(c.tag)) << c.tag;
    }
    EXPECT_EQ(EffectZeroPosition(tagSaturation), 316);
    EXPECT_EQ(EffectZeroPosition(tagNoise), 108);
    // Every knob position gives a value in range, and each value's knob stays on the track.
    for (int tag = 0; tag < kEffectTagCount; ++tag)
        for (int p = kSliderLeft; p <= kSliderRight; ++p) {
            const int v = EffectValueFromPosition(tag, p);
            EXPECT_GE(v, EffectValueFromPosition(tag, kSliderLeft));
            EXPECT_LE(v, EffectValueFromPosition(tag, kSliderRight));
            const int q = EffectPositionFromValue(tag, v);
            EXPECT_GE(q, kSliderLeft);
            EXPECT_LE(q, kSliderRight);
        }
}

TEST(EffectWindowArithmetic, SeekKnob) {
    const int64_t d = 5'700'000;  // step 10000
    EXPECT_EQ(SeekTargetTime(38, d), 0);
    EXPECT_EQ(SeekTargetTime(37, d), 0);  // never before the start
    EXPECT_EQ(SeekTargetTime(322, d), 284 * 10000);
    EXPECT_EQ(SeekTargetTime(607, d), 569 * 10000);
    EXPECT_EQ(SeekTargetTime(607, 0), 0);
    EXPECT_EQ(SeekTargetTime(100, 1425), 62 * 2);  // 2.5 -> 2
    EXPECT_EQ(SeekKnobPosition(0, d), 37);
    EXPECT_EQ(SeekKnobPosition(d / 2, d), 37 + 285);
    EXPECT_EQ(SeekKnobPosition(d, d), 607);  // kept on the track
    EXPECT_EQ(SeekKnobPosition(1234, 0), 37);
    const int64_t tenHours = 36'000'000'000LL;
    EXPECT_EQ(SeekKnobPosition(tenHours / 2, tenHours), 37 + 285);
}

class EffectWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        state.ProgramFolder = testing_support::BuildDir();
        state.DataFolder = data.path() + '/';
        state.Media = testing_support::LinkedMedia();
        state.FFDecoder = state.Media.decoder();
        form = std::make_unique<TForm1>(state, dialogs);
    }
    void TearDown() override {
        // Left alive, hidden, to the end of the program (with the state and dialogs it refers
        // to): tearing the main window down is for the main window's own tests.
        form->hide();
        (void)form.release();
    }

    void List(const QString& path) {
        auto item = std::make_unique<TList_item>();
        item->SourcePath = path;
        state.VideoList.push_back(std::move(item));
        state.CurrentIndex = 0;
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& m : dialogs.messages()) texts << m.text + " / " + m.caption;
        return texts;
    }
    const EffectSettings& effects() const { return state.Document.effects(); }

    QTemporaryDir data;
    AppState& state = *new AppState;
    platform::ScriptedDialogs& dialogs = *new platform::ScriptedDialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(EffectWindow, BuiltClipDecodesAndRewinds) {
    DecoderFilmClip clip(state.Media.decoder());
    ASSERT_TRUE(clip.open(FilmClipPath(state.ProgramFolder)));
    QImage frame;
    int frames = 0;
    while (clip.next(frame)) {
        ++frames;
        ASSERT_EQ(frame.size(), QSize(320, 240));
    }
    EXPECT_GE(frames, 50);
    ASSERT_TRUE(clip.rewind());
    ASSERT_TRUE(clip.next(frame));
    // Mostly white, so that the multiply only darkens lightly.
    int64_t sum = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) sum += qGray(frame.pixel(x, y));
    EXPECT_GT(sum / (frame.width() * frame.height()), 200);

    DecoderFilmClip missing(state.Media.decoder());
    EXPECT_FALSE(missing.open(data.path() + "/nothing.dat"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.next(frame));
}

// What the slider shows: its groove is filled from the value 0 to the knob (so Mosaic at 0 is
// empty, Brightness fills from the middle), and the chosen effect's button, disabled as it is,
// keeps its caption readable rather than greyed out.
TEST_F(EffectWindow, SliderFillsFromZeroAndTheChosenTabReads) {
    List(testing_support::MakeTestClip("look.mp4", 160, 120, 1.0, false));
    Teffect_form window(*form);
    window.FormShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    // Accent pixels along the groove's middle line: the filled stretch.
    const auto filled = [&] {
        const QImage shot = window.grab().toImage();
        const int y = 384 + 9;
        int from = -1, to = -1;
        for (int x = kSliderLeft; x <= kSliderRight + 16; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.green() > 130 && c.blue() > 120 && c.red() < 90) {
                if (from < 0) from = x;
                to = x;
            }
        }
        return std::pair{from, to};
    };
    struct Case {
        int tag, value;
        int fromAbout, toAbout;  // -1: nothing filled
    } cases[] = {
        {tagMosaic, 0, -1, -1},
        {tagNoise, 0, -1, -1},
        {tagBrightness, 0, -1, -1},
        {tagMosaic, 50, kSliderLeft + 8, EffectPositionFromValue(tagMosaic, 50) + 8},
        {tagBrightness, 100, kSliderCentre + 8, EffectPositionFromValue(tagBrightness, 100) + 8},
        {tagContrast, -100, EffectPositionFromValue(tagContrast, -100) + 8, kSliderCentre + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EffectCaption(c.tag) + std::string(" ") + std::to_string(c.value));
        window.EffectButtonClick(c.tag);
        window.SliderMoved(EffectPositionFromValue(c.tag, c.value));
        const auto [from, to] = filled();
        if (c.fromAbout < 0) {
            // The knob's own accent ring is all there is.
            EXPECT_LE(to - from, 16) << from << ".." << to;
        } else {
            EXPECT_NEAR(from, c.fromAbout, 9);
            EXPECT_NEAR(to, c.toAbout, 9);
        }

        // The chosen button: its caption as bright as an enabled one's.
        const auto brightest = [&](QWidget* b) {
            const QImage img = b->grab().toImage();
            int best = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) best = std::max(best, qGray(img.pixel(x, y)));
            return best;
        };
        QWidget* chosen = window.EffectButtons[c.tag];
        QWidget* other = window.EffectButtons[(c.tag + 1) % kEffectTagCount];
        EXPECT_FALSE(chosen->isEnabled());
        EXPECT_GE(brightest(chosen), brightest(other) - 10);
    }
    window.OKClick();
}

TEST_F(EffectWindow, SliderButtonsFlipsResetsOkAndCancel) {
    List(testing_support::MakeTestClip("window.mp4", 160, 120, 1.0, false));
    EffectSettings start;
    start.Contrast = 40;
    state.Document.setEffects(start);
    Teffect_form window(*form);
    ASSERT_TRUE(window.ClipOk());
    window.FormShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_TRUE(dialogs.messages().empty()) << Messages().join("; ").toStdString();
    ASSERT_FALSE(window.Before().isNull());
    EXPECT_EQ(window.Before().size(), QSize(160, 120));
    EXPECT_EQ(window.SelectedTag(), tagBrightness);
    EXPECT_FALSE(window.EffectButtons[tagBrightness]->isEnabled());
    EXPECT_TRUE(window.EffectButtons[tagContrast]->isEnabled());

    window.EffectButtonClick(tagContrast);
    EXPECT_EQ(window.SliderPosition(), EffectPositionFromValue(tagContrast, 40));
    EXPECT_EQ(window.ValueLabel->text(), "40");

    window.EffectButtonClick(tagMosaic);
    window.SliderMoved(524);
    EXPECT_EQ(effects().Mosaic, 100);
    EXPECT_EQ(window.ValueLabel->text(), "100");
    window.SliderMoved(2000);  // dragged past the end: stays on the track
    EXPECT_EQ(window.SliderPosition(), 524);

    window.EffectButtonClick(tagOldFilm);
    window.SliderMoved(EffectPositionFromValue(tagOldFilm, 7));
    EXPECT_EQ(effects().OldFilm, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_EQ(window.Stage().ScratchLines.size(), 7u);
    for (const auto& line : window.Stage().ScratchLines) EXPECT_LT(line->X, 160);

    window.FlipHorizontalClick();
    EXPECT_EQ(effects().FlipHorizontal, 1);
    EXPECT_FALSE(window.FlipHOn->isHidden());
    EXPECT_TRUE(window.FlipHOff->isHidden());

    window.ResetClick();
    EXPECT_EQ(effects().OldFilm, 0);
    EXPECT_EQ(window.SliderPosition(), 108);
    EXPECT_EQ(effects().Mosaic, 100);

    // Cancel puts back what was there when the window opened, and leaves no step behind.
    window.CancelClick();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(effects(), start);
    EXPECT_EQ(state.Document.undoText(), "Effects");
    state.Document.undo();
    EXPECT_FALSE(state.Document.canUndo());
    EXPECT_FALSE(state.Document.effects().Any());
    state.Document.redo();

    // OK keeps; Reset all clears every value and both flips.
    window.FormShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    window.FlipVerticalClick();
    window.EffectButtonClick(tagSaturation);
    window.SliderMoved(108);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_EQ(effects().Saturation, -255);
    // The right pane is the left one after the effects: grey and upside down.
    const QImage after = window.AfterPicture();
    ASSERT_EQ(after.size(), window.Before().size());
    const QRgb a = after.pixel(10, 10);
    EXPECT_EQ(qRed(a), qGreen(a));
    EXPECT_EQ(qGreen(a), qBlue(a));
    window.OKClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(effects().Saturation, -255);
    EXPECT_EQ(effects().FlipVertical, 1);
    // Everything done in one showing is one step.
    state.Document.undo();
    EXPECT_EQ(effects(), start);
    state.Document.redo();
    window.FormShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    window.ResetAllClick();
    EXPECT_FALSE(effects().Any());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_EQ(window.AfterPicture(), window.Before());
    window.OKClick();
}

TEST_F(EffectWindow, PlaySeekAndStop) {
    List(testing_support::MakeTestClip("play.mp4", 160, 120, 2.0, false));
    Teffect_form window(*form);
    window.FormShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    ASSERT_GT(window.Duration(), 1'500'000);
    window.PlayClick();
    EXPECT_TRUE(window.Playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.SeekPosition() > 60; }, 5000));
    window.PauseClick();
    EXPECT_FALSE(window.Playing());

    // Past the last frame the window walks back to one that decodes.
    const int64_t played = window.FrameTime();
    window.SeekMoved(607);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_GT(window.FrameTime(), 1'800'000);
    EXPECT_NE(window.FrameTime(), played);
    EXPECT_FALSE(window.Before().isNull());
    window.SeekMoved(322);
    EXPECT_EQ(window.SeekPosition(), 322);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_NEAR(window.FrameTime(), SeekTargetTime(322, window.Duration()), 40000);

    window.StopClick();
    EXPECT_EQ(window.SeekPosition(), 37);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_EQ(window.FrameTime(), 0);
    EXPECT_FALSE(window.Playing());
    window.OKClick();
    EXPECT_TRUE(dialogs.messages().empty()) << Messages().join("; ").toStdString();
}

TEST_F(EffectWindow, MissingClipTellsTheUserAndCloses) {
    QTemporaryDir empty;
    state.ProgramFolder = empty.path() + '/';
    List(testing_support::MakeTestClip("window.mp4", 160, 120, 1.0, false));
    Teffect_form window(*form);
    EXPECT_FALSE(window.ClipOk());
    ASSERT_EQ(Messages(), QStringList{"Can not find required files, please reinstall! / Tips"});
    window.show();
    window.FormShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isHidden(); }, 3000));
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(Messages(), (QStringList{"Can not find required files, please reinstall! / Tips",
                                       "Open File Error! / Tips"}));
}

TEST_F(EffectWindow, VideoThatCannotBeOpenedCloses) {
    QFile bad(data.path() + "/broken.mp4");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a video at all");
    bad.close();
    for (const QString& path : {bad.fileName(), QString()}) {
        dialogs.shown.clear();
        state.VideoList.clear();
        state.CurrentIndex = -1;
        if (!path.isEmpty()) List(path);
        Teffect_form window(*form);
        window.show();
        window.FormShow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isHidden(); }, 3000));
        EXPECT_EQ(Messages(), QStringList{"Open File Error! / Tips"});
    }
}

}  // namespace

namespace {

// With STAMPORA_SCREENSHOT=path the window is drawn, with a frame and a few effects on, into
// that picture file for a look at it.
TEST_F(EffectWindow, DrawsItself) {
    List(testing_support::MakeTestClip("look.mp4", 320, 240, 1.0, false));
    Teffect_form window(*form);
    window.FormShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Settled(); }, 10000));
    window.EffectButtonClick(tagOldFilm);
    window.SliderMoved(EffectPositionFromValue(tagOldFilm, 6));
    window.FlipHorizontalClick();
    window.EffectButtonClick(tagContrast);
    window.SliderMoved(EffectPositionFromValue(tagContrast, 90));
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(660, 500));
    const QByteArray path = qgetenv("STAMPORA_SCREENSHOT");
    if (!path.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path)));
    }
    window.CancelClick();
}

}  // namespace

// The preview on the main window: slider and knob arithmetic, snapshot names, folders and
// files, and the window's controls driven by a real player on small clips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "layers/template.h"
#include "main/main_window.h"
#include "main/preview.h"
#include "main/tips_window.h"
#include "platform/settings.h"
#include "support/fixtures.h"

using ffpack::PlayState;
using testing_support::MakeTestClip;

// The slider maps a duration onto 370 pixels, knob left edge 445 to 815. PositionStep is the time
// one pixel stands for, PositionKnobLeft turns a time into a place and PositionSeekTarget turns a
// place back into a time. Times are in microseconds.
TEST(PreviewArithmetic, PositionKnobAndSeekTargets) {
    const int64_t d = 10'000'000;
    const int64_t r = PositionStep(d);  // 27027.03 -> 27027
    EXPECT_EQ(r, 27027);
    // Times outside 0 to d are held to the two ends. The d - 1 case is the delicate one: 9,999,999
    // / 27027 is just over 370, so dividing by the rounded step would already give 815, while the
    // knob has to stay at 814 until the end is reached.
    struct Case {
        int64_t time;
        int knob;
    } cases[] = {{0, 445}, {d / 2, 630}, {d - 1, 814}, {d, 815}, {-5, 445}, {2 * d, 815}};
    for (const Case& c : cases) EXPECT_EQ(PositionKnobLeft(c.time, d), c.knob) << c.time;
    // Unknown duration: the knob stays put instead of dividing by zero.
    EXPECT_EQ(PositionKnobLeft(123456, 0), 445);
    // A seek counts whole steps from the left end: knob 814 is 369 steps, so 369 * 27027 =
    // 9,972,963, still short of the 10,000,000 end.
    EXPECT_EQ(PositionSeekTarget(445, d), 0);
    EXPECT_EQ(PositionSeekTarget(814, d), 369 * r);
    // 64-bit: a ten-hour file does not overflow.
    const int64_t tenHours = 36'000'000'000LL;
    // Half of 36,000,000,000 does not fit in 32 bits, so both directions have to stay in 64-bit
    // arithmetic to land on the middle pixel.
    EXPECT_EQ(PositionKnobLeft(tenHours / 2, tenHours), 630);
    EXPECT_EQ(PositionSeekTarget(814, tenHours), 369 * PositionStep(tenHours));
    // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4.
    EXPECT_EQ(PositionStep(925), 2);
    // 1295 / 370 is 3.5 and 925 / 370 is 2.5. Rounding halves up would give 3 for the smaller one,
    // so the pair tells the two rules apart.
    EXPECT_EQ(PositionStep(1295), 4);

    // A drag may place the knob from 445 to 814. Place 815 is reached by playback at the very end,
    // not by the mouse.
    EXPECT_FALSE(PositionKnobAccepts(444));
    EXPECT_TRUE(PositionKnobAccepts(445));
    EXPECT_TRUE(PositionKnobAccepts(814));
    EXPECT_FALSE(PositionKnobAccepts(815));
}

TEST(PreviewArithmetic, VolumeAspectAndFit) {
    // Each pixel to the right of 772 adds 6: 811 gives 39 * 6 = 234 and 812 gives 40 * 6 = 240. As
    // 812 is not accepted from a drag, the loudest dragged volume is 234 and 240 belongs to the
    // resting place.
    EXPECT_EQ(VolumeFromKnob(772), 0);
    EXPECT_EQ(VolumeFromKnob(811), 234);
    EXPECT_EQ(VolumeFromKnob(812), 240);
    EXPECT_FALSE(VolumeKnobAccepts(771));
    EXPECT_TRUE(VolumeKnobAccepts(811));
    EXPECT_FALSE(VolumeKnobAccepts(812));

    EXPECT_FLOAT_EQ(PlayAspectRatio(640, 480), 640.0f / 480.0f);
    // A height of zero gives the ratio 0 instead of a division by zero, and FitPicture answers
    // that ratio with the whole panel.
    EXPECT_EQ(PlayAspectRatio(640, 0), 0.0f);

    const QRect panel(0, 0, 400, 300);
    // Full width gives a height of 400 * 9 / 16 = 225. The 75 spare rows are split evenly and the
    // half is dropped, so the top is 37. With ratio 1 the height is the limit and the 100 spare
    // columns leave 50 on the left.
    EXPECT_EQ(skin::FitPicture(panel, 16.0 / 9.0), QRect(0, 37, 400, 225));
    EXPECT_EQ(skin::FitPicture(panel, 1.0), QRect(50, 0, 300, 300));
    EXPECT_EQ(skin::FitPicture(panel, 0.0), panel);
}

TEST(Snapshot, NamesCarryTheVideoNameAndTheLocalTime) {
    const QDateTime when(QDate(2013, 5, 6), QTime(14, 20, 30));
    // The time is written with dots because a colon is not allowed in Windows file names.
    EXPECT_EQ(SnapshotStamp(when), "(2013-05-06 14.20.30)");
    EXPECT_EQ(SnapshotFileName("holiday.mp4", when, true), "holiday(2013-05-06 14.20.30).JPG");
    // Only the last extension is removed, so a dot inside the name survives. Single-digit hours,
    // minutes and seconds are padded to two digits.
    EXPECT_EQ(
        SnapshotFileName("my.trip.avi", QDateTime(QDate(2020, 12, 31), QTime(9, 5, 7)), false),
        "my.trip(2020-12-31 09.05.07).BMP");
}

TEST(Snapshot, FolderFallsBackWhenTheSettingDoesNotExist) {
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    const QString dataFolder = data.path() + '/';
    // The folder has to exist before the first lookup, since this test expects it to be picked
    // ahead of the one under the program folder.
    QDir().mkpath(dataFolder + "OutputPicture");
    const platform::IniFile ini = platform::SetupIni(dataFolder);
    const QString fallback = dataFolder + "OutputPicture/";
    EXPECT_EQ(SnapshotFolder(ini, dataFolder, "/prog/"), fallback);
    ini.writeString("Setup", "SnapDIR", elsewhere.path());
    // The setting is stored without a trailing slash and the result carries one, so callers can
    // append a file name directly.
    EXPECT_EQ(SnapshotFolder(ini, dataFolder, "/prog/"), elsewhere.path() + '/');
    // This subfolder is never created, so the setting is present but points nowhere and must not
    // be used.
    ini.writeString("Setup", "SnapDIR", elsewhere.path() + "/gone");
    EXPECT_EQ(SnapshotFolder(ini, dataFolder, "/prog/"), fallback);
    ini.writeString("Setup", "SnapDIR", "");
    EXPECT_EQ(SnapshotFolder(ini, dataFolder, "/prog/"), fallback);
}

TEST(Snapshot, SavesJpegAndBmpAndLeavesNothingOnFailure) {
    QTemporaryDir dir;
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(QColor(10, 200, 30));
    const QString jpg = dir.path() + "/a.JPG";
    const QString bmp = dir.path() + "/a.BMP";
    ASSERT_TRUE(SaveSnapshot(picture, jpg, true));
    ASSERT_TRUE(SaveSnapshot(picture, bmp, false));
    QImageReader jr(jpg);
    // The reader finds the format from the content as well as the extension, so the read that
    // follows also shows that the file can really be decoded.
    EXPECT_EQ(jr.format(), "jpeg");
    const QImage j = jr.read();
    EXPECT_EQ(j.size(), picture.size());
    // Quality 100: the colour comes back almost exactly.
    EXPECT_NEAR(qGreen(j.pixel(30, 20)), 200, 3);
    QImageReader br(bmp);
    EXPECT_EQ(br.format(), "bmp");
    // BMP keeps the pixels as they are, so the colour is compared exactly, where the JPEG needs a
    // tolerance.
    EXPECT_EQ(br.read().pixel(5, 5), qRgb(10, 200, 30));

    // A folder in the way of the file: refused, and nothing half-written is left.
    const QString blocked = dir.path() + "/b.JPG";
    // A directory with the target's name makes the write fail on any platform without touching
    // permissions. It must still be a directory afterwards, not replaced by the picture.
    QDir().mkpath(blocked);
    EXPECT_FALSE(SaveSnapshot(picture, blocked, true));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // A null image has nothing to encode. The refusal must not leave an empty file behind either.
    EXPECT_FALSE(SaveSnapshot(QImage(), dir.path() + "/c.BMP", false));
    EXPECT_FALSE(QFile::exists(dir.path() + "/c.BMP"));
}

namespace {

// A layer that fills a rectangle of the frame with one colour.
class BoxLayer : public TLayer {
  public:
    BoxLayer(QRect box, QRgb color) : box_(box), color_(color) {}
    void Paint(QImage& frame, bool, int64_t) override {
        // QRect's bottom and right are inclusive, hence the <=: a box at x 60 with width 40 covers
        // 60 to 99. Only the far edges are clipped to the frame, so a box must not start at a
        // negative x or y.
        for (int y = box_.top(); y <= box_.bottom() && y < frame.height(); ++y) {
            // Treating a row as QRgb values needs a frame with 32 bits per pixel. A 24-bit frame
            // would be written with the wrong stride.
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = box_.left(); x <= box_.right() && x < frame.width(); ++x) line[x] = color_;
        }
    }
    // Copies through the copy constructor, so what the base class copies, such as visibility,
    // comes along with the box and colour.
    std::unique_ptr<TLayer> Clone() const override { return std::make_unique<BoxLayer>(*this); }

  private:
    QRect box_;
    QRgb color_;
};

// Builds a real main window on a private data folder, with scripted dialogs in place of ones that
// would wait for a user. The state is filled first because the form is constructed from it.
// `preview` is borrowed from the form and is dangling once TearDown has reset it.
class PreviewWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        state.ProgramFolder = testing_support::BuildDir();
        // The trailing slash matters, as folder names are appended to DataFolder by plain
        // concatenation.
        state.DataFolder = data.path() + '/';
        QDir().mkpath(state.DataFolder + "OutputPicture");
        state.Media = testing_support::LinkedMedia();
        state.FFDecoder = state.Media.decoder();
        state.FFPlayer = state.Media.player();
        form = std::make_unique<TForm1>(state, dialogs);
        preview = form->preview();
        ASSERT_NE(preview, nullptr);
    }
    void TearDown() override { form.reset(); }

    // Fills the state only and does not tell the window, so tests that depend on buttons following
    // the list call ShowListState or enable them by hand. The first entry becomes the current one;
    // the size is fixed, not read from the clip.
    void List(const QStringList& paths) {
        for (const QString& p : paths) {
            auto item = std::make_unique<TList_item>();
            item->SourcePath = p;
            item->ShortName = QFileInfo(p).fileName();
            item->Width = 160;
            item->Height = 120;
            state.VideoList.push_back(std::move(item));
        }
        state.CurrentIndex = 0;
    }
    // Qt events are processed while waiting, so timers and queued signals are delivered. It
    // returns as soon as the predicate holds and gives false after `ms` milliseconds.
    bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
        return QTest::qWaitFor(pred, ms);
    }
    // isHidden reports an explicit hide, whereas isVisible would be false for every child of a
    // window that was never shown. Most tests here never show the form.
    bool Playing() const { return !form->Pause_Button->isHidden(); }
    // Appends at the end of the list. Index 0 is drawn on top, so each layer added this way lies
    // beneath the earlier ones.
    void AddLayer(std::unique_ptr<TLayer> layer) {
        state.Document.insertLayer(state.Document.count(), std::move(layer));
    }
    // Sends the event straight to the widget. The local point stays at (3, 3) and only the global
    // x changes, so a drag is measured by global distance: press at 500, move to 510, and the knob
    // goes 10 pixels right.
    static void Mouse(QWidget* w, QEvent::Type type, int globalX) {
        const QPointF local(3, 3);
        QMouseEvent e(type, local, QPointF(globalX, 100), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // Declared first and therefore destroyed last, so the folder is removed only after the form
    // and the state are gone.
    QTemporaryDir data;
    AppState state;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    Preview* preview = nullptr;
};

}  // namespace

TEST_F(PreviewWindow, PlayPauseResumeRestartAndStopDriveTheButtons) {
    const QString a = MakeTestClip("prev_a.mkv", 160, 120, 3.0);
    const QString b = MakeTestClip("prev_b.mkv", 160, 120, 3.0);
    List({a, b});

    preview->Play_ButtonClick();
    // Being past 460 proves that positions are arriving: on a 3 second clip one pixel is about 8
    // ms, so this takes roughly 0.13 s of playback.
    ASSERT_TRUE(WaitFor([&] { return Playing() && form->JD_Button->x() > 460; }));
    EXPECT_TRUE(form->Play_Button->isHidden());
    EXPECT_FALSE(form->Display->isHidden());
    EXPECT_TRUE(form->Stop_Button->isEnabled());
    EXPECT_TRUE(form->snap_button->isEnabled());
    // PlayDuration is in microseconds. The tolerance of 0.1 s allows for the container's rounding
    // of the clip length.
    EXPECT_NEAR(double(preview->PlayDuration), 3e6, 1e5);
    // The played part starts at 446, one pixel right of the knob's resting edge. A knob at 461
    // gives a bar of 15, and at rest the width is 0, not -1.
    EXPECT_EQ(form->JD_WIDTH->width(), form->JD_Button->x() - 446);

    preview->Pause_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !Playing(); }));
    EXPECT_FALSE(form->Play_Button->isHidden());
    // Gives position updates already under way time to arrive, so the knob is read when it has
    // settled.
    QTest::qWait(100);
    const int knob = form->JD_Button->x();
    // Play on the same video resumes where it was.
    preview->Play_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return Playing(); }));
    QTest::qWait(150);
    EXPECT_GE(form->JD_Button->x(), knob);
    EXPECT_EQ(state.FFPlayer->currentFileName(), a);

    // Another video highlighted: Play starts it from the beginning.
    state.CurrentIndex = 1;
    preview->Play_ButtonClick();
    // Checked without waiting: the new file must be current by the time the click handler returns.
    EXPECT_EQ(state.FFPlayer->currentFileName(), b);
    ASSERT_TRUE(WaitFor([&] { return Playing(); }));

    preview->Stop_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return form->Display->isHidden(); }));
    EXPECT_TRUE(form->Pause_Button->isHidden());
    EXPECT_FALSE(form->Play_Button->isHidden());
    EXPECT_FALSE(form->Stop_Button->isEnabled());
    EXPECT_FALSE(form->snap_button->isEnabled());
    EXPECT_EQ(form->JD_Button->x(), 445);
    EXPECT_EQ(form->JD_WIDTH->width(), 0);

    // The greyed camera says why it takes nothing, in its tip and when it is pressed.
    EXPECT_TRUE(form->snap_button->toolTip().contains("play the video first"));
    form->show();
    // Empties the record so that the count below covers this one press.
    dialogs.shown.clear();
    // A disabled Qt button does not emit clicked, so the message has to come from handling the
    // mouse event some other way.
    QTest::mouseClick(form->snap_button, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, form->snap_button->toolTip());
    EXPECT_EQ(dialogs.messages()[0].caption, "Tips");
    form->hide();
}

// Clearing the list while a video plays: the player's stop, which comes after, leaves Play as
// the empty list has it (disabled), like Remove of the last video.
TEST_F(PreviewWindow, ThePlayersLateStopFollowsTheEmptyList) {
    List({MakeTestClip("prev_clear.mkv", 160, 120, 3.0)});
    // The list was filled behind the window's back, so the buttons are brought into line with it
    // before the test relies on them.
    form->ShowListState();
    preview->Play_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return Playing(); }));
    EXPECT_TRUE(preview->Playing());
    form->clear_button->click();
    // The preview counts as stopped as soon as the list is cleared, before the wait for the player
    // below.
    EXPECT_FALSE(preview->Playing());
    ASSERT_TRUE(WaitFor([&] {
        return state.FFPlayer->currentFileName().isEmpty() ||
               (state.FFPlayer->videoStreamIndex() == -1 &&
                state.FFPlayer->audioStreamIndex() == -1);
    }));
    // The extra time lets a late stop notification be handled. Checking at once could pass just
    // before that handler wrongly enabled Play again.
    QTest::qWait(200);
    EXPECT_FALSE(form->Play_Button->isEnabled());
    EXPECT_FALSE(form->Play_Button->isHidden());
    EXPECT_TRUE(form->Display->isHidden());
}

TEST_F(PreviewWindow, DraggingTheKnobPausesSeeksAndResumes) {
    List({MakeTestClip("prev_drag.mkv", 160, 120, 4.0)});
    preview->Play_ButtonClick();
    // The duration is needed too, because with an unknown one the knob stays at 445 and a drag
    // could not be turned into a time.
    ASSERT_TRUE(WaitFor([&] { return Playing() && preview->PlayDuration > 0; }));
    const int start = form->JD_Button->x();
    // No events are processed between reading `start` and this press, so the knob is still there.
    // If it were at 450, the move below would go 180 to the right, to 680, and land on 630.
    Mouse(form->JD_Button, QEvent::MouseButtonPress, 500);
    EXPECT_TRUE(preview->PositionKnobHeld());
    Mouse(form->JD_Button, QEvent::MouseMove, 500 + (630 - start));
    EXPECT_EQ(form->JD_Button->x(), 630);
    EXPECT_TRUE(preview->PausedByDrag());
    EXPECT_TRUE(state.FFPlayer->isPaused());
    // Beyond the right end the knob stays where it was.
    Mouse(form->JD_Button, QEvent::MouseMove, 500 + (630 - start) + 400);
    EXPECT_EQ(form->JD_Button->x(), 630);
    // Positions do not move the knob while it is held.
    QTest::qWait(200);
    EXPECT_EQ(form->JD_Button->x(), 630);
    // The release comes with a global x of 0, far from the drag, so the seek has to follow the
    // knob's last accepted place and not the pointer.
    Mouse(form->JD_Button, QEvent::MouseButtonRelease, 0);
    EXPECT_FALSE(preview->PositionKnobHeld());
    EXPECT_FALSE(preview->PausedByDrag());
    EXPECT_FALSE(state.FFPlayer->isPaused());
    // Playback goes on from about half way (the seek target of knob 630).
    ASSERT_TRUE(WaitFor([&] { return form->JD_Button->x() > 630; }));
    // Knob 630 is 185 steps of about 10,811 microseconds, close to 2 s. The limit of 680 leaves 50
    // pixels, about half a second, for playback before the check.
    EXPECT_LT(form->JD_Button->x(), 680);
}

TEST_F(PreviewWindow, VolumeKnobAndMuteKeepTheirPlaces) {
    List({MakeTestClip("prev_vol.mkv", 160, 120, 1.0)});
    EXPECT_EQ(form->AUDIO_JD->x(), 812);
    Mouse(form->AUDIO_JD, QEvent::MouseButtonPress, 300);
    Mouse(form->AUDIO_JD, QEvent::MouseMove, 290);
    EXPECT_EQ(form->AUDIO_JD->x(), 802);
    // While dragging, the bar reaches from 772 to the knob: 802 - 772 = 30.
    EXPECT_EQ(form->AUDIO_WIDTH->width(), 30);
    // The pointer is 100 left of the press, which would put the knob at 712, below 772. The move
    // is ignored, not clamped to the end.
    Mouse(form->AUDIO_JD, QEvent::MouseMove, 200);  // past the left end: refused
    EXPECT_EQ(form->AUDIO_JD->x(), 802);
    Mouse(form->AUDIO_JD, QEvent::MouseButtonRelease, 200);
    EXPECT_EQ(form->AUDIO_JD->x(), 802);

    preview->SOUND_buttonClick();
    EXPECT_TRUE(form->SOUND_button->isHidden());
    EXPECT_FALSE(form->Mute_button->isHidden());
    EXPECT_TRUE(form->AUDIO_JD->isHidden());
    EXPECT_TRUE(form->AUDIO_WIDTH->isHidden());
    preview->Mute_buttonClick();
    EXPECT_FALSE(form->SOUND_button->isHidden());
    EXPECT_TRUE(form->Mute_button->isHidden());
    EXPECT_FALSE(form->AUDIO_JD->isHidden());
    // Muting hides the knob without moving it, so the chosen volume returns when sound is switched
    // back on.
    EXPECT_EQ(form->AUDIO_JD->x(), 802);

    // With an empty list the knob springs back to rest on release.
    state.VideoList.clear();
    state.CurrentIndex = -1;
    Mouse(form->AUDIO_JD, QEvent::MouseButtonPress, 300);
    Mouse(form->AUDIO_JD, QEvent::MouseMove, 280);
    // The move to 782 is within the accepted range, so it is the empty list and not the limit that
    // sends the knob back.
    Mouse(form->AUDIO_JD, QEvent::MouseButtonRelease, 280);
    EXPECT_EQ(form->AUDIO_JD->x(), 812);
    // The resting bar is 45 wide, not the 40 that 812 - 772 would give, so rest is a state of its
    // own and not a drag to 812.
    EXPECT_EQ(form->AUDIO_WIDTH->width(), 45);
    preview->SOUND_buttonClick();  // nothing listed: no change
    EXPECT_FALSE(form->SOUND_button->isHidden());
}

TEST_F(PreviewWindow, LayersAreDrawnWithIndexZeroOnTopAndSnapshotsSaveWhatIsShown) {
    List({MakeTestClip("holiday.mp4", 160, 120, 3.0)});
    // Index 1 red over the left half, index 0 blue over the middle: blue wins the overlap.
    AddLayer(std::make_unique<BoxLayer>(QRect(60, 40, 40, 40), qRgb(0, 0, 255)));
    AddLayer(std::make_unique<BoxLayer>(QRect(0, 0, 80, 120), qRgb(255, 0, 0)));
    auto hidden = std::make_unique<BoxLayer>(QRect(0, 0, 160, 120), qRgb(0, 255, 0));
    // This box covers the whole frame at the bottom of the stack. Green at (150, 110), which no
    // other box touches, would mean that hidden layers are painted.
    hidden->Visible = false;
    AddLayer(std::move(hidden));

    preview->Play_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !state.FFPlayer->currentPicture().isNull(); }));
    const QImage shown = state.FFPlayer->currentPicture();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));
    // The blue box spans x 60 to 99 and the red one 0 to 79. Here x 70 lies in both and shows the
    // order, while x 90 lies in blue alone.
    EXPECT_EQ(shown.pixel(70, 50), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(90, 50), qRgb(0, 0, 255));
    EXPECT_NE(shown.pixel(150, 110), qRgb(0, 255, 0));

    const platform::IniFile ini = platform::SetupIni(state.DataFolder);
    const QString folder = state.DataFolder + "OutputPicture/";
    // The clock is replaceable, so the file name is known in advance.
    preview->now = [] { return QDateTime(QDate(2013, 5, 6), QTime(14, 20, 30)); };

    // First snapshot: the "Tips" window; unticking its box keeps it away afterwards.
    bool tipsSeen = false;
    // Armed before the click because the modal window keeps snap_buttonClick from returning; the
    // timer fires inside that window's event loop and closes it.
    QTimer::singleShot(200, [&] {
        auto* tips = qobject_cast<TForm15*>(QApplication::activeModalWidget());
        if (!tips) return;
        tipsSeen = true;
        EXPECT_EQ(tips->windowTitle(), "Tips");
        tips->CheckBox1->click();
        tips->Button1->click();
    });
    preview->snap_buttonClick();
    EXPECT_TRUE(tipsSeen);
    // The default passed is true, so false can only come from a value that was written.
    EXPECT_FALSE(ini.readBool("Setup", "SnapTips", true));
    const QString jpg = folder + "holiday(2013-05-06 14.20.30).JPG";
    ASSERT_TRUE(QFile::exists(jpg));
    QImageReader reader(jpg);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(160, 120));
    EXPECT_GT(qRed(saved.pixel(10, 10)), 220);

    // BMP chosen in the menu and remembered; no "Tips" window any more.
    preview->SnapFormatClick(false);
    EXPECT_EQ(ini.readString("Setup", "Snap", ""), "BMP");
    EXPECT_TRUE(form->BmpItem->isChecked());
    EXPECT_FALSE(form->JpegItem->isChecked());
    // No timer is armed this time. If the "Tips" window still opened, this call would not return.
    preview->snap_buttonClick();
    const QString bmp = folder + "holiday(2013-05-06 14.20.30).BMP";
    ASSERT_TRUE(QFile::exists(bmp));
    EXPECT_EQ(QImageReader(bmp).format(), "bmp");
    EXPECT_TRUE(dialogs.messages().empty());

    // Something in the way of the file: the user is told, nothing else changes.
    preview->now = [] { return QDateTime(QDate(2013, 5, 6), QTime(14, 20, 31)); };
    QDir().mkpath(folder + "holiday(2013-05-06 14.20.31).BMP");
    preview->snap_buttonClick();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "Error, picture has not been saved.");
    EXPECT_EQ(dialogs.messages()[0].caption, "Tips");

    // Nothing on screen: nothing happens.
    state.FFPlayer->stop(true);
    // Only files are counted, so the directory that blocked the previous snapshot does not enter
    // into it.
    const int files = int(QDir(folder).entryList(QDir::Files).size());
    preview->snap_buttonClick();
    EXPECT_EQ(int(QDir(folder).entryList(QDir::Files).size()), files);
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

TEST_F(PreviewWindow, SelectOutputFolderKeepsTheOldFolderWhenCancelled) {
    const platform::IniFile ini = platform::SetupIni(state.DataFolder);
    QTemporaryDir chosen;
    // Each opening of the folder dialog takes one scripted answer, and a null string plays the
    // part of Cancel.
    dialogs.folderAnswers.push_back(chosen.path());
    preview->SelectOutputFolderClick();
    EXPECT_EQ(ini.readString("Setup", "SnapDIR", ""), chosen.path());
    dialogs.folderAnswers.push_back(QString());  // cancelled
    preview->SelectOutputFolderClick();
    EXPECT_EQ(ini.readString("Setup", "SnapDIR", ""), chosen.path());
}

TEST_F(PreviewWindow, EffectsRunAfterTheLayersOnlyWhenSomeEffectIsOn) {
    List({MakeTestClip("prev_fx.mkv", 160, 120, 3.0)});
    AddLayer(std::make_unique<BoxLayer>(QRect(0, 0, 160, 120), qRgb(200, 0, 0)));
    // Atomic, so the count can be read here whichever thread runs the effects step.
    std::atomic<int> runs{0};
    preview->setEffectsStep([&](QImage& frame, const EffectSettings&) {
        ++runs;
        frame.invertPixels();  // sees the layer's red, leaves cyan
        return true;
    });
    preview->Play_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !state.FFPlayer->currentPicture().isNull(); }));
    EXPECT_EQ(state.FFPlayer->currentPicture().pixel(5, 5), qRgb(200, 0, 0));
    EXPECT_EQ(runs.load(), 0);
    state.FFPlayer->stop(true);

    EffectSettings brighter;
    // The value only has to differ from the default so that some effect counts as on; the step
    // installed above ignores the settings.
    brighter.Brightness = 10;
    state.Document.setEffects(brighter);
    preview->Play_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return runs.load() > 2; }));
    ASSERT_TRUE(WaitFor([&] { return !state.FFPlayer->currentPicture().isNull(); }));
    // Inverting the layer's (200, 0, 0) gives 255 - 200 = 55, then 255 and 255. Had the step run
    // before the layers, the box would have covered its result and the pixel would still be red.
    EXPECT_EQ(state.FFPlayer->currentPicture().pixel(5, 5), qRgb(55, 255, 255));
    // The effects step holds a reference to the local `runs`, so playback is stopped before the
    // test function ends.
    state.FFPlayer->stop(true);
}

TEST_F(PreviewWindow, ChangesToTheDocumentShowWhilePlaying) {
    // The clip is long so that its end does not come in the middle of the series of waits below.
    List({MakeTestClip("prev_live.mkv", 160, 120, 20.0)});
    preview->Play_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !state.FFPlayer->currentPicture().isNull(); }));
    const auto shows = [&](QRgb c) {
        return WaitFor([&] { return state.FFPlayer->currentPicture().pixel(5, 5) == c; });
    };
    const QRgb red = qRgb(255, 0, 0);
    // Added, hidden, shown, deleted, and each step taken back and redone: every one reaches
    // the panel at its next frame without stopping the player.
    AddLayer(std::make_unique<BoxLayer>(QRect(0, 0, 20, 20), red));
    EXPECT_TRUE(shows(red));
    state.Document.setVisible(0, false);
    // The clip's own colour at this point is not assumed; it is enough that the red has gone.
    EXPECT_TRUE(WaitFor([&] { return state.FFPlayer->currentPicture().pixel(5, 5) != red; }));
    form->UndoItem->trigger();
    EXPECT_TRUE(shows(red));
    state.Document.removeLayer(0);
    EXPECT_TRUE(WaitFor([&] { return state.FFPlayer->currentPicture().pixel(5, 5) != red; }));
    form->UndoItem->trigger();
    EXPECT_TRUE(shows(red));
    EXPECT_TRUE(Playing());
    state.FFPlayer->stop(true);
}

// Calls `shown` each time the window it watches is shown.
struct ShowHook : QObject {
    std::function<void()> shown;
    // Returning false lets the event go on to the window, so watching does not change how it is
    // shown.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show && shown) shown();
        return false;
    }
};

// The editors open on the main window's buttons and menu items as registered: the preview
// stopped, the main window hidden while the editor is modal, shown again afterwards; the
// editor's changes are steps the main window can undo and redo.
TEST_F(PreviewWindow, EditorsOpenModallyFromTheButtonsAndMenusAndTheirChangesCanBeUndone) {
    List({MakeTestClip("prev_ed.mkv", 160, 120, 3.0)});
    form->show();
    int opened = 0;
    // One window for every opening, as the composition root makes it.
    QDialog editor(form.get());
    ShowHook onShow;
    editor.installEventFilter(&onShow);
    onShow.shown = [&] {
        // The Show event comes before the dialog's modal loop is running. A zero timer moves the
        // checks and accept() into that loop, and accept() then ends it and lets the click return.
        QTimer::singleShot(0, &editor, [&] {
            ++opened;
            EXPECT_EQ(QApplication::activeModalWidget(), &editor);
            EXPECT_TRUE(form->isHidden());
            state.Document.insertLayer(0, std::make_unique<BoxLayer>(QRect(0, 0, 9, 9), 0));
            editor.accept();
        });
    };
    preview->setEditor(Preview::Editor::Shape, &editor);
    preview->Play_ButtonClick();
    ASSERT_TRUE(WaitFor([&] { return Playing(); }));
    // click() and trigger() do nothing on a disabled control, and the list was filled without
    // updating the window.
    form->ADD_SIGN_BUTTON->setEnabled(true);
    form->ADD_SIGN_BUTTON->click();
    // Can be checked at once because click() returns only after the modal editor has closed.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(form->isHidden());
    EXPECT_TRUE(WaitFor([&] { return !Playing() && form->Display->isHidden(); }));
    EXPECT_EQ(state.Document.count(), 1);
    form->AddShapeItem->setEnabled(true);
    form->AddShapeItem->trigger();
    form->PopupAddShapeItem->trigger();
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(state.Document.count(), 3);
    // No editor registered for pictures yet: the button does nothing.
    form->ADD_IMAGE_BUTTON->setEnabled(true);
    form->ADD_IMAGE_BUTTON->click();
    EXPECT_EQ(opened, 3);

    ASSERT_TRUE(form->UndoItem->isEnabled());
    EXPECT_EQ(form->UndoItem->text(), "Undo Add");
    EXPECT_FALSE(form->RedoItem->isEnabled());
    // Three openings made three undoable steps, one layer each: two undos go from 3 to 1, and one
    // redo returns to 2.
    form->UndoItem->trigger();
    form->UndoItem->trigger();
    EXPECT_EQ(state.Document.count(), 1);
    EXPECT_TRUE(form->RedoItem->isEnabled());
    form->RedoItem->trigger();
    EXPECT_EQ(state.Document.count(), 2);
    // The keys the menu shows.
    EXPECT_EQ(form->UndoItem->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_TRUE(form->RedoItem->shortcuts().contains(QKeySequence("Ctrl+Y")));
    EXPECT_TRUE(form->RedoItem->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));

    // While closing nothing opens.
    state.Closing = true;
    // The button is enabled and has an editor registered, so only the Closing flag can keep the
    // count at 3.
    form->ADD_SIGN_BUTTON->click();
    EXPECT_EQ(opened, 3);
}

// A look at the preview as the user sees it: run with --gtest_also_run_disabled_tests and
// STAMPORA_SHOWCASE_PNG set; STAMPORA_TEMPLATE may name a watermark template to play with.
TEST_F(PreviewWindow, DISABLED_Showcase) {
    const QString out = qEnvironmentVariable("STAMPORA_SHOWCASE_PNG");
    if (out.isEmpty()) GTEST_SKIP();
    const QString templ = qEnvironmentVariable("STAMPORA_TEMPLATE");
    if (!templ.isEmpty()) {
        QString error;
        TLayerList layers;
        EffectSettings effects;
        ASSERT_TRUE(LoadWatermarkTemplate(templ, layers, effects, &error)) << qPrintable(error);
        // Layers and effects from the template replace the document's together, before playback
        // starts.
        state.Document.replaceAll(std::move(layers), effects);
    }
    List({MakeTestClip("showcase.mp4", 640, 360, 6.0)});
    form->show();
    preview->Play_ButtonClick();
    QTest::qWait(1500);
    // Paused so that the window grab and the later snapshot are taken from a still picture.
    preview->Pause_ButtonClick();
    QTest::qWait(300);
    ASSERT_TRUE(form->grab().save(out));
    // As the snapshot call blocks while the "Tips" window is open, the timer is set first. An
    // output name of look.png puts the second picture in look-tips.png.
    QTimer::singleShot(300, [&] {
        if (QWidget* tips = QApplication::activeModalWidget()) {
            tips->grab().save(QString(out).replace(".png", "-tips.png"));
            tips->close();
        }
    });
    preview->snap_buttonClick();
}

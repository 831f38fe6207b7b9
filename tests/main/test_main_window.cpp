// The main window with real clips: controls at their places, the menu and its first
// states, adding through the scripted dialog, a folder and a drop, duplicates and refused
// files, selection with the mouse, scrolling, Remove and Clear, and "Preview All".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "layers/template.h"
#include "main/conversion_run.h"
#include "main/effect_window.h"
#include "main/info_window.h"
#include "main/main_window.h"
#include "main/preview.h"
#include "main/preview_all.h"
#include "main/program_windows.h"
#include "main/video_list.h"
#include "output/output_window.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "support/accessible_names.h"
#include "support/fixtures.h"

using testing_support::MakeTestClip;

namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.ProgramFolder = testing_support::BuildDir();
        state.DataFolder = data.path() + '/';
        state.Media = testing_support::LinkedMedia();
        state.FFDecoder = state.Media.decoder();
        state.FFPlayer = state.Media.player();
        form.reset();
        form = std::make_unique<TForm1>(state, dialogs);
    }
    void TearDown() override { form.reset(); }

    // Names are built from the prefix and the index, so Clips(2, "info") makes info_0.mp4 and
    // info_1.mp4, and the returned order is the order of the indexes. A failed clip is reported
    // with EXPECT, because ASSERT cannot be used in a function that returns a value.
    QStringList Clips(int n, const QString& prefix = "clip") {
        QStringList out;
        for (int i = 0; i < n; ++i) {
            const QString path =
                MakeTestClip(QString("%1_%2.mp4").arg(prefix).arg(i), 160, 120, 1.0);
            EXPECT_FALSE(path.isEmpty());
            out << path;
        }
        return out;
    }

    // The file object closes when the function returns, so the bytes are on disk before a caller
    // hands the path to the window. An existing file of the same name is overwritten.
    QString JunkFile(const QString& name, const QByteArray& bytes = "not a video at all") {
        const QString path = testing_support::TempDir() + '/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Everything that needs a current video, in one picture.
    void ExpectVideoControls(bool on) {
        EXPECT_EQ(form->DELETE_Button->isEnabled(), on);
        EXPECT_EQ(form->RemoveItem->isEnabled(), on);
        EXPECT_EQ(form->FileInformationItem->isEnabled(), on);
        EXPECT_EQ(form->clear_button->isEnabled(), on);
        EXPECT_EQ(form->ClearItem->isEnabled(), on);
        EXPECT_EQ(form->RUN_Button->isEnabled(), on);
        EXPECT_EQ(form->StartWatermarkingItem->isEnabled(), on);
        EXPECT_EQ(form->EFFECT_BUTTON->isEnabled(), on);
        for (QWidget* b : {form->ADD_TEXT_BUTTON, form->ADD_IMAGE_BUTTON, form->ADD_SIGN_BUTTON})
            EXPECT_EQ(b->isEnabled(), on);
        for (QAction* a : {form->AddTextItem, form->AddImageItem, form->AddShapeItem})
            EXPECT_EQ(a->isEnabled(), on);
        // These three do not depend on the argument, since nothing plays in these tests: Stop is
        // off, and Play is shown where Pause would be. Whether Play is enabled is left to the
        // callers, because after Clear it stays enabled with an empty list.
        EXPECT_FALSE(form->Stop_Button->isEnabled());
        EXPECT_TRUE(form->Pause_Button->isHidden());
        EXPECT_FALSE(form->Play_Button->isHidden());
    }

    // Waits for the add going on: the files are read on the prober's thread.
    void Settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Adding(); }, 30000));
    }

    // Returns the row of the single highlighted video, -1 if there is none and -2 if there are
    // several. A highlight left behind therefore fails a test: with rows 0 and 2 both marked the
    // result is -2, not 2.
    int Highlighted() const {
        int found = -1, count = 0;
        for (size_t i = 0; i < state.VideoList.size(); ++i) {
            if (state.VideoList[i]->Highlighted) {
                found = int(i);
                ++count;
            }
        }
        return count == 1 ? found : (count == 0 ? -1 : -2);
    }

    QTemporaryDir data;
    AppState state;
    platform::ScriptedDialogs dialogs;
    // Declared last so that it is destroyed first, before the state and the dialogs.
    std::unique_ptr<TForm1> form;
};

}  // namespace

TEST_F(MainWindowTest, ControlsSitAtTheirPlaces) {
    EXPECT_EQ(form->size(), QSize(837, 520));
    EXPECT_EQ(form->windowTitle(), "Tirel Stampora Pro");
    // Some rectangles overlap on purpose: Play and Pause share one place, as do Mute_button and
    // SOUND_button. ScrollBox1 covers x from 417 to 433, inside the right edge of PaintBox1, which
    // ends at 434.
    struct Place {
        QWidget* w;
        QRect r;
    } places[] = {
        {form->bsSkinMainMenuBar1, {0, 0, 837, 22}}, {form->ADD_Button, {0, 24, 150, 58}},
        {form->DELETE_Button, {152, 24, 136, 58}},   {form->clear_button, {290, 24, 145, 58}},
        {form->PaintBox1, {1, 81, 434, 408}},        {form->ScrollBox1, {417, 83, 17, 408}},
        {form->Display, {436, 47, 400, 300}},        {form->Play_Button, {448, 377, 25, 25}},
        {form->Pause_Button, {448, 377, 25, 25}},    {form->Stop_Button, {481, 377, 25, 25}},
        {form->JD_Button, {445, 357, 13, 14}},       {form->snap_button, {528, 377, 21, 25}},
        {form->snot_button, {550, 377, 13, 25}},     {form->EFFECT_BUTTON, {585, 377, 25, 25}},
        {form->Mute_button, {742, 377, 25, 25}},     {form->SOUND_button, {742, 377, 25, 25}},
        {form->AUDIO_WIDTH, {772, 384, 45, 10}},     {form->AUDIO_JD, {812, 383, 10, 10}},
        {form->ADD_TEXT_BUTTON, {449, 425, 87, 33}}, {form->ADD_IMAGE_BUTTON, {545, 425, 87, 33}},
        {form->ADD_SIGN_BUTTON, {641, 425, 87, 33}}, {form->RUN_Button, {745, 433, 82, 82}},
        {form->VynButton2, {0, 492, 162, 28}},       {form->VynButton3, {164, 492, 163, 28}},
        {form->VynButton1, {329, 492, 106, 28}},
    };
    for (const Place& p : places) EXPECT_EQ(p.w->geometry(), p.r) << p.w->metaObject()->className();
    // Kept out of the table because just the width and the position are fixed here, not the
    // height.
    EXPECT_EQ(form->JD_WIDTH->width(), 0);
    EXPECT_EQ(form->JD_WIDTH->pos(), QPoint(446, 357));
    EXPECT_EQ(state.CurrentIndex, -1);
    EXPECT_FALSE(form->Play_Button->isEnabled());
    ExpectVideoControls(false);
    // isHidden() reads the widget's own flag, so it gives a useful answer although the form itself
    // has not been shown. isVisible() would be false for every child.
    EXPECT_TRUE(form->ScrollBox1->isHidden());
    EXPECT_TRUE(form->Display->isHidden());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
    EXPECT_FALSE(form->Timer_close->isActive());
    EXPECT_EQ(form->Timer_close->interval(), 1000);
}

TEST_F(MainWindowTest, MenuItemsInOrderWithTheirFirstStates) {
    const QList<QAction*> menus = form->bsSkinMainMenuBar1->actions();
    QStringList titles;
    // Each title shows as written, its first letter opening it with Alt.
    for (QAction* m : menus) titles << m->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Tools", "&Help"}));
    const auto items = [&](int i) {
        QStringList out;
        for (QAction* a : menus[i]->menu()->actions())
            out << (a->isSeparator() ? QString("-") : a->text());
        return out;
    };
    EXPECT_EQ(items(0),
              QStringList({"Add Files", "Add Folder", "File Information", "Start Watermarking", "-",
                           "Save Watermark...", "Load Watermark...", "-", "Close"}));
    // Undo and redo of the watermark follow the items of the list, nothing to undo at start.
    EXPECT_EQ(items(1), QStringList({"Remove", "Clear", "-", "Add Text", "Add Image", "Add Shape",
                                     "-", "Undo", "Redo", "-",
                                     "Scale the watermark with each video", "Preview All"}));
    // A new design scales with each video; there is nothing to preview yet.
    EXPECT_TRUE(form->ScaleWithVideoItem->isChecked());
    EXPECT_FALSE(form->PreviewAllItem->isEnabled());
    EXPECT_FALSE(form->UndoItem->isEnabled());
    EXPECT_FALSE(form->RedoItem->isEnabled());
    EXPECT_EQ(items(2), QStringList({"Option", "After Done"}));
    EXPECT_EQ(items(3),
              QStringList({"Help Content", "Support", "Product Info", "Check Update", "About"}));
    EXPECT_FALSE(form->CheckUpdateItem->isVisible());
    EXPECT_TRUE(form->AddFilesItem->isEnabled());
    EXPECT_TRUE(form->OptionItem->isEnabled());

    // "After Done": six radio items, "Open Destination Folder" at start, each tells the run.
    const QList<QAction*> after = form->AfterDoneGroup->actions();
    ASSERT_EQ(after.size(), 6);
    EXPECT_EQ(after[2]->text(), "Open Destination Folder");
    EXPECT_TRUE(after[2]->isChecked());
    after[5]->trigger();
    EXPECT_EQ(form->conversionRun()->afterDone(), 5);
    EXPECT_FALSE(after[2]->isChecked());
    after[0]->trigger();
    EXPECT_EQ(form->conversionRun()->afterDone(), 0);

    // Row menu.
    QStringList popup;
    for (QAction* a : form->PopupMenu1->actions()) popup << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(popup,
              QStringList({"Preview", "-", "Add Text", "Add Image", "Add Shape", "Convert to..."}));
}

// The program's windows as the composition root makes them: the "After Done" choice is one
// value whether it is made in the menu or in the options window (Cancel puts it back in both),
// and the run acts on it.
TEST_F(MainWindowTest, TheAfterDoneChoiceIsOneInTheMenuTheOptionsWindowAndTheRun) {
    form.reset();
    ProgramWindows windows(state, dialogs);
    TForm1& main = windows.Main;
    Toption_form& options = windows.Options;
    const QList<QAction*> after = main.AfterDoneGroup->actions();
    const auto checked = [&] {
        for (QAction* a : after)
            if (a->isChecked()) return a->data().toInt();
        return -1;
    };
    EXPECT_EQ(checked(), 2);
    EXPECT_EQ(options.afterDone(), 2);
    after[4]->trigger();
    EXPECT_EQ(options.afterDone(), 4);
    EXPECT_EQ(main.conversionRun()->afterDone(), 4);

    options.FormActivate();
    testing_support::Control<QComboBox>(options, "ComboBox1")->setCurrentIndex(1);
    EXPECT_EQ(checked(), 1);
    EXPECT_EQ(main.conversionRun()->afterDone(), 1);
    testing_support::Control<QAbstractButton>(options, "CANCEL_BUTTON")->click();
    EXPECT_EQ(checked(), 4);
    EXPECT_EQ(main.conversionRun()->afterDone(), 4);

    // "Option" and "About" open the one window of each, every time.
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, &options, [&] { options.reject(); });
        main.OptionItem->trigger();
        QTimer::singleShot(0, &windows.About, [&] { windows.About.reject(); });
        main.AboutItem->trigger();
    }
    EXPECT_EQ(main.findChildren<Toption_form*>().size(), 1);
    EXPECT_EQ(main.findChildren<TABOUT_Form*>().size(), 1);
}

TEST_F(MainWindowTest, SnapSettingPicksTheSnapshotFormat) {
    // The comparison is exact, including case: "JPEG" or a missing key checks JpegItem, and other
    // values, even "jpeg", check BmpItem. The null case must stay first, because the later cases
    // write the key and none of them removes it.
    struct Case {
        const char* value;
        bool jpeg;
    } cases[] = {{nullptr, true}, {"JPEG", true}, {"BMP", false}, {"bmp", false}, {"jpeg", false}};
    const platform::IniFile ini = platform::SetupIni(state.DataFolder);
    for (const Case& c : cases) {
        if (c.value) {
            ASSERT_TRUE(ini.writeString("Setup", "Snap", c.value));
        }
        // A new form for each case, since the setting is read while the form is being built.
        TForm1 f(state, dialogs);
        EXPECT_EQ(f.JpegItem->isChecked(), c.jpeg) << (c.value ? c.value : "(none)");
        EXPECT_EQ(f.BmpItem->isChecked(), !c.jpeg) << (c.value ? c.value : "(none)");
    }
}

TEST_F(MainWindowTest, AddThroughTheDialogSelectsTheLastVideo) {
    const QStringList clips = Clips(3);
    dialogs.fileAnswers.push_back(clips);
    form->ADD_Button->click();
    Settle();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].kind, "openFiles");
    EXPECT_EQ(dialogs.shown[0].text, videolist::VideoFileFilter());
    EXPECT_EQ(dialogs.shown[0].filterIndex, videolist::VideoFilterIndex());
    ASSERT_EQ(state.VideoList.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(state.VideoList[size_t(i)]->SourcePath, clips[i]);
    EXPECT_EQ(state.VideoList[0]->Width, 160);
    EXPECT_FALSE(state.VideoList[0]->Thumbnail.isNull());
    EXPECT_EQ(state.CurrentIndex, 2);
    EXPECT_EQ(Highlighted(), 2);
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(form->Play_Button->isEnabled());
    ExpectVideoControls(true);

    // Cancel does nothing.
    form->AddFilesItem->trigger();
    Settle();
    EXPECT_EQ(state.VideoList.size(), 3u);
}

TEST_F(MainWindowTest, DuplicatesAndRefusedFilesAreReportedNotAdded) {
    const QStringList clips = Clips(2);
    dialogs.fileAnswers.push_back({clips[0]});
    form->ADD_Button->click();
    Settle();
    ASSERT_EQ(state.VideoList.size(), 1u);

    // Another case is another path; the same path is a duplicate; junk is refused.
    const QString junk = JunkFile("junk.mp4");
    const QString still = testing_support::MakeClip(
        "still.png", {"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1"});
    const QString upper = testing_support::TempDir() + "/CLIP_0.MP4";
    ASSERT_TRUE(QFile::copy(clips[0], upper));
    dialogs.fileAnswers.push_back({clips[0], junk, clips[1], still, upper, "/no/such/file.mp4"});
    form->ADD_Button->click();
    Settle();
    ASSERT_EQ(state.VideoList.size(), 3u);
    EXPECT_EQ(state.VideoList[1]->SourcePath, clips[1]);
    EXPECT_EQ(state.VideoList[2]->SourcePath, upper);
    const auto msgs = dialogs.messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].caption, "Tips");
    EXPECT_EQ(msgs[0].text, "Stampora Pro does not recognizing files (3):\r\r" + junk + "\r" +
                                still + "\r/no/such/file.mp4\r");
    EXPECT_EQ(msgs[1].caption, "Tips");
    EXPECT_EQ(
        msgs[1].text,
        "Below file has been added to list, please don't repeat the adding.\r\r" + clips[0] + "\r");
    EXPECT_EQ(state.CurrentIndex, 2);
}

TEST_F(MainWindowTest, AllDuplicatesStillMoveTheSelectionToTheLastRow) {
    const QStringList clips = Clips(3);
    dialogs.fileAnswers.push_back(clips);
    form->ADD_Button->click();
    Settle();
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 40));
    ASSERT_EQ(state.CurrentIndex, 0);
    dialogs.fileAnswers.push_back({clips[1]});
    form->ADD_Button->click();
    Settle();
    EXPECT_EQ(state.VideoList.size(), 3u);
    EXPECT_EQ(state.CurrentIndex, 2);
    EXPECT_EQ(Highlighted(), 2);
}

// Fifty files read for the list: the add returns at once and the list fills in as each file
// is ready while the window goes on answering (no event loop runs inside another). A click
// during the add is handled once, where it lands; a second add joins the first, and the one
// summary comes at the end. No run starts while files are still read.
TEST_F(MainWindowTest, FiftyFilesAreReadWhileTheWindowAnswers) {
    const QString clip = Clips(1, "fifty")[0];
    QStringList names;
    for (int i = 0; i < 50; ++i) {
        const QString p = testing_support::TempDir() + QString("/fifty_%1.mp4").arg(i);
        QFile::remove(p);
        ASSERT_TRUE(QFile::copy(clip, p));
        names << p;
    }
    const QString junk = JunkFile("fifty_junk.mp4");

    // The window's own event loop runs (no test loop that sleeps between turns); a zero timer
    // counts its turns and the longest wait between two of them.
    int turns = 0;
    qint64 longest = 0;
    QElapsedTimer gap;
    const auto runUntil = [&](const std::function<bool()>& done) {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++turns;
            longest = std::max(longest, gap.restart());
            if (done()) loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        gap.start();
        tick.start();
        loop.exec();
    };
    QElapsedTimer asked;
    asked.start();
    form->AddVideoFiles(names, AddWay::Drop);
    EXPECT_LT(asked.elapsed(), 250);
    EXPECT_TRUE(form->Adding());
    EXPECT_LT(state.VideoList.size(), 50u);

    runUntil([&] { return state.VideoList.size() >= 3; });
    ASSERT_GE(state.VideoList.size(), 3u);
    ASSERT_TRUE(form->Adding()) << "the files were read before the test could click";
    EXPECT_FALSE(form->RUN_Button->isEnabled());
    EXPECT_FALSE(form->StartWatermarkingItem->isEnabled());
    // The first row clicked and removed, once.
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(state.CurrentIndex, 0);
    const size_t before = state.VideoList.size();
    form->DELETE_Button->click();
    EXPECT_EQ(state.VideoList.size(), before - 1);
    // Another add while this one goes on: a refused file and one already asked for.
    dialogs.fileAnswers.push_back({junk, names[10]});
    form->ADD_Button->click();
    EXPECT_TRUE(dialogs.messages().empty());
    runUntil([&] { return !form->Adding(); });
    Settle();

    ASSERT_EQ(state.VideoList.size(), 49u);
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(state.VideoList[size_t(i - 1)]->SourcePath, names[i]) << i;
    const auto msgs = dialogs.messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, "Stampora Pro does not recognizing file: 1\r\r" + junk + "\r");
    EXPECT_EQ(msgs[1].text,
              "Below file has been added to list, please don't repeat the adding.\r\r" + names[10] +
                  "\r");
    EXPECT_EQ(state.CurrentIndex, 48);
    EXPECT_EQ(Highlighted(), 48);
    ExpectVideoControls(true);
    // The loop kept turning: many turns, none of them held up for long.
    EXPECT_GT(turns, 100);
    EXPECT_LT(longest, 250) << "the longest wait between two turns of the event loop, in ms";
}

TEST_F(MainWindowTest, FolderTakesVideoExtensionsOnlyAndSkipsSubfolders) {
    QTemporaryDir folder;
    const QStringList clips = Clips(2, "folder");
    ASSERT_TRUE(QFile::copy(clips[0], folder.path() + "/a.mp4"));
    ASSERT_TRUE(QFile::copy(clips[1], folder.path() + "/b.MKV.txt"));  // wrong extension
    ASSERT_TRUE(QFile::copy(clips[1], folder.path() + "/.hidden.mp4"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub.mp4"));
    QFile::copy(clips[1], folder.path() + "/sub.mp4/c.mp4");
    // A VP9 WebM, as browsers and phones save them.
    const QString webm = testing_support::MakeClip(
        "folder.webm", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:d=1", "-c:v",
                        "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"});
    ASSERT_TRUE(QFile::copy(webm, folder.path() + "/w.webm"));
    dialogs.folderAnswers.push_back(folder.path());
    form->AddFolderItem->trigger();
    Settle();
    EXPECT_EQ(dialogs.shown[0].kind, "folder");
    EXPECT_EQ(dialogs.shown[0].caption, "Please Select Folder...");
    ASSERT_EQ(state.VideoList.size(), 2u);
    EXPECT_EQ(state.VideoList[0]->SourcePath, folder.path() + "/a.mp4");
    EXPECT_EQ(state.VideoList[1]->SourcePath, folder.path() + "/w.webm");
    const auto msgs = dialogs.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text,
              "Stampora Pro does not recognizing file: 1\r\r" + folder.path() + "/b.MKV.txt\r");

    // Cancel does nothing.
    form->AddFolderItem->trigger();
    Settle();
    EXPECT_EQ(state.VideoList.size(), 2u);
}

TEST_F(MainWindowTest, TwelveRefusedFilesListNineNames) {
    QStringList junk;
    for (int i = 0; i < 12; ++i)
        junk << JunkFile(QString("bad%1.avi").arg(i), QByteArray(64, char(i)));
    form->AddVideoFiles(junk, AddWay::Drop);
    Settle();
    EXPECT_TRUE(state.VideoList.empty());
    const auto msgs = dialogs.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].text.startsWith("Stampora Pro does not recognizing files (12):\r\r"));
    EXPECT_TRUE(msgs[0].text.endsWith(junk[8] + "\r......"));
    EXPECT_FALSE(msgs[0].text.contains(junk[9]));
    // Nothing listed: nothing enabled.
    ExpectVideoControls(false);
}

TEST_F(MainWindowTest, MouseSelectsRowsAndAClickBelowTheLastKeepsTheSelection) {
    dialogs.fileAnswers.push_back(Clips(3));
    form->ADD_Button->click();
    Settle();
    form->Display->show();
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 81 + 10));
    EXPECT_EQ(state.CurrentIndex, 1);
    EXPECT_EQ(Highlighted(), 1);
    EXPECT_TRUE(form->Display->isHidden());
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 81 * 3 + 20));
    EXPECT_EQ(state.CurrentIndex, 1);
    EXPECT_EQ(Highlighted(), 1);
}

TEST_F(MainWindowTest, ScrollBarFromSixRowsAndWheelSteps) {
    const QStringList clips = Clips(6, "many");
    form->AddVideoFiles(clips.mid(0, 5), AddWay::Drop);
    Settle();
    EXPECT_TRUE(form->ScrollBox1->isHidden());
    form->AddVideoFiles(clips.mid(5), AddWay::Drop);
    Settle();
    EXPECT_FALSE(form->ScrollBox1->isHidden());
    EXPECT_EQ(form->ScrollBox1->maximum(), 6 * 81 - 408);

    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(100, 100), form->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.get(), &e);
    };
    wheel(-120);
    EXPECT_EQ(form->ListScroll(), 30);
    wheel(-120);
    wheel(120);
    EXPECT_EQ(form->ListScroll(), 30);
    wheel(-240 * 4);
    EXPECT_EQ(form->ListScroll(), 78);  // clamped at the end

    // Hit tests add the scroll position: the top of the view is now inside row 0.
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(state.CurrentIndex, 1);  // 10 + 78 = 88: row 1
}

TEST_F(MainWindowTest, RemoveAndClearReturnToTheEmptyState) {
    dialogs.fileAnswers.push_back(Clips(3));
    form->ADD_Button->click();
    Settle();
    // Remove the last: the one before it becomes current.
    form->DELETE_Button->click();
    EXPECT_EQ(state.VideoList.size(), 2u);
    EXPECT_EQ(state.CurrentIndex, 1);
    EXPECT_EQ(Highlighted(), 1);
    // Remove the first: the current index stays, now on the next video.
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 10));
    const QString second = state.VideoList[1]->SourcePath;
    form->RemoveItem->trigger();
    ASSERT_EQ(state.VideoList.size(), 1u);
    EXPECT_EQ(state.CurrentIndex, 0);
    EXPECT_EQ(state.VideoList[0]->SourcePath, second);
    ExpectVideoControls(true);
    // Removing the last video: empty state, Play disabled.
    form->DELETE_Button->click();
    EXPECT_TRUE(state.VideoList.empty());
    EXPECT_EQ(state.CurrentIndex, -1);
    ExpectVideoControls(false);
    EXPECT_FALSE(form->Play_Button->isEnabled());
    // Remove with nothing current does nothing.
    form->DELETE_Button->click();

    dialogs.fileAnswers.push_back(Clips(2));
    form->ADD_Button->click();
    Settle();
    form->Display->show();
    form->clear_button->click();
    EXPECT_TRUE(state.VideoList.empty());
    EXPECT_EQ(state.CurrentIndex, -1);
    ExpectVideoControls(false);
    // Clear is the same empty state as Remove of the last video: nothing to play.
    EXPECT_FALSE(form->Play_Button->isEnabled());
    EXPECT_TRUE(form->Display->isHidden());
}

TEST_F(MainWindowTest, InfoWindowReadsTheCurrentFile) {
    dialogs.fileAnswers.push_back(Clips(1, "info"));
    form->ADD_Button->click();
    Settle();
    ASSERT_EQ(state.CurrentIndex, 0);
    ASSERT_TRUE(form->INFO_form->LoadCurrent());
    EXPECT_EQ(form->INFO_form->Edit1->text(), "info_0.mp4");
    EXPECT_EQ(form->INFO_form->edit8->text(), "160 X 120 pixels");
    EXPECT_EQ(form->INFO_form->edit9->text(), "25 fps");
    EXPECT_EQ(form->INFO_form->edit7->text(), "h264");
    EXPECT_FALSE(form->INFO_form->edit13->text().isEmpty());
    EXPECT_EQ(form->INFO_form->size(), QSize(444, 510));
    EXPECT_EQ(form->INFO_form->windowTitle(), "Video Info");
    // Return presses OK, also from a field that has the focus.
    form->INFO_form->setResult(QDialog::Rejected);
    form->INFO_form->show();
    QTest::keyClick(form->INFO_form->edit8, Qt::Key_Return);
    EXPECT_FALSE(form->INFO_form->isVisible());
    EXPECT_EQ(form->INFO_form->result(), int(QDialog::Accepted));

    // A file that is gone: the window does not open.
    state.VideoList[0]->SourcePath = testing_support::TempDir() + "/gone.mp4";
    EXPECT_FALSE(form->INFO_form->LoadCurrent());
    EXPECT_EQ(form->INFO_form->exec(), int(QDialog::Rejected));
}

TEST_F(MainWindowTest, MoreLinkOpensTheInfoWindowOfTheClickedRow) {
    dialogs.fileAnswers.push_back(Clips(2, "more"));
    form->ADD_Button->click();
    Settle();
    QWidget* opened = nullptr;
    QString shownName;
    // Closes the window as soon as it is up.
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal;
            shownName = form->INFO_form->Edit1->text();
            modal->close();
            watcher.stop();
        }
    });
    watcher.start();
    // "More..." of the first row: the press selects the row, the release opens its facts.
    QTest::mouseMove(form->PaintBox1, QPoint(360, 62));
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(360, 62));
    EXPECT_EQ(state.CurrentIndex, 0);
    EXPECT_EQ(opened, form->INFO_form);
    EXPECT_EQ(shownName, "more_0.mp4");
}

// A second start of the program with files (a file manager's "Open with") hands them over: they
// arrive in the running window's list as a first start's files do, but not while a window of
// the program is modal.
TEST_F(MainWindowTest, ASecondStartsFilesArriveInTheList) {
    // A name of its own keeps the test apart from a copy of the program that may be running.
    const QString name = QStringLiteral("Stampora_Software_test_mainwindow");
    platform::SingleInstance guard(name);
    // The first instance must hold the name before the others try, or they would become the first
    // themselves and hand nothing over.
    ASSERT_TRUE(guard.acquire());
    form->ListenToLaterStarts(guard);
    form->show();
    const QStringList clips = Clips(2, "handed");

    platform::SingleInstance second(name);
    // false means that the name is taken, and the paths go to the instance that holds it.
    EXPECT_FALSE(second.acquire({clips[0]}));
    // The files arrive through the event loop, so the test has to let it run, here for at most ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.VideoList.size() == 1; }, 10000));
    EXPECT_EQ(state.VideoList[0]->SourcePath, clips[0]);
    EXPECT_EQ(state.CurrentIndex, 0);

    // While a question is open the files wait, and come in when it closes.
    QDialog question(form.get());
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    platform::SingleInstance third(name);
    EXPECT_FALSE(third.acquire({clips[1], data.path() + "/missing.mp4"}));
    // Events are processed during these 300 ms, so files added too early would show in the next
    // check.
    QTest::qWait(300);
    EXPECT_EQ(state.VideoList.size(), 1u);
    EXPECT_TRUE(dialogs.messages().empty());
    question.accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.VideoList.size() == 2; }, 10000));
    EXPECT_EQ(state.VideoList[1]->SourcePath, clips[1]);
    // The name that could not be used is told as a dropped one would be.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.contains("missing.mp4"))
        << dialogs.messages()[0].text.toStdString();
    form->hide();
}

TEST_F(MainWindowTest, CloseSetsClosingAndStopsPainting) {
    form->show();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(state.Closing);
}

// Closing (File > Close, the close box) with a design never saved asks first: "Yes" saves
// through Save Watermark... and closes (a save called off keeps the window), "No" closes,
// "Cancel" stays. An empty design, or one just saved or loaded, closes without a word.
TEST_F(MainWindowTest, ClosingAnUnsavedDesignAsksToSaveIt) {
    const QString dir = testing_support::MakeFolder("closing");
    struct Case {
        const char* name;
        std::vector<platform::MsgResult> answers;
        QStringList saveAs;  // the save dialog's answer, empty: called off
        bool asked, closes, saved;
    };
    const Case cases[] = {
        {"yes saves and closes",
         {platform::MsgResult::Yes},
         {dir + "/kept.json"},
         true,
         true,
         true},
        {"yes, the save called off", {platform::MsgResult::Yes}, {}, true, false, false},
        {"no closes", {platform::MsgResult::No}, {}, true, true, false},
        {"cancel stays", {platform::MsgResult::Cancel}, {}, true, false, false},
    };
    for (const Case& c : cases) {
        for (bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closeBox ? " (close box)" : " (File > Close)"));
            QFile::remove(dir + "/kept.json");
            form.reset();
            form = std::make_unique<TForm1>(state, dialogs);
            state.Document.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"mine"}));
            dialogs.shown.clear();
            dialogs.messageAnswers = {c.answers.begin(), c.answers.end()};
            if (!c.saveAs.isEmpty()) dialogs.fileAnswers.push_back(c.saveAs);
            QSignalSpy closed(form.get(), &TForm1::closed);
            form->show();
            if (closeBox) {
                form->close();
            } else {
                form->CloseItem->trigger();
            }
            ASSERT_EQ(dialogs.messages().size(), 1u);
            EXPECT_EQ(dialogs.messages()[0].text, "Save the watermark?");
            EXPECT_EQ(dialogs.messages()[0].caption, "Tips");
            EXPECT_EQ(dialogs.messages()[0].buttons, platform::MsgButtons::YesNoCancel);
            EXPECT_EQ(form->isVisible(), !c.closes);
            EXPECT_EQ(state.Closing, c.closes);
            EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
            EXPECT_EQ(QFileInfo::exists(dir + "/kept.json"), c.saved);
            form->hide();
            while (state.Document.count() > 0) state.Document.removeLayer(0);
        }
    }

    // Nothing to lose: an empty design, a saved one, a loaded one.
    dialogs.shown.clear();
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        form.reset();
        form = std::make_unique<TForm1>(state, dialogs);
        if (way == 1) {
            state.Document.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"saved"}));
            dialogs.fileAnswers.push_back({dir + "/saved.json"});
            form->SaveWatermarkItem->trigger();
        } else if (way == 2) {
            dialogs.fileAnswers.push_back({dir + "/saved.json"});
            form->LoadWatermarkItem->trigger();
            ASSERT_EQ(state.Document.count(), 1);
        }
        form->show();
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(dialogs.messages().empty());
        // A change after the save is unsaved again.
        if (way == 2) {
            form.reset();
            form = std::make_unique<TForm1>(state, dialogs);
            dialogs.fileAnswers.push_back({dir + "/saved.json"});
            form->LoadWatermarkItem->trigger();
            state.Document.setVisible(0, false);
            dialogs.messageAnswers = {platform::MsgResult::No};
            form->show();
            EXPECT_TRUE(form->close());
            EXPECT_EQ(dialogs.messages().size(), 1u);
        }
    }
}

TEST_F(MainWindowTest, DestructionFreesListsInOrder) {
    dialogs.fileAnswers.push_back(Clips(2));
    form->ADD_Button->click();
    Settle();
    form.reset();
    EXPECT_TRUE(state.VideoList.empty());
}

// A watermark saved from the window, read back by the window and by stampora-cli; a file that
// cannot be read changes nothing.
TEST_F(MainWindowTest, SaveAndLoadWatermarkRoundTripAndBadFilesChangeNothing) {
    const QString dir = testing_support::MakeFolder("marks");
    const QString below = testing_support::MakeFolder("marks/art");
    const QString outside = testing_support::MakeFolder("pictures");
    QImage logo(32, 16, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(below + "/logo.png"));
    ASSERT_TRUE(logo.save(outside + "/far.png"));

    WatermarkDocument& doc = state.Document;
    auto text = std::make_unique<TTextLayer>(QStringList{"Stampora", "2"});
    text->Settings = DefaultTextSettings();
    text->Settings.X = 33.5;
    doc.insertLayer(0, std::move(text));
    doc.insertLayer(1, std::make_unique<TImageLayer>(QImage(), below + "/logo.png"));
    doc.insertLayer(2, std::make_unique<TImageLayer>(QImage(), outside + "/far.png"));
    doc.setVisible(2, false);
    EffectSettings fx;
    fx.Mosaic = 4;
    doc.setEffects(fx);
    const QByteArray before = WriteWatermarkTemplate(doc.layers(), doc.effects(), "/");

    // Saved without an extension: ".json" is added.
    dialogs.fileAnswers.push_back({dir + "/mark"});
    form->SaveWatermarkItem->trigger();
    const QString file = dir + "/mark.json";
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(dialogs.messages().empty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray json = f.readAll();
    EXPECT_TRUE(json.contains("\"FileName\": \"art/logo.png\"")) << json.constData();
    EXPECT_TRUE(json.contains(("\"FileName\": \"" + outside + "/far.png\"").toUtf8()));

    // The same file burns from a script.
    const testing_support::CliResult cli =
        testing_support::RunCli({"render", "--template", file, "--time", "0", "--size", "160x120",
                                 "-o", testing_support::TempDir() + "/mark.png"});
    EXPECT_EQ(cli.status, 0) << cli.err.toStdString();

    // Loaded over something else: exactly what was saved, as one step that can be undone.
    doc.replaceAll({}, {});
    dialogs.fileAnswers.push_back({file});
    form->LoadWatermarkItem->trigger();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(WriteWatermarkTemplate(doc.layers(), doc.effects(), "/"), before);
    EXPECT_EQ(form->UndoItem->text(), "Undo Load Watermark");
    form->UndoItem->trigger();
    EXPECT_EQ(doc.count(), 0);
    form->RedoItem->trigger();
    EXPECT_EQ(doc.count(), 3);

    // Unreadable or not a template: told why, nothing changed, no step added.
    const QString cases[] = {dir + "/nothing-here.json", JunkFile("junk.json", "{\"layers\": 7"),
                             JunkFile("foreign.json", "{\"title\": \"x\"}")};
    const QString undo = form->UndoItem->text();
    for (const QString& bad : cases) {
        dialogs.shown.clear();
        dialogs.fileAnswers.push_back({bad});
        form->LoadWatermarkItem->trigger();
        ASSERT_EQ(dialogs.messages().size(), 1u) << bad.toStdString();
        EXPECT_TRUE(dialogs.messages()[0].text.startsWith("The watermark could not be loaded.\n"));
        EXPECT_TRUE(dialogs.messages()[0].text.contains(QFileInfo(bad).fileName()))
            << dialogs.messages()[0].text.toStdString();
        EXPECT_EQ(WriteWatermarkTemplate(doc.layers(), doc.effects(), "/"), before);
        EXPECT_EQ(form->UndoItem->text(), undo);
    }

    // Naming pictures that are gone (one of them twice): the rest loads, the missing files are
    // named once, and the layers keep their names, so the design saves back unchanged.
    const QString gone = dir + "/gone.json";
    QFile g(gone);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    const QByteArray goneJson = QByteArray(json)
                                    .replace("art/logo.png", "art/missing.png")
                                    .replace((outside + "/far.png").toUtf8(), "art/missing.png");
    g.write(goneJson);
    g.close();
    dialogs.shown.clear();
    dialogs.fileAnswers.push_back({gone});
    form->LoadWatermarkItem->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const QString told = dialogs.messages()[0].text;
    EXPECT_EQ(told.count("missing.png"), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(below + "/missing.png")));
    ASSERT_EQ(doc.count(), 3);
    EXPECT_EQ(dynamic_cast<const TTextLayer*>(doc.layer(0))->Settings.X, 33.5);
    EXPECT_TRUE(dynamic_cast<const TImageLayer*>(doc.layer(1))->Picture.isNull());
    EXPECT_EQ(doc.effects().Mosaic, 4);
    dialogs.fileAnswers.push_back({dir + "/again.json"});
    form->SaveWatermarkItem->trigger();
    QFile again(dir + "/again.json");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), goneJson);
    // A script's burn still refuses it: a picture that is gone is not quietly left out there.
    const testing_support::CliResult refused =
        testing_support::RunCli({"render", "--template", gone, "--time", "0", "--size", "160x120",
                                 "-o", testing_support::TempDir() + "/gone.png"});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.err.contains("file not found")) << refused.err.toStdString();
    dialogs.fileAnswers.push_back({file});
    form->LoadWatermarkItem->trigger();
    ASSERT_EQ(WriteWatermarkTemplate(doc.layers(), doc.effects(), "/"), before);

    // A folder that cannot take the file: told, and no file half written.
    dialogs.shown.clear();
    dialogs.fileAnswers.push_back({dir + "/no-such-folder/mark.json"});
    form->SaveWatermarkItem->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith("The watermark has not been saved.\n"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/no-such-folder"));

    // Cancelled dialogs do nothing.
    dialogs.shown.clear();
    form->SaveWatermarkItem->trigger();
    form->LoadWatermarkItem->trigger();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(doc.count(), 3);
}

// Each key does what its menu item or button does while the window is the active one, in the
// order a user would press them: a video added, played, paused, removed.
TEST_F(MainWindowTest, KeysDoWhatTheirItemsAndButtonsDo) {
    const QString clip = Clips(1, "keys").first();
    // No help page here, so F1 tells that instead of starting a browser.
    state.ProgramFolder = testing_support::MakeFolder("no-help") + '/';
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto lastShown = [&](const char* kind, const QString& caption) {
        return [&, kind, caption] {
            return !dialogs.shown.empty() && dialogs.shown.back().kind == kind &&
                   dialogs.shown.back().caption == caption;
        };
    };
    const auto menuOpen = [&](int i) {
        return [&, i] { return form->bsSkinMainMenuBar1->actions()[i]->menu()->isVisible(); };
    };
    struct Press {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> before;
        std::function<bool()> done;
    } presses[] = {
        {"Ctrl+O adds videos", Qt::Key_O, Qt::ControlModifier,
         [&] { dialogs.fileAnswers.push_back({clip}); },
         [&] { return !form->Adding() && state.VideoList.size() == 1 && state.CurrentIndex == 0; }},
        {"Space plays",
         Qt::Key_Space,
         Qt::NoModifier,
         {},
         [&] { return form->preview()->Playing(); }},
        {"Space pauses",
         Qt::Key_Space,
         Qt::NoModifier,
         {},
         [&] { return !form->preview()->Playing() && !form->Play_Button->isHidden(); }},
        {"Delete removes the selected video",
         Qt::Key_Delete,
         Qt::NoModifier,
         {},
         [&] { return state.VideoList.empty() && state.CurrentIndex == -1; }},
        {"Ctrl+S saves the watermark",
         Qt::Key_S,
         Qt::ControlModifier,
         {},
         lastShown("saveFile", "Save Watermark")},
        {"Ctrl+L loads a watermark",
         Qt::Key_L,
         Qt::ControlModifier,
         {},
         lastShown("openFiles", "Load Watermark")},
        {"F1 opens the help",
         Qt::Key_F1,
         Qt::NoModifier,
         {},
         [&] {
             return !dialogs.messages().empty() &&
                    dialogs.messages().back().text.startsWith("Can not open the help file:");
         }},
        {"Alt+F opens File", Qt::Key_F, Qt::AltModifier, {}, menuOpen(0)},
        {"Alt+E opens Edit", Qt::Key_E, Qt::AltModifier, {}, menuOpen(1)},
        {"Alt+T opens Tools", Qt::Key_T, Qt::AltModifier, {}, menuOpen(2)},
        {"Alt+H opens Help", Qt::Key_H, Qt::AltModifier, {}, menuOpen(3)},
    };
    for (const Press& p : presses) {
        if (p.before) p.before();
        QTest::keyClick(form.get(), p.key, p.modifiers);
        EXPECT_TRUE(QTest::qWaitFor(p.done, 20000)) << p.what;
        // An opened menu closes again, so the next key reaches the window.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())) << p.what;
        }
    }
}

// A screen reader names every button of the main window's windows; a button showing only a
// picture says what it does in a tooltip too.
TEST_F(MainWindowTest, EveryButtonHasANameAndEveryPictureButtonATooltip) {
    form.reset();
    ProgramWindows windows(state, dialogs);
    Teffect_form effects(windows.Main);
    TOutPut_form output(state, dialogs);
    const struct {
        const char* name;
        QWidget* window;
    } all[] = {{"main", &windows.Main},
               {"options", &windows.Options},
               {"about", &windows.About},
               {"effects", &effects},
               {"output", &output}};
    for (const auto& w : all)
        EXPECT_EQ(testing_support::UnnamedButtons(w.window).join(", ").toStdString(), "") << w.name;
}

namespace {

TFixedPoint P(double x, double y) { return TFixedPoint{ToFixed(x), ToFixed(y)}; }

// The white pixels of a picture.
QRect White(const QImage& frame) {
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb c = frame.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// "Preview All" asked for, and the sheet it shows.
std::vector<SheetCell> ShowAll(TForm1& form) {
    form.PreviewAllItem->trigger();
    PreviewAllWindow* w = form.previewAllWindow();
    EXPECT_NE(w, nullptr);
    if (!w) return {};
    QSignalSpy spy(w, &PreviewAllWindow::sheetShown);
    EXPECT_TRUE(spy.wait(30000));
    if (spy.isEmpty()) return {};
    return spy.takeLast().at(1).value<std::vector<SheetCell>>();
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<SheetCell>)

TEST_F(MainWindowTest, PreviewAllShowsEveryListedClipWithTheDesignAsItWillBeBurnt) {
    qRegisterMetaType<std::vector<SheetCell>>();
    struct Clip {
        const char* name;
        const char* size;
        QSize frame;
    };
    const std::vector<Clip> clips = {{"pa_wide.mp4", "320x180", {320, 180}},
                                     {"pa_portrait.mp4", "180x320", {180, 320}},
                                     {"pa_small.mp4", "160x120", {160, 120}}};
    QStringList paths;
    for (const Clip& c : clips) {
        paths << testing_support::MakeClip(
            c.name,
            {"-f", "lavfi", "-i", QString("color=c=0x203040:size=%1:rate=25:d=1").arg(c.size),
             "-pix_fmt", "yuv420p"});
        ASSERT_FALSE(paths.last().isEmpty());
    }
    dialogs.fileAnswers.push_back(paths);
    form->ADD_Button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Adding(); }, 30000));
    ASSERT_EQ(state.VideoList.size(), 3u);
    ASSERT_TRUE(form->PreviewAllItem->isEnabled());

    // A filled white square on the right of a 320x180 design: 40 pixels from (240, 40).
    auto shape = std::make_unique<TSignLayer>(skRectangle);
    shape->Settings = DefaultSignSettings(skRectangle);
    shape->Settings.Points = {P(240, 40), P(280, 80)};
    shape->Settings.LineColor = 0x00FFFFFF;
    shape->Settings.FillColor = 0x00FFFFFF;
    shape->Settings.Filled = true;
    shape->Settings.Closed = true;
    state.Document.insertLayer(0, std::move(shape));
    state.Document.setDesignFrameIfUnknown(320, 180);

    struct Expect {
        QRect scaled;  // the square on each clip with the design scaling
    };
    std::vector<SheetCell> cells = ShowAll(*form);
    ASSERT_EQ(cells.size(), 3u);
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(clips[i].name);
        EXPECT_EQ(cells[i].Name, clips[i].name);
        ASSERT_EQ(cells[i].Picture.size(), clips[i].frame);
        const QRect box = White(cells[i].Picture);
        const double factor = std::min(clips[i].frame.width(), clips[i].frame.height()) / 180.0;
        // Its share of the short side, and inside the frame (the portrait clip moves it in).
        EXPECT_NEAR(box.width(), 42 * factor, 2.5);
        EXPECT_NEAR(box.height(), 42 * factor, 2.5);
        EXPECT_TRUE(QRect(QPoint(1, 1), clips[i].frame - QSize(2, 2)).contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }

    // Off: frame pixels, so the square is off the portrait clip's right edge and whole on the
    // wide one.
    form->ScaleWithVideoItem->trigger();
    EXPECT_FALSE(state.Document.design().ScaleWithVideo);
    cells = ShowAll(*form);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_NEAR(White(cells[0].Picture).width(), 42, 2);
    EXPECT_TRUE(White(cells[1].Picture).isEmpty());

    // Saved and loaded, the watermark keeps its frame and its switch.
    const QString file = data.path() + "/w.json";
    dialogs.fileAnswers.push_back({file});
    form->SaveWatermarkItem->trigger();
    form->ScaleWithVideoItem->trigger();
    ASSERT_TRUE(state.Document.design().ScaleWithVideo);
    dialogs.fileAnswers.push_back({file});
    form->LoadWatermarkItem->trigger();
    EXPECT_EQ(state.Document.design(), (DesignFrame{320, 180, false}));
    EXPECT_FALSE(form->ScaleWithVideoItem->isChecked());
}

// The window grows: the display in both ways, the list in height (more rows and the scroll
// bar's page), what lies below the display moves down keeping its order, the menu bar
// widens; the next start opens at the size the window was closed at, maximised if it was.
TEST_F(MainWindowTest, TheWindowGrowsAndTheNextStartKeepsItsSize) {
    const QStringList clips = Clips(7, "grow");
    dialogs.fileAnswers.push_back(clips);
    form->ADD_Button->click();
    Settle();
    EXPECT_FALSE(form->ScrollBox1->isHidden());  // seven rows do not fit the first size
    EXPECT_EQ(form->minimumSize(), QSize(837, 520));

    const QRect run = form->RUN_Button->geometry(), play = form->Play_Button->geometry();
    const QRect add = form->ADD_Button->geometry(), options = form->VynButton1->geometry();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->resize(1437, 1020);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Display->width() == 1000; }));
    EXPECT_EQ(form->Display->geometry(), QRect(436, 47, 1000, 800));
    EXPECT_EQ(form->PaintBox1->geometry(), QRect(1, 81, 434, 908));
    EXPECT_EQ(form->bsSkinMainMenuBar1->width(), 1437);
    EXPECT_EQ(form->RUN_Button->geometry(), run.translated(0, 500));
    EXPECT_EQ(form->Play_Button->geometry(), play.translated(0, 500));
    EXPECT_EQ(form->VynButton1->geometry(), options.translated(0, 500));
    EXPECT_EQ(form->ADD_Button->geometry(), add);
    // Seven rows fit the grown list: no scroll bar, nothing scrolled away.
    EXPECT_TRUE(form->ScrollBox1->isHidden());
    EXPECT_EQ(form->ListScroll(), 0);
    // The background is drawn at the window's size, not left at its first.
    const QImage shown = form->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(1437, 1020));
    // The divider between the list and the preview runs down to the grown bottom.
    EXPECT_EQ(QColor(shown.pixel(435, 900)), QColor(0x14, 0x17, 0x1b));
    form->close();

    TForm1 again(state, dialogs);
    EXPECT_EQ(again.size(), QSize(1437, 1020));
    EXPECT_EQ(again.Display->size(), QSize(1000, 800));
    // A size smaller than the controls' is not taken.
    platform::SetupIni(state.DataFolder)
        .writeInteger(platform::kSetupSection, QStringLiteral("MainWidth"), 300);
    TForm1 small(state, dialogs);
    EXPECT_EQ(small.size(), QSize(837, 1020));
}

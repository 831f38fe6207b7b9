// The conversion run through the main window and the output window: real clips, the real
// encoder, scripted answers and a recorder in place of the power service.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/activity_log.h"
#include "core/batch_service.h"
#include "core/probe.h"
#include "ffpack/ffpack.h"
#include "main/conversion_run.h"
#include "main/main_window.h"
#include "output/output_window.h"
#include "platform/power.h"
#include "platform/settings.h"
#include "support/fixtures.h"

using namespace testing_support;

namespace {

// A solid red square in the top-left corner of every frame.
class RedSquare : public TLayer {
  public:
    void Paint(QImage& frame, bool, int64_t) override {
        for (int y = 0; y < 40 && y < frame.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < 40 && x < frame.width(); ++x) line[x] = qRgb(255, 0, 0);
        }
    }
    std::unique_ptr<TLayer> Clone() const override { return std::make_unique<RedSquare>(*this); }
};

TList_item Item(const QString& path, bool audio) {
    TList_item it;
    it.SourcePath = path;
    it.ShortName = path;
    it.FrameRateText = "25";
    it.VideoBitrateText = "1000";
    it.AudioBitrateText = "128";
    it.AudioChannels = audio ? 1 : -1;
    it.AudioCodec = audio ? "aac" : "";
    it.VideoCodec = "h264";
    it.Width = 160;
    it.Height = 120;
    it.Duration = 1000000;
    return it;
}

class ConversionRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.ProgramFolder = BuildDir();
        state.DataFolder = data.path() + '/';
        state.Media = LinkedMedia();
        state.Media.defaultEncoderName = &ffpack_default_encoder_name;
        state.Media.encoderAvailable = &ffpack_encoder_available;
        state.FFEncoder = state.Media.encoder();
        ASSERT_TRUE(state.FFEncoder);
        form = std::make_unique<TForm1>(state, dialogs);
        run = form->conversionRun();
        run->setPower(&power);
        run->ShowFolder = [this](const QString& folder, const QString& file) {
            opened << folder + "|" + file;
        };
        out = run->OutputWindow();
        outDir = data.path() + "/out";
        QDir().mkpath(outDir);
        Control<QLineEdit>(*out, "Edit1")->setText(outDir);
    }
    void TearDown() override { form.reset(); }

    void AddClips(const QList<QPair<QString, bool>>& clips) {
        for (const auto& [name, audio] : clips) {
            const QString path = MakeTestClip(name, 160, 120, 1.0, audio);
            ASSERT_FALSE(path.isEmpty());
            state.VideoList.push_back(std::make_unique<TList_item>(Item(path, audio)));
        }
    }

    // Shows the window (not modally, so the test drives it), presses Run and waits for the
    // finish step to close the window again.
    void RunToEnd() {
        out->show();
        Control<QAbstractButton>(*out, "run_button")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !out->isVisible(); }, 120000));
    }

    // The ways the user stops a run: the Stop button, the close box and the tray's "Exit".
    std::vector<std::function<void()>> StopWays() {
        return {[this] { Control<QAbstractButton>(*out, "VynButton2")->click(); },
                [this] { out->close(); }, [this] { run->Exit2Click(); }};
    }

    // The run's messages; the question about an unsaved watermark when the tray's "Exit"
    // closes the program has a test of its own.
    QStringList Messages() const {
        QStringList m;
        for (const auto& s : dialogs.messages())
            if (s.text != "Save the watermark?") m << s.text;
        return m;
    }
    QString Log() const {
        QFile f(ActivityLog(state.DataFolder).path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir data;
    AppState state;
    platform::ScriptedDialogs dialogs;
    platform::RecordingPower power;
    std::unique_ptr<TForm1> form;
    ConversionRun* run = nullptr;
    TOutPut_form* out = nullptr;
    QString outDir;
    QStringList opened;
};

}  // namespace

TEST_F(ConversionRunTest, TwoVideosWithALayerAndOneSilentSource) {
    AddClips({{"run_a.mp4", true}, {"run_b.mp4", false}});
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    form->setAfterDone(2);
    RunToEnd();

    const QString a = outDir + "/run_a_(new).avi";
    const QString b = outDir + "/run_b_(new).avi";
    ASSERT_TRUE(QFileInfo::exists(a)) << Messages().join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(Probe(a, "stream=codec_name", "v:0"), "mpeg4");
    // The silent source got its WAV as second input, so its output has sound too.
    EXPECT_FALSE(Probe(b, "stream=codec_name", "a:0").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(state.DataFolder + "temp1.wav"));
    EXPECT_FALSE(QFileInfo::exists(state.DataFolder + "temp0.wav"));
    // The layer was drawn into the frames: a red corner in a decoded frame.
    MakeClip("frame.png", {"-i", a, "-frames:v", "1", "-update", "1"});
    const QImage frame(TempDir() + "/frame.png");
    if (!frame.isNull()) {
        const QColor c = frame.pixelColor(10, 10);
        EXPECT_GT(c.red(), 180);
        EXPECT_LT(c.green(), 90);
    }
    EXPECT_EQ(run->LastOutputFile, b);
    EXPECT_EQ(Control<QProgressBar>(*out, "Main_Gauge")->value(), 100);
    EXPECT_EQ(Control<QProgressBar>(*out, "Gauge")->text(), "100 %");
    EXPECT_EQ(run->TrayIconIndex, 10);
    EXPECT_EQ(opened, QStringList{outDir + "|" + b});
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_TRUE(power.requests.isEmpty());
    // The settings are enabled again for the next showing.
    out->show();
    EXPECT_TRUE(Control<QComboBox>(*out, "ComboBox_format")->isEnabled());
    out->hide();
}

TEST_F(ConversionRunTest, NoActionSaysFinishedAndNothingElse) {
    AddClips({{"plain.mp4", true}});
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    form->setAfterDone(0);
    RunToEnd();
    EXPECT_EQ(Messages(), QStringList{"Watermarking process has finished!"});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(form->Timer_close->isActive());
}

// The output window's settings survive a restart of the window: the profile, every list as it
// shows its entry, the check boxes, the folder choice and the folder as typed. An entry this
// machine no longer offers leaves that list at its default.
TEST_F(ConversionRunTest, OutputSettingsSurviveARestartOfTheWindow) {
    const char* lists[] = {"cboFrameSize",     "VideoBitrate",  "Video_Encoder",    "grpFrameRate",
                           "grpAspectRatio",   "Norm",          "grpAudioChannels", "AudioBitrate",
                           "Audio_SampleRate", "Audio_Encoder", "AudioVolume"};
    auto* format = Control<QComboBox>(*out, "ComboBox_format");
    const QString firstProfile = format->currentText();
    format->setCurrentIndex(format->count() - 1);
    emit format->activated(format->currentIndex());
    ASSERT_NE(format->currentText(), firstProfile);
    QMap<QString, QString> chosen;
    for (const char* name : lists) {
        auto* c = Control<QComboBox>(*out, name);
        c->setCurrentIndex(c->count() - 1);
        chosen[name] = c->currentText();
    }
    Control<QCheckBox>(*out, "VBR_CHECK")->setChecked(true);
    Control<QCheckBox>(*out, "text_check")->setChecked(false);
    const QString typed = data.path() + "/typed but not made";
    Control<QLineEdit>(*out, "Edit1")->setText(typed);
    out->show();
    out->close();

    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        TOutPut_form again(state, dialogs);
        EXPECT_EQ(Control<QComboBox>(again, "ComboBox_format")->currentText(),
                  format->currentText());
        for (const char* name : lists) {
            const QString shown = Control<QComboBox>(again, name)->currentText();
            // The second start finds an audio encoder that is not offered: the default.
            if (restart == 1 && QString(name) == "Audio_Encoder") {
                EXPECT_EQ(shown, Control<QComboBox>(again, name)->itemText(0));
            } else {
                EXPECT_EQ(shown, chosen[name]) << name;
            }
        }
        EXPECT_TRUE(Control<QCheckBox>(again, "VBR_CHECK")->isChecked());
        EXPECT_FALSE(Control<QComboBox>(again, "VideoBitrate")->isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(again, "text_check")->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(again, "RadioButton2")->isChecked());
        EXPECT_EQ(Control<QLineEdit>(again, "Edit1")->text(), typed);
        platform::SetupIni(state.DataFolder)
            .writeString(platform::kSetupSection, "OutputAudioEncoder", "no such encoder");
    }
}

TEST_F(ConversionRunTest, MissingOutputFolderQueuesNothing) {
    AddClips({{"plain.mp4", true}});
    Control<QLineEdit>(*out, "Edit1")->setText(data.path() + "/does-not-exist");
    out->show();
    Control<QAbstractButton>(*out, "run_button")->click();
    EXPECT_EQ(Messages(),
              QStringList{"Can not find the output folder, please reselect an output folder."});
    EXPECT_EQ(state.FFEncoder->taskCount(), 0);
    EXPECT_TRUE(Control<QAbstractButton>(*out, "run_button")->isVisible());
    EXPECT_TRUE(Control<QComboBox>(*out, "ComboBox_format")->isEnabled());
    out->hide();
}

TEST_F(ConversionRunTest, ATaskThatCannotBeAddedStopsBeforeStarting) {
    AddClips({{"plain.mp4", true}});
    state.VideoList.push_back(std::make_unique<TList_item>(Item(data.path() + "/gone.mp4", true)));
    out->show();
    Control<QAbstractButton>(*out, "run_button")->click();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("File open error: ")) << Messages()[0].toStdString();
    EXPECT_EQ(state.FFEncoder->taskCount(), 0);
    EXPECT_FALSE(state.FFEncoder->working());
    EXPECT_TRUE(Control<QComboBox>(*out, "ComboBox_format")->isEnabled());
    EXPECT_TRUE(Control<QAbstractButton>(*out, "run_button")->isVisible());
    out->hide();
}

TEST_F(ConversionRunTest, PauseResumeAndStop) {
    const QString path = MakeTestClip("long.mp4", 320, 240, 20.0, true);
    state.VideoList.push_back(std::make_unique<TList_item>(Item(path, true)));
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    out->show();
    Control<QAbstractButton>(*out, "run_button")->click();
    EXPECT_TRUE(Control<QAbstractButton>(*out, "pause")->isVisible());
    EXPECT_TRUE(Control<QTimer>(*out, "Timer1")->isActive());
    // For a look at the window mid-run: STAMPORA_SHOT=/path/picture.png
    if (const QString shot = qEnvironmentVariable("STAMPORA_SHOT"); !shot.isEmpty()) {
        QTest::qWait(700);
        const bool saved = out->grab().save(shot, "PNG");
        EXPECT_TRUE(saved) << shot.toStdString();
    }
    EXPECT_FALSE(Control<QComboBox>(*out, "ComboBox_format")->isEnabled());
    // Tray "Pause" twice: paused, then running again with the caption back to "Pause".
    run->Pause1Click();
    EXPECT_EQ(run->Pause1->text(), "Resume");
    EXPECT_TRUE(Control<QAbstractButton>(*out, "run_button")->isVisible());
    EXPECT_FALSE(Control<QTimer>(*out, "Timer1")->isActive());
    run->Pause1Click();
    EXPECT_EQ(run->Pause1->text(), "Pause");
    EXPECT_TRUE(Control<QAbstractButton>(*out, "pause")->isVisible());
    // The window's own pause and start.
    Control<QAbstractButton>(*out, "pause")->click();
    EXPECT_EQ(run->Pause1->text(), "Resume");
    Control<QAbstractButton>(*out, "run_button")->click();
    EXPECT_EQ(run->Pause1->text(), "Pause");
    EXPECT_TRUE(state.FFEncoder->working());
    // Stop: "No" keeps converting, "Yes" stops and closes without the after-done action.
    dialogs.messageAnswers = {platform::MsgResult::No};
    Control<QAbstractButton>(*out, "VynButton2")->click();
    EXPECT_TRUE(out->isVisible());
    EXPECT_TRUE(state.FFEncoder->working());
    dialogs.messageAnswers = {platform::MsgResult::Yes};
    Control<QAbstractButton>(*out, "VynButton2")->click();
    EXPECT_FALSE(out->isVisible());
    EXPECT_TRUE(out->stopRequested());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return Log().contains("Run ended: 0 of 1 finished, 1 stopped");
    })) << Log().toStdString();
    ASSERT_GE(Messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[0].caption, "Warning");
    EXPECT_TRUE(Messages()[0].contains("Are you sure to stop converting?"));
    QTest::qWait(200);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(power.requests.isEmpty());
}

// The stop question, from the Stop button, the close box and the tray's "Exit": the run waits
// while it is open ("No" lets it go on), and "Yes" stops it without calling it finished.
TEST_F(ConversionRunTest, TheStopQuestionHoldsTheRunWhileItIsOpen) {
    const QString path = MakeTestClip("held.mp4", 320, 240, 20.0, true);
    state.VideoList.push_back(std::make_unique<TList_item>(Item(path, true)));
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    int reports = 0;
    QObject::connect(run->Batch(), &BatchService::progress, out, [&] { ++reports; });
    const auto ways = StopWays();
    int way = 0;
    for (const auto& ask : ways) {
        SCOPED_TRACE(way++);
        dialogs.shown.clear();
        form->setAfterDone(0);  // the run would say "finished" if it were taken for finished
        out->show();
        Control<QAbstractButton>(*out, "run_button")->click();
        ASSERT_TRUE(state.FFEncoder->working());
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 20000));

        // "No": while the question is open nothing is converted and the clock stands.
        bool heldWhileOpen = false;
        dialogs.messageAnswers = {platform::MsgResult::No};
        dialogs.whileOpen = [&] {
            QTest::qWait(150);  // a report already on its way may still land
            const int before = reports;
            QTest::qWait(600);
            heldWhileOpen = state.FFEncoder->paused() && reports == before &&
                            !Control<QTimer>(*out, "Timer1")->isActive();
        };
        ask();
        EXPECT_TRUE(heldWhileOpen);
        EXPECT_TRUE(state.FFEncoder->working());
        EXPECT_FALSE(state.FFEncoder->paused());
        EXPECT_TRUE(Control<QTimer>(*out, "Timer1")->isActive());
        const int after = reports;
        EXPECT_TRUE(QTest::qWaitFor([&] { return reports > after; }, 10000));

        // A run the user paused stays paused after "No".
        Control<QAbstractButton>(*out, "pause")->click();
        dialogs.messageAnswers = {platform::MsgResult::No};
        ask();
        EXPECT_TRUE(state.FFEncoder->paused());
        Control<QAbstractButton>(*out, "run_button")->click();
        EXPECT_FALSE(state.FFEncoder->paused());

        // "Yes" stops: the run ends as stopped, not finished, and nothing follows it.
        dialogs.messageAnswers = {platform::MsgResult::Yes};
        ask();
        EXPECT_FALSE(out->isVisible());
        EXPECT_TRUE(out->stopRequested());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !state.FFEncoder->working(); }, 20000));
        QTest::qWait(300);
        const QStringList shown = Messages();
        ASSERT_EQ(shown.size(), 3) << shown.join('\n').toStdString();
        for (const QString& text : shown) EXPECT_TRUE(text.contains("Are you sure to stop"));
        EXPECT_EQ(dialogs.messages()[0].caption, "Warning");
        if (!form->isVisible()) form->show();  // the tray's "Exit" kept it (no save was made)
        EXPECT_TRUE(power.requests.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
    }
}

// The tray's "Exit" during a run: "Yes" stops the run as the Stop button does and ends the
// program; when the program is kept (the unsaved watermark's "Cancel") the window comes back
// from the tray whole: the list clears, its buttons follow and a video is added again.
TEST_F(ConversionRunTest, TheTraysExitStopsTheRunAndEndsTheProgramOrLeavesTheWindowWhole) {
    const QString path = MakeTestClip("exit.mp4", 320, 240, 20.0, true);
    state.FFDecoder = state.Media.decoder();
    struct Case {
        const char* name;
        bool unsavedDesign;
        bool ends;
    };
    for (const Case c : {Case{"kept by the watermark question", true, false},
                         Case{"nothing to save", false, true}}) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        state.VideoList.clear();
        state.VideoList.push_back(std::make_unique<TList_item>(Item(path, true)));
        state.CurrentIndex = 0;
        form->ShowListState();
        if (c.unsavedDesign) {
            state.Document.insertLayer(0, std::make_unique<RedSquare>());
        } else {
            while (state.Document.count() > 0) state.Document.removeLayer(0);
        }
        QSignalSpy closed(form.get(), &TForm1::closed);
        QSignalSpy ended(run->Batch(), &BatchService::taskEnded);
        form->show();
        out->show();
        Control<QAbstractButton>(*out, "run_button")->click();
        ASSERT_TRUE(state.FFEncoder->working());
        Control<QAbstractButton>(*out, "back_button")->click();  // "To Tray"
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(out->isVisible());

        // "Yes" to the stop question; "Cancel" to the watermark question when one comes.
        dialogs.messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::Cancel};
        run->Exit2->trigger();
        EXPECT_FALSE(state.FFEncoder->working());
        EXPECT_TRUE(out->stopRequested());
        // The stopped run's last reports come after the windows were dealt with.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 10000));
        QTest::qWait(100);
        EXPECT_TRUE(Log().contains("1 stopped")) << Log().toStdString();
        EXPECT_FALSE(out->isVisible());
        const auto shown = dialogs.messages();
        ASSERT_EQ(shown.size(), c.unsavedDesign ? 2u : 1u);
        EXPECT_TRUE(shown[0].text.startsWith("Are you sure to stop converting?"));
        EXPECT_TRUE(power.requests.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        if (c.ends) {
            EXPECT_EQ(closed.count(), 1);
            EXPECT_TRUE(state.Closing);
            EXPECT_FALSE(form->isVisible());
            continue;
        }
        EXPECT_EQ(shown[1].text, "Save the watermark?");
        EXPECT_EQ(closed.count(), 0);
        EXPECT_FALSE(state.Closing);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->TrayIcon1->isVisible());
        // Whole: Clear empties the list and greys what needs a video, an add lists again.
        form->clear_button->click();
        EXPECT_TRUE(state.VideoList.empty());
        EXPECT_FALSE(form->clear_button->isEnabled());
        form->AddVideoFiles({path}, AddWay::Dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Adding(); }, 10000));
        ASSERT_EQ(state.VideoList.size(), 1u);
        EXPECT_EQ(state.CurrentIndex, 0);
        EXPECT_TRUE(form->clear_button->isEnabled());
        EXPECT_TRUE(form->RUN_Button->isEnabled());
    }
}

// Stopped while a silent track is written (the Stop button, the close box, the tray's "Exit"):
// nothing is asked, the run never starts, and the names taken for it are given back.
TEST_F(ConversionRunTest, StoppingWhileASilentTrackIsWrittenStartsNothing) {
    // A long mute video, so that its track is still being written when the test stops the run:
    // ten minutes of pictures, one a second. The track follows the pictures, not the stated
    // duration alone.
    const QString quiet =
        MakeClip("quiet-ten-minutes.mp4", {"-f", "lavfi", "-i", "color=c=blue:s=32x32:r=1:d=600",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "600"});
    ASSERT_FALSE(quiet.isEmpty());
    state.VideoList.push_back(std::make_unique<TList_item>(Item(quiet, false)));
    state.VideoList[0]->Duration = 600000000;
    AddClips({{"loud.mp4", true}});
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    QSignalSpy started(run->Batch(), &BatchService::started);
    const auto ways = StopWays();
    int way = 0;
    for (const auto& stop : ways) {
        SCOPED_TRACE(way++);
        out->show();
        Control<QAbstractButton>(*out, "run_button")->click();
        ASSERT_TRUE(run->Batch()->queuing());
        EXPECT_TRUE(Control<QAbstractButton>(*out, "run_button")->isVisible());
        stop();
        EXPECT_FALSE(out->isVisible());
        EXPECT_FALSE(run->Batch()->queuing());
        EXPECT_FALSE(run->WavBusy());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(started.count(), 0);
        EXPECT_FALSE(state.FFEncoder->working());
        EXPECT_EQ(state.FFEncoder->taskCount(), 0);
        EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        EXPECT_EQ(Log().count("Run ended: 0 of 2 finished, 2 stopped"), way) << Log().toStdString();
        EXPECT_TRUE(power.requests.isEmpty());
    }
}

// The queue ends while the stop question is open (the pause came after the last frame): the
// question closes by itself, nothing is stopped, and the run is told as finished.
TEST_F(ConversionRunTest, TheStopQuestionClosesWhenTheQueueEndsBehindIt) {
    AddClips({{"behind.mp4", true}});
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    form->setAfterDone(0);
    out->show();
    Control<QAbstractButton>(*out, "run_button")->click();
    ASSERT_TRUE(state.FFEncoder->working());
    bool ended = false;
    // Unanswered, the scripted question would say "Yes" and stop the run.
    dialogs.whileOpen = [&] {
        EXPECT_TRUE(state.FFEncoder->paused());
        // The encoder finishes regardless, as it does when the pause comes too late.
        state.FFEncoder->resume();
        // The queue's end closes the question; the finish step then closes the window.
        ended = QTest::qWaitFor([&] { return !out->isVisible(); }, 60000);
    };
    Control<QAbstractButton>(*out, "VynButton2")->click();
    ASSERT_TRUE(ended);
    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 2u) << Messages().join('\n').toStdString();
    EXPECT_TRUE(shown[0].text.contains("Are you sure to stop converting?"));
    EXPECT_TRUE(shown[0].withdrawn);
    EXPECT_EQ(shown[1].text, "Watermarking process has finished!");
    EXPECT_FALSE(out->stopRequested());
    EXPECT_NEAR(Probe(outDir + "/behind_(new).avi", "format=duration").toDouble(), 1.0, 0.2);
}

// Task ends as the encoder reports them: failures, the queue's end and each after-done choice.
TEST_F(ConversionRunTest, TaskEndsAndAfterDoneChoices) {
    struct Case {
        int afterDone;
        QStringList power;
        bool folder;
        bool closeTimer;
    };
    const Case cases[] = {
        {0, {}, false, false}, {1, {}, false, true},           {2, {}, true, false},
        {3, {}, true, true},   {4, {"restart"}, false, false}, {5, {"shutdown"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterDone);
        power.requests.clear();
        opened.clear();
        form->Timer_close->stop();
        dialogs.shown.clear();
        form->setAfterDone(c.afterDone);
        run->FFEncoderTerminate({-1, true, false, QString()});
        EXPECT_EQ(power.requests, c.power);
        EXPECT_EQ(!opened.isEmpty(), c.folder);
        EXPECT_EQ(form->Timer_close->isActive(), c.closeTimer);
        // The finish step comes once the end report is handled, and says "finished" only
        // when nothing else follows the run.
        EXPECT_TRUE(Messages().isEmpty());
        QCoreApplication::sendPostedEvents(out);
        EXPECT_EQ(Messages(), c.afterDone == 0 ? QStringList{"Watermarking process has finished!"}
                                               : QStringList{});
    }
    form->Timer_close->stop();

    // A failed task: its error, then its name; the after-done action is skipped at the end.
    dialogs.shown.clear();
    form->setAfterDone(5);
    run->FFEncoderTerminate({0, false, true, "Encoder exploded"});
    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Encoder exploded");
    EXPECT_EQ(shown[0].caption, "Stampora Pro");
    EXPECT_TRUE(shown[1].text.endsWith(" can not be convert, click 'Ok' button continue."));
    EXPECT_TRUE(out->stopRequested());
    power.requests.clear();
    run->FFEncoderTerminate({-1, false, false, QString()});
    EXPECT_TRUE(power.requests.isEmpty());

    // While the silent track is written, its end report only clears the flag.
    run->WavBusy() = true;
    Control<QProgressBar>(*out, "Main_Gauge")->setValue(3);
    run->FFEncoderTerminate({-1, true, false, QString()});
    EXPECT_FALSE(run->WavBusy());
    EXPECT_EQ(Control<QProgressBar>(*out, "Main_Gauge")->value(), 3);
}

TEST_F(ConversionRunTest, ProgressKeepsTheLastFiguresWithoutATotal) {
    run->FFEncoderProgress({0, 500000, 1000000});
    EXPECT_EQ(Control<QProgressBar>(*out, "Gauge")->value(), 50);
    run->FFEncoderProgress({0, 700000, 0});
    run->FFEncoderProgress({0, 700000, -5});
    EXPECT_EQ(Control<QProgressBar>(*out, "Gauge")->value(), 50);
    EXPECT_EQ(Control<QProgressBar>(*out, "Gauge")->text(), "50 %");
    run->WavBusy() = true;
    run->FFEncoderProgress({0, 900000, 1000000});
    EXPECT_EQ(Control<QProgressBar>(*out, "Gauge")->value(), 50);
    run->WavBusy() = false;
}

TEST_F(ConversionRunTest, StartAsksWhenNothingWouldChange) {
    AddClips({{"plain.mp4", true}});
    dialogs.messageAnswers = {platform::MsgResult::Cancel};
    run->Start();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("No any changes, if you just would like to convert"));
    EXPECT_FALSE(out->isVisible());
}

TEST_F(ConversionRunTest, DestinationFolderWithoutALastFile) {
    run->LastOutputFile = data.path() + "/vanished.avi";
    run->VynButton2Click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("|"));
}

namespace {

// Queued option texts from a log: the text between the quotes of each "Queued:" line.
QStringList QueuedOptions(const QString& log) {
    QStringList out;
    for (const QString& line : log.split('\n')) {
        const int at = line.indexOf(" with \"");
        if (line.contains("  Queued: ") && at > 0) out << line.mid(at + 7).chopped(1);
    }
    return out;
}

}  // namespace

// The window's Run and stampora-cli burn are one batch: the same videos (one of them silent)
// with the same settings get the same option texts and the same outputs, and both tell the
// activity log's lines (the window into the data folder, the command line with --verbose).
TEST_F(ConversionRunTest, TheWindowAndTheCommandLineRunTheSameBatch) {
    const QString a = MakeTestClip("same_a.mp4", 160, 120, 1.0, true);
    const QString b = MakeTestClip("same_b.mkv", 160, 120, 1.0, false);
    auto decoder = state.Media.decoder();
    for (const QString& path : {a, b}) {
        auto item = ProbeFile(*decoder, path);
        ASSERT_TRUE(item) << path.toStdString();
        state.VideoList.push_back(std::move(item));
    }
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    form->setAfterDone(0);
    // Nothing logged yet: the Log button says so.
    Control<QAbstractButton>(*out, "log_button")->click();
    ASSERT_EQ(Messages(), QStringList{"No conversion has been logged yet."});
    dialogs.shown.clear();
    RunToEnd();
    EXPECT_EQ(Messages(), QStringList{"Watermarking process has finished!"});

    const QString log = Log();
    const QStringList windowOptions = QueuedOptions(log);
    ASSERT_EQ(windowOptions.size(), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("Queued: " + a + " -> " + outDir + "/same_a_(new).avi"));
    EXPECT_TRUE(log.contains("Finished: " + outDir + "/same_b_(new).avi"));
    EXPECT_TRUE(log.contains("Run ended: 2 of 2 finished"));
    QStringList logs;
    out->OpenLog = [&](const QString& path) { logs << path; };
    Control<QAbstractButton>(*out, "log_button")->click();
    EXPECT_EQ(logs, QStringList{ActivityLog(state.DataFolder).path()});

    const QString cliDir = data.path() + "/cli";
    QDir().mkpath(cliDir);
    const QString t = WriteFile(data.path() + "/t.json", R"({"layers": [
        {"kind": "text", "Lines": ["Stampora"]}]})");
    const CliResult cli =
        RunCli({"burn", "--verbose", "--template", t, "--output-dir", cliDir, a, b});
    ASSERT_EQ(cli.status, 0) << cli.err.toStdString();
    EXPECT_EQ(QueuedOptions(cli.err), windowOptions) << cli.err.toStdString();
    EXPECT_TRUE(cli.err.contains("Run ended: 2 of 2 finished")) << cli.err.toStdString();
    for (const char* name : {"/same_a_(new).avi", "/same_b_(new).avi"}) {
        SCOPED_TRACE(name);
        const QString w = outDir + name, c = cliDir + name;
        for (const char* entry : {"stream=codec_name,width,height", "stream=channels"})
            EXPECT_EQ(Probe(w, entry), Probe(c, entry)) << entry;
        EXPECT_NEAR(Probe(w, "format=duration").toDouble(), Probe(c, "format=duration").toDouble(),
                    0.1);
    }
}

// A task that fails is told with FFmpeg's own words, in the log as well.
TEST(BatchLog, AFailedTaskIsLoggedWithItsError) {
    const QString good = MakeTestClip("log_good.mp4", 160, 120, 1.0, true);
    const QString dir = MakeFolder("log_fail");
    const CliResult r = RunCli({"burn", "--verbose", "--options", "-c:v wmv3", "--output",
                                dir + "/x.wmv", "--output", dir + "/y.mp4", good, good});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("Failed: " + dir + "/x.wmv: Unknown video encoder 'wmv3'"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Run ended: 0 of 2 finished")) << r.err.toStdString();
    // Without --verbose the lines stay out of the way.
    const CliResult quiet =
        RunCli({"burn", "--options", "-c:v mpeg4", "--output", dir + "/z.avi", good});
    EXPECT_EQ(quiet.status, 0) << quiet.err.toStdString();
    EXPECT_FALSE(quiet.err.contains("Queued: ")) << quiet.err.toStdString();
}

// "One copy for each row of...": the list chosen through the dialogs, the number of outputs
// shown before Run, one output a recipient with its own code, and the manifest beside them
// whose checksums are those of the files.
TEST_F(ConversionRunTest, OneCopyForEachRowOfAList) {
    AddClips({{"copies.mp4", true}});
    state.Document.insertLayer(0, std::make_unique<RedSquare>());
    form->setAfterDone(2);
    const QString people = WriteFile(data.path() + "/people.csv",
                                     "Name,Email\n\"Zo\xC3\xAB, Ltd.\",zoe@example.org\n"
                                     "../x,x@example.org\n");
    out->show();
    dialogs.fileAnswers.push_back({people});
    Control<QAbstractButton>(*out, "copiesButton")->click();
    EXPECT_TRUE(Control<QCheckBox>(*out, "CopiesCheck")->isChecked());
    EXPECT_EQ(Control<QLabel>(*out, "CopiesCount")->text(),
              "2 outputs: 1 video(s), one copy for each of 2 recipients");
    Control<QAbstractButton>(*out, "run_button")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !out->isVisible(); }, 120000));

    QFile manifest(outDir + "/manifest.jsonl");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly)) << Messages().join('\n').toStdString();
    const QList<QByteArray> lines = manifest.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    QStringList names;
    for (const QByteArray& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString output = o["output"].toString();
        EXPECT_EQ(o["state"].toString(), "done");
        EXPECT_EQ(QFileInfo(output).path(), outDir);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(o["sha256"].toString(),
                  QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(QFileInfo(output).fileName(), "copies_(new)_" + o["copy"].toString() + ".avi");
        names << output;
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files).size(), 3);

    // A list that cannot be read is said before anything is queued.
    out->show();
    Control<QLineEdit>(*out, "CopiesEdit")->setText(data.path() + "/missing.csv");
    Control<QAbstractButton>(*out, "run_button")->click();
    EXPECT_TRUE(Messages().join('\n').contains("The recipients cannot be read:"))
        << Messages().join('\n').toStdString();
    EXPECT_EQ(state.FFEncoder->taskCount(), 0);
    out->hide();
}

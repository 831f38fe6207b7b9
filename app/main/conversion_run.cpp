/*
 * Drives a conversion run from the main window, from the Start command to the actions after the
 * last clip. The constructor builds the output window and, when there is an encoder, the batch,
 * and wires both to the tray and the form's buttons. Start() shows the output window, whose
 * BeginRun hook loads the batch with the published watermark and the list's source files. The
 * batch's signals then come back to FFEncoderProgress() and FFEncoderTerminate(), which update the
 * window, the tray hint and the after-done action. wavBusy_ is shared with the batch and marks
 * reports that belong to the silent track instead of the run.
 */
#include "main/conversion_run.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "core/activity_log.h"
#include "core/batch_service.h"
#include "core/film_clip.h"
#include "core/output_options.h"
#include "core/shorten_path.h"
#include "layers/effects.h"
#include "main/main_window.h"
#include "output/option_window.h"
#include "output/output_window.h"
#include "platform/power.h"
#include "platform/settings.h"
#include "platform/shell.h"

namespace {

const QString kAppTitle = QStringLiteral("Stampora Pro");

}  // namespace

// Form.State must already hold its encoder here: the batch and its signal connections are made
// nowhere else, so without one batch_ stays null.
ConversionRun::ConversionRun(TForm1& form) : QObject(&form), Form(form) {
    AppState& state = Form.State;
    // ownPower_ keeps the real login manager alive, while calls go through power_, which
    // setPower() can point at an object this class does not own.
    ownPower_ = std::make_unique<platform::LoginPower>();
    power_ = ownPower_.get();
    // The conversion's own effects stage, with a grain clip of its own.
    ownStage_ = MakeEffectsStage(state.Media.decoder(), state.ProgramFolder);
    // A plain pointer into ownStage_: BeginRun hands it to the batch, and Start() rewinds its
    // clip.
    stage_ = ownStage_.get();
    ShowFolder = [](const QString& folder, const QString& file) {
        if (file.isEmpty()) {
            platform::ShellOpen(folder);
        } else {
            platform::ShowInFolder(file);
        }
    };

    output_ = new TOutPut_form(state, Form.Dialogs, &Form);
    // The dialog flag keeps the output window a top-level window although it is made with the
    // form.
    output_->setWindowFlag(Qt::Dialog);
    connect(output_, &TOutPut_form::toTrayRequested, this, [this] { minimiseToTray(); });
    if (state.FFEncoder) {
        batch_ =
            new BatchService(*state.FFEncoder, state.Media, state.ProgramFolder, wavBusy_, this);
        connect(batch_, &BatchService::progress, this,
                [this](const ffpack::ProgressReport& r) { FFEncoderProgress(r); });
        connect(batch_, &BatchService::taskEnded, this,
                [this](const ffpack::TaskEndReport& r) { FFEncoderTerminate(r); });
        connect(batch_, &BatchService::logLine, this,
                [this](const QString& line) { ActivityLog(Form.State.DataFolder).append(line); });
    }
    output_->setBatch(batch_);
    // Called when a run begins. The snapshot is fetched again here, not kept from Start(), so the
    // run gets what is published at that moment.
    output_->BeginRun = [this] {
        AppState& s = Form.State;
        batch_->begin(*s.Document.published(), stage_, EncoderNamesFrom(s.Media));
        QStringList inputs;
        for (const auto& item : s.VideoList) inputs << item->SourcePath;
        batch_->setInputs(inputs);
        // Until a clip of this run finishes, "open folder" must not lead to a file of the previous
        // run.
        LastOutputFile.clear();
    };

    TrayPopupMenu2 = new QMenu(&Form);
    TrayPopupMenu2->setStyleSheet(skin::MenuStyle());
    OpenWindow1 = TrayPopupMenu2->addAction(QStringLiteral("Open Window"));
    Pause1 = TrayPopupMenu2->addAction(QStringLiteral("Pause"));
    Exit2 = TrayPopupMenu2->addAction(QStringLiteral("Exit"));
    // The tray item names what it will do: a paused run is resumed.
    connect(output_, &TOutPut_form::pausedChanged, this, [this](bool paused) {
        Pause1->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    });
    connect(OpenWindow1, &QAction::triggered, this, [this] { OpenWindowClick(); });
    connect(Pause1, &QAction::triggered, this, [this] { Pause1Click(); });
    connect(Exit2, &QAction::triggered, this, [this] { Exit2Click(); });

    if (Form.TrayIcon1) {
        Form.TrayIcon1->setContextMenu(TrayPopupMenu2);
        // The system opens the context menu by itself on its usual click; a plain click (Trigger)
        // opens the same menu at the cursor, and a double click brings the windows back.
        connect(Form.TrayIcon1, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    if (why == QSystemTrayIcon::DoubleClick) {
                        OpenWindowClick();
                    } else if (why == QSystemTrayIcon::Trigger) {
                        Form.activateWindow();
                        TrayPopupMenu2->popup(QCursor::pos());
                    }
                });
    }
    if (Form.RUN_Button)
        connect(Form.RUN_Button, &QAbstractButton::clicked, this, [this] { Start(); });
    if (Form.StartWatermarkingItem)
        connect(Form.StartWatermarkingItem, &QAction::triggered, this, [this] { Start(); });
    if (Form.ConvertToItem)
        connect(Form.ConvertToItem, &QAction::triggered, this, [this] { Start(); });
    if (Form.VynButton2)
        connect(Form.VynButton2, &QAbstractButton::clicked, this, [this] { VynButton2Click(); });
    if (Form.Timer_close)
        connect(Form.Timer_close, &QTimer::timeout, this, [this] { Timer_closeTimer(); });
}

ConversionRun::~ConversionRun() {
    // The batch holds the silent-track flag, a member of this object.
    delete batch_;
}

void ConversionRun::Start() {
    AppState& state = Form.State;
    // The shared pointer keeps this snapshot alive while the question below is open.
    const std::shared_ptr<const WatermarkSnapshot> watermark = state.Document.published();
    // With no layer and effects that sum to 0 there is nothing to burn in, so the user confirms a
    // plain format conversion or goes back.
    if (watermark->Layers.empty() && watermark->Effects.Sum() == 0) {
        const auto answer = Form.Dialogs.message(
            &Form,
            QStringLiteral("No any changes, if you just would like to convert video format, "
                           "please click \"Ok\".\nIf you would like to add watermark to your "
                           "video, please click \"Cancel\" to back to main interface."),
            QStringLiteral("Tips"), platform::MsgButtons::OkCancel, platform::MsgIcon::Question);
        if (answer != platform::MsgResult::Ok) return;
    }
    // The preview's player is stopped before the output window takes over.
    if (state.FFPlayer) state.FFPlayer->stop(false);
    // Each run starts the grain clip from its beginning, not from where the last run left it.
    if (stage_) stage_->rewindClip();
    // Without an options window the encoder's priority is left untouched.
    if (state.FFEncoder && options_) state.FFEncoder->setThreadPriority(options_->priority());
    skin::CentreOnScreen(output_);
    // exec() runs an event loop of its own, so progress and end reports are still handled while
    // Start() waits here.
    output_->exec();
}

// Handles one progress report. The title counts clips from 1: task 0 of 3 reads "[1/3]".
void ConversionRun::FFEncoderProgress(const ffpack::ProgressReport& r) {
    AppState& state = Form.State;
    if (wavBusy_) return;
    ffpack::Encoder* enc = state.FFEncoder.get();
    const int count = enc ? enc->taskCount() : 0;
    const QString output = batch_ ? batch_->outputFile(r.taskIndex) : QString();
    const QString title = ShortenPath("Current Clip [" + QString::number(r.taskIndex + 1) + "/" +
                                          QString::number(count) + "]: " + output,
                                      63);
    // A report without a usable total keeps the last figures on screen.
    const std::optional<int> p = ClipPercent(r.timeDone, r.totalTime);
    if (!p) return;
    // The clip's percentage is turned into one for the whole queue; that figure, not the clip's,
    // drives the tray.
    const int m = OverallPercent(*p, count, r.taskIndex);
    output_->showProgress(title, *p, m);
    // The "::" picks the free function, which the member of the same name would otherwise hide.
    TrayIconIndex = ::TrayIconIndex(m);
    if (Form.TrayIcon1) {
        Form.TrayIcon1->setToolTip(
            TrayHint(title, output_->elapsedText(), output_->remainingText(), m));
    }
}

// Gets two kinds of report: a task index of 0 or more ends one clip, a negative one ends the whole
// queue. A failure can come with either, so it is handled apart from both.
void ConversionRun::FFEncoderTerminate(const ffpack::TaskEndReport& r) {
    AppState& state = Form.State;
    ffpack::Encoder* enc = state.FFEncoder.get();
    // The windows come back from the tray first, so that the message has a visible parent.
    if (r.failed) {
        restoreFromTray();
        output_->activateWindow();
        output_->markStopped();
        Form.Dialogs.message(output_, r.errorText, kAppTitle, platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning);
    }
    if (r.taskIndex < 0) {
        // The queue that ended was the silent track's. Clearing the flag lets later reports count
        // for the run, and returning here skips the after-done action and the clearing of tasks.
        if (wavBusy_) {
            wavBusy_ = false;
            return;
        }
        output_->QueueEnded(!r.finished);
        TrayIconIndex = 10;
        if (Form.TrayIcon1) Form.TrayIcon1->setToolTip(QStringLiteral("100 % Processed"));
        restoreFromTray();
        // The argument is true only for action 0, when nothing follows the run.
        output_->showRunEnded(afterDone_ == 0);
        // A run the user stopped triggers no action, so a stop never leads to a restart or
        // shut-down.
        if (!output_->stopRequested()) {
            // 1 closes the program through the timer, 2 opens the folder, 3 does both, 4 restarts
            // and 5 shuts down the machine; 0 does nothing.
            switch (afterDone_) {
                case 1:
                    if (Form.Timer_close) Form.Timer_close->start();
                    break;
                case 2:
                    VynButton2Click();
                    break;
                case 3:
                    VynButton2Click();
                    if (Form.Timer_close) Form.Timer_close->start();
                    break;
                case 4:
                    RestartOrShutDown(true);
                    break;
                case 5:
                    RestartOrShutDown(false);
                    break;
                default:
                    break;
            }
        }
    } else if (r.finished) {
        if (wavBusy_) return;
        output_->showClipDone();
        if (batch_) LastOutputFile = batch_->outputFile(r.taskIndex);
        if (options_ && options_->playSound() && state.Media.playSound)
            state.Media.playSound(options_->soundFile());
    }
    // Tasks are cleared at the queue's end only: the count in the progress title is taken from
    // them while clips are still running.
    if (r.taskIndex < 0 && enc) enc->clearTasks();
    if (r.failed) {
        QString name = batch_ ? batch_->outputFile(r.taskIndex) : QString();
        // Cuts everything up to and including the last "_Title": "a_Title_b_Title3.mp4" becomes
        // "_b_Title3.mp4", then "3.mp4". A name without the marker stays whole.
        for (int at = name.indexOf("_Title"); at >= 0; at = name.indexOf("_Title"))
            name.remove(0, at + 6);
        Form.Dialogs.message(output_, name + " can not be convert, click 'Ok' button continue.",
                             kAppTitle, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    }
}

// The folder setting is read from the ini at each call, so a change made since the last run
// counts. It is only the fallback for when no finished file can be shown.
void ConversionRun::VynButton2Click() {
    AppState& state = Form.State;
    const QString folder =
        platform::SetupIni(state.DataFolder)
            .readString(platform::kSetupSection, QStringLiteral("OutputDIR"),
                        platform::DefaultOutputDir(state.DataFolder, state.ProgramFolder));
    const QString last = LastOutputFile;
    // The file may have been moved or deleted since the run; then the folder is opened without a
    // selection.
    if (!last.isEmpty() && QFileInfo(last).isFile()) {
        ShowFolder(QFileInfo(last).absolutePath(), last);
    } else {
        ShowFolder(folder, QString());
    }
}

void ConversionRun::minimiseToTray() {
    // The icon comes up before the windows go, since its menu is the way back to them.
    if (Form.TrayIcon1) Form.TrayIcon1->show();
    Form.hide();
    output_->hide();
}

void ConversionRun::restoreFromTray() {
    // The program is ending (the tray's "Exit"): the stopped run's last reports arrive after
    // the windows closed and bring none of them back.
    if (Form.State.Closing) return;
    if (Form.TrayIcon1) Form.TrayIcon1->hide();
    // showNormal() would also undo a maximised window, so it is called only for a hidden or
    // minimised one.
    if (!Form.isVisible() || Form.isMinimized()) Form.showNormal();
    // The output window returns only if its run window is still open; one that was closed stays
    // closed.
    if (output_->runWindowOpen() && !output_->isVisible()) output_->show();
}

void ConversionRun::OpenWindowClick() {
    restoreFromTray();
    output_->raise();
    output_->activateWindow();
}

void ConversionRun::Pause1Click() { output_->setPaused(!output_->paused()); }

void ConversionRun::Exit2Click() {
    ffpack::Encoder* enc = Form.State.FFEncoder.get();
    // The question is asked only while the encoder works; a refusal leaves the run and the windows
    // as they were.
    if (enc && enc->working() &&
        !output_->ConfirmStop(QStringLiteral("Are you sure to stop converting?\nUnfinished-"
                                             "conversion file in some formats cannot be played "
                                             "properly.")))
        return;
    // The run is over: closing the output window must not ask again.
    output_->markStopped();
    if (enc) {
        // Returns once the encoding thread has ended: nothing is left to wait for.
        enc->stop(true);
        enc->clearTasks();
    }
    output_->close();
    // "Exit" ends the program; when the user keeps it (the watermark question's Cancel), the
    // window comes back from the tray as after any stopped run.
    if (!Form.close()) restoreFromTray();
}

void ConversionRun::Timer_closeTimer() {
    // Stopped before closing: close() may ask a question, and a repeating timer would fire again
    // meanwhile.
    if (Form.Timer_close) Form.Timer_close->stop();
    Form.close();
}

// The power object reports a refusal by returning false and puts the reason in error.
void ConversionRun::RestartOrShutDown(bool restart) {
    QString error;
    const bool ok = restart ? power_->restart(&error) : power_->shutDown(&error);
    // A refused request is told, not swallowed: the user expects the machine to go down.
    if (!ok) {
        Form.Dialogs.message(output_, error, kAppTitle, platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning);
    }
}

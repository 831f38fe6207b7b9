// The "Output Process" window: the output profile and its audio and video settings, the
// destination, and the start, pause and stop of the conversion of the whole video list.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/output_options.h"
#include "core/recipients.h"
#include "platform/dialogs.h"
#include "ui/skin/skin.h"

struct AppState;
class BatchService;
struct BatchFailure;

class TOutPut_form : public skin::SkinDialog {
    Q_OBJECT
  public:
    TOutPut_form(AppState& state, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TOutPut_form() override;

    // What starts a new run of the batch (the watermark taken from the document) and how the
    // activity log is shown.
    std::function<void()> BeginRun;
    std::function<void(const QString& path)> OpenLog;

    // The run as this window shows it. A clip's progress: the title line and both gauges.
    void showProgress(const QString& title, int clipPercent, int overallPercent);
    // The current clip has been written.
    void showClipDone();
    // The queue has ended: gauges full, the clock stopped, and the finish step queued, which
    // closes the window (with "Watermarking process has finished!" first when `sayFinished`
    // and the run was not stopped).
    void showRunEnded(bool sayFinished);
    // Pauses or resumes the run (encoder, clock and buttons); pausedChanged tells the change.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // The user (or a failed task) stopped this run: no after-done action follows and closing
    // does not ask again. Cleared when the window is shown for a new run.
    void markStopped() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }
    // Whether the window is open for a run (hidden to the tray counts as open).
    bool runWindowOpen() const { return OutputWindowActive; }
    // The clocks as the tray hint words them.
    QString elapsedText() const;
    QString remainingText() const { return Label19->text(); }

    // The batch the Run button fills and starts; the window shows the run once it started.
    void setBatch(BatchService* batch);

    // The settings as the controls hold them.
    OutputSettings settings() const;

    void FormCreate();
    void FormActivate();
    void ComboBox_formatChange();
    void RadioButton1Click();
    void RadioButton2Click();
    void VBR_CHECKClick();
    void openfolderbuttonClick();
    // "One copy for each row of...": the list chosen through the dialogs, and the number of
    // outputs a run makes with it, shown before Run.
    void copiesButtonClick();
    void updateCopies();
    void run_buttonClick();
    void pauseClick();
    void VynButton2Click();
    void back_buttonClick();
    void LogButtonClick();
    void Timer1Timer();
    void FinishStep();
    bool FormCloseQuery();
    void FormClose();

    // The stop question (`text` as the asking control words it), asked while the encoder
    // waits, so that the run cannot go on or finish behind it. True when the user chose to
    // stop; "No" lets a run that was going on go on. When the queue ends meanwhile the
    // question closes by itself and the answer is false: there is nothing left to stop.
    bool ConfirmStop(const QString& text);
    // The encoder's queue has ended, run to its end or `stopped`: an open stop question is
    // withdrawn, and a stopped run is not reported as finished.
    void QueueEnded(bool stopped);

    bool OutputWindowActive = false;
    // The time the run has been going, paused time left out: the clock measures it, Timer1
    // only shows it.
    int64_t ElapsedClock() const;
    int64_t RemainingClock = 0;

    // Sets a gauge's value and its "n %" text.
    static void SetGauge(QProgressBar* gauge, int value);

  signals:
    // "To Tray": the main window side hides the program's windows to the tray.
    void toTrayRequested();
    // The run was paused or resumed, from this window or through setPaused.
    void pausedChanged(bool paused);

  protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

  private:
    // The profile and every list (their entries as shown), the check boxes and the folder,
    // kept in Setup.ini when a run starts or the window closes, read back when it is made.
    std::vector<std::pair<QString, QComboBox*>> keptLists() const;
    void KeepSettings();
    // The controls, known by their names (the object names too, for tests that press them
    // as a user would). Only this window touches them.
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    skin::ImageButton* openfolderbutton = nullptr;
    QComboBox* ComboBox_format = nullptr;
    QComboBox* cboFrameSize = nullptr;
    QComboBox* VideoBitrate = nullptr;
    QCheckBox* VBR_CHECK = nullptr;
    QComboBox* Video_Encoder = nullptr;
    QComboBox* grpFrameRate = nullptr;
    QComboBox* grpAspectRatio = nullptr;
    QComboBox* Norm = nullptr;
    QComboBox* grpAudioChannels = nullptr;
    QComboBox* AudioBitrate = nullptr;
    QComboBox* Audio_SampleRate = nullptr;
    QComboBox* Audio_Encoder = nullptr;
    QComboBox* AudioVolume = nullptr;
    QCheckBox* text_check = nullptr;
    QCheckBox* CopiesCheck = nullptr;
    QLineEdit* CopiesEdit = nullptr;
    skin::ImageButton* copiesButton = nullptr;
    QLabel* CopiesCount = nullptr;
    QLabel* Label20 = nullptr;
    QProgressBar* Gauge = nullptr;
    QProgressBar* Main_Gauge = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label19 = nullptr;
    skin::ImageButton* run_button = nullptr;
    skin::ImageButton* pause = nullptr;
    skin::ImageButton* VynButton2 = nullptr;
    skin::ImageButton* back_button = nullptr;
    skin::ImageButton* log_button = nullptr;  // the activity log
    QTimer* Timer1 = nullptr;                 // ticks the clocks once a second while the run goes

    void setSettingsEnabled(bool on);
    void startClock();
    void stopClock();
    // The run has started: the settings are locked and the buttons show a running run.
    void runStarted();
    void showRunning();
    // A video that could not be queued: the message of the step that failed.
    void showQueueFailure(const BatchFailure& failure);
    // A copy's task has ended (or, with -1, the queue): its line in the manifest.
    void recordCopies(int task, const QString& state);

    AppState& state_;
    platform::Dialogs& dialogs_;
    BatchService* batch_ = nullptr;
    platform::Question* stopQuestion_ = nullptr;  // while the stop question is open
    bool queueStopped_ = false;
    bool stopRequested_ = false;
    bool paused_ = false;
    bool sayFinished_ = false;
    bool finishQueued_ = false;
    bool settingsKept_ = false;  // by this showing's run
    QElapsedTimer clock_;        // runs while the run goes
    int64_t clockBefore_ = 0;    // microseconds run before the last pause
    QLabel* elapsedCaption_ = nullptr;
    QLabel* slashLabel_ = nullptr;
    // The copies of this run by task, and whether each has its manifest line.
    std::vector<RecipientCopy> copies_;
    std::vector<bool> recorded_;
    bool manifestFailed_ = false;
};

// The main window's side of a conversion run: start, the encoder's frame hook, progress,
// task ends, the tray and the after-done actions.
#pragma once

#include <QMenu>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "ffpack/encoder.h"

class TForm1;
class TOutPut_form;
class Toption_form;
class EffectsStage;
class BatchService;
namespace platform {
class Power;
}

class ConversionRun : public QObject {
    Q_OBJECT
  public:
    explicit ConversionRun(TForm1& form);
    ~ConversionRun() override;

    TOutPut_form* OutputWindow() const { return output_; }

    // Restart and shut-down go through this; the real login manager unless tests give a
    // recorder.
    void setPower(platform::Power* power) { power_ = power; }
    // The options window: the encoder's priority at each start, the sound at each finished
    // clip (none: normal priority, no sound).
    void setOptionWindow(const Toption_form* options) { options_ = options; }
    // The action after a finished run, 0..5 as the "After Done" items; "Open Destination
    // Folder" at every start.
    void setAfterDone(int action) { afterDone_ = action; }
    int afterDone() const { return afterDone_; }
    // Set while the silent-track writer writes (the batch service holds it): its end report
    // is not the queue's end, and progress is not the run's.
    std::atomic<bool>& WavBusy() { return wavBusy_; }
    // The output file of the last clip this run finished (the folder opened after it).
    QString LastOutputFile;
    // Shows the destination folder (with `file` selected when it is not empty); the desktop's
    // file manager unless tests record it.
    std::function<void(const QString& folder, const QString& file)> ShowFolder;

    // RUN_Button, "Start Watermarking", "Convert to...". Shows the output window modally
    // (returns when it closes).
    void Start();
    // The batch the output window's Run fills (none without an encoder).
    BatchService* Batch() const { return batch_; }

    void FFEncoderProgress(const ffpack::ProgressReport& r);
    void FFEncoderTerminate(const ffpack::TaskEndReport& r);
    void VynButton2Click();  // open the destination folder
    void OpenWindowClick();  // tray "Open Window" and double click
    void Pause1Click();
    void Exit2Click();  // tray "Exit"
    void Timer_closeTimer();
    void RestartOrShutDown(bool restart);

    QMenu* TrayPopupMenu2 = nullptr;
    QAction* OpenWindow1 = nullptr;
    QAction* Pause1 = nullptr;
    QAction* Exit2 = nullptr;
    int TrayIconIndex = 0;

  private:
    void minimiseToTray();
    void restoreFromTray();

    TForm1& Form;
    TOutPut_form* output_ = nullptr;
    std::unique_ptr<platform::Power> ownPower_;
    platform::Power* power_ = nullptr;
    // The run's own effects stage, which the encoder's hook runs.
    std::unique_ptr<EffectsStage> ownStage_;
    EffectsStage* stage_ = nullptr;
    BatchService* batch_ = nullptr;
    const Toption_form* options_ = nullptr;
    int afterDone_ = 2;
    std::atomic<bool> wavBusy_{false};
};

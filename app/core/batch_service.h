// The batch: the heart of a conversion run that the output window's Run button and
// `stampora-cli burn` both drive. It names each output and builds its option text, writes a
// silent track for a video without sound, queues the encoder tasks, burns the watermark taken
// when the run began into the frames, reports progress, task ends and failures as signals and
// writes the activity log's lines. What the user sees of it (gauges, tray, messages; stderr
// and exit status) stays with each front end.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <future>
#include <memory>

#include "core/media_api.h"
#include "core/output_options.h"
#include "core/watermark_snapshot.h"
#include "ffpack/encoder.h"

class EffectsStage;
class LayerPainter;
class TForm_WAVEFILE;

// One video of a batch.
struct BatchJob {
    QString input;
    QString inputOptions;  // how the input is read; empty for the defaults
    OutputOptions output;  // the output path and option text, and whether frames are drawn into
    // The length of the silent track (SilentWavSeconds) when the video has no sound, else empty.
    QString silentSeconds;
    // Where that track is written.
    QString silentTrackPath;
};

// Why a video could not be queued: the step that failed and the encoder's own words.
struct BatchFailure {
    enum Step { None, OpenInput, SilentTrack, Output, Start };
    Step step = None;
    QString error;
};

class BatchService : public QObject {
    Q_OBJECT
  public:
    // `media` makes the silent track writer when first needed (loaded from `programFolder` +
    // "Data" if it is not yet); `wavBusy` is set while a track is written.
    BatchService(ffpack::Encoder& encoder, MediaApi& media, const QString& programFolder,
                 std::atomic<bool>& wavBusy, QObject* parent = nullptr);
    ~BatchService() override;

    ffpack::Encoder& encoder() const { return encoder_; }

    // A new run: the watermark it burns (taken now, whatever changes later) and the effects
    // stage that runs after the layers (none: layers only). Names given in an earlier run are
    // free again. `names` are the encoders FFmpeg would choose.
    void begin(const WatermarkSnapshot& watermark, EffectsStage* stage, const EncoderNames& names);
    // Whether the frames are drawn into at all (a visible layer or an effect).
    bool drawsFrames() const { return context_.hook; }

    // The output of `item` with `settings`: BuildOutputOptions, with the names earlier videos of
    // this run were given counting as taken.
    OutputOptions plan(const OutputSettings& settings, const TList_item& item);
    // Marks `path` as given to a video of this run; true when it is already taken (by this run
    // or an existing file).
    bool taken(const QString& path) const;
    void claim(const QString& path) { claimed_.insert(path); }

    // Queues one video: its silent track first (waiting for the writer to end), the task, the
    // track as second input, the output. False on failure, with the queue cleared and
    // `failure` filled in (the activity log has the line).
    bool queue(const BatchJob& job, BatchFailure* failure = nullptr);
    // Starts the queued tasks; more may be queued while the first converts.
    bool start();

    // The encoder's figures of the queue.
    int taskCount() const { return encoder_.taskCount(); }
    QString outputFile(int task) const { return encoder_.outputFile(task, 0); }

  signals:
    // The encoder's reports of the queue, on the interface thread.
    void progress(const ffpack::ProgressReport& report);
    void taskEnded(const ffpack::TaskEndReport& report);
    // One line of the activity log, time first: a video queued (with its option text), how
    // each task ended (with the encoder's error), a video that could not be queued, the end
    // of the run.
    void logLine(const QString& line);

  private:
    void log(const QString& text);
    bool fail(BatchFailure* failure, BatchFailure::Step step, const QString& input,
              const QString& what);
    bool writeSilentTrack(const BatchJob& job);
    void onTaskEnd(const ffpack::TaskEndReport& report);
    void waitForFonts() const;

    ffpack::Encoder& encoder_;
    MediaApi& media_;
    const QString programFolder_;
    std::atomic<bool>& wavBusy_;
    std::unique_ptr<TForm_WAVEFILE> wav_;
    std::unique_ptr<LayerPainter> burn_;  // the encoder thread's copy of the watermark
    EffectsStage* stage_ = nullptr;
    std::shared_future<void> fontsReady_;
    BuildContext context_;
    QSet<QString> claimed_;
    int queued_ = 0;  // tasks queued in this run
    int finished_ = 0;
    int failed_ = 0;
};

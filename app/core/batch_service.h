// The batch: the heart of a conversion run that the output window's Run button and
// `stampora-cli burn` both drive. It names each output and builds its option text, writes a
// silent track for a video without sound, queues the encoder tasks, burns the watermark taken
// when the run began into the frames, reports progress, task ends and failures as signals and
// writes the activity log's lines. What the user sees of it (gauges, tray, messages; stderr
// and exit status) stays with each front end.
//
// No output destroys data: an output is never one of the run's inputs (compared by the file
// itself, not by its name), never an existing file unless replacing is asked for, and its
// name is taken (created empty, exclusively) when it is chosen, so two runs into one folder
// cannot pick the same one. The encoder writes into a hidden file beside it that takes the
// name only when the task finished; a failed task leaves nothing under the name.
#pragma once

#include <sys/types.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
    // The output may replace the file under its name, which is this video's own output of an
    // earlier run cut short (a resumed batch); never an input of the run.
    bool replacesBroken = false;
    // What the fields of the text layers read for this output (BatchService::videoOf); none:
    // the text is drawn as written.
    std::shared_ptr<const VideoContext> video;

    // When `item` has no sound: a silent track for it, written to `path`.
    void addSilentTrackIfMute(const TList_item& item, const QString& path);
};

// Why a video could not be queued: the step that failed and the encoder's own words.
struct BatchFailure {
    // OutputExists: the output names an existing file and replacing was not asked for.
    enum Step { None, OpenInput, SilentTrack, Output, OutputExists, Start };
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

    // A new run: the watermark it burns (taken now, whatever changes later) and the effects
    // stage that runs after the layers (none: layers only). Names given in an earlier run are
    // free again. `names` are the encoders FFmpeg would choose.
    void begin(const WatermarkSnapshot& watermark, EffectsStage* stage, const EncoderNames& names);
    // Whether the frames are drawn into at all (a visible layer or an effect).
    bool drawsFrames() const { return context_.hook; }
    // The threads each task takes for reading, picture conversion and encoding, so that
    // several batches converting side by side share the cores instead of each taking them
    // all; 0 (the default) gives one task every core. An option text's own -threads stays.
    void setTaskThreads(int threads);
    // How each task's video is cut into pieces encoded side by side (Encoder::setPieces): 0
    // leaves it to the encoder, 1 keeps every video whole.
    void setPieces(int pieces, std::vector<int64_t> cuts = {}) {
        pieces_ = pieces;
        cuts_ = std::move(cuts);
    }
    // This service converts one video per run beside other services of one batch (stampora-cli
    // --jobs): the end of its queue is not the end of the batch, which `logRunEnd` tells.
    void setPartOfBatch(bool part) { partOfBatch_ = part; }
    // The services of that batch (this one among them): an output of any is an output of the
    // run, which no other video's output may land on.
    void setBatch(std::vector<const BatchService*> services) { batch_ = std::move(services); }
    void logRunEnd(int finished, int total, int stopped);

    // What the text fields read for `item` in this run (the run's date and time are those of
    // begin()).
    std::shared_ptr<VideoContext> videoOf(const TList_item& item) const;

    // The output of `item` with `settings`: BuildOutputOptions, with the names earlier videos of
    // this run were given counting as taken.
    OutputOptions plan(const OutputSettings& settings, const TList_item& item);
    // The same for resuming a batch: the name the video got when the same list ran before,
    // with only this run's names counting as taken, so a file already under it keeps it (a
    // free name is taken at once, as plan() takes it).
    OutputOptions planResumed(const OutputSettings& settings, const TList_item& item);
    // The output of `item` as plan() makes it, but named `name` + the profile's extension in
    // the folder plan() would use (one copy of several of a video); when that is taken,
    // `name` + "_1", "_2" and so on. Taken for this run at once; `resumed` as planResumed
    // names it.
    OutputOptions planNamed(const OutputSettings& settings, const TList_item& item,
                            const QString& name, bool resumed = false);
    // The first free name of `folder`/`name` + ext, `folder`/`name` + "_1" + ext, ..., taken
    // for this run at once; `resumed` as planResumed names it.
    QString reserveNamed(const QString& folder, const QString& name, const QString& ext,
                         bool resumed = false);
    // The first free name of base + "_(new)" + ext, base + "_(new_1)" + ext, ..., taken for
    // this run at once; `resumed` as planResumed names it.
    QString reserveUnique(const QString& base, const QString& ext, bool resumed = false);
    // Takes over the name `from` took for `path`: the service that converts a video is not
    // always the one that named it (stampora-cli --jobs).
    void takeName(BatchService& from, const QString& path);

    // The files this run reads, given before the first video is queued: no output may be one
    // of them, whatever name reaches it (a hard or symbolic link, another spelling).
    void setInputs(const QStringList& inputs);
    // Whether an output named after an existing file replaces it (never an input of the run);
    // off: such an output is refused. Until the next begin().
    void setOverwrite(bool on) { overwrite_ = on; }
    // What a stopped task leaves: its partial file under its output name (the output window's
    // Stop), or nothing (an interrupted command line).
    void setKeepStopped(bool on) { keepStopped_ = on; }
    // Removes what the run has not finished: the files being written and the names taken for
    // outputs not yet made; videos still waiting for a silent track are given up. Finished
    // outputs stay.
    void discard();

    // Queues one video: its silent track first, the task, the track as second input, the
    // output. False on failure, with the queue cleared and `failure` filled in (the activity
    // log has the line). A video with a silent track is queued when the writer has ended, and
    // the videos given after it wait their turn, so tasks keep the order of the calls: true
    // then says it was taken, and a failure found later comes as `queueFailed`.
    bool queue(const BatchJob& job, BatchFailure* failure = nullptr);
    // Whether videos given to queue() still wait for a silent track.
    bool queuing() const { return !waiting_.empty(); }
    // Starts the queued tasks (`started`), once every video given to queue() is queued; more
    // may be queued while the first converts. False when the encoder refused to start now.
    bool start();
    // The run in one call: every job queued in order, then start(). False at the first video
    // that cannot be queued (`failure` as queue() fills it in, the queue cleared) or when the
    // encoder refused to start (BatchFailure::Start with its error).
    bool queueAndStart(const std::vector<BatchJob>& jobs, BatchFailure* failure = nullptr);
    // Gives up a run before it started (the window closed while its videos were being queued,
    // a silent track being written): the writer stops, nothing is converted and the names
    // taken for the run are given back.
    void abandon();

    // A task's output by the name it gets when finished.
    QString outputFile(int task) const;

  signals:
    // The encoder's reports of the queue, on the interface thread.
    void progress(const ffpack::ProgressReport& report);
    void taskEnded(const ffpack::TaskEndReport& report);
    // One line of the activity log, time first: a video queued (with its option text), how
    // each task ended (with the encoder's error), a video that could not be queued, the end
    // of the run.
    void logLine(const QString& line);
    // The encoder's queue has started.
    void started();
    // Video `index` (counted from the first given to queue() in this run) could not be queued
    // after its silent track, or the queue could not start (Start); the queue is cleared as
    // when queue() fails.
    void queueFailed(int index, const BatchFailure& failure);

  private:
    // A file by what it is rather than by its name.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
    };
    // One queued output: the name the user sees and the file the encoder writes meanwhile.
    struct Output {
        QString path;
        QString partial;
        bool reserved = false;  // `path` was created empty by this run
        FileId id;              // of `path`: the reserved file or the one it replaces
        bool settled = false;   // renamed into place or removed
    };
    int reserve(const QString& path);
    void sweep(const QString& folder);
    std::function<bool(const QString&)> resumedExists() const;
    void takeResumed(const QString& path);
    BatchFailure::Step prepareOutput(const QString& path, bool replace, Output& out, QString& why);
    void settle(Output& out, bool keep, QString* error = nullptr);
    void unreserve(const QString& path, const FileId& id);
    void giveBackUnfinished();
    void log(const QString& text);
    bool fail(BatchFailure* failure, BatchFailure::Step step, const QString& input,
              const QString& what);
    bool fail(BatchFailure* failure, BatchFailure::Step step, const QString& input,
              const QString& what, const QString& error);
    bool startSilentTrack(const BatchJob& job);
    // How long the silent track of `job` is written: its video's length, or less when the
    // video's pictures, their gaps closed up, last less.
    QString silentTrackSeconds(const BatchJob& job);
    void trackWritten();
    bool enqueue(const BatchJob& job, BatchFailure* failure);
    void dropQueue();
    void stopWaiting();
    bool startQueue();
    void onTaskEnd(const ffpack::TaskEndReport& report);
    void waitForFonts() const;
    bool forkHooks(int64_t start, int64_t step, ffpack::VideoHooks& hooks, QString& why) const;
    QRegion drawnRegion(const LayerPainter& painter, int width, int height, int64_t time) const;
    void draw(const LayerPainter& painter, EffectsStage* stage, QImage& frame, int64_t time) const;
    void drawRows(const LayerPainter& painter, QImage& band, int64_t time, int top,
                  int frameHeight) const;

    ffpack::Encoder& encoder_;
    MediaApi& media_;
    const QString programFolder_;
    std::atomic<bool>& wavBusy_;
    std::unique_ptr<TForm_WAVEFILE> wav_;
    std::unique_ptr<LayerPainter> burn_;  // the encoder thread's copy of the watermark
    // The watermark as the run took it, never painted: each piece of a video converted in
    // pieces paints a copy of its own.
    std::unique_ptr<LayerPainter> pristine_;
    int pieces_ = 0;
    std::vector<int64_t> cuts_;
    EffectsStage* stage_ = nullptr;
    std::shared_future<void> fontsReady_;
    BuildContext context_;
    int queued_ = 0;                   // tasks queued in this run
    std::deque<BatchJob> waiting_;     // given to queue(); the first one's track is being written
    bool startWhenQueued_ = false;     // start() came while videos were waiting
    QHash<QString, FileId> reserved_;  // names taken by plan() not yet queued
    QSet<QString> named_;              // every name this service gave in this run
    QSet<QString> swept_;              // folders cleared of what runs cut short left
    std::map<int, Output> outputs_;    // by task index
    std::vector<FileId> inputs_;
    bool overwrite_ = false;
    bool keepStopped_ = true;
    bool closing_ = false;  // in the destructor: reports settle files, nothing more
    int taskThreads_ = 0;
    bool partOfBatch_ = false;
    std::vector<const BatchService*> batch_{this};
    int finished_ = 0;
    int failed_ = 0;
    QDateTime runTime_;            // when begin() was called
    QSet<QString> unknownFields_;  // named in the activity log in this run
    // What each task's text fields read, by task index; set on the interface thread as a task
    // is queued, read on the encoding thread as it begins.
    std::mutex videosLock_;
    std::map<int, std::shared_ptr<const VideoContext>> videos_;
};

// Encoder component: a queue of conversion tasks driven by FFmpeg command-line style
// option texts, run one task at a time on its own threads.
#pragma once

#include <QImage>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;

namespace ffpack {

class TWaveInputAdapter;

struct ProgressReport {
    int taskIndex = 0;
    int64_t timeDone = 0;   // microseconds of output written
    int64_t totalTime = 0;  // microseconds of the task's input
};

struct TaskEndReport {
    int taskIndex = -1;  // -1 when the whole queue has ended
    bool finished = false;
    bool failed = false;
    QString errorText;
};

struct EncoderEvents {
    std::function<void(const ProgressReport&)> progress;
    std::function<void(const TaskEndReport&)> taskEnd;
    // Something the user should know about a task that does not stop it (a substituted
    // encoder, a picture padded to the size the encoder takes).
    std::function<void(int taskIndex, const QString& text)> note;
    // Called on the encoding thread, not posted, as a task begins and before any of its frames
    // reaches a hook: the hooks can so tell whose frames they get.
    std::function<void(int taskIndex)> taskBegins;
};

// Called on the encoding thread for every input video frame (Format_RGB32); the frame
// goes back into the stream when the hook returns.
using VideoInputHook = std::function<void(QImage& frame, int64_t time)>;
// Called on the encoding thread just before the hook with the frame's size and time stamp:
// the parts of the frame the hook will read and change. An empty region lets the frame pass
// untouched without calling the hook; only the pixels inside the region are valid in the
// picture the hook then gets. Without it the hook gets the whole frame.
using VideoHookRegion = std::function<QRegion(int width, int height, int64_t time)>;
// Called instead of the hook for a frame that goes by its region, when set: `band` holds the
// frame rows from `top` on (its first row is the frame's row `top`; the frame is band.width()
// x frameHeight), and the call draws there only what the hook would draw on those rows, pixel
// by pixel. The encoder then turns such a frame into a picture, draws on it and turns it back
// a band of rows at a time, each band while it is still in the processor's cache. Bands come
// top to bottom; a band with nothing of the region in it is left out. Frames that go whole
// still go to the hook.
using VideoHookRows = std::function<void(QImage& band, int64_t time, int top, int frameHeight)>;

// The hooks of one piece of a video converted in pieces side by side, each piece on threads
// of its own: they must share nothing that changes with the hooks of the other pieces.
struct VideoHooks {
    VideoInputHook hook;
    VideoHookRegion region;
    VideoHookRows rows;
};
// Makes the hooks of a piece whose first frame drawn is at `startTime` or later (the source's
// time, as the hooks get it), brought to where hooks that had drawn every frame before it at
// steps of `frameStep` would stand. False with `why` when the drawing cannot be split into
// pieces (a look that carries on from frame to frame): the video is converted whole.
using VideoHookFork =
    std::function<bool(int64_t startTime, int64_t frameStep, VideoHooks& hooks, QString& why)>;

class Encoder {
  public:
    virtual ~Encoder() = default;

    virtual void setEvents(QObject* context, EncoderEvents events) = 0;
    virtual void setVideoInputHook(VideoInputHook hook) = 0;
    virtual void setVideoHookRegion(VideoHookRegion region) = 0;
    virtual void setVideoHookRows(VideoHookRows rows) = 0;
    // Hooks for the pieces of a video converted in pieces; without it, a video whose frames
    // are drawn into is converted whole.
    virtual void setVideoHookFork(VideoHookFork fork) = 0;

    // Each returns the task index (AddTask) or 0, negative on failure; lastError() tells why.
    virtual int addTask(const QString& inputFile, const QString& inputOptions) = 0;
    virtual int addInput(int task, const QString& file, const QString& inputOptions) = 0;
    virtual int setOutput(int task, const QString& outputFile, const QString& outputOptions) = 0;
    virtual void removeTask(int task) = 0;
    virtual void clearTasks() = 0;
    virtual int taskCount() const = 0;
    virtual QString outputFile(int task, int output = 0) const = 0;
    // Starts the queued tasks, `simultaneous` of them at a time (the product uses 1).
    virtual bool startTask(int simultaneous = 1) = 0;
    virtual bool working() const = 0;
    virtual bool paused() const = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop(bool wait) = 0;
    virtual QString lastError() const = 0;
    virtual void setThreadPriority(int priority) = 0;  // 0 idle .. 5 highest
    // While held, a started task gets ready (inputs, decoders, first pictures, encoders) and
    // then waits before it creates its output file: a caller can start the work before it
    // has checked every input, and a stop then ends the task with nothing written.
    virtual void holdOutput(bool hold) = 0;

    // The output's video input hook switch: off runs the task without calling the hook
    // (and without the picture conversions it needs). On by default.
    virtual void setVideoInputHookSwitch(int task, bool on) = 0;
    // A long video may be cut into pieces encoded side by side and joined into one output
    // (the same frames, times and bit rate as one piece; the sound encoded whole), when the
    // output and its encoder allow it and the task has the cores. `pieces` 0 (the default)
    // leaves that to the encoder, 1 keeps the video whole, more asks for that many; `cuts`,
    // when given, are where the pieces begin (microseconds of the source, the first at 0 left
    // out) instead of cuts the encoder chooses near key frames.
    virtual void setPieces(int task, int pieces, const std::vector<int64_t>& cuts = {}) = 0;
    // Makes an adapter readable as an input "-f waveinput" named adapter->Identity(); the
    // adapter must outlive every task that reads it.
    virtual void registerWaveInput(TWaveInputAdapter* adapter) = 0;
};

}  // namespace ffpack

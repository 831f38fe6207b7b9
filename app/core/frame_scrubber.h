// Stills and playback of one video for a window that shows them: the editors and the effects
// window. The scrubber decodes on a thread of its own with a decoder of its own, and hands
// each frame to the thread it was made on, the way the player does: the window asks
// (open, seek, play, pause, stop) and shows what `frame` brings. Asking never waits for the
// decoder.
//
// Requests replace each other: a seek asked while another is being decoded is done next, the
// ones in between are dropped, so a dragged knob shows the newest place. A frame of playback is
// never delivered after a pause, seek or stop, nor anything after a newer open or a close; at
// most one frame waits in the window's event queue at a time (a newer one takes its place), so
// a slow window does not fall behind.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ffpack {
class Decoder;
}

// Seeks `decoder` to `time` and decodes one frame. When nothing decodes there (at or past the
// end), walks back from `duration` in 10 ms steps, at most ten seconds of video, until a frame
// with a time stamp comes out. False when none does.
bool SeekAndDecode(ffpack::Decoder& decoder, int64_t time, int64_t duration);

class FrameScrubber : public QObject {
    Q_OBJECT
  public:
    // What a delivered frame answers.
    enum class Cause { Opened, Sought, Played };
    Q_ENUM(Cause)

    // What is done to each frame on the scrubber's thread before it is delivered (the effects
    // window runs its effects there); its answer comes with the frame as `worked`.
    using FrameWork = std::function<QImage(const QImage& picture)>;

    // Takes the decoder it reads with (null: every open fails) and the work on each frame
    // (none: `worked` is null).
    explicit FrameScrubber(std::unique_ptr<ffpack::Decoder> decoder, QObject* parent = nullptr,
                           FrameWork work = {});
    ~FrameScrubber() override;

    // Opens `path` and delivers its first frame (Cause::Opened) or says `openFailed`. The
    // walk-back of a seek starts at `duration` (microseconds; the file's own when negative).
    // Playback stops; an open file is closed first.
    void open(const QString& path, int64_t duration = -1);
    // Releases the file; nothing more is delivered.
    void close();
    // The frame at `time` (Cause::Sought), with the walk-back. Pauses playback.
    void seek(int64_t time);
    // Frames one after another, the interval apart (Cause::Played); at the end playback goes
    // on from the start, and when nothing decodes from there either it stops and says
    // `playStopped`.
    void play();
    void pause();
    // Pause and the frame at time zero (Cause::Sought).
    void stop();
    // The pace of playback; takes effect with the next frame.
    void setInterval(int intervalMs);
    // The work done again on the frame shown last (Cause::Sought), when what the work does
    // changed while nothing plays.
    void rework();

    // The window's view of the scrubber, on the thread it was made on.
    bool isOpen() const { return open_; }
    bool isPlaying() const { return playing_; }
    int64_t duration() const { return duration_; }
    // Every open, seek and stop asked so far has been answered (a frame, or a failed open).
    bool settled() const { return answered_ == asked_; }

  signals:
    void frame(const QImage& picture, int64_t time, FrameScrubber::Cause cause,
               const QImage& worked);
    void openFailed();
    void playStopped();

  private:
    enum class Job { None, Open, Close, Seek, Next };
    struct Delivery {
        QImage picture;
        QImage worked;
        int64_t time = 0;
        Cause cause = Cause::Sought;
        uint64_t generation = 0;
        uint64_t answers = 0;  // the request it answers
        bool failed = false;   // open failed
        bool stopped = false;  // playback stopped
        int64_t duration = 0;
    };

    void run();
    void deliver();
    // Under mutex_: queues a delivery and posts the call that hands it over unless one is
    // already on its way.
    void publish(Delivery d);

    std::unique_ptr<ffpack::Decoder> decoder_;
    const FrameWork work_;

    // Shared with the thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    uint64_t generation_ = 0;  // moves on with every request whose earlier frames are void
    uint64_t request_ = 0;     // the newest open or seek
    std::optional<QString> openPath_;
    int64_t openDuration_ = -1;
    bool closeWanted_ = false;
    std::optional<int64_t> seekWanted_;
    bool reworkWanted_ = false;
    bool playWanted_ = false;
    int intervalMs_ = 33;
    std::optional<Delivery> waiting_;
    bool posted_ = false;

    // The window's side.
    bool open_ = false;
    bool playing_ = false;
    uint64_t asked_ = 0;
    uint64_t answered_ = 0;
    int64_t duration_ = 0;

    std::thread thread_;
};

// One playback of one file: demuxing, video decoding with the frame hook and pacing, audio
// decoding into an SDL device whose progress is the master clock. Owned by FFPlayer.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ffpack/player.h"
#include "picture_colour.h"
#include "upright.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace ffpack {

class FFPlayer;

// What the sessions share with the events on their way to the event thread. Kept alive by
// the queued calls themselves, so a call still in the queue after the player is gone is
// harmless.
struct PlayerShared : std::enable_shared_from_this<PlayerShared> {
    std::mutex mutex;
    QObject* context = nullptr;
    PlayerEvents events;
    FFPlayer* owner = nullptr;
    uint64_t current = 0;  // the session whose pictures and end are still wanted

    // Latest picture and position not yet taken by the event thread: a slow event loop
    // sees the newest frame instead of a growing queue of old ones.
    QImage picture;
    int64_t position = 0;
    uint64_t frameSession = 0;
    bool framePosted = false;

    void post(std::function<void()> call);  // expects `mutex` held
    void postState(PlayState state);
    void postFileOpen(uint64_t id, int64_t duration, int width, int height);
    void postFrame(uint64_t id, const QImage& picture, int64_t time);
    void postEnd(uint64_t id);
    void setCurrent(uint64_t id);

  private:
    void deliverFrame();
};

// Playback time. Set from the audio device's progress when there is sound, and runs on
// the wall clock in between (and throughout for files without sound).
class PlayClock {
  public:
    void set(int64_t pts);
    void invalidate();
    bool valid() const;
    int64_t get() const;
    void setPaused(bool paused);

  private:
    int64_t nowLocked() const;
    mutable std::mutex mutex_;
    bool valid_ = false;
    bool paused_ = false;
    int64_t base_ = 0;
    int64_t wall_ = 0;
};

class PlaybackSession {
  public:
    PlaybackSession(uint64_t id, std::shared_ptr<PlayerShared> shared, PlayerFrameHook hook,
                    const std::atomic<int>& volume, const std::atomic<bool>& mute);
    ~PlaybackSession();

    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // Opens the file, its decoders and the sound device. False when nothing can be played.
    bool open(const QString& path);
    void start();
    // Asks every thread to end without waiting; the destructor waits.
    void requestStop();

    void setPaused(bool paused);
    bool paused() const { return paused_.load(); }
    void seek(int64_t time);

    uint64_t id() const { return id_; }
    const QString& path() const { return path_; }
    int videoIndex() const { return videoIndex_; }
    int audioIndex() const { return audioIndex_; }
    int64_t duration() const { return duration_; }
    int width() const { return width_; }
    int height() const { return height_; }
    QImage currentPicture() const;
    PlayerStats stats() const;

  private:
    struct Packet {
        AVPacket* packet = nullptr;  // nullptr marks the end of the stream
        int serial = 0;
    };
    struct PcmChunk {
        std::vector<uint8_t> data;
        size_t offset = 0;
        int64_t pts = 0;
    };

    void close();
    bool openAudioDevice();
    void readLoop();
    void videoLoop();
    void audioLoop();
    void presentFrame(AVFrame* frame, int serial);
    // Lets the device play, unless the player is paused; once per session.
    void startSound();
    bool convert(AVFrame* frame, QImage& out, bool pooled);
    void fillAudio(uint8_t* stream, int len);
    void queueAudio(AVFrame* frame, int serial);
    void checkEnd();  // expects mutex_ held
    int64_t toMicroseconds(int64_t ts, int streamIndex) const;
    static void audioCallback(void* user, uint8_t* stream, int len);
    static int interruptCallback(void* user);

    const uint64_t id_;
    std::shared_ptr<PlayerShared> shared_;
    PlayerFrameHook hook_;
    const std::atomic<int>& volume_;
    const std::atomic<bool>& mute_;
    QString path_;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    RgbConverter rgb_;       // used by the video thread only
    UprightTurner upright_;  // used by the video thread only
    SwrContext* swr_ = nullptr;
    uint32_t device_ = 0;
    bool sdlAudio_ = false;
    // Set while the device is opened, read by its callback thread.
    std::atomic<int> deviceRate_{0};
    std::atomic<int> deviceChannels_{0};
    std::atomic<int64_t> deviceLatency_{0};  // microseconds of sound buffered in the device
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    int64_t startTime_ = 0;
    int64_t duration_ = 0;
    int64_t frameDuration_ = 40000;
    int width_ = 0;
    int height_ = 0;

    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Packet> videoQueue_;
    std::deque<Packet> audioQueue_;
    size_t queuedBytes_ = 0;
    int serial_ = 0;
    bool seekPending_ = false;
    int64_t seekTarget_ = 0;
    int64_t videoSkipUntil_ = INT64_MIN;
    int64_t audioSkipUntil_ = INT64_MIN;
    bool showOneWhilePaused_ = false;
    bool readEnded_ = false;
    bool videoDone_ = false;
    bool audioDone_ = false;
    bool endPosted_ = false;

    std::atomic<bool> abort_{false};
    // Starting the device and pausing it; never taken by the device's callback, so it may be
    // held across SDL's calls. Guards audioStarted_ and the device's pause state.
    std::mutex deviceMutex_;
    // Sound starts with the first picture, so a slow first decode does not leave the picture
    // behind the sound from the outset.
    bool audioStarted_ = false;
    std::atomic<bool> paused_{false};
    PlayClock clock_;

    // Sound waiting for the device; guarded by pcmMutex_ (the device callback's lock).
    std::mutex pcmMutex_;
    // Told when sound leaves pcm_: the device took some, a seek dropped it, or a stop. The
    // sound thread waits on it for room and, at the end, for the device to take the rest.
    std::condition_variable pcmTaken_;
    std::deque<PcmChunk> pcm_;
    size_t pcmBytes_ = 0;
    int pcmSerial_ = 0;

    // Frames handed out are shared, never copied; a buffer is written again only once
    // nobody else holds it.
    std::array<QImage, 5> pool_;
    size_t poolNext_ = 0;
    int consecutiveDrops_ = 0;
    bool firstAfterSeek_ = true;

    mutable std::mutex pictureMutex_;
    QImage current_;

    std::atomic<int64_t> shown_{0};
    std::atomic<int64_t> late_{0};
    std::atomic<int64_t> dropped_{0};

    std::thread reader_;
    std::thread videoThread_;
    std::thread audioThread_;
};

}  // namespace ffpack

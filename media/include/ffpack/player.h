// Player component: plays one file on its own threads, sound through SDL, pictures handed
// to the window that shows them. Events reach the thread of the event context object
// through queued calls.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;

namespace ffpack {

enum class PlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

struct PlayerEvents {
    std::function<void(int64_t duration, int width, int height)> fileOpen;
    std::function<void(int64_t time)> position;
    std::function<void(PlayState state)> state;
    // A picture is due on screen now (after the hook has drawn into it).
    std::function<void(const QImage& picture)> picture;
};

// Called on the decoding thread for every frame; the frame goes back into the shown
// picture when `update` is still true on return.
// Counters of the current or last playback, for benchmarks and diagnostics. A frame is late
// when it reached the screen more than half a frame after its time; dropped frames were
// skipped because playback had fallen behind.
struct PlayerStats {
    int64_t shown = 0;
    int64_t late = 0;
    int64_t dropped = 0;
};

using PlayerFrameHook = std::function<void(QImage& frame, int64_t time, bool& update)>;

class Player {
  public:
    virtual ~Player() = default;

    // Events are delivered on the thread that owns `context`.
    virtual void setEvents(QObject* context, PlayerEvents events) = 0;
    virtual void setFrameHook(PlayerFrameHook hook) = 0;

    virtual bool openAndPlay(const QString& path) = 0;
    virtual void stop(bool wait) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seek(int64_t time) = 0;
    virtual bool isPaused() const = 0;
    virtual QString currentFileName() const = 0;
    virtual int videoStreamIndex() const = 0;
    virtual int audioStreamIndex() const = 0;
    virtual void setAspectRatio(float ratio) = 0;  // 0 lets the player choose
    virtual float aspectRatio() const = 0;
    virtual void setVolume(int volume) = 0;  // 0..255
    virtual void setMute(bool mute) = 0;
    // The frame now shown, as the hook left it.
    virtual QImage currentPicture() const = 0;
    virtual PlayerStats stats() const = 0;
};

}  // namespace ffpack

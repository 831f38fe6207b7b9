// The player component on the FFmpeg libraries: one playback session at a time, each with a
// reading thread, a video thread (frame hook, pacing) and an audio thread feeding SDL.
#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ffpack/player.h"

namespace ffpack {

class PlaybackSession;
struct PlayerShared;

class FFPlayer : public Player {
  public:
    FFPlayer();
    ~FFPlayer() override;

    void setEvents(QObject* context, PlayerEvents events) override;
    // Takes effect with the next file opened.
    void setFrameHook(PlayerFrameHook hook) override;

    bool openAndPlay(const QString& path) override;
    void stop(bool wait) override;
    void pause() override;
    void resume() override;
    void seek(int64_t time) override;
    bool isPaused() const override;
    QString currentFileName() const override;
    int videoStreamIndex() const override;
    int audioStreamIndex() const override;
    void setAspectRatio(float ratio) override;
    float aspectRatio() const override;
    void setVolume(int volume) override;
    void setMute(bool mute) override;
    QImage currentPicture() const override;
    PlayerStats stats() const override;

    // Called on the event thread when a session has played to its end.
    void sessionEnded(uint64_t id);

  private:
    void reapRetired();

    std::shared_ptr<PlayerShared> shared_;
    std::unique_ptr<PlaybackSession> session_;
    std::vector<std::unique_ptr<PlaybackSession>> retired_;
    PlayerFrameHook hook_;
    PlayerStats lastStats_;
    float aspect_ = 0.0f;
    std::atomic<int> volume_{255};
    std::atomic<bool> mute_{false};
    uint64_t nextId_ = 1;
};

}  // namespace ffpack

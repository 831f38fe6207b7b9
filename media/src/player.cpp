// The player component: the calls of the window, turned into playback sessions and events.
#include "player.h"

#include <algorithm>

#include "player_session.h"

namespace ffpack {

// Posted calls keep the shared block alive past the player, so it is reference counted. The raw
// owner pointer in it is the way back here and holds good until the destructor clears it.
FFPlayer::FFPlayer() : shared_(std::make_shared<PlayerShared>()) { shared_->owner = this; }

FFPlayer::~FFPlayer() {
    {
        // Cleared before the sessions are joined: calls already queued then find no owner, and
        // threads still running find no context to post to. Session ids start at 1, so a current
        // of 0 matches none.
        std::lock_guard lock(shared_->mutex);
        shared_->owner = nullptr;
        shared_->context = nullptr;
        shared_->current = 0;
    }
    // Destroyed by hand because the sessions refer to volume_ and mute_, which are declared later
    // and would otherwise be destroyed first.
    session_.reset();
    retired_.clear();
}

void FFPlayer::setEvents(QObject* context, PlayerEvents events) {
    std::lock_guard lock(shared_->mutex);
    shared_->context = context;
    shared_->events = std::move(events);
}

void FFPlayer::setFrameHook(PlayerFrameHook hook) { hook_ = std::move(hook); }

// Destroying a session joins its threads, so this blocks until they have seen the stop flag.
void FFPlayer::reapRetired() { retired_.clear(); }

bool FFPlayer::openAndPlay(const QString& path) {
    if (session_) stop(true);
    reapRetired();
    const uint64_t id = nextId_++;
    auto session = std::make_unique<PlaybackSession>(id, shared_, hook_, volume_, mute_);
    // The previous session is already stopped here, so a failed open leaves nothing playing.
    if (!session->open(path)) return false;
    lastStats_ = PlayerStats{};
    session_ = std::move(session);
    // Must come before the post and the start: events and frames whose id is not current are
    // dropped.
    shared_->setCurrent(id);
    shared_->postFileOpen(id, session_->duration(), session_->width(), session_->height());
    session_->start();
    shared_->postState(PlayState::psPlay);
    return true;
}

void FFPlayer::stop(bool wait) {
    if (!session_) {
        if (wait) reapRetired();
        return;
    }
    shared_->setCurrent(0);
    // Kept so that stats() still answers after the session is gone.
    lastStats_ = session_->stats();
    session_->requestStop();
    if (wait) {
        session_.reset();
        reapRetired();
    } else {
        // Joined on the next open, stop or destruction: the caller goes on at once.
        retired_.push_back(std::move(session_));
    }
    shared_->postState(PlayState::psStop);
}

void FFPlayer::sessionEnded(uint64_t id) {
    if (!session_ || session_->id() != id) return;
    std::function<void(PlayState)> onState;
    {
        std::lock_guard lock(shared_->mutex);
        onState = shared_->events.state;
    }
    // Called with the lock released, since a handler that calls stop or openAndPlay takes the same
    // mutex again.
    if (onState) onState(PlayState::psEnd);
    // The handler may have stopped or replaced the session already.
    if (session_ && session_->id() == id) stop(true);
}

void FFPlayer::pause() {
    if (!session_ || session_->paused()) return;
    session_->setPaused(true);
    shared_->postState(PlayState::psPause);
}

void FFPlayer::resume() {
    if (!session_ || !session_->paused()) return;
    session_->setPaused(false);
    shared_->postState(PlayState::psResume);
}

void FFPlayer::seek(int64_t time) {
    if (session_) session_->seek(time);
}

bool FFPlayer::isPaused() const { return !session_ || session_->paused(); }

QString FFPlayer::currentFileName() const { return session_ ? session_->path() : QString(); }

int FFPlayer::videoStreamIndex() const { return session_ ? session_->videoIndex() : -1; }

int FFPlayer::audioStreamIndex() const { return session_ ? session_->audioIndex() : -1; }

void FFPlayer::setAspectRatio(float ratio) { aspect_ = ratio > 0.0f ? ratio : 0.0f; }

float FFPlayer::aspectRatio() const { return aspect_; }

void FFPlayer::setVolume(int volume) { volume_ = std::clamp(volume, 0, 255); }

void FFPlayer::setMute(bool mute) { mute_ = mute; }

QImage FFPlayer::currentPicture() const { return session_ ? session_->currentPicture() : QImage(); }

PlayerStats FFPlayer::stats() const { return session_ ? session_->stats() : lastStats_; }

}  // namespace ffpack

// One playback of one file on the FFmpeg libraries and an SDL sound device.
#include "player_session.h"

#include <SDL.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "player.h"
#include "post_call.h"
#include "sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ffpack {

namespace {

// Enough read ahead to ride over uneven interleaving without holding a whole file.
constexpr size_t kMaxVideoPackets = 48;
// The reader rests on these counts only when both queues are full, so one queue may grow past its
// own count while the other is short. The byte limit below then bounds the two together; it is
// tested before a read, so the last packet may overshoot it.
constexpr size_t kMaxAudioPackets = 96;
constexpr size_t kMaxQueuedBytes = 48u << 20;
// About a third of a second of sound decoded ahead of the device.
constexpr double kPcmAheadSeconds = 0.35;

// Timed waits on the system clock: they map onto pthread_cond_timedwait, which the thread
// checker understands; the steady-clock form does not, and a timeout off by a clock step is
// harmless for waits this short.
template <typename Rep, typename Period>
void WaitAbout(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
               std::chrono::duration<Rep, Period> d) {
    cv.wait_until(lock, std::chrono::system_clock::now() + d);
}
template <typename Rep, typename Period, typename Pred>
void WaitAbout(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
               std::chrono::duration<Rep, Period> d, Pred pred) {
    cv.wait_until(lock, std::chrono::system_clock::now() + d, pred);
}

}  // namespace

// ---- PlayerShared ---------------------------------------------------------------------

void PlayerShared::post(std::function<void()> call) {
    // Reads context without locking, so every caller holds the mutex. With no context the call is
    // simply dropped.
    if (context) PostCall(context, std::move(call));
}

void PlayerShared::postState(PlayState state) {
    std::lock_guard lock(mutex);
    // The handler is looked up on delivery, not when posting, and is called unlocked so that it
    // may call the player again. There is no id check here: a psStop has to arrive although its
    // session is no longer current.
    post([self = shared_from_this(), state] {
        std::function<void(PlayState)> f;
        {
            std::lock_guard l(self->mutex);
            f = self->events.state;
        }
        if (f) f(state);
    });
}

void PlayerShared::postFileOpen(uint64_t id, int64_t duration, int width, int height) {
    std::lock_guard lock(mutex);
    post([self = shared_from_this(), id, duration, width, height] {
        std::function<void(int64_t, int, int)> f;
        {
            std::lock_guard l(self->mutex);
            // The session may have been stopped or replaced while this call sat in the queue.
            if (id != self->current) return;
            f = self->events.fileOpen;
        }
        if (f) f(duration, width, height);
    });
}

void PlayerShared::postFrame(uint64_t id, const QImage& image, int64_t time) {
    std::lock_guard lock(mutex);
    if (id != current || !context) return;
    // Only the newest picture is kept and at most one delivery is queued. If three frames arrive
    // before the event thread runs, it gets one call with the third, so a slow window cannot pile
    // up images.
    picture = image;
    position = time;
    frameSession = id;
    if (framePosted) return;
    framePosted = true;
    post([self = shared_from_this()] { self->deliverFrame(); });
}

void PlayerShared::deliverFrame() {
    QImage image;
    int64_t time = 0;
    std::function<void(int64_t)> onPosition;
    std::function<void(const QImage&)> onPicture;
    {
        std::lock_guard lock(mutex);
        // Reset before the handlers run, so that a frame arriving meanwhile queues a delivery of
        // its own.
        framePosted = false;
        image = std::move(picture);
        picture = QImage();
        time = position;
        // A stop or a new file may have come since the frame was stored, and its picture must not
        // show up afterwards.
        if (frameSession != current) return;
        onPosition = events.position;
        onPicture = events.picture;
    }
    if (onPosition) onPosition(time);
    if (onPicture) onPicture(image);
}

void PlayerShared::postEnd(uint64_t id) {
    std::lock_guard lock(mutex);
    post([self = shared_from_this(), id] {
        FFPlayer* player = nullptr;
        {
            std::lock_guard l(self->mutex);
            if (id != self->current) return;
            player = self->owner;
        }
        // Called unlocked because sessionEnded takes the mutex itself. The pointer stays usable
        // only if the player is not destroyed on another thread during the call.
        if (player) player->sessionEnded(id);
    });
}

void PlayerShared::setCurrent(uint64_t id) {
    std::lock_guard lock(mutex);
    current = id;
    // Releases the old session's image. A delivery still in the queue is harmless: it finds a
    // frameSession that does not match, or carries the first frame of the new session.
    picture = QImage();
}

// ---- PlayClock ------------------------------------------------------------------------

void PlayClock::set(int64_t pts) {
    // The clock is a pair: a media time in microseconds and the monotonic time at which it was
    // true. Both change under one lock so that a reader never mixes an old half with a new one.
    std::lock_guard lock(mutex_);
    base_ = pts;
    wall_ = av_gettime_relative();
    valid_ = true;
}

void PlayClock::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
}

bool PlayClock::valid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

int64_t PlayClock::nowLocked() const {
    if (paused_) return base_;
    // With base_ 2000000 taken at wall time 10000000, a call at 10250000 gives 2250000.
    return base_ + (av_gettime_relative() - wall_);
}

int64_t PlayClock::get() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

void PlayClock::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    if (paused == paused_) return;
    // Pausing freezes the running value into base_, and resuming only restarts wall_, so the time
    // spent paused is not counted. A clock paused at 2250000 for ten seconds goes on from 2250000.
    if (paused) base_ = nowLocked();
    wall_ = av_gettime_relative();
    paused_ = paused;
}

// ---- PlaybackSession ------------------------------------------------------------------

PlaybackSession::PlaybackSession(uint64_t id, std::shared_ptr<PlayerShared> shared,
                                 PlayerFrameHook hook, const std::atomic<int>& volume,
                                 const std::atomic<bool>& mute)
    : id_(id),
      shared_(std::move(shared)),
      hook_(std::move(hook)),
      volume_(volume),
      mute_(mute),
      rgb_(SWS_BILINEAR) {}

PlaybackSession::~PlaybackSession() {
    // The order matters: raise the flag, silence the device, join the threads, and only then free
    // the FFmpeg objects those threads use. It also serves a session whose open failed, where no
    // thread was started.
    requestStop();
    // The device goes first so that its callback no longer reaches this session.
    {
        std::lock_guard lock(deviceMutex_);
        if (device_) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
    }
    for (std::thread* t : {&reader_, &videoThread_, &audioThread_}) {
        if (t->joinable()) t->join();
    }
    close();
}

int PlaybackSession::interruptCallback(void* user) {
    // FFmpeg polls this during blocking input and output, and a nonzero answer makes the call give
    // up. Without it a stop would have to wait for a stalled read to finish.
    return static_cast<PlaybackSession*>(user)->abort_.load() ? 1 : 0;
}

void PlaybackSession::requestStop() {
    {
        // Under both locks: a thread waiting on either condition has either seen the flag
        // or is already asleep and gets the notification.
        std::lock_guard lock(mutex_);
        // mutex_ comes before pcmMutex_, the same order as in the seek branch of readLoop. Taking
        // them the other way round elsewhere could deadlock.
        std::lock_guard pcmLock(pcmMutex_);
        abort_ = true;
    }
    wake_.notify_all();
    pcmTaken_.notify_all();
}

int64_t PlaybackSession::toMicroseconds(int64_t ts, int streamIndex) const {
    const AVRational tb = format_->streams[streamIndex]->time_base;
    // With a time base of 1/90000, a stamp of 180000 becomes 2000000; if the file starts at
    // 500000, the result is 1500000. Session times therefore count from the start of the file.
    return av_rescale_q(ts, tb, AVRational{1, 1000000}) - startTime_;
}

bool PlaybackSession::open(const QString& path) {
    path_ = path;
    // Allocated here rather than by avformat_open_input, so that the interrupt callback is already
    // in place while the file is being opened.
    format_ = avformat_alloc_context();
    if (!format_) return false;
    format_->interrupt_callback.callback = &PlaybackSession::interruptCallback;
    format_->interrupt_callback.opaque = this;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format_, name.constData(), nullptr, nullptr) < 0) {
        format_ = nullptr;  // freed by avformat_open_input on failure
        return false;
    }
    // Early returns leave what was opened so far in the members; the destructor frees it through
    // close().
    if (avformat_find_stream_info(format_, nullptr) < 0) return false;
    startTime_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
    duration_ = format_->duration != AV_NOPTS_VALUE ? format_->duration : 0;

    // Returns the stream index, or -1 with ctx freed and null again, so that an index of 0 or more
    // means an open decoder.
    auto openCodec = [this](AVMediaType type, AVCodecContext*& ctx) -> int {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format_, type, -1, -1, &codec, 0);
        if (index < 0 || !codec) return -1;
        ctx = avcodec_alloc_context3(codec);
        if (!ctx) return -1;
        if (avcodec_parameters_to_context(ctx, format_->streams[index]->codecpar) < 0) {
            avcodec_free_context(&ctx);
            return -1;
        }
        // Gives the decoder the unit of the packet timestamps. This and the thread count have to
        // be set before avcodec_open2; a count of 0 lets libavcodec choose.
        ctx->pkt_timebase = format_->streams[index]->time_base;
        ctx->thread_count = 0;
        if (avcodec_open2(ctx, codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return -1;
        }
        return index;
    };
    videoIndex_ = openCodec(AVMEDIA_TYPE_VIDEO, video_);
    // A sound stream that cannot be decoded or played leaves a silent picture-only play.
    audioIndex_ = openCodec(AVMEDIA_TYPE_AUDIO, audio_);
    if (audioIndex_ >= 0 && !openAudioDevice()) {
        avcodec_free_context(&audio_);
        audioIndex_ = -1;
    }
    // One usable stream is enough: sound alone or pictures alone still play.
    if (videoIndex_ < 0 && audioIndex_ < 0) return false;
    if (videoIndex_ >= 0) {
        AVStream* st = format_->streams[videoIndex_];
        upright_.setFilters(UprightFilters(st));
        // The reported size is that of the turned picture: a 1920x1080 stream with a quarter turn
        // is announced as 1080x1920, matching what presentFrame delivers.
        width_ = upright_.swapsSize() ? video_->height : video_->width;
        height_ = upright_.swapsSize() ? video_->width : video_->height;
        const AVRational rate = av_guess_frame_rate(format_, st, nullptr);
        if (rate.num > 0 && rate.den > 0) {
            // 25/1 gives 40000 microseconds and 30000/1001 gives 33367. The limits of one
            // millisecond and one second keep odd rates from upsetting the drop, late and wait
            // rules derived from this value.
            frameDuration_ =
                std::clamp<int64_t>(av_rescale(1000000, rate.den, rate.num), 1000, 1000000);
        }
    }
    return true;
}

bool PlaybackSession::openAudioDevice() {
    if (!StartSdlAudio()) return false;
    // Noted at once, so that close() gives the audio subsystem back even if a later step here
    // fails.
    sdlAudio_ = true;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = audio_->sample_rate > 0 ? audio_->sample_rate : 44100;
    // At most two channels are asked for, but the device may answer with another rate or count.
    // The resampler is therefore set up from what was obtained, not from what was wanted.
    want.channels = static_cast<Uint8>(std::clamp(audio_->ch_layout.nb_channels, 1, 2));
    want.format = AUDIO_S16SYS;
    want.samples = 1024;
    want.callback = &PlaybackSession::audioCallback;
    want.userdata = this;
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!device_) return false;
    // The rest of the sound code counts two bytes per sample, so any other format is refused.
    if (have.format != AUDIO_S16SYS || have.channels < 1 || have.channels > 8) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        return false;
    }
    deviceRate_ = have.freq;
    deviceChannels_ = have.channels;
    // 1024 samples at 44100 Hz give 23219 microseconds, the delay that fillAudio subtracts when it
    // sets the clock.
    deviceLatency_ = int64_t(have.samples) * 1000000 / std::max(1, have.freq);

    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, deviceChannels_);
    AVChannelLayout inLayout;
    // An unspecified layout carries a channel count without positions, so the usual layout for
    // that count stands in for it.
    if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audio_->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&inLayout, std::max(1, audio_->ch_layout.nb_channels));
    } else {
        av_channel_layout_copy(&inLayout, &audio_->ch_layout);
    }
    const int rc = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, deviceRate_, &inLayout,
                                       audio_->sample_fmt, audio_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Undoes the device as well, because the caller then drops the sound stream and plays pictures
    // only.
    if (rc < 0 || swr_init(swr_) < 0) {
        swr_free(&swr_);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        return false;
    }
    return true;
}

void PlaybackSession::close() {
    for (auto* q : {&videoQueue_, &audioQueue_}) {
        for (Packet& p : *q) av_packet_free(&p.packet);
        q->clear();
    }
    if (video_) avcodec_free_context(&video_);
    if (audio_) avcodec_free_context(&audio_);
    if (format_) avformat_close_input(&format_);
    rgb_.reset();
    if (swr_) swr_free(&swr_);
    if (sdlAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio_ = false;
    }
}

void PlaybackSession::start() {
    // Without pictures the sound may start right away. Otherwise the device stays paused until
    // presentFrame has shown the first picture, so that both begin together.
    if (videoIndex_ < 0) startSound();
    reader_ = std::thread([this] { readLoop(); });
    if (videoIndex_ >= 0) videoThread_ = std::thread([this] { videoLoop(); });
    if (audioIndex_ >= 0) audioThread_ = std::thread([this] { audioLoop(); });
}

void PlaybackSession::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        if (paused_ == paused) return;
        paused_ = paused;
        // Changed together with paused_ under mutex_, so that the pacing loop never sees a paused
        // session with a running clock.
        clock_.setPaused(paused);
    }
    {
        // Never under mutex_: the device lock is held while the callback runs. The state is
        // read again here, so whichever of two quick calls comes last leaves the device as
        // the player now is.
        std::lock_guard lock(deviceMutex_);
        // Before the first start there is nothing to switch: startSound reads paused_ itself when
        // its turn comes.
        if (device_ && audioStarted_) SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    }
    wake_.notify_all();
}

void PlaybackSession::startSound() {
    // Under the same lock as a pause, so a pause cannot fall between the decision and the
    // device being started.
    std::lock_guard lock(deviceMutex_);
    // Called for every picture shown; from the second call on it ends here.
    if (!device_ || audioStarted_) return;
    audioStarted_ = true;
    if (!paused_) SDL_PauseAudioDevice(device_, 0);
}

void PlaybackSession::seek(int64_t time) {
    {
        std::lock_guard lock(mutex_);
        // Only a request: the reader thread does the seeking. Several requests made before it
        // looks collapse into one, and the last target wins.
        seekPending_ = true;
        seekTarget_ = std::max<int64_t>(0, time);
    }
    wake_.notify_all();
}

QImage PlaybackSession::currentPicture() const {
    std::lock_guard lock(pictureMutex_);
    // QImage shares its pixels, so the copy is cheap. While the caller keeps it, convert() sees
    // the buffer as taken and does not write into it.
    return current_;
}

PlayerStats PlaybackSession::stats() const {
    return PlayerStats{shown_.load(), late_.load(), dropped_.load()};
}

void PlaybackSession::checkEnd() {
    // The caller holds mutex_, which guards the done flags. A missing stream counts as finished,
    // and endPosted_ lets the event out once even when both threads finish close together.
    if (endPosted_) return;
    if ((videoIndex_ < 0 || videoDone_) && (audioIndex_ < 0 || audioDone_)) {
        endPosted_ = true;
        shared_->postEnd(id_);
    }
}

// ---- reading --------------------------------------------------------------------------

void PlaybackSession::readLoop() {
    AVPacket* packet = av_packet_alloc();
    // The lock is held except around the calls that may block on the file. Whatever was tested
    // before such a call has to be tested again after it.
    std::unique_lock lock(mutex_);
    while (!abort_) {
        if (seekPending_) {
            const int64_t target = seekTarget_;
            // Cleared before unlocking, so that a seek requested during this one sets it again and
            // is served on the next round.
            seekPending_ = false;
            lock.unlock();
            // Targets count from the start of the file, so the start time that toMicroseconds
            // removes is added back. Stream -1 makes FFmpeg read the value in microseconds.
            const int64_t ts = target + startTime_;
            // The key frame at or before the target; frames up to the target are decoded
            // but not shown, so the picture lands where the user asked.
            if (avformat_seek_file(format_, -1, INT64_MIN, ts, ts, 0) < 0) {
                avformat_seek_file(format_, -1, INT64_MIN, ts, INT64_MAX, 0);
            }
            lock.lock();
            // Everything tagged with the old serial is now stale. The decoding threads compare
            // serials, and so discard frames they had in hand when the queues were emptied.
            ++serial_;
            for (auto* q : {&videoQueue_, &audioQueue_}) {
                for (Packet& p : *q) av_packet_free(&p.packet);
                q->clear();
            }
            queuedBytes_ = 0;
            readEnded_ = false;
            videoDone_ = false;
            audioDone_ = false;
            // Half a frame of tolerance, so that rounding cannot skip the wanted picture: with
            // 40000 per frame and a target of 1000000, frames from 980000 on are accepted.
            videoSkipUntil_ = target - frameDuration_ / 2;
            audioSkipUntil_ = target;
            // While paused, one picture is let through so that the user sees where the seek
            // landed.
            showOneWhilePaused_ = paused_;
            firstAfterSeek_ = true;
            {
                std::lock_guard pcmLock(pcmMutex_);
                pcm_.clear();
                pcmBytes_ = 0;
                // A copy of serial_ guarded by pcmMutex_, so that the sound side can recognise
                // stale data without taking mutex_.
                pcmSerial_ = serial_;
            }
            // Pacing goes on from the target; the sound callback corrects the clock once new sound
            // is played.
            clock_.set(target);
            wake_.notify_all();
            pcmTaken_.notify_all();
            continue;
        }
        const bool videoFull = videoIndex_ < 0 || videoQueue_.size() >= kMaxVideoPackets;
        const bool audioFull = audioIndex_ < 0 || audioQueue_.size() >= kMaxAudioPackets;
        // A missing stream counts as full, so a file with pictures alone rests at 48 packets.
        // Consumers, seeks and stops notify wake_, and the loop then tests everything afresh.
        // After the end of the file the thread stays here, ready for a seek.
        if (readEnded_ || (videoFull && audioFull) || queuedBytes_ >= kMaxQueuedBytes) {
            wake_.wait(lock);
            continue;
        }
        lock.unlock();
        const int rc = av_read_frame(format_, packet);
        lock.lock();
        if (abort_) {
            av_packet_unref(packet);
            break;
        }
        // The packet was read at the old position and would otherwise be queued under the new
        // serial.
        if (seekPending_) {
            av_packet_unref(packet);
            continue;
        }
        if (rc == AVERROR(EAGAIN)) {
            // The source has nothing yet and says to ask again. A local file never answers
            // this (FFmpeg's reads block and retry underneath); a stream or a device does,
            // and nothing tells when it will have more, so asking again after a short while
            // is the honest wait. A stop or a seek still cuts it short.
            WaitAbout(wake_, lock, std::chrono::milliseconds(10));
            continue;
        }
        if (rc < 0) {
            // The end, or a file that cannot be read further: whatever was read still plays.
            readEnded_ = true;
            // A null packet marks the end. It waits its turn behind the real packets, then makes
            // the decoder hand out the frames it still holds.
            if (videoIndex_ >= 0) videoQueue_.push_back(Packet{nullptr, serial_});
            if (audioIndex_ >= 0) audioQueue_.push_back(Packet{nullptr, serial_});
            wake_.notify_all();
            continue;
        }
        std::deque<Packet>* queue = nullptr;
        if (packet->stream_index == videoIndex_) queue = &videoQueue_;
        if (packet->stream_index == audioIndex_) queue = &audioQueue_;
        // Packets of streams that are not played, such as subtitles, are dropped.
        if (!queue) {
            av_packet_unref(packet);
            continue;
        }
        AVPacket* copy = av_packet_alloc();
        // Moves the data without copying it and leaves packet blank for the next read. The queue
        // entry owns the new packet until a decoding thread or a flush frees it.
        av_packet_move_ref(copy, packet);
        queuedBytes_ += size_t(std::max(0, copy->size));
        queue->push_back(Packet{copy, serial_});
        wake_.notify_all();
    }
    lock.unlock();
    av_packet_free(&packet);
}

// ---- video ----------------------------------------------------------------------------

void PlaybackSession::videoLoop() {
    AVFrame* frame = av_frame_alloc();
    // Matches no real serial, so the first packet flushes the decoder and adopts its own serial.
    int serial = -1;
    while (true) {
        Packet p;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return abort_ || !videoQueue_.empty(); });
            if (abort_) break;
            p = videoQueue_.front();
            videoQueue_.pop_front();
            if (p.packet) queuedBytes_ -= size_t(std::max(0, p.packet->size));
            // Room was made, and the reader may be waiting for it.
            wake_.notify_all();
        }
        if (p.serial != serial) {
            // The decoder still holds reference pictures from before the seek, and they must not
            // mix with the new position.
            avcodec_flush_buffers(video_);
            serial = p.serial;
        }
        // A packet the decoder refuses is skipped; playback goes on with the next one.
        avcodec_send_packet(video_, p.packet);
        const bool endOfStream = p.packet == nullptr;
        av_packet_free(&p.packet);
        // One packet may yield no frame or several, so frames are taken until the decoder wants
        // more input.
        while (!abort_ && avcodec_receive_frame(video_, frame) >= 0) {
            presentFrame(frame, serial);
            av_frame_unref(frame);
        }
        if (endOfStream) {
            std::unique_lock lock(mutex_);
            if (serial == serial_ && !abort_) {
                // The last picture stays on screen for its own duration.
                WaitAbout(wake_, lock, std::chrono::microseconds(frameDuration_),
                          [&] { return abort_ || serial != serial_; });
                // Tested again because a seek during the wait has cleared videoDone_, and setting
                // it now would report an end that is no longer true.
                if (serial == serial_) {
                    videoDone_ = true;
                    checkEnd();
                }
            }
            // A drained decoder refuses packets until it is flushed. The thread then waits for
            // more instead of ending, so a seek after the last picture still works.
            avcodec_flush_buffers(video_);
            serial = -1;
        }
    }
    av_frame_free(&frame);
}

bool PlaybackSession::convert(AVFrame* frame, QImage& out, bool pooled) {
    if (frame->width <= 0 || frame->height <= 0) return false;
    out = QImage();
    if (pooled) {
        for (size_t i = 0; i < pool_.size() && out.isNull(); ++i) {
            QImage& candidate = pool_[(poolNext_ + i) % pool_.size()];
            if (candidate.width() == frame->width && candidate.height() == frame->height &&
                candidate.isDetached()) {
                out = candidate;
                poolNext_ = (poolNext_ + i + 1) % pool_.size();
            }
        }
    }
    if (out.isNull()) {
        out = QImage(frame->width, frame->height, QImage::Format_RGB32);
        if (out.isNull()) return false;
        if (pooled) {
            pool_[poolNext_] = out;
            poolNext_ = (poolNext_ + 1) % pool_.size();
        }
    }
    // Written in place: `out` shares the pool's buffer, which no one else holds.
    return rgb_.convert(frame, const_cast<uint8_t*>(out.constBits()), int(out.bytesPerLine()));
}

void PlaybackSession::presentFrame(AVFrame* frame, int serial) {
    // Prefers the decoder's best guess, then the plain timestamp; a frame with neither counts as
    // time 0.
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    const int64_t pts = ts == AV_NOPTS_VALUE ? 0 : toMicroseconds(ts, videoIndex_);
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (serial != serial_ || abort_) return;
        if (pts < videoSkipUntil_) return;
        // The first frame that reaches the target ends the skipping until the next seek.
        videoSkipUntil_ = INT64_MIN;
        first = firstAfterSeek_;
        firstAfterSeek_ = false;
    }
    // Until sound is playing, the first picture sets the time.
    if (!clock_.valid()) clock_.set(pts);
    if (!first && !paused_) {
        // Far behind: skip the conversion and the hook to catch up, but never so many in a
        // row that the picture freezes.
        const int64_t behind = clock_.get() - pts;
        // At 40000 per frame the limit is 80000 microseconds behind; at 100000 per frame it is
        // 200000. After six drops in a row the seventh frame is shown however late it is.
        if (behind > std::max<int64_t>(2 * frameDuration_, 80000) && consecutiveDrops_ < 6) {
            ++consecutiveDrops_;
            ++dropped_;
            return;
        }
    }
    consecutiveDrops_ = 0;

    // A picture that cannot be turned is still better shown as stored than not at all.
    upright_.turn(frame);
    QImage image;
    if (!convert(frame, image, true)) return;
    bool update = true;
    if (hook_) hook_(image, pts, update);
    if (!update) {
        // The hook asked for its drawing to stay off screen.
        QImage plain;
        // The frame itself was not drawn on, so converting it again gives the picture without the
        // hook's work. The pool is left out because this copy is the exception.
        if (convert(frame, plain, false)) image = plain;
    }

    int64_t lateBy = 0;
    {
        std::unique_lock lock(mutex_);
        while (true) {
            if (abort_ || serial != serial_) return;
            if (paused_) {
                // The picture that follows a seek made during a pause goes out without pacing;
                // later ones wait until playback resumes.
                if (showOneWhilePaused_) {
                    showOneWhilePaused_ = false;
                    break;
                }
                wake_.wait(lock);
                continue;
            }
            showOneWhilePaused_ = false;
            const int64_t wait = pts - clock_.get();
            // Less than a millisecond early counts as on time, as a sleep that short would gain
            // nothing.
            if (wait <= 1000) {
                lateBy = -wait;
                break;
            }
            // Slept in slices because the sound callback can move the clock without notifying
            // wake_. A wait of 120000 becomes about 50000, 50000 and 20000, with the clock read
            // anew each time.
            WaitAbout(wake_, lock, std::chrono::microseconds(std::min<int64_t>(wait, 50000)));
        }
    }
    ++shown_;
    // At 40000 per frame, a picture more than 20000 microseconds behind counts as late.
    if (lateBy > frameDuration_ / 2) ++late_;
    {
        std::lock_guard lock(pictureMutex_);
        current_ = image;
    }
    shared_->postFrame(id_, image, pts);
    startSound();
}

// ---- audio ----------------------------------------------------------------------------

void PlaybackSession::audioCallback(void* user, uint8_t* stream, int len) {
    static_cast<PlaybackSession*>(user)->fillAudio(stream, len);
}

void PlaybackSession::fillAudio(uint8_t* stream, int len) {
    // SDL mixes by adding to what is there, so the buffer has to start silent. Whatever the queue
    // cannot fill then stays silent as well.
    std::memset(stream, 0, size_t(len));
    if (abort_) return;
    const int bytesPerSecond = deviceRate_ * deviceChannels_ * 2;
    // Maps 0..255 onto SDL's 0..128: 255 gives 128, 128 gives 64, and 1 rounds down to 0, which is
    // silence.
    const int volume = std::clamp(volume_.load(), 0, 255) * SDL_MIX_MAXVOLUME / 255;
    const bool mute = mute_.load();
    int64_t clockPts = AV_NOPTS_VALUE;
    int written = 0;
    {
        std::lock_guard lock(pcmMutex_);
        while (written < len && !pcm_.empty()) {
            PcmChunk& c = pcm_.front();
            if (clockPts == AV_NOPTS_VALUE) {
                // The time of the first byte written in this call. At 44100 Hz stereo a second is
                // 176400 bytes, so an offset of 44100 adds 250000 microseconds to the chunk's
                // time.
                clockPts = c.pts + int64_t(c.offset) * 1000000 / std::max(1, bytesPerSecond);
            }
            const size_t n = std::min(size_t(len - written), c.data.size() - c.offset);
            // Muted sound is still taken from the queue, so the clock and the pictures that follow
            // it keep moving.
            if (!mute && volume > 0) {
                SDL_MixAudioFormat(stream + written, c.data.data() + c.offset, AUDIO_S16SYS,
                                   Uint32(n), volume);
            }
            written += int(n);
            // A chunk may span several callbacks; the offset remembers how far it has been played.
            c.offset += n;
            pcmBytes_ -= n;
            if (c.offset >= c.data.size()) pcm_.pop_front();
        }
    }
    // What is written now is heard after the buffer the device is playing.
    if (clockPts != AV_NOPTS_VALUE) clock_.set(clockPts - deviceLatency_);
    // Outside pcmMutex_, so the woken sound thread does not block on it at once. The
    // notification costs a system call only when the sound thread is asleep.
    if (written > 0) pcmTaken_.notify_all();
}

void PlaybackSession::queueAudio(AVFrame* frame, int serial) {
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    const int64_t pts = ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : toMicroseconds(ts, audioIndex_);
    const int64_t length =
        frame->sample_rate > 0 ? int64_t(frame->nb_samples) * 1000000 / frame->sample_rate : 0;
    {
        std::lock_guard lock(mutex_);
        if (serial != serial_) return;
        // Only sound that ends before the target is dropped. With a target of 1000000 and a length
        // of 21333, a frame at 970000 goes, while one at 990000 is kept whole.
        if (pts != AV_NOPTS_VALUE && pts + length < audioSkipUntil_) return;
    }
    // An upper bound that includes samples the resampler still holds. The chunk is sized for it,
    // then cut to what was really produced.
    const int outSamples = swr_get_out_samples(swr_, frame->nb_samples);
    if (outSamples <= 0) return;
    PcmChunk chunk;
    chunk.data.resize(size_t(outSamples) * size_t(deviceChannels_) * 2);
    uint8_t* out[1] = {chunk.data.data()};
    const int got =
        swr_convert(swr_, out, outSamples, const_cast<const uint8_t**>(frame->extended_data),
                    frame->nb_samples);
    if (got <= 0) return;
    chunk.data.resize(size_t(got) * size_t(deviceChannels_) * 2);
    chunk.pts = pts;
    std::lock_guard lock(pcmMutex_);
    // A seek may have emptied pcm_ while this frame was being converted, and old sound must not
    // follow it in.
    if (serial != pcmSerial_) return;
    if (chunk.pts == AV_NOPTS_VALUE) {
        chunk.pts = pcm_.empty() ? 0 : pcm_.back().pts;
    }
    pcmBytes_ += chunk.data.size();
    pcm_.push_back(std::move(chunk));
}

void PlaybackSession::audioLoop() {
    AVFrame* frame = av_frame_alloc();
    int serial = -1;
    // At 44100 Hz stereo this is 61740 bytes. The limit is tested before a packet is taken, so the
    // frames of that packet may go beyond it.
    const size_t ahead = size_t(kPcmAheadSeconds * deviceRate_ * deviceChannels_ * 2);
    while (true) {
        {
            // Room first: only this thread fills pcm_, so the room stays while it waits for
            // a packet below. A paused device takes nothing; a seek or a stop still wakes it.
            std::unique_lock pcmLock(pcmMutex_);
            pcmTaken_.wait(pcmLock, [&] { return abort_ || pcmBytes_ < ahead; });
        }
        Packet p;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return abort_ || !audioQueue_.empty(); });
            // A stop that ends the wait for room above also falls through to here, the one way out
            // of the loop.
            if (abort_) break;
            p = audioQueue_.front();
            audioQueue_.pop_front();
            if (p.packet) queuedBytes_ -= size_t(std::max(0, p.packet->size));
            wake_.notify_all();
        }
        if (p.serial != serial) {
            avcodec_flush_buffers(audio_);
            // Initialising again discards the samples the resampler had buffered from the old
            // position.
            swr_init(swr_);
            serial = p.serial;
        }
        // Damaged sound packets are skipped; the picture keeps playing.
        avcodec_send_packet(audio_, p.packet);
        const bool endOfStream = p.packet == nullptr;
        av_packet_free(&p.packet);
        while (!abort_ && avcodec_receive_frame(audio_, frame) >= 0) {
            queueAudio(frame, serial);
            av_frame_unref(frame);
        }
        if (endOfStream) {
            {
                // Done once the device has taken what is left; a seek starts a new serial.
                std::unique_lock pcmLock(pcmMutex_);
                // Woken by fillAudio as the device takes sound, by a seek that changes pcmSerial_,
                // or by a stop. The wait is on pcmMutex_ alone, so the reader is free to carry out
                // that seek.
                pcmTaken_.wait(pcmLock,
                               [&] { return abort_ || pcmSerial_ != serial || pcmBytes_ == 0; });
            }
            std::unique_lock lock(mutex_);
            // Tested again under mutex_, since a seek may have come between the two locks and made
            // this end out of date.
            if (!abort_ && serial == serial_) {
                audioDone_ = true;
                checkEnd();
            }
            avcodec_flush_buffers(audio_);
            serial = -1;
        }
    }
    av_frame_free(&frame);
}

}  // namespace ffpack

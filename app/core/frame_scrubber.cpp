/*
 * Turns requests from a window into decoded frames made on a worker thread. The public calls only
 * record what is wanted under mutex_ and wake run(), which does the decoding unlocked and hands
 * results to publish(); deliver() then emits them on the owner's side. generation_ marks results
 * that a later request has made void, while the request numbers let settled() tell whether
 * everything asked has been answered. The decoder belongs to the worker until the destructor has
 * joined it.
 */
#include "core/frame_scrubber.h"

#include <algorithm>
#include <chrono>

#include "core/queued_call.h"
#include "ffpack/decoder.h"

// The first try takes whatever frame decodes; only the walk back asks for a time stamp of zero or
// more. With a duration of 25000 it tries 25000, 15000 and 5000, then stops because the next step
// would be negative. The limit of 1000 tries keeps a long unreadable file from holding the worker.
bool SeekAndDecode(ffpack::Decoder& decoder, int64_t time, int64_t duration) {
    if (decoder.seek(time) && decoder.decodeNextFrame()) return true;
    for (int64_t t = duration, tries = 0; t >= 0 && tries < 1000; t -= 10000, ++tries) {
        if (decoder.seek(t) && decoder.decodeNextFrame() && decoder.frameTime() >= 0) return true;
    }
    return false;
}

FrameScrubber::FrameScrubber(std::unique_ptr<ffpack::Decoder> decoder, QObject* parent,
                             FrameWork work)
    : QObject(parent), decoder_(std::move(decoder)), work_(std::move(work)) {
    thread_ = std::thread([this] { run(); });
}

FrameScrubber::~FrameScrubber() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // After the join nobody else uses the decoder, so it can be closed from this thread.
    if (decoder_) decoder_->closeFile();
}

void FrameScrubber::open(const QString& path, int64_t duration) {
    {
        std::lock_guard lock(mutex_);
        // Results still on their way belong to the earlier file and are void from here.
        ++generation_;
        request_ = ++asked_;
        openPath_ = path;
        openDuration_ = duration;
        // A pending close is dropped because run() closes the old file itself before opening the
        // new one. A waiting seek or rework was meant for the old file and goes too.
        closeWanted_ = false;
        seekWanted_.reset();
        reworkWanted_ = false;
        playWanted_ = false;
    }
    open_ = false;
    playing_ = false;
    wake_.notify_one();
}

void FrameScrubber::close() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        openPath_.reset();
        seekWanted_.reset();
        reworkWanted_ = false;
        playWanted_ = false;
        closeWanted_ = true;
    }
    // Voided results may never be answered one by one, so the count is settled here; otherwise
    // settled() could stay false after a close.
    answered_ = asked_;  // nothing more comes
    open_ = false;
    playing_ = false;
    wake_.notify_one();
}

void FrameScrubber::seek(int64_t time) {
    {
        std::lock_guard lock(mutex_);
        // The frame of an earlier seek may still show (the newest follows it); a played
        // frame may not.
        if (playWanted_) ++generation_;
        request_ = ++asked_;
        seekWanted_ = time;
        playWanted_ = false;
    }
    playing_ = false;
    wake_.notify_one();
}

void FrameScrubber::stop() { seek(0); }

void FrameScrubber::rework() {
    {
        std::lock_guard lock(mutex_);
        // The generation stays as it is, so a frame already on its way may still show before the
        // reworked one.
        request_ = ++asked_;
        reworkWanted_ = true;
    }
    wake_.notify_one();
}

void FrameScrubber::play() {
    {
        std::lock_guard lock(mutex_);
        // Play may be asked before the file has finished opening: the worker keeps the wish and
        // starts once fileOpen is true.
        playWanted_ = true;
    }
    playing_ = true;
    wake_.notify_one();
}

void FrameScrubber::pause() {
    {
        std::lock_guard lock(mutex_);
        // A played frame on its way would move the window on after the pause.
        if (playWanted_) ++generation_;
        // No wake is needed: a worker waiting for the next due time tests playWanted_ again when
        // it wakes.
        playWanted_ = false;
    }
    playing_ = false;
}

void FrameScrubber::setInterval(int intervalMs) {
    std::lock_guard lock(mutex_);
    // At least 1 ms, so zero or a negative pace cannot make the due times stand still or run
    // backwards.
    intervalMs_ = std::max(1, intervalMs);
}

// Call with mutex_ held. Played frames carry answers 0, so if one replaces a waiting answer to
// request 4, the larger number is kept and request 4 still counts as answered.
void FrameScrubber::publish(Delivery d) {
    // A newer frame takes the place of one still waiting, and answers what that one did.
    if (waiting_) d.answers = std::max(d.answers, waiting_->answers);
    waiting_ = std::move(d);
    if (posted_) return;
    posted_ = true;
    PostQueuedCall(this, [this] { deliver(); });
}

void FrameScrubber::deliver() {
    Delivery d;
    bool current = false;
    {
        std::lock_guard lock(mutex_);
        posted_ = false;
        if (!waiting_) return;
        d = std::move(*waiting_);
        waiting_.reset();
        current = d.generation == generation_;
    }
    // Counted before the generation test, since a void result answers its request too. The maximum
    // keeps a late result from lowering the count: after a close at 5, one that answers 4 leaves
    // it at 5.
    answered_ = std::max(answered_, d.answers);
    if (!current) return;
    if (d.failed) {
        open_ = false;
        playing_ = false;
        emit openFailed();
        return;
    }
    if (d.stopped) {
        playing_ = false;
        emit playStopped();
        return;
    }
    // The request has been counted above, so settled() is right even though no frame is shown.
    if (d.picture.isNull()) return;  // a seek where nothing decodes
    if (d.cause == Cause::Opened) {
        open_ = true;
        duration_ = d.duration;
    }
    emit frame(d.picture, d.time, d.cause, d.worked);
}

// The worker's loop takes one job per round in a fixed order: close, open, seek, rework, then
// playback. An open followed at once by a seek is therefore done in that order. The lock is held
// except while the decoder or the work runs, so the window's calls do not wait for those.
void FrameScrubber::run() {
    using Clock = std::chrono::steady_clock;
    ffpack::Decoder* dec = decoder_.get();
    bool fileOpen = false;
    int64_t duration = 0;
    Clock::time_point nextAt = Clock::now();
    Delivery last;  // the frame delivered last, for a rework

    // One decoded frame as a picture of its own (the decoder reuses its buffer), worked on.
    auto take = [&](Cause cause, uint64_t generation) {
        Delivery d;
        d.cause = cause;
        d.generation = generation;
        d.duration = duration;
        d.time = dec->frameTime();
        if (!dec->copyPicture(d.picture)) d.picture = QImage();
        if (work_ && !d.picture.isNull()) d.worked = work_(d.picture);
        // Kept before the request number is filled in; the loop sets answers on its own copy.
        last = d;
        return d;
    };

    std::unique_lock lock(mutex_);
    for (;;) {
        // Sleep until a request comes or, while playing, the next frame is due.
        for (;;) {
            if (quit_ || openPath_ || closeWanted_ || seekWanted_ || reworkWanted_) break;
            if (playWanted_ && fileOpen) {
                // With an interval of 33 ms, a frame due at 100 and done by 110 sets the next to
                // 133; done only at 150, it sets the next to 150, and the pace goes on from there.
                if (Clock::now() >= nextAt) break;
                wake_.wait_until(lock, nextAt);
            } else {
                wake_.wait(lock);
            }
        }
        if (quit_) return;
        // Read before the lock is let go, so a request that comes during the decoding raises
        // generation_ and this result is dropped in deliver().
        const uint64_t generation = generation_;
        const auto interval = std::chrono::milliseconds(intervalMs_);

        if (closeWanted_) {
            closeWanted_ = false;
            lock.unlock();
            if (dec) dec->closeFile();
            lock.lock();
            fileOpen = false;
            last = Delivery{};
            continue;
        }
        if (openPath_) {
            const QString path = *openPath_;
            const uint64_t answers = request_;
            // Cleared before unlocking: a newer open that arrives during the work sets it again
            // and is done in the next round. The seek and rework below follow the same rule.
            openPath_.reset();
            const int64_t wanted = openDuration_;
            lock.unlock();
            bool ok = false;
            Delivery d;
            if (dec) {
                dec->closeFile();
                ok = dec->openFile(path);
                // A duration of zero or more from the caller wins; with -1 the file's own is used,
                // and a negative one counts as 0.
                duration = wanted >= 0 ? wanted : std::max<int64_t>(0, dec->fileDuration());
                ok = ok && dec->seek(0) && dec->decodeNextFrame();
                if (ok) d = take(Cause::Opened, generation);
                ok = ok && !d.picture.isNull();
                if (!ok) dec->closeFile();
            }
            lock.lock();
            fileOpen = ok;
            if (!ok) {
                d = Delivery{};
                d.generation = generation;
                d.failed = true;
            }
            d.answers = answers;
            publish(std::move(d));
            continue;
        }
        if (seekWanted_) {
            const int64_t time = *seekWanted_;
            const uint64_t answers = request_;
            seekWanted_.reset();
            // Answered also when nothing decodes there: the window then keeps its still.
            Delivery d;
            d.generation = generation;
            if (fileOpen) {
                lock.unlock();
                if (SeekAndDecode(*dec, time, duration)) d = take(Cause::Sought, generation);
                lock.lock();
            }
            d.answers = answers;
            publish(std::move(d));
            // When playback follows, the still from the seek stays for one interval before the
            // next frame.
            nextAt = Clock::now() + interval;
            continue;
        }

        if (reworkWanted_) {
            reworkWanted_ = false;
            const uint64_t answers = request_;
            Delivery d;
            d.generation = generation;
            // fileOpen is tested as well because last can still hold a picture of an earlier file
            // after a failed open.
            if (fileOpen && !last.picture.isNull()) {
                lock.unlock();
                d = last;
                d.cause = Cause::Sought;
                // The kept frame carries the generation it was decoded in, which may be void by
                // now.
                d.generation = generation;
                if (work_) d.worked = work_(d.picture);
                lock.lock();
            }
            d.answers = answers;
            publish(std::move(d));
            continue;
        }

        // The next frame of playback; at the end, on from the start.
        lock.unlock();
        // dec is not null here: playback needs fileOpen, and that is set only after a decoder
        // opened a file.
        bool ok = dec->decodeNextFrame() || (dec->seek(0) && dec->decodeNextFrame());
        Delivery d;
        if (ok) d = take(Cause::Played, generation);
        lock.lock();
        if (!ok) {
            // Without this the loop would try the same failing decode again at once.
            playWanted_ = false;
            d = Delivery{};
            d.generation = generation;
            d.stopped = true;
        }
        publish(std::move(d));
        // A late frame does not make the next ones come in a burst.
        nextAt = std::max(nextAt + interval, Clock::now());
    }
}

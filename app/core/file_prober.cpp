/*
 * Reads queued files one by one on a worker thread and reports each result on the owner's side.
 * probe() fills queue_, run() moves each result to done_ and posts at most one deliver() call at a
 * time, and deliver() emits the signals. Every queued path carries the generation it was asked in,
 * and cancel() raises that number so late results can be recognised. mutex_ guards what both sides
 * touch; pending_ stays with the owner.
 */
#include "core/file_prober.h"

#include <exception>

#include "core/probe.h"
#include "core/queued_call.h"
#include "ffpack/decoder.h"

FileProber::FileProber(std::unique_ptr<ffpack::Decoder> decoder, QObject* parent)
    : QObject(parent), decoder_(std::move(decoder)) {
    thread_ = std::thread([this] { run(); });
}

FileProber::~FileProber() {
    {
        // quit_ is set under the lock so the worker cannot miss it between testing its condition
        // and falling asleep.
        std::lock_guard lock(mutex_);
        quit_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void FileProber::probe(const QStringList& paths) {
    if (paths.isEmpty()) return;
    {
        std::lock_guard lock(mutex_);
        for (const QString& p : paths) queue_.emplace_back(generation_, p);
    }
    pending_ += int(paths.size());
    wake_.notify_one();
}

void FileProber::cancel() {
    std::lock_guard lock(mutex_);
    // Clearing the queues does not reach the file being read or a batch deliver() has already
    // taken out; the new generation voids those.
    ++generation_;
    queue_.clear();
    done_.clear();
    pending_ = 0;
}

void FileProber::run() {
    for (;;) {
        Result r;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (quit_) return;
            r.generation = queue_.front().first;
            r.path = queue_.front().second;
            queue_.pop_front();
        }
        // Without a decoder the record still goes back with its reason, so pending_ can reach
        // zero.
        if (!decoder_) r.why = QStringLiteral("no media library");
        if (decoder_) {
            try {
                r.item = ProbeFile(*decoder_, r.path, r.why);
            } catch (const std::exception& e) {
                r.threw = true;
                r.why = QString::fromLocal8Bit(e.what());
            } catch (...) {
                r.threw = true;
                r.why = QStringLiteral("the decoder failed");
            }
            // The next file starts with the decoder closed, whatever this one did.
            if (!r.item) decoder_->closeFile();
        }
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(r));
        if (posted_) continue;  // the call already on its way takes this one too
        posted_ = true;
        PostQueuedCall(this, [this] { deliver(); });
    }
}

void FileProber::deliver() {
    std::deque<Result> ready;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        posted_ = false;
        // The batch is taken out so the signals go out unlocked: a slot may call probe() or
        // cancel(), which lock mutex_ themselves.
        ready.swap(done_);
        generation = generation_;
    }
    for (Result& r : ready) {
        // A cancel during an earlier record's call drops the rest.
        if (r.generation != generation || pending_ <= 0) continue;
        --pending_;
        emit probed(r.path, r.item.get(), r.threw, r.why);
        {
            std::lock_guard lock(mutex_);
            generation = generation_;
        }
        // Both values are looked at after the slot ran. If the last file's slot asks for one more,
        // pending_ goes from 0 back to 1 and finished waits for it; if the slot cancelled, the
        // generations differ and nothing is said.
        if (pending_ == 0 && r.generation == generation) emit finished();
    }
}

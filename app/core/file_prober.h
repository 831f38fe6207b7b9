// Probing of the files added to the video list off the interface thread: a thread of its own
// with a decoder of its own reads one file after another, and each record is handed to the
// thread the prober was made on as soon as it is ready, in the order the files were asked.
// Asking never waits for the decoder, so the window answers while a folder is read.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/video_item.h"

namespace ffpack {
class Decoder;
}

class FileProber : public QObject {
    Q_OBJECT
  public:
    // Takes the decoder it reads with (null: every file is refused).
    explicit FileProber(std::unique_ptr<ffpack::Decoder> decoder, QObject* parent = nullptr);
    // Waits for the file being read, if any; the others are dropped.
    ~FileProber() override;

    // Queues `paths`; each comes back through `probed`, then `finished` once none is left.
    void probe(const QStringList& paths);
    // Drops what has not come back yet: nothing more is told, not even `finished`.
    void cancel();
    // Files asked that have not come back yet.
    int pending() const { return pending_; }

  signals:
    // One file's record; `item` is null when the file is refused (it does not open or is no
    // video), `why` then says why in a few words; the item lives only for the call. `threw`
    // says the decoder failed on it outright.
    void probed(const QString& path, const TList_item* item, bool threw, const QString& why);
    void finished();

  private:
    struct Result {
        uint64_t generation = 0;
        QString path;
        std::unique_ptr<TList_item> item;
        bool threw = false;
        QString why;
    };
    void run();
    void deliver();

    std::unique_ptr<ffpack::Decoder> decoder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Under mutex_: the files to read, what has been read and waits for the window, and the
    // generation a cancel moves on so that older results are dropped.
    std::deque<std::pair<uint64_t, QString>> queue_;
    std::deque<Result> done_;
    uint64_t generation_ = 0;
    bool posted_ = false;
    bool quit_ = false;
    // The window's side only.
    int pending_ = 0;
    std::thread thread_;
};

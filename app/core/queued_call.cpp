/*
 * Queues a call for the receiver's thread, locking one shared mutex around the posting and again,
 * briefly, just before the call runs.
 */
#include "core/queued_call.h"

#include <QMetaObject>
#include <mutex>

namespace {
std::mutex& HandOverMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void PostQueuedCall(QObject* receiver, std::function<void()> call) {
    std::lock_guard handOver(HandOverMutex());
    QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)] {
            { std::lock_guard posted(HandOverMutex()); }
            call();
        },
        Qt::QueuedConnection);
}

#include "post_call.h"

#include <QMetaObject>
#include <mutex>

namespace ffpack {

namespace {
std::mutex& HandOverMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void PostCall(QObject* context, std::function<void()> call) {
    std::lock_guard handOver(HandOverMutex());
    QMetaObject::invokeMethod(
        context,
        [call = std::move(call)] {
            // Nothing of the call is read before this: its captures come after the lock.
            { std::lock_guard posted(HandOverMutex()); }
            call();
        },
        Qt::QueuedConnection);
}

}  // namespace ffpack

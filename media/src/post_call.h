// A call handed over to the thread of a QObject through its event queue.
#pragma once

#include <QObject>
#include <functional>

namespace ffpack {

// Queues `call` to run on `context`'s thread. Qt's event queue orders it after everything the
// posting thread did before, but inside Qt, where the thread checker sees that only when the
// post also had to wake the event loop; a burst of posts (a frame and a state, a task's end and
// the queue's end) then shows as races on what the calls carry. So every call is also posted,
// and begins, under one plain mutex that the checker does see.
void PostCall(QObject* context, std::function<void()> call);

}  // namespace ffpack

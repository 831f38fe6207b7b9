// Hands a call to the thread of a QObject, as a queued call the thread checker can follow.
#pragma once

#include <QObject>
#include <functional>

// Qt keeps the call for the receiver's thread inside its event queue, out of the thread
// checker's sight; it is posted under a plain mutex that the call takes before it reads
// anything, even its own captures, so the hand-over is one the checker sees (as media's
// PostCall does). What the call delivers still goes through its owner's own mutex.
void PostQueuedCall(QObject* receiver, std::function<void()> call);

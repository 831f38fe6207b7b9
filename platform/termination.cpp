/*
 * Turns termination signals into an orderly end of the event loop: the handler sends the signal
 * number through a pipe, and a notifier on the loop reads it and exits with 128 plus that number,
 * so SIGTERM (15) gives 143.
 */
#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace platform {

namespace {

// The signal handler may only write(); the event loop reads the number from the other end.
int wakePipe[2] = {-1, -1};

void OnSignal(int sig) {
    // The interrupted code may be about to check errno, which write() can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void EndOnTerminationSignals() {
    if (wakePipe[0] >= 0 || !QCoreApplication::instance()) return;
    // Non-blocking, so a full pipe cannot hang the handler.
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier =
        new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char byte = 0;
        if (read(wakePipe[0], &byte, 1) == 1) QCoreApplication::exit(128 + byte);
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

}  // namespace platform

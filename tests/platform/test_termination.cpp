// The window program ends when the session tells it to, through its event loop, also after
// SDL's sound has started (SDL used to take SIGTERM for an event queue nobody reads).
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTimer>

#include "ffpack/ffpack.h"
#include "platform/termination.h"
#include "support/fixtures.h"

namespace {

struct Case {
    int signal;
    int status;
};

}  // namespace

TEST(TerminationDeathTest, EachSignalEndsTheEventLoopWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
        SCOPED_TRACE(c.signal);
        EXPECT_EXIT(
            {
                platform::EndOnTerminationSignals();
                // Then sound, as a played clip or the chime starts it later.
                ffpack_play_sound(testing_support::BuildDir() + "Complete.wav");
                QTimer::singleShot(0, [sig = c.signal] { raise(sig); });
                std::exit(QCoreApplication::exec());
            },
            ::testing::ExitedWithCode(c.status), "");
    }
}

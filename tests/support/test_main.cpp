// Main of every test program: a private temporary HOME and XDG folders (nothing touches
// the real home), the offscreen platform, a dummy audio driver, then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#if defined(__SANITIZE_THREAD__)
#include <QThreadPool>
#include <latch>
#include <memory>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

// The thread it is made on is ignored until the thread ends (a thread must not end while it
// is ignored).
struct IgnoredThread {
    IgnoredThread() { __tsan_ignore_thread_begin(); }
    ~IgnoredThread() { __tsan_ignore_thread_end(); }
};

// Qt's raster painting and image conversions split a large job over Qt's global thread pool
// and wait for the parts on a QSemaphore. Qt is not built for the thread checker: that
// hand-over (futexes inside libQt6Core) is invisible to it, so it reports races between the
// pool's threads and the thread that painted, on the painted image and Qt's own bookkeeping.
// A pool thread only ever does part of a paint its caller waits for, and nothing of ours runs
// on that pool (the program starts no QThreadPool work), so the pool's threads are made here,
// before anything paints, kept for the whole run and ignored.
static void IgnoreQtPoolThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    // Each task waits for all the others, so every one of them holds a thread of its own.
    // Shared: a task may still be leaving count_down() when the wait below returns.
    auto running = std::make_shared<std::latch>(threads);
    auto done = std::make_shared<std::latch>(threads);
    for (int i = 0; i < threads; ++i) {
        pool->start([running, done] {
            static thread_local IgnoredThread ignored;
            running->arrive_and_wait();
            done->count_down();
        });
    }
    done->wait();
}
#endif

int main(int argc, char** argv) {
    QTemporaryDir tmp(QDir::tempPath() + "/stampora-test-XXXXXX");
    const QString root = tmp.path();
    const QString home = root + "/home";
    for (const char* sub :
         {"/home", "/home/Documents", "/config", "/data", "/cache", "/runtime", "/tmp"}) {
        QDir().mkpath(root + sub);
    }
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home + "/Documents").toUtf8());
    qputenv("STAMPORA_TEST_TMP", (root + "/tmp").toUtf8());
    // A test of how windows fit a screen names the screen (a JSON file of the offscreen
    // platform) in STAMPORA_TEST_SCREEN.
    const QByteArray screen = qgetenv("STAMPORA_TEST_SCREEN");
    qputenv("QT_QPA_PLATFORM",
            screen.isEmpty() ? QByteArray("offscreen") : "offscreen:configfile=" + screen);
    qputenv("SDL_AUDIODRIVER", "dummy");
    // Tests never reach the session bus: nothing can open windows elsewhere or power off.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");

    QApplication app(argc, argv);
#if defined(__SANITIZE_THREAD__)
    IgnoreQtPoolThreads();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

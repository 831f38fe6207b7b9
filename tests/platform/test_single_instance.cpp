// One running program per user: the second start hands over to the first and ends; a
// socket left by a crashed run does not block the next start.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>

#include "platform/single_instance.h"

TEST(SingleInstance, SecondStartAsksTheFirstToComeForward) {
    const QString name = QStringLiteral("Stampora_Software_test_handoff");
    platform::SingleInstance first(name);
    ASSERT_TRUE(first.acquire());
    QSignalSpy spy(&first, &platform::SingleInstance::activateRequested);

    platform::SingleInstance second(name);
    EXPECT_FALSE(second.acquire());
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);

    // A third start is handed over just the same.
    platform::SingleInstance third(name);
    EXPECT_FALSE(third.acquire());
    EXPECT_TRUE(spy.wait(5000) || spy.count() == 2);
    EXPECT_EQ(spy.count(), 2);
}

TEST(SingleInstance, FirstStartAfterAnEndedOneOwnsTheName) {
    const QString name = QStringLiteral("Stampora_Software_test_release");
    {
        platform::SingleInstance first(name);
        ASSERT_TRUE(first.acquire());
    }
    platform::SingleInstance next(name);
    EXPECT_TRUE(next.acquire());
}

TEST(SingleInstance, StaleSocketFileDoesNotBlockTheStart) {
    const QString name = QStringLiteral("Stampora_Software_test_stale");
    const QString path = platform::SingleInstance::socketPath(name);
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    platform::SingleInstance guard(name);
    EXPECT_TRUE(guard.acquire());
    platform::SingleInstance second(name);
    EXPECT_FALSE(second.acquire());
}

TEST(SingleInstance, NameIsPerUser) {
    const QString path = platform::SingleInstance::socketPath("Stampora_Software");
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    EXPECT_TRUE(path.endsWith("/Stampora_Software"));
}

// A later start's files reach the first, whole and in order, whatever their names hold.
TEST(SingleInstance, SecondStartHandsOverItsFiles) {
    const QString name = QStringLiteral("Stampora_Software_test_files");
    platform::SingleInstance first(name);
    ASSERT_TRUE(first.acquire());
    QSignalSpy activated(&first, &platform::SingleInstance::activateRequested);
    QSignalSpy files(&first, &platform::SingleInstance::filesRequested);

    const QStringList names = {"/videos/holiday clip.mp4", "/videos/100%_done.mkv",
                               "/videos/line\nbreak.webm", QString::fromUtf8("/vidéos/été.mov")};
    platform::SingleInstance second(name);
    EXPECT_FALSE(second.acquire(names));
    ASSERT_TRUE(files.wait(5000));
    EXPECT_EQ(files.takeFirst().at(0).toStringList(), names);
    EXPECT_EQ(activated.count(), 1);

    // A start without files only brings the window forward.
    platform::SingleInstance third(name);
    EXPECT_FALSE(third.acquire());
    EXPECT_TRUE(activated.wait(5000) || activated.count() == 2);
    EXPECT_EQ(activated.count(), 2);
    EXPECT_TRUE(files.isEmpty());
}

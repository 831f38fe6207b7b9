// The activity log file: lines appended in order, a grown log moved aside, an unwritable
// folder reported.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/activity_log.h"

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ActivityLog, AppendsLinesAndMovesAGrownLogAside) {
    QTemporaryDir dir;
    const ActivityLog log(dir.path() + '/');
    EXPECT_EQ(log.path(), dir.path() + "/Activity.log");
    ASSERT_TRUE(log.append("one"));
    ASSERT_TRUE(log.append("zwei \u00e9"));
    EXPECT_EQ(Read(log.path()), QByteArray("one\nzwei \xc3\xa9\n"));

    // Past the limit the old lines go to Activity.old.log (replacing an older one) and the log
    // starts afresh.
    QFile::remove(log.path());
    {
        QFile big(log.path());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(ActivityLog::kLimit + 1, 'x'));
    }
    ASSERT_TRUE(log.append("after"));
    EXPECT_EQ(Read(log.path()), QByteArray("after\n"));
    EXPECT_EQ(QFileInfo(dir.path() + "/Activity.old.log").size(), ActivityLog::kLimit + 1);

    // A data folder that is gone: false, nothing made.
    const ActivityLog nowhere(dir.path() + "/gone/");
    EXPECT_FALSE(nowhere.append("lost"));
    EXPECT_FALSE(QDir(dir.path() + "/gone").exists());
}

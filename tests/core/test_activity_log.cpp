// The activity log file: lines appended in order, a grown log moved aside, an unwritable
// folder reported; the diagnostic log beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/activity_log.h"
#include "core/diagnostic_log.h"
#include "core/linked_media.h"
#include "platform/dialogs.h"
#include "support/fixtures.h"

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

// The diagnostic log beside it: levels and categories, debug lines left out, every message box
// with its caption, text and answer, FFmpeg's own errors, nothing after it ends; grown, it moves
// aside like the activity log.
TEST(DiagnosticLog, KeepsTheProgramsMessagesBoxesAndFFmpegErrors) {
    QTemporaryDir dir;
    // A clip cut short: FFmpeg's demuxer says why it cannot read it.
    const QString whole = testing_support::MakeTestClip("diag.mp4", 64, 48, 1.0);
    ASSERT_FALSE(whole.isEmpty());
    const QString cut = dir.path() + "/cut.mp4";
    {
        QFile in(whole), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(600));
    }
    QString path;
    {
        const DiagnosticLog log(dir.path() + '/', testing_support::LinkedMedia());
        path = log.path();
        EXPECT_EQ(path, dir.path() + "/Diagnostic.log");
        qCWarning(lcCore) << "a failure, with its cause";
        qCInfo(lcCore) << "said";
        qCDebug(lcCore) << "only when asked for";

        platform::ScriptedDialogs scripted;
        platform::LoggedDialogs dialogs(scripted);
        scripted.messageAnswers = {platform::MsgResult::No};
        EXPECT_EQ(dialogs.message(nullptr, "Line one\rLine two", "Tips",
                                  platform::MsgButtons::YesNo, platform::MsgIcon::Warning),
                  platform::MsgResult::No);
        dialogs.message(nullptr, "Done.", "Note", platform::MsgButtons::Ok,
                        platform::MsgIcon::Information);
        ASSERT_EQ(scripted.messages().size(), 2u);

        auto decoder = testing_support::LinkedMedia().decoder();
        EXPECT_FALSE(decoder->openFile(cut));
    }
    qCWarning(lcCore) << "after the end";
    const QString text = QString::fromUtf8(Read(path));
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    for (const QString& l : lines) EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    const struct {
        const char* part;
        bool there;
    } expected[] = {
        {" warning stampora.core: a failure, with its cause", true},
        {" info stampora.core: said", true},
        {"only when asked for", false},
        {" warning stampora.platform: Message box \"Tips\": Line one / Line two", true},
        {" info stampora.platform: Message box \"Tips\" answered No", true},
        {" info stampora.platform: Message box \"Note\": Done.", true},
        {"\"Note\" answered", false},
        {" critical stampora.media: ", true},
        {"moov atom not found", true},
        {"after the end", false},
    };
    for (const auto& e : expected)
        EXPECT_EQ(text.contains(e.part), e.there) << e.part << "\n" << text.toStdString();

    QFile::remove(path);
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(RotatedLog::kLimit + 1, 'x'));
    }
    {
        const DiagnosticLog log(dir.path() + '/', MediaApi{});
        qCWarning(lcCore) << "fresh";
    }
    EXPECT_EQ(QFileInfo(dir.path() + "/Diagnostic.old.log").size(), RotatedLog::kLimit + 1);
    EXPECT_TRUE(QString::fromUtf8(Read(path)).endsWith("warning stampora.core: fresh\n"));
}

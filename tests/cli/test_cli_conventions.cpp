// stampora-cli as scripts call it: help on stdout with status 0, usage errors on stderr with
// status 2 naming the culprit, "--" ending the options, the version with the build's commit,
// and a burn stopped by a signal ending by that signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "support/fixtures.h"

using testing_support::BuildDir;
using testing_support::MakeTestClip;
using testing_support::RunCli;
using testing_support::TempDir;

namespace {

struct Case {
    QStringList args;
    int status;
    const char* out;  // a text stdout contains ("" for an empty stdout)
    const char* err;  // a text stderr contains ("" for an empty stderr)
};

}  // namespace

TEST(CliConventions, HelpVersionAndUsageErrors) {
    const Case cases[] = {
        {{"--help"}, 0, "exit status:", ""},
        {{"-h"}, 0, "stampora-cli burn [output settings]", ""},
        {{"help", "render"}, 0, "usage: stampora-cli render", ""},
        {{"burn", "--help"}, 0, "usage: stampora-cli burn", ""},
        {{"burn", "--profile", "mp4", "-h"}, 0, "--output-dir DIR", ""},
        {{"probe", "--help"}, 0, "usage: stampora-cli probe", ""},
        {{"render", "-h"}, 0, "usage: stampora-cli render", ""},
        {{"options", "--help"}, 0, "130  interrupted by SIGINT", ""},
        {{}, 2, "", "usage: stampora-cli probe"},
        {{"frob"}, 2, "", "unknown command \"frob\""},
        {{"--frob"}, 2, "", "--frob: unknown option"},
        {{"help", "frob"}, 2, "", "unknown command \"frob\""},
        {{"burn", "--frob", "a.mp4"}, 2, "", "--frob: unknown option"},
        {{"burn", "a.mp4", "--frob"}, 2, "", "--frob: unknown option"},
        {{"burn", "-x", "a.mp4"}, 2, "", "-x: unknown option"},
        {{"burn", "--size"}, 2, "", "--size: missing value"},
        {{"burn", "--output", "o.avi"}, 2, "", "--output goes with --options"},
        {{"options", "--profile", "webm", "a.mp4"}, 2, "", "unknown profile \"webm\""},
        {{"probe", "--frob", "a.mp4"}, 2, "", "--frob: unknown option"},
        {{"probe"}, 2, "", "no input files"},
        {{"probe", "--"}, 2, "", "no input files"},
        {{"render", "--frob"}, 2, "", "--frob: unknown option"},
        {{"render", "stray"}, 2, "", "unexpected argument stray"},
        // After "--" even --help is a file name.
        {{"probe", "--", "--help"}, 1, "\"SourcePath\":\"--help\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const testing_support::CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (*c.out) {
            EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
        if (*c.err) {
            EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
            if (c.status == 2 && !c.args.isEmpty()) {
                EXPECT_TRUE(r.err.contains("--help' for more"));
            }
        }
    }

    const testing_support::CliResult v = RunCli({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(QString::fromUtf8(v.out).contains(
        QRegularExpression("^stampora-cli 5\\.2 \\(commit ([0-9a-f]{12}(-dirty)?|unknown)\\)\n$")))
        << v.out.toStdString();
}

TEST(CliConventions, DoubleDashLetsFilesStartWithADash) {
    const QString clip = MakeTestClip("-dash.mp4", 160, 120, 1.0, true);
    ASSERT_FALSE(clip.isEmpty());
    // A relative name with a leading dash, as `ls` would give it, run from the clip's folder.
    QProcess p;
    p.setWorkingDirectory(QFileInfo(clip).path());
    p.start(BuildDir() + "stampora-cli", {"options", "--profile", "mkv", "--", "-dash.mp4"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << out.toStdString();
    EXPECT_TRUE(out.contains("-dash_(new).mkv")) << out.toStdString();
}

// A burn interrupted by SIGINT, SIGTERM or SIGHUP ends by that signal (a shell reports
// 128 + its number) rather than with a status that reads as done or as a file failure.
TEST(CliConventions, SignalsEndTheRunBySignal) {
    const QString clip = MakeTestClip("long.mp4", 640, 360, 20.0, true);
    ASSERT_FALSE(clip.isEmpty());
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const QString out = TempDir() + QString("/sig%1.mkv").arg(sig);
        QProcess p;
        p.start(BuildDir() + "stampora-cli",
                {"burn", "--options", "-c:v mpeg4 -c:a mp2", "--output", out, clip});
        ASSERT_TRUE(p.waitForStarted());
        p.setReadChannel(QProcess::StandardError);
        // Signalled once the conversion has shown progress, i.e. in the middle of the work.
        QByteArray err;
        while (!err.contains('%') && p.waitForReadyRead(60000)) {
            err += p.readAllStandardError();
        }
        ASSERT_TRUE(err.contains('%')) << err.toStdString();
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), sig);
    }
}

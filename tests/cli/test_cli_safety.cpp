// stampora-cli burn never destroys data: no output lands on an input or on an existing file
// unless asked, outputs are files, names are taken atomically so runs at the same time never
// share one, and a failed, interrupted or disk-full task leaves nothing under its name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "support/fixtures.h"

using namespace testing_support;

namespace {

CliResult Burn(const QStringList& args) { return RunCli(QStringList{"burn"} + args, 120000); }

QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// Every name in `dir`, hidden ones too.
std::string Names(const QString& dir) {
    return QDir(dir)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name)
        .join(' ')
        .toStdString();
}

// A clip without sound long enough to be interrupted: its silent track is written first.
QString LongSilentClip() {
    return MakeClip("safety_long.mkv", {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:d=20",
                                        "-c:v", "mpeg4", "-q:v", "8"});
}

// Reads `p`'s standard error until it says `what` (or ends): all it read.
QByteArray ErrorsUntil(QProcess& p, const QRegularExpression& what) {
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!what.match(QString::fromUtf8(err)).hasMatch() && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    return err;
}

}  // namespace

// An output that is, by any name, a file of the run, or that exists already: refused before
// anything is written, the sources untouched, nothing left behind. --overwrite replaces an
// existing file, but never an input.
TEST(CliSafety, NoOutputLandsOnAnInputOrAnExistingFile) {
    const QString dir = MakeFolder("safety_identity");
    const QString src = MakeTestClip("safety_src.mp4", 160, 120, 1.0, true);
    const QString other = MakeTestClip("safety_other.mkv", 160, 120, 1.0, false);
    ASSERT_FALSE(src.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QString hard = dir + "/hard.mp4", soft = dir + "/soft.mp4", kept = dir + "/kept.avi";
    ASSERT_EQ(::link(QFile::encodeName(src).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(src, soft));
    WriteFile(kept, "an earlier output");
    const QByteArray srcSum = Digest(src), otherSum = Digest(other);
    const std::string before = Names(dir);
    const QString opts = "-c:v mpeg4 -an";

    struct Case {
        const char* what;
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {"a hard link to the input", {"--output", hard, src}, "one of the files this run reads"},
        {"a symbolic link to the input",
         {"--output", soft, src},
         "one of the files this run reads"},
        {"a hard link, even with --overwrite",
         {"--overwrite", "--output", hard, src},
         "one of the files this run reads"},
        {"another input of the run",
         {"--output", other, "--output", dir + "/new.avi", src, other},
         "one of the files this run reads"},
        {"the same output twice",
         {"--output", dir + "/twice.avi", "--output", dir + "/./twice.avi", src, other},
         "already the output of another file"},
        {"the same output twice with --overwrite",
         {"--overwrite", "--output", kept, "--output", dir + "/../safety_identity/kept.avi", src,
          other},
         "already the output of another file"},
        {"an existing file", {"--output", kept, src}, "already exists (--overwrite replaces it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = Burn(QStringList{"--options", opts} + c.args);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(Digest(src), srcSum);
        EXPECT_EQ(Digest(other), otherSum);
        EXPECT_EQ(Names(dir), before);
    }
    EXPECT_EQ(QFileInfo(kept).size(), qint64(sizeof("an earlier output") - 1));

    // Asked for, an existing file that is no input is replaced by a whole conversion.
    const CliResult replaced = Burn({"--options", opts, "--overwrite", "--output", kept, src});
    ASSERT_EQ(replaced.status, 0) << replaced.err.toStdString();
    EXPECT_EQ(Probe(kept, "stream=codec_name", "v:0"), "mpeg4");
    EXPECT_EQ(Names(dir), before);
}

// Outputs are files in a folder: protocols, devices, pipes and folders are refused at once
// (a FIFO does not hang the run), as are inputs that are not files, each with its reason.
TEST(CliSafety, OutputsAndInputsAreFiles) {
    const QString dir = MakeFolder("safety_files");
    const QString src = MakeTestClip("safety_src.mp4", 160, 120, 1.0, true);
    ASSERT_FALSE(src.isEmpty());
    const QString fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::string before = Names(dir);

    struct Case {
        QString output;
        QString says;
    };
    const Case outputs[] = {
        {"pipe:1", "an output must be a file in a folder"},
        {"tcp://127.0.0.1:9/x.avi", "an output must be a file in a folder"},
        {"http://127.0.0.1:9/x.avi", "an output must be a file in a folder"},
        {"/dev/null", "not a regular file"},
        {fifo, "not a regular file"},
        {dir, "is a folder"},
        {dir + "/missing/x.avi", "the folder does not exist"},
    };
    for (const Case& c : outputs) {
        SCOPED_TRACE(c.output.toStdString());
        for (const QString& extra : {QString(), QString("--overwrite")}) {
            QStringList args{"--options", "-c:v mpeg4", "--output", c.output, src};
            if (!extra.isEmpty()) args.prepend(extra);
            const CliResult r = RunCli(QStringList{"burn"} + args, 30000);
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        }
    }
    EXPECT_EQ(Names(dir), before);

    const Case inputs[] = {
        {dir + "/nothing.mp4", "nothing.mp4: not found"},
        {dir, "safety_files: is a folder"},
        {fifo, "fifo: not a regular file"},
    };
    for (const Case& c : inputs) {
        SCOPED_TRACE(c.output.toStdString());
        for (const QStringList& mode :
             {QStringList{"--output-dir", dir},
              QStringList{"--options", "-c:v mpeg4", "--ext", "avi", "--output-dir", dir}}) {
            const CliResult r = RunCli(QStringList{"burn"} + mode + QStringList{c.output}, 30000);
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        }
    }
    EXPECT_EQ(Names(dir), before);
}

// Two runs into one folder released together by a barrier: each takes its own names, every
// output is a whole video, both succeed.
TEST(CliSafety, RunsAtTheSameTimeNeverShareAName) {
    const QString dir = MakeFolder("safety_together");
    const QString src = MakeTestClip("safety_together.mp4", 160, 120, 1.0, true);
    ASSERT_FALSE(src.isEmpty());
    // Both wait on the barrier's pipe before they start; it is held open here, so they block
    // on reading it until both are known to be there.
    const QString barrier = TempDir() + "/safety_barrier";
    ASSERT_EQ(::mkfifo(QFile::encodeName(barrier).constData(), 0600), 0);
    const int gate = ::open(QFile::encodeName(barrier).constData(), O_RDWR);
    ASSERT_GE(gate, 0);
    QProcess runs[2];
    for (QProcess& p : runs) {
        p.start("sh",
                {"-c", "read go < \"$0\" && exec \"$@\"", barrier, BuildDir() + "stampora-cli",
                 "burn", "--profile", "avi", "--output-dir", dir, src, src, src});
        ASSERT_TRUE(p.waitForStarted());
    }
    const auto waiting = [&](const QProcess& p) {
        const QDir fds(QString("/proc/%1/fd").arg(p.processId()));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == barrier) return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting(runs[0]) && waiting(runs[1]); }, 30000));
    ASSERT_EQ(::write(gate, "go\ngo\n", 6), 6);
    for (QProcess& p : runs) {
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    ::close(gate);
    QStringList expected{"safety_together_(new).avi"};
    for (int n = 1; n < 6; ++n) expected << QString("safety_together_(new_%1).avi").arg(n);
    EXPECT_EQ(Names(dir), expected.join(' ').toStdString());
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NEAR(Probe(dir + "/" + name, "format=duration").toDouble(), 1.0, 0.1);
    }
}

// SIGINT, SIGTERM or SIGHUP in the middle of a burn: the program still ends by the signal,
// and neither the unfinished output nor its name nor the silent track stays behind.
TEST(CliSafety, ASignalMidBurnLeavesNothing) {
    const QString clip = LongSilentClip();
    ASSERT_FALSE(clip.isEmpty());
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const QString dir = MakeFolder(QString("safety_signal%1").arg(sig));
        const QString tmp = MakeFolder(QString("safety_signal%1_tmp").arg(sig));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp);
        p.setProcessEnvironment(env);
        p.start(BuildDir() + "stampora-cli",
                {"burn", "--profile", "mp4", "--output-dir", dir, clip});
        ASSERT_TRUE(p.waitForStarted());
        // Signalled once some of the video is written and before all of it is.
        static const QRegularExpression midway(" [1-9][0-9]? %");
        const QByteArray err = ErrorsUntil(p, midway);
        ASSERT_TRUE(midway.match(QString::fromUtf8(err)).hasMatch()) << err.toStdString();
        EXPECT_TRUE(QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1)
            << Names(tmp);  // the run's own folder of silent tracks
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), sig);
        EXPECT_EQ(Names(dir), "");
        EXPECT_EQ(Names(tmp), "");
    }
}

// A failed task and a full disk leave nothing under the output's name, and the message says
// why. The full disk is a small file system of the test's own, when it may mount one.
TEST(CliSafety, FailuresAndAFullDiskLeaveNothing) {
    const QString src = MakeTestClip("safety_src.mp4", 160, 120, 1.0, true);
    ASSERT_FALSE(src.isEmpty());
    const QString dir = MakeFolder("safety_failed");
    const CliResult failed = Burn({"--options", "-c:v wmv3", "--output", dir + "/x.wmv", src});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.contains(dir + "/x.wmv failed")) << failed.err.toStdString();
    EXPECT_EQ(Names(dir), "");

    const QString clip = LongSilentClip();
    ASSERT_FALSE(clip.isEmpty());
    const QString full = MakeFolder("safety_full");
    // A mount of its own that ends with the process: nothing to clean up afterwards.
    QProcess p;
    p.start("unshare",
            {"-m", "sh", "-c",
             "mount -t tmpfs -o size=400k tmpfs \"$0\" || exit 77; \"$@\"; s=$?; ls -A \"$0\"; "
             "exit $s",
             full, BuildDir() + "stampora-cli", "burn", "--profile", "mp4", "--output-dir", full,
             clip});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() == 77 || err.contains("unshare:"))
        GTEST_SKIP() << "no private tmpfs here: " << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(full + "/safety_long_(new).mp4 failed")) << err.toStdString();
    EXPECT_TRUE(err.contains("the disk is full")) << err.toStdString();
    EXPECT_FALSE(err.contains(".part-")) << err.toStdString();
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());  // the full folder was left empty
}

// SIGKILL gives a run no chance to clear up: a single burn and a --jobs 4 batch of twelve
// leave their hidden files and the empty names taken for them. The next run into the folder
// removes what belongs to a writer that is gone, says so, and takes the same names again.
TEST(CliSafety, ARunAfterASigkillRemovesWhatTheKilledRunLeft) {
    struct Case {
        const char* what;
        QString clip;  // long enough to be caught before its end
        int files;
        QStringList options;
        QStringList rerun;  // what the second run adds
    };
    const Case cases[] = {
        {"one burn, run again", MakeTestClip("safety_kill1.mkv", 1280, 720, 8.0), 1, {}, {}},
        {"a batch of twelve, resumed",
         MakeTestClip("safety_kill12.mkv", 320, 240, 6.0),
         12,
         {"--jobs", "4"},
         {"--skip-existing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.clip.isEmpty());
        const QString dir = MakeFolder(QString("safety_kill%1").arg(c.files));
        QStringList inputs;
        for (int i = 0; i < c.files; ++i) {
            const QString in = QString("%1/in/clip%2.mkv").arg(TempDir()).arg(i);
            QDir().mkpath(QFileInfo(in).path());
            QFile::remove(in);
            ASSERT_TRUE(QFile::copy(c.clip, in));
            inputs << in;
        }
        const QStringList args =
            QStringList{"burn", "--profile", "mp4", "--output-dir", dir} + c.options;
        QProcess p;
        p.start(BuildDir() + "stampora-cli", args + inputs);
        ASSERT_TRUE(p.waitForStarted());
        // Killed once the outputs are being written.
        static const QRegularExpression writing(" [0-9]+ %");
        const QByteArray err = ErrorsUntil(p, writing);
        ASSERT_TRUE(writing.match(QString::fromUtf8(err)).hasMatch()) << err.toStdString();
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QStringList left = QDir(dir).entryList({".*.part-*"}, QDir::Files | QDir::Hidden);
        ASSERT_FALSE(left.isEmpty()) << Names(dir);

        const CliResult again = RunCli(args + c.rerun + QStringList{"--verbose"} + inputs);
        ASSERT_EQ(again.status, 0) << again.err.toStdString();
        EXPECT_TRUE(again.err.contains("Removed the unfinished output of an earlier run"))
            << again.err.toStdString();
        QStringList expected;
        for (int i = 0; i < c.files; ++i) expected << QString("clip%1_(new).mp4").arg(i);
        expected.sort();
        EXPECT_EQ(Names(dir), expected.join(' ').toStdString());
        for (const QString& name : expected)
            EXPECT_GT(Probe(dir + "/" + name, "format=duration").toDouble(), 5.8)
                << name.toStdString();
    }
}

// A file named .avi that is a WebM (its header spliced onto an AVI) has streams an AVI
// cannot hold as they are: they are converted, not copied into a failure the muxer words as
// "Operation not permitted".
TEST(CliSafety, ASourceThatIsNotWhatItsNameSaysStillConverts) {
    const QString webm =
        MakeClip("safety_header.webm",
                 {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:d=1", "-f", "lavfi", "-i",
                  "sine", "-t", "1", "-c:v", "libvpx", "-c:a", "libopus"});
    const QString avi = MakeTestClip("safety_body.avi", 160, 120, 2.0, true);
    ASSERT_FALSE(webm.isEmpty());
    ASSERT_FALSE(avi.isEmpty());
    QFile head(webm), body(avi);
    ASSERT_TRUE(head.open(QIODevice::ReadOnly) && body.open(QIODevice::ReadOnly));
    const QString dir = MakeFolder("safety_spliced");
    const QString spliced = WriteFile(dir + "/spliced.avi", head.readAll() + body.readAll());
    const QByteArray before = Digest(spliced);
    const CliResult r = Burn({"--verbose", "--profile", "avi", "--output-dir", dir, spliced});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Operation not permitted")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot be copied into the avi format")) << r.err.toStdString();
    EXPECT_EQ(Digest(spliced), before);
    EXPECT_EQ(Probe(dir + "/spliced_(new).avi", "stream=codec_name", "a:0"), "mp3");
}

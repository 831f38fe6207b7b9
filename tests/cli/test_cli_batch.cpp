// stampora-cli burn as scripts and job runners drive it: several files at once, a batch
// resumed after it was killed, the list on standard input, JSON progress, and the recipes of
// docs/batch run as a job runner would run them.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <functional>

#include "support/fixtures.h"

using testing_support::BuildDir;
using testing_support::CliResult;
using testing_support::FrameAt;
using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::Probe;
using testing_support::RunProgram;
using testing_support::SourceDir;
using testing_support::WriteFile;

namespace {

CliResult Burn(const QStringList& args, const QByteArray& input = {}) {
    return RunProgram(BuildDir() + "stampora-cli", QStringList{"burn"} + args, input);
}

// The JSON lines of a --progress json run; a line that does not parse fails the test.
QList<QJsonObject> JsonLines(const QString& err) {
    QList<QJsonObject> lines;
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError e;
        const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &e);
        EXPECT_TRUE(e.error == QJsonParseError::NoError && d.isObject()) << line.toStdString();
        lines << d.object();
    }
    return lines;
}

// Each file's last state, by its place in the list (from 1).
QMap<int, QString> FinalStates(const QList<QJsonObject>& lines) {
    QMap<int, QString> states;
    for (const QJsonObject& o : lines) {
        if (o.contains("state")) states[o["task"].toInt()] = o["state"].toString();
    }
    return states;
}

// Four sources that differ in colour, size, length and sound, so a picture or a sound track
// burnt into the wrong file shows.
QStringList FourClips(const QString& prefix, const QString& size = "320x240") {
    const QStringList colours{"red", "green", "blue", "yellow"};
    const QStringList seconds{"1", "2", "1.5", "2.5"};
    QStringList clips;
    for (int i = 0; i < 4; ++i) {
        QStringList args{"-f", "lavfi", "-i",
                         QString("testsrc2=size=%1:rate=25:d=%2,drawbox=c=%3:t=fill:w=40:h=40")
                             .arg(size, seconds[i], colours[i])};
        if (i % 2 == 0)
            args << "-f"
                 << "lavfi"
                 << "-i"
                 << "sine=d=" + seconds[i] << "-shortest";
        clips << MakeClip(QString("%1 clip %2.mkv").arg(prefix).arg(i), args);
        EXPECT_FALSE(clips.last().isEmpty());
    }
    return clips;
}

// Copies of `clip` under the names given, in `dir` (sub-folders made as needed).
QStringList CopiesOf(const QString& clip, const QString& dir, const QStringList& names) {
    QStringList copies;
    for (const QString& name : names) {
        copies << dir + "/" + name;
        QDir().mkpath(QFileInfo(copies.last()).path());
        EXPECT_TRUE(QFile::copy(clip, copies.last())) << name.toStdString();
    }
    return copies;
}

QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
}

QStringList FilesIn(const QString& dir) {
    QStringList names;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(dir).relativeFilePath(it.next());
    names.sort();
    return names;
}

double Seconds(const QString& video) { return Probe(video, "format=duration").toDouble(); }

QString Template(const QString& dir) {
    return WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "text", "Lines": ["Stampora"], "X": 10, "Y": 70, "FontSize": 28}]})");
}

}  // namespace

// Two files at once make what one at a time makes: the same names, and with the threads an
// option text fixes the same bytes; with a profile (whose encoders take the cores' share)
// the same streams, sizes and lengths with the watermark in place. Both files really convert
// together, each with its share of the cores.
TEST(CliBatch, TwoJobsMakeWhatOneAtATimeMakes) {
    const QString dir = MakeFolder("jobs");
    const QStringList clips = FourClips("jobs");
    const QString t = Template(dir);
    struct Case {
        const char* name;
        QStringList args;
        bool sameBytes;
    };
    const Case cases[] = {
        {"option text",
         {"--options", "-c:v mpeg4 -q:v 4 -threads 1 -c:a mp2", "--ext", "avi"},
         true},
        {"mp4 profile", {"--profile", "mp4"}, false},
    };
    const int cores = QThread::idealThreadCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> outputs;  // jobs -> folder
        for (const QString jobs : {"1", "2", "auto"}) {
            const QString out = dir + "/" + c.name + "/" + jobs;
            QDir().mkpath(out);
            const CliResult r = Burn(QStringList{"--template", t, "--output-dir", out, "--jobs",
                                                 jobs, "--verbose", "--progress", "json"} +
                                     c.args + clips);
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            outputs[jobs] = out;
            const QList<QJsonObject> lines = JsonLines(r.err);
            // Before the first file ends, the second one is converting too.
            QSet<int> runningBeforeFirstEnd;
            for (const QJsonObject& o : lines) {
                if (o["state"] == "done") break;
                if (o["state"] == "running") runningBeforeFirstEnd << o["task"].toInt();
            }
            if (jobs == "auto") {
                // Small pictures on a machine of several cores: all four at once; on one or
                // two cores, one at a time. The activity log says what was chosen.
                const int expected = std::clamp(cores / 2, 1, 4);
                EXPECT_EQ(runningBeforeFirstEnd.size(), expected);
                bool said = false;
                for (const QJsonObject& o : lines)
                    said = said || o["log"].toString().contains(
                                       QString("--jobs auto: %1 at once").arg(expected));
                EXPECT_TRUE(said) << r.err.toStdString();
                continue;
            }
            EXPECT_EQ(runningBeforeFirstEnd.size(), jobs == "2" ? 2 : 1);
            if (jobs == "2" && !c.sameBytes) {
                // The share rounded up: two files together keep every core busy.
                const QString share = QString("-threads %1").arg((cores + 1) / 2);
                for (const QJsonObject& o : lines) {
                    const QString log = o["log"].toString();
                    if (!log.contains("Queued:")) continue;
                    EXPECT_TRUE(log.contains(share + " ") || log.contains(share + "\""))
                        << log.toStdString();
                }
            }
        }
        const QStringList one = FilesIn(outputs["1"]);
        ASSERT_EQ(one.size(), 4);
        EXPECT_EQ(one, FilesIn(outputs["2"]));
        EXPECT_EQ(one, FilesIn(outputs["auto"]));
        for (const QString& name : one)
            for (const char* jobs : {"2", "auto"}) {
                SCOPED_TRACE(name.toStdString() + " with --jobs " + jobs);
                const QString a = outputs["1"] + "/" + name, b = outputs[jobs] + "/" + name;
                if (c.sameBytes) {
                    EXPECT_EQ(Hash(a), Hash(b));
                    continue;
                }
                for (const char* entry :
                     {"stream=codec_name,width,height", "stream=nb_read_frames"})
                    EXPECT_EQ(Probe(a, entry, "v:0"), Probe(b, entry, "v:0"));
                EXPECT_EQ(Probe(a, "stream=codec_name", "a"), Probe(b, "stream=codec_name", "a"));
                EXPECT_NEAR(Seconds(a), Seconds(b), 0.05);
                const QImage fa = FrameAt(a, 0.5), fb = FrameAt(b, 0.5);
                ASSERT_FALSE(fa.isNull() || fb.isNull());
                // The source's coloured box and the watermark's first letters.
                for (const QPoint p : {QPoint(20, 20), QPoint(40, 180)})
                    EXPECT_LT(std::abs(qGray(fa.pixel(p)) - qGray(fb.pixel(p))), 24);
            }
    }
}

// Files converted side by side are still one run: no output may land on another's, whichever
// encoder each was given to, even with --overwrite.
TEST(CliBatch, TwoJobsAreOneRunForOutputs) {
    const QString dir = MakeFolder("jobs_one_run");
    const QStringList clips = FourClips("jobs");
    const CliResult r =
        Burn({"--jobs", "2", "--overwrite", "--options", "-c:v mpeg4 -an", "--output",
              dir + "/same.avi", "--output", dir + "/./same.avi", clips[0], clips[1]});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("is already the output of another file of this run"))
        << r.err.toStdString();
    EXPECT_TRUE(FilesIn(dir).isEmpty()) << FilesIn(dir).join(", ").toStdString();
}

// A batch killed while it converts leaves some outputs whole and maybe one cut short; run
// again with --skip-existing it leaves exactly the whole ones and converts the others under
// the names the first run gave them. An output cut short, or the empty file that held a name,
// counts as missing.
TEST(CliBatch, SkipExistingResumesAKilledBatch) {
    const QString dir = MakeFolder("resume");
    const QStringList clips = FourClips("resume", "640x360");
    const QStringList args = QStringList{"--template",      Template(dir), "--output-dir", dir,
                                         "--skip-existing", "--progress",  "json"} +
                             clips;
    const auto outputOf = [&](int i) {
        return dir + "/" + QFileInfo(clips[i]).completeBaseName() + "_(new).avi";
    };
    // Whole: as long as its source (a silent source's output has a longer silent track).
    const auto whole = [&](int i) {
        return QFileInfo::exists(outputOf(i)) && Seconds(outputOf(i)) > Seconds(clips[i]) - 0.1;
    };

    // Killed as soon as the first file is done.
    QProcess p;
    p.setReadChannel(QProcess::StandardError);
    p.start(BuildDir() + "stampora-cli", QStringList{"burn"} + args);
    QByteArray err;
    while (!err.contains("\"state\":\"done\"") && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("\"state\":\"done\"")) << err.toStdString();
    p.kill();
    p.waitForFinished();
    ASSERT_TRUE(whole(0));
    QSet<int> wholeBefore;
    for (int i = 0; i < 4; ++i) {
        if (whole(i)) wholeBefore << i;
    }
    ASSERT_LT(wholeBefore.size(), 4) << "the run ended before it was killed";

    const auto resume = [&](const QSet<int>& expectSkipped) {
        const CliResult r = Burn(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QMap<int, QString> states = FinalStates(JsonLines(r.err));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(states.value(i + 1), expectSkipped.contains(i) ? "skipped" : "done");
            EXPECT_TRUE(whole(i));
        }
        // No second name beside a first one: the template and four outputs.
        EXPECT_EQ(FilesIn(dir).size(), 5) << FilesIn(dir).join(", ").toStdString();
    };
    resume(wholeBefore);

    // One that ends early (as a conversion cut short by a full disk in an older version
    // leaves it) and an empty one.
    ASSERT_TRUE(QFile::remove(outputOf(1)));
    ASSERT_EQ(Burn({"--options", "-c:v mpeg4 -t 0.4", "--output", outputOf(1), clips[1]}).status,
              0);
    ASSERT_FALSE(whole(1));
    WriteFile(outputOf(2), {});
    resume({0, 3});
}

// The list comes from standard input or a file, one path a line: names with spaces (also
// leading ones), a line ended by CRLF and empty lines; command-line files come first.
TEST(CliBatch, FromTakesOnePathALine) {
    const QString dir = MakeFolder("from");
    const QString clip =
        MakeClip("from.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:d=0.4"});
    ASSERT_FALSE(clip.isEmpty());
    const QStringList clips = CopiesOf(clip, dir, {"two  spaces.mp4", " leading.mp4", "plain.mp4"});
    const QByteArray list = ("\n" + clips[0] + "\r\n\n" + clips[1] + "\n").toUtf8();
    const QString listFile = WriteFile(dir + "/list.txt", list);
    for (const QString from : {"-", "list.txt"}) {
        SCOPED_TRACE(from.toStdString());
        const QString out = dir + "/out" + (from == "-" ? "stdin" : "file");
        QDir().mkpath(out);
        const CliResult r = Burn({"--output-dir", out, "--progress", "json", "--from",
                                  from == "-" ? from : listFile, clips[2]},
                                 list);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(FilesIn(out),
                  QStringList({" leading_(new).avi", "plain_(new).avi", "two  spaces_(new).avi"}));
        QStringList order;
        for (const QJsonObject& o : JsonLines(r.err)) {
            if (o["state"] == "done") order << QFileInfo(o["file"].toString()).fileName();
        }
        EXPECT_EQ(order.first(), "plain.mp4");
    }
    // --jobs takes a count or auto.
    for (const char* jobs : {"0", "many", "-2"}) {
        const CliResult r = Burn({"--output-dir", dir, "--jobs", jobs, clips[2]});
        EXPECT_EQ(r.status, 2) << jobs << r.err.toStdString();
    }
    // A list that cannot be read, or holds no file, is bad usage.
    for (const QStringList& bad : {QStringList{"--from", dir + "/none.txt"},
                                   QStringList{"--from", dir}, QStringList{"--from", "-"}}) {
        const CliResult r = Burn(QStringList{"--output-dir", dir} + bad, "\n\n");
        EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString() << r.err.toStdString();
    }
}

// Every line of a --progress json run parses (FFmpeg's and the activity log's included), a
// running file's percent only grows, and each file ends with one final state: done, skipped,
// failed, or, when a file is refused, refused for it and stopped for the rest.
TEST(CliBatch, JsonProgressEndsWithEachFilesFinalState) {
    const QString dir = MakeFolder("json");
    const QStringList clips = FourClips("json");
    const QString junk = WriteFile(dir + "/junk.mp4", QByteArray(4096, 'x'));
    const QString opts = "-c:v mpeg4 -an";
    ASSERT_EQ(Burn({"--options", opts, "--output", dir + "/a.avi", clips[0]}).status, 0);
    struct Case {
        const char* name;
        QStringList args;
        int status;
        QStringList states;
    };
    const Case cases[] = {
        {"skipped, done",
         {"--options", opts, "--skip-existing", "--verbose", "--output", dir + "/a.avi", "--output",
          dir + "/b.avi", clips[0], clips[1]},
         0,
         {"skipped", "done"}},
        {"failed (an encoder this FFmpeg lacks)",
         {"--options", "-c:v wmv3", "--jobs", "2", "--output", dir + "/c.wmv", "--output",
          dir + "/d.wmv", clips[2], clips[3]},
         1,
         {"failed", "failed"}},
        {"refused",
         {"--output-dir", dir, "--jobs", "2", clips[3], junk, clips[1]},
         1,
         {"stopped", "refused", "stopped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Burn(QStringList{"--progress", "json"} + c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        const QList<QJsonObject> lines = JsonLines(r.err);
        QMap<int, int> percent;
        QMap<int, int> finals;
        for (const QJsonObject& o : lines) {
            if (!o.contains("state")) {
                EXPECT_TRUE(o.contains("log") || o.contains("ffmpeg") || o.contains("message"));
                continue;
            }
            const int task = o["task"].toInt();
            EXPECT_EQ(o["tasks"].toInt(), c.states.size());
            EXPECT_EQ(finals.value(task), 0) << "a line after the final state of " << task;
            if (o["state"] == "running") {
                EXPECT_GE(o["percent"].toInt(), percent.value(task));
                percent[task] = o["percent"].toInt();
                EXPECT_GE(o["fps"].toDouble(), 0);
                continue;
            }
            ++finals[task];
            const QString state = o["state"].toString();
            EXPECT_EQ(state, c.states.value(task - 1)) << task;
            EXPECT_EQ(o["error"].isNull(), state == "done" || state == "skipped") << task;
            if (state == "done") {
                EXPECT_EQ(o["percent"].toInt(), 100);
            }
        }
        EXPECT_EQ(finals.size(), c.states.size());
    }
}

// The recipes of docs/batch as their runners run them: GNU parallel with this machine as its
// only node and two burns at once, and burn-one.sh (what a Slurm array task or a Kubernetes
// indexed pod runs) once per index. The outputs mirror the inputs' folders; run again, both
// leave every output as it was.
TEST(CliBatch, BatchRecipesRun) {
    const QString dir = MakeFolder("recipes");
    const QString clip =
        MakeClip("recipes.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:d=0.6"});
    ASSERT_FALSE(clip.isEmpty());
    const QStringList clips =
        CopiesOf(clip, dir, {"in/a b.mp4", "in/it's.mp4", "in/sub/c.mp4", "in/sub/a b.mp4"});
    const QString list = WriteFile(dir + "/list.txt", (clips.join('\n') + '\n').toUtf8());
    const QString t = Template(dir);
    const QString recipes = SourceDir() + "docs/batch/";
    const auto expected = [&](const QString& out) {
        QStringList names;
        for (const QString& c : clips)
            names << QDir(out).relativeFilePath(out + QFileInfo(c).absolutePath() + "/" +
                                                QFileInfo(c).completeBaseName() + "_(new).mp4");
        names.sort();
        return names;
    };
    const auto outputsOnly = [](const QString& out) {
        QStringList names = FilesIn(out);
        names.removeAll("parallel.log");
        return names;
    };
    const auto times = [&](const QString& out) {
        QStringList t;
        for (const QString& n : outputsOnly(out))
            t << QFileInfo(out + "/" + n).lastModified().toString(Qt::ISODateWithMs);
        return t;
    };

    const QString nodes = WriteFile(dir + "/nodes", ":\n");
    const QString parallelOut = dir + "/parallel out";
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const QStringList before = times(parallelOut);
        const CliResult r =
            RunProgram(recipes + "parallel-burn.sh", {list, t, parallelOut, nodes}, {},
                       {"JOBS_PER_MACHINE=2", "STAMPORA_OPTIONS=--profile mp4"});
        ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(outputsOnly(parallelOut), expected(parallelOut));
        QFile log(parallelOut + "/parallel.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().count('\n'), 5);  // a header and one line a file
        if (pass == 1) {
            EXPECT_EQ(times(parallelOut), before);
        }
    }

    const QString arrayOut = dir + "/array out";
    for (int pass = 0; pass < 2; ++pass) {
        const QStringList before = times(arrayOut);
        for (int index = 0; index < clips.size(); ++index) {
            const CliResult r =
                RunProgram(recipes + "burn-one.sh",
                           {QString::number(index), list, t, arrayOut, "--profile", "mp4"});
            EXPECT_EQ(r.status, 0) << index << r.err.toStdString();
        }
        EXPECT_EQ(outputsOnly(arrayOut), expected(arrayOut));
        if (pass == 1) {
            EXPECT_EQ(times(arrayOut), before);
        }
    }
    // An index past the list's end is bad usage, like stampora-cli's own.
    EXPECT_EQ(RunProgram(recipes + "burn-one.sh", {"4", list, t, arrayOut}).status, 2);
}

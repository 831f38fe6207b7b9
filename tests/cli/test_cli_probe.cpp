// stampora-cli probe: one JSON line per file with the list record's fields, an error line
// for a refused file, and the exit status that tells whether any file was refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/fixtures.h"

using testing_support::BuildDir;
using testing_support::MakeTestClip;
using testing_support::TempDir;

namespace {

// Runs the probe command as a separate process and reads its stdout back as one JSON object per
// line. Probe gathers the exit status, the parsed lines and the raw bytes into a CliRun, and the
// test compares these with clips whose properties it chose itself. Lines are matched to files by
// position, so the output must keep the order of the arguments.
struct CliRun {
    int status = -1;
    QList<QJsonObject> lines;
    QByteArray raw;
};

CliRun Probe(const QStringList& files) {
    const testing_support::CliResult r = testing_support::RunCli(QStringList{"probe"} + files);
    CliRun run;
    run.status = r.status;
    run.raw = r.out;
    for (const QByteArray& line : run.raw.split('\n')) {
        // The newline after the last object leaves an empty piece at the end of the split.
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        // A line that fails to parse is reported above and still added as an empty object, so
        // later lines keep their positions.
        run.lines.append(doc.object());
    }
    return run;
}

}  // namespace

TEST(CliProbe, RecordsByFieldNameAndErrorsForRefusedFiles) {
    // The quotes, the space and the non-ASCII letter must survive the JSON escaping; the
    // SourcePath check below compares the whole path.
    const QString good = MakeTestClip("cli \"quoted\" ä.mp4", 320, 240, 2.0, true);
    const QString silent = MakeTestClip("cli_silent.mkv", 176, 144, 1.0, false, "30000/1001");
    ASSERT_FALSE(good.isEmpty());
    ASSERT_FALSE(silent.isEmpty());

    CliRun ok = Probe({good, silent});
    EXPECT_EQ(ok.status, 0) << ok.raw.toStdString();
    ASSERT_EQ(ok.lines.size(), 2);
    const QJsonObject a = ok.lines[0];
    const QStringList fields = {"ShortName",        "SourcePath",    "DurationText",
                                "SizeText",         "FrameRateText", "VideoBitrateText",
                                "AudioBitrateText", "AudioChannels", "AspectRatio",
                                "AudioCodec",       "VideoCodec",    "Width",
                                "Height",           "Duration"};
    // An equal count together with each name being present means that the record has exactly these
    // fields.
    EXPECT_EQ(a.keys().size(), fields.size());
    for (const QString& f : fields) EXPECT_TRUE(a.contains(f)) << f.toStdString();
    EXPECT_EQ(a["SourcePath"].toString(), good);
    EXPECT_EQ(a["VideoCodec"].toString(), "h264");
    EXPECT_EQ(a["AudioCodec"].toString(), "aac");
    EXPECT_EQ(a["AudioChannels"].toInt(), 1);
    EXPECT_EQ(a["Width"].toInt(), 320);
    EXPECT_EQ(a["Height"].toInt(), 240);
    EXPECT_EQ(a["DurationText"].toString(), "00:00:02");
    EXPECT_EQ(a["FrameRateText"].toString(), "25");
    EXPECT_NEAR(a["AspectRatio"].toDouble(), 4.0 / 3.0, 1e-6);
    // Microseconds: 2 s is 2000000, with 0.05 s allowed either way, a little over one frame at 25
    // a second.
    EXPECT_NEAR(a["Duration"].toDouble(), 2e6, 50000);
    const QJsonObject b = ok.lines[1];
    // 30000/1001 is 29.97003, shown with two decimals.
    EXPECT_EQ(b["FrameRateText"].toString(), "29.97");
    // Without an audio stream the channels are -1 and the codec is empty, yet the bitrate text
    // still reads 128.
    EXPECT_EQ(b["AudioChannels"].toInt(), -1);
    EXPECT_EQ(b["AudioBitrateText"].toString(), "128");
    EXPECT_EQ(b["AudioCodec"].toString(), "");

    // One refused file among good ones: every file still gets its line, status 1.
    const QString text = TempDir() + "/readme.avi";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video\n");
    }
    CliRun mixed = Probe({good, text, TempDir() + "/missing.mp4"});
    EXPECT_EQ(mixed.status, 1);
    ASSERT_EQ(mixed.lines.size(), 3);
    EXPECT_FALSE(mixed.lines[0].contains("error"));
    for (int i : {1, 2}) {
        // QJsonObject returns its keys sorted, and capitals come before small letters, so this
        // order is fixed.
        EXPECT_EQ(mixed.lines[i].keys(), (QStringList{"SourcePath", "error"}));
        EXPECT_FALSE(mixed.lines[i]["error"].toString().isEmpty());
    }
    EXPECT_EQ(mixed.lines[1]["SourcePath"].toString(), text);

    EXPECT_EQ(Probe({}).status, 2);  // no file named: usage
}

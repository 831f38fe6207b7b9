// Fields in the text through stampora-cli: render fills the running ones for the time asked,
// and a burn draws each frame's own timecode, read from the source's timecode track.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

#include "support/fixtures.h"

using testing_support::FrameAt;
using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::RunCli;
using testing_support::WriteFile;

namespace {

// A white text layer. A tiled one shapes every line whole, running fields too, so its
// pictures match those of the text written out exactly.
QString Template(const QString& dir, const QString& name, const QString& line, int size = 28,
                 bool tiled = false) {
    return WriteFile(dir + "/" + name,
                     QStringLiteral(R"({"layers": [{"kind": "text", "Lines": ["%1"], "X": 5,
                        "Y": 60, "FontSize": %2, "TextColor": "#FFFFFF", "TileMode": %3}]})")
                         .arg(line)
                         .arg(size)
                         .arg(tiled ? "true" : "false")
                         .toUtf8());
}

QImage Render(const QString& tmpl, int64_t time, const QStringList& more = {"--size", "320x120"}) {
    const QString out =
        QFileInfo(tmpl).path() + QString("/r_%1_%2.png").arg(QFileInfo(tmpl).baseName()).arg(time);
    const auto r = RunCli(
        QStringList{"render", "--template", tmpl, "--time", QString::number(time), "-o", out} +
            more,
        60000);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// The columns in which two pictures of one size differ: [first, last], or {-1, -1}.
std::pair<int, int> DifferingColumns(const QImage& a, const QImage& b) {
    int first = -1, last = -1;
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The rightmost column holding ink.
int InkEnd(const QImage& img) {
    for (int x = img.width() - 1; x >= 0; --x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != qRgb(0, 0, 0)) return x;
    return -1;
}

TEST(CliFields, RenderFillsTheFrameNumberAndOnlyTheDigitsMove) {
    const QString dir = MakeFolder("fields_render");
    const QString field = Template(dir, "field.json", "Frame {frame} of {width}");
    const QImage at0 = Render(field, 0);
    const QImage at12 = Render(field, 480000);  // 25 frames a second
    ASSERT_FALSE(at0.isNull());
    const QString tiled = Template(dir, "tiled.json", "Frame {frame} of {width}", 28, true);
    EXPECT_EQ(Render(tiled, 0), Render(Template(dir, "f0.json", "Frame 0 of 320", 28, true), 0));
    EXPECT_EQ(Render(tiled, 480000),
              Render(Template(dir, "f12.json", "Frame 12 of 320", 28, true), 0));
    // What precedes the number is drawn the same at both times.
    const int prefixEnd = InkEnd(Render(Template(dir, "prefix.json", "Frame"), 0));
    const auto [first, last] = DifferingColumns(at0, at12);
    ASSERT_GE(first, 0);
    EXPECT_GT(first, prefixEnd);
}

// The source's own creation time, else the file's; the timecode track's start, else zero.
TEST(CliFields, RenderReadsCreationAndTimecodeOfTheVideo) {
    const QString dir = MakeFolder("fields_meta");
    const QString tagged =
        MakeClip("fields_tagged.mov",
                 {"-f", "lavfi", "-i", "color=c=gray:size=160x90:rate=30000/1001:d=0.5",
                  "-metadata", "creation_time=2020-05-06T12:08:09Z", "-timecode", "00:09:59;28"});
    const QString bare = MakeClip("fields_bare.mkv",
                                  {"-f", "lavfi", "-i", "color=c=gray:size=160x90:rate=25:d=0.5"});
    ASSERT_FALSE(tagged.isEmpty());
    ASSERT_FALSE(bare.isEmpty());
    const QString tmpl = Template(dir, "meta.json", "{created:%Y-%m} {timecode} {fps}", 12, true);
    const QString year = QString::number(QFileInfo(bare).lastModified().date().year());
    const QString month = QFileInfo(bare).lastModified().toString("MM");
    struct Case {
        QString video;
        int64_t time;
        QString expected;
    };
    const Case cases[] = {
        {tagged, 0, "2020-05 00:09:59;28 29.97"},
        {tagged, 66733, "2020-05 00:10:00;00 29.97"},  // frame 2: the tenth minute drops none
        {bare, 80000, year + "-" + month + " 00:00:00:02 25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Render(tmpl, c.time, {"--size", "320x60", "--video", c.video}),
                  Render(Template(dir, "lit.json", c.expected, 12, true), 0, {"--size", "320x60"}))
            << c.expected.toStdString();
    }
}

double MeanDifference(const QImage& a, const QImage& b, const QRect& area) {
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++n) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return n ? sum / (3.0 * n) : 0;
}

// A clip with a timecode track burnt with "{timecode}": each output frame matches the render
// of its own time (and not that of the frame after it), with the count starting at the track's
// timecode.
TEST(CliFields, BurnDrawsEachFramesTimecodeFromTheTimecodeTrack) {
    const QString dir = MakeFolder("fields_burn");
    const QString clip =
        MakeClip("fields_tc.mov", {"-f", "lavfi", "-i", "color=c=0x204060:size=320x120:rate=25:d=1",
                                   "-c:v", "ffv1", "-timecode", "01:00:59:20"});
    ASSERT_FALSE(clip.isEmpty());
    const QString tmpl = Template(dir, "tc.json", "{timecode}", 24);
    const QString out = dir + "/out.mkv";
    const auto burn =
        RunCli({"burn", "--template", tmpl, "--options", "-c:v ffv1 -an", "--output", out, clip});
    ASSERT_EQ(burn.status, 0) << burn.err.toStdString();
    const QRect area(0, 20, 320, 60);
    for (const int frame : {3, 7, 13}) {
        const double seconds = frame / 25.0;
        const QImage source = FrameAt(clip, seconds);
        const QImage burnt = FrameAt(out, seconds);
        ASSERT_FALSE(source.isNull());
        ASSERT_FALSE(burnt.isNull());
        const QString picture = dir + QString("/src%1.png").arg(frame);
        ASSERT_TRUE(source.save(picture));
        auto ref = [&](int n) {
            return Render(tmpl, int64_t(n) * 40000, {"--frame", picture, "--video", clip});
        };
        const QImage mine = ref(frame), after = ref(frame + 1);
        // Compared where the two timecodes differ: the last digits.
        QRect digits;
        for (int y = 0; y < mine.height(); ++y)
            for (int x = 0; x < mine.width(); ++x)
                if (MeanDifference(mine, after, QRect(x, y, 1, 1)) > 30)
                    digits |= QRect(x, y, 1, 1);
        ASSERT_FALSE(digits.isEmpty());
        const double same = MeanDifference(burnt, mine, digits);
        const double next = MeanDifference(burnt, after, digits);
        EXPECT_LT(MeanDifference(burnt, mine, area), 1.0) << frame;
        // The colour conversions there and back leave a few levels on the glyph edges.
        EXPECT_LT(same, 6.0) << frame;
        EXPECT_GT(next, 5 * same + 10) << frame << ": " << next << " against " << same;
    }
    // The count starts at the track's timecode and crosses the minute: 01:00:59:20 + 7.
    EXPECT_EQ(Render(Template(dir, "lit.json", "01:01:00:02", 24, true), 0, {"--size", "320x120"}),
              Render(Template(dir, "tctile.json", "{timecode}", 24, true), 7 * 40000,
                     {"--size", "320x120", "--video", clip}));
}

// Every file below `dir`, by path.
QStringList FilesBelow(const QString& dir) {
    QStringList out;
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        out << it.next();
    out.sort();
    return out;
}

// Three recipients with names full of commas, quotes, accents and a climb out of the folder:
// three outputs in the folder and nothing anywhere else, each with its own code and picture,
// and a manifest whose checksums are those of the files.
TEST(CliFields, BurnMakesACopyForEachRecipientWithAManifest) {
    const QString dir = MakeFolder("fields_copies");
    const QString out = MakeFolder("fields_copies/out");
    const QString clip = MakeClip("fields_people.mp4",
                                  {"-f", "lavfi", "-i", "color=c=gray:size=160x90:rate=25:d=0.4"});
    ASSERT_FALSE(clip.isEmpty());
    const QString people = WriteFile(dir + "/people.csv",
                                     "Name,Email\r\n"
                                     "\"M\xC3\xBCller, Zo\xC3\xAB\",zoe@example.org\r\n"
                                     "\"Say \"\"hi\"\"\",say@example.org\r\n"
                                     "../x,../../escape\r\n");
    const QString tmpl = Template(dir, "copy.json", "{recipient.Name} {copy}", 10);
    const QStringList before = FilesBelow(dir);
    const auto burn =
        RunCli({"burn", "--template", tmpl, "--recipients", people, "--output-dir", out, "--name",
                "{recipient.Name}_{recipient.Email}_{copy}", "--jobs", "2", clip});
    ASSERT_EQ(burn.status, 0) << burn.err.toStdString();

    QFile manifest(out + "/manifest.jsonl");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = manifest.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    QSet<int> rows;
    QSet<QString> codes, sums;
    QStringList outputs;
    for (const QByteArray& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(o["input"].toString(), clip);
        EXPECT_EQ(o["state"].toString(), "done");
        const QString output = o["output"].toString();
        EXPECT_EQ(QFileInfo(output).absolutePath(), QFileInfo(out).absoluteFilePath());
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
        EXPECT_EQ(o["sha256"].toString(),
                  QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        EXPECT_TRUE(QFileInfo(output).fileName().endsWith(o["copy"].toString() + ".avi"));
        rows << o["row"].toInt();
        codes << o["copy"].toString();
        sums << o["sha256"].toString();
        outputs << output;
    }
    EXPECT_EQ(rows, (QSet<int>{1, 2, 3}));
    EXPECT_EQ(codes.size(), 3);
    EXPECT_EQ(sums.size(), 3);  // each copy carries its own text
    outputs.sort();
    // Each name as the pattern gives it, the climbing cells flattened into the name.
    QStringList names;
    for (const QString& o : outputs) names << QFileInfo(o).fileName().chopped(11);  // _CODE.avi
    EXPECT_EQ(names, (QStringList{"M\u00fcller, Zoë_zoe@example.org", "Say \"hi\"_say@example.org",
                                  "__x_____escape"}));
    // Nothing but the three outputs and the manifest came about, all in the output folder.
    QStringList after = FilesBelow(dir);
    for (const QString& f : before) after.removeAll(f);
    QStringList expected = outputs;
    expected << out + "/manifest.jsonl";
    expected.sort();
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir).path() + "/escape"));

    // A list that is not one stops before anything is written.
    const QString broken = WriteFile(dir + "/broken.csv", "Name,Email\nonly one\n");
    const auto refused =
        RunCli({"burn", "--template", tmpl, "--recipients", broken, "--output-dir", out, clip});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("line 2 of the recipients has 1 fields"))
        << refused.err.toStdString();
    EXPECT_EQ(FilesBelow(out).size(), 4);
}

// --name without recipients names each output by its fields, and a burn run again with
// --skip-existing finds those outputs under the same names instead of making new ones.
TEST(CliFields, NamedOutputsAreFoundAgainWhenABatchIsRunAgain) {
    const QString out = MakeFolder("fields_named");
    const QString clip = MakeClip("fields_named.mp4",
                                  {"-f", "lavfi", "-i", "color=c=gray:size=160x90:rate=25:d=0.4"});
    ASSERT_FALSE(clip.isEmpty());
    const QStringList args{
        "burn", "--output-dir", out, "--name", "{name}_{width}x{height}", "--skip-existing", clip};
    const auto first = RunCli(args);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"fields_named_160x90.avi"});
    const auto again = RunCli(args);
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("is there already: skipped")) << again.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"fields_named_160x90.avi"});
}

}  // namespace

// stampora-cli burn end to end: a list of videos in, watermarked files out beside them, with
// the exit status telling whether every file was converted.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include "support/fixtures.h"

using testing_support::BuildDir;
using testing_support::FrameAt;
using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::Probe;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

testing_support::CliResult Burn(const QStringList& args) {
    return testing_support::RunCli(QStringList{"burn"} + args);
}

}  // namespace

// Two sources, one without sound: both come out as H.264 / AAC MP4 beside their sources,
// with the logo burnt in where the template puts it and a silent track for the quiet one.
TEST(CliBurn, WritesEveryVideoWithTheWatermark) {
    const QString a =
        MakeClip("two_a.avi",
                 {"-f", "lavfi", "-i", "color=c=gray:size=320x240:rate=25:d=2", "-f", "lavfi", "-i",
                  "sine=duration=2", "-c:v", "mpeg4", "-qscale:v", "2", "-c:a", "libmp3lame"});
    const QString b =
        MakeClip("two_b.mkv", {"-f", "lavfi", "-i", "color=c=gray:size=320x240:rate=25:d=2"});
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const QString dir = QFileInfo(a).absolutePath();
    QImage logo(32, 32, QImage::Format_ARGB32);
    logo.fill(qRgba(255, 0, 0, 255));
    ASSERT_TRUE(logo.save(dir + "/logo.png"));
    // The logo's top-left corner at (10 %, 20 %) = (32, 48).
    const QString t = WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "image", "FileName": "logo.png", "X": 10, "Y": 20},
        {"kind": "text", "Lines": ["Stampora"], "X": 50, "Y": 80}]})");

    const auto r = Burn({"--template", t, "--profile", "mp4", "--original-folder", a, b});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    for (const QString& out : {dir + "/two_a_(new).mp4", dir + "/two_b_(new).mp4"}) {
        SCOPED_TRACE(out.toStdString());
        ASSERT_TRUE(QFileInfo::exists(out));
        EXPECT_EQ(Probe(out, "stream=codec_name", "v:0"), "h264");
        EXPECT_EQ(Probe(out, "stream=codec_name", "a:0"), "aac");
        EXPECT_EQ(Probe(out, "stream=width,height", "v:0").simplified(), "320 240");
        const QImage f = FrameAt(out, 1.0);
        ASSERT_FALSE(f.isNull());
        const QRgb in = f.pixel(48, 64), out_ = f.pixel(200, 120);
        EXPECT_GT(qRed(in), 200);
        EXPECT_LT(qGreen(in), 60);
        EXPECT_NEAR(qRed(out_), qGreen(out_), 12);  // the grey around it is left grey
    }
}

// Effects that cancel out in a sum (brightness +60, contrast -60) still change the picture;
// the old film look takes its grain clip from beside the program.
TEST(CliBurn, EffectsApplyEvenWhenTheirValuesAddUpToZero) {
    const QString dir = MakeFolder("burn_effects");
    const QString src = MakeClip(
        "effects_grey.mp4",
        {"-f", "lavfi", "-i", "color=c=0x808080:size=160x120:rate=25:d=1", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(src.isEmpty());
    const QString t = WriteFile(
        dir + "/t.json", R"({"layers": [], "effects": {"Brightness": 60, "Contrast": -60}})");
    const QString out = dir + "/bright.mp4";
    const auto r =
        Burn({"--template", t, "--options", "-c:v libx264 -b:v 500k -an", "--output", out, src});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QImage f = FrameAt(out, 0.5);
    ASSERT_FALSE(f.isNull());
    EXPECT_GT(qGray(f.pixel(80, 60)), 140);  // brighter than the 128 it was

    const QString film = WriteFile(dir + "/film.json", R"({"effects": {"OldFilm": 1}})");
    const auto old = Burn({"--template", film, "--options", "-c:v libx264 -b:v 500k -an",
                           "--output", dir + "/old.mp4", src});
    ASSERT_EQ(old.status, 0) << old.err.toStdString();
    EXPECT_FALSE(old.err.contains("grain clip is missing")) << old.err.toStdString();
}

// A file that is not a video stops the run before anything is written; a task that fails
// (an encoder this FFmpeg lacks) makes the exit status 1 while the other file is converted.
TEST(CliBurn, BadInputIsReportedAndNothingPretendsToSucceed) {
    const QString good =
        MakeClip("bad_good.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:d=1"});
    ASSERT_FALSE(good.isEmpty());
    const QString dir = QFileInfo(good).absolutePath();
    const QString junk = WriteFile(dir + "/junk.mp4", QByteArray(4096, 'x'));

    // Before the first conversion starts, or while it gets ready.
    for (const QStringList& files : {QStringList{junk, good}, QStringList{good, junk}}) {
        const auto refused = Burn(QStringList{"--original-folder"} + files);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.contains("junk.mp4")) << refused.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir + "/bad_good_(new).avi"));
    }

    const auto missing = Burn({"--original-folder", dir + "/nothing_here.mp4"});
    EXPECT_NE(missing.status, 0);

    // With an option text the conversions start while the files are probed, but still
    // nothing is written when one of them is refused.
    const auto refusedLate =
        Burn({"--options", "-c:v mpeg4 -an", "--output", dir + "/e1.avi", "--output",
              dir + "/e2.avi", "--output", dir + "/e3.avi", good, good, junk});
    EXPECT_EQ(refusedLate.status, 1);
    EXPECT_TRUE(refusedLate.err.contains("junk.mp4")) << refusedLate.err.toStdString();
    for (const char* name : {"/e1.avi", "/e2.avi", "/e3.avi"})
        EXPECT_FALSE(QFileInfo::exists(dir + name)) << name;
    const auto missingLate = Burn({"--options", "-c:v mpeg4 -an", "--output", dir + "/m1.avi",
                                   "--output", dir + "/m2.avi", good, dir + "/nothing_here.mp4"});
    EXPECT_EQ(missingLate.status, 1);
    EXPECT_TRUE(missingLate.err.contains("nothing_here.mp4")) << missingLate.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/m1.avi"));

    const auto failing = Burn({"--options", "-c:v wmv3", "--output", dir + "/x.wmv", "--output",
                               dir + "/y.mp4", good, good});
    EXPECT_EQ(failing.status, 1) << failing.err.toStdString();
    EXPECT_TRUE(failing.err.contains("failed")) << failing.err.toStdString();
}

// A 10-bit HEVC source (a phone's or a camera's) burnt with the "MP4 ... Optimized for
// portable device" and the MKV profiles plays everywhere: 8-bit 4:2:0 H.264.
TEST(CliBurn, DeepColourSourcesComeOutAs8Bit420) {
    const QString dir = MakeFolder("burn_deep");
    const QString src =
        MakeClip("deep.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x240:d=1", "-c:v", "libx265",
                              "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=error"});
    ASSERT_FALSE(src.isEmpty());
    const QString t = WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "text", "Lines": ["Stampora"], "X": 50, "Y": 50}]})");
    for (const QString profile : {"mp4", "mkv"}) {
        SCOPED_TRACE(profile.toStdString());
        const auto r = Burn({"--template", t, "--profile", profile, "--output-dir", dir, src});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString out = dir + "/deep_(new)." + profile;
        EXPECT_EQ(Probe(out, "stream=codec_name", "v:0"), "h264");
        EXPECT_EQ(Probe(out, "stream=pix_fmt", "v:0"), "yuv420p");
        EXPECT_EQ(Probe(out, "stream=profile", "v:0"), "High");
    }
}

// A source without sound gets a silent track two seconds longer than its video; the output
// still lasts as long as the source, to the frame, in every profile (AVI once kept the track's
// extra two seconds). Odd sizes reach the 4:2:0 encoders padded to whole 2 x 2 blocks, and
// the activity log says so.
TEST(CliBurn, SilentAndOddSizedSourcesComeOutWhole) {
    const QString dir = MakeFolder("burn_whole");
    const QString t = WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "text", "Lines": ["Stampora"], "X": 10, "Y": 50}]})");
    const QString silent = testing_support::MakeTestClip("silent3.mp4", 160, 120, 3.0, false);
    const QString odd = MakeClip("odd.mkv", {"-f", "lavfi", "-i", "testsrc=size=321x241:d=1:r=25",
                                             "-pix_fmt", "yuv444p", "-c:v", "ffv1"});
    const QString dot =
        MakeClip("dot.mkv", {"-f", "lavfi", "-i", "testsrc=size=64x64:d=1:r=25,scale=1:1",
                             "-pix_fmt", "yuv444p", "-c:v", "ffv1"});
    ASSERT_FALSE(silent.isEmpty() || odd.isEmpty() || dot.isEmpty());
    const double frame = 1.0 / 25;
    for (const QString profile : {"mp4", "avi"}) {
        SCOPED_TRACE(profile.toStdString());
        const auto r = Burn({"--template", t, "--profile", profile, "--output-dir", dir,
                             "--verbose", silent, odd, dot});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString out = dir + "/silent3_(new)." + profile;
        EXPECT_NEAR(Probe(out, "format=duration").toDouble(), 3.0, frame + 1e-6);
        EXPECT_LE(Probe(out, "stream=duration", "a:0").toDouble(), 3.0 + frame);
        struct Size {
            QString name;
            int width, height;
            const char* source;
        };
        for (const Size& s : {Size{"odd", 322, 242, "321 x 241"}, Size{"dot", 2, 2, "1 x 1"}}) {
            const QString o = dir + "/" + s.name + "_(new)." + profile;
            EXPECT_EQ(Probe(o, "stream=width", "v:0").toInt(), s.width) << qPrintable(s.name);
            EXPECT_EQ(Probe(o, "stream=height", "v:0").toInt(), s.height) << qPrintable(s.name);
            const QString note =
                QString("Note: %1: the picture is %2, but yuv420p pictures").arg(o, s.source);
            EXPECT_TRUE(r.err.contains(note)) << qPrintable(note) << "\n" << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString("padded to %1 x %2").arg(s.width).arg(s.height)));
        }
    }
}

namespace {

// A frame of a video as it is shown: its pixels widened or narrowed by their aspect.
QImage ShownFrameAt(const QString& video, double seconds) {
    const QString png = TempDir() + "/shown.png";
    QFile::remove(png);
    testing_support::RunProgram(
        "ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", video, "-frames:v", "1",
                   "-vf", "scale=trunc(iw*sar/2)*2:ih,setsar=1", "-y", png});
    return QImage(png);
}

// The length of the run of pixels that `inside` takes, through `from` along `step`.
int RunThrough(const QImage& f, QPoint from, QPoint step, bool (*inside)(QRgb)) {
    int n = 0;
    for (QPoint p = from; f.rect().contains(p) && inside(f.pixel(p)); p += step) ++n;
    for (QPoint p = from - step; f.rect().contains(p) && inside(f.pixel(p)); p -= step) ++n;
    return n;
}

}  // namespace

// A disc's fixed size or a chosen size of another shape than the picture: the picture is
// fitted in between black bars and flagged with the shape it is shown at, so a circle in it
// (and a square logo drawn on it) stays round (square) where it would be squashed stretched.
TEST(CliBurn, FixedSizesOfAnotherShapeFitThePictureBetweenBars) {
    const QString dir = MakeFolder("burn_shape");
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(qRgba(255, 0, 0, 255));
    ASSERT_TRUE(logo.save(dir + "/logo.png"));
    const QString t = WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "image", "FileName": "logo.png", "X": 5, "Y": 5}]})");
    auto circle = [](const QString& name, int w, int h) {
        return MakeClip(name, {"-f", "lavfi", "-i",
                               QString("color=c=gray:size=%1x%2:rate=25:d=1,format=gray,"
                                       "geq=lum='if(lt(hypot(X-W/2,Y-H/2),%3),235,128)'")
                                   .arg(w)
                                   .arg(h)
                                   .arg(std::min(w, h) / 4),
                               "-pix_fmt", "yuv420p", "-c:v", "libx264"});
    };
    const QString portrait = circle("portrait.mp4", 360, 640), four = circle("four.mp4", 320, 240);
    ASSERT_FALSE(portrait.isEmpty() || four.isEmpty());
    struct Case {
        QString source;
        QStringList settings;
        QString output;
        double dar;  // as it is shown, width per height
        bool sideBars;
    };
    const Case cases[] = {
        {portrait, {"--profile", "dvd"}, "portrait_(new)_ntsc_dvd.mpg", 4.0 / 3, true},
        {four, {"--profile", "dvd"}, "four_(new)_ntsc_dvd.mpg", 4.0 / 3, false},
        {portrait,
         {"--profile", "vcd", "--norm", "PAL"},
         "portrait_(new)_pal_vcd.mpg",
         4.0 / 3,
         true},
        {portrait, {"--profile", "mp4", "--size", "640x480"}, "portrait_(new).mp4", 4.0 / 3, true},
        {four, {"--profile", "avi", "--size", "852x480"}, "four_(new).avi", 852.0 / 480, true},
    };
    auto bright = [](QRgb c) { return qGray(c) > 190; };
    auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const auto r = Burn(QStringList{"--template", t, "--output-dir", dir, "--overwrite"} +
                            c.settings + QStringList{c.source});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString out = dir + "/" + c.output;
        // The flag, as near as the codec can say it (MPEG-1 knows a few pixel shapes only).
        const QStringList dar = Probe(out, "stream=display_aspect_ratio", "v:0").split(':');
        ASSERT_EQ(dar.size(), 2);
        EXPECT_NEAR(dar[0].toDouble() / dar[1].toDouble(), c.dar, 0.01 * c.dar);
        const QImage f = ShownFrameAt(out, 0.5);
        ASSERT_FALSE(f.isNull());
        const QPoint centre(f.width() / 2, f.height() / 2);
        const int across = RunThrough(f, centre, {1, 0}, bright);
        const int down = RunThrough(f, centre, {0, 1}, bright);
        EXPECT_GT(across, f.height() / 10);
        EXPECT_NEAR(double(across) / down, 1.0, 0.06) << across << " x " << down;
        // Black bars at the sides, or grey picture up to the edge.
        const QRgb edge = f.pixel(4, f.height() / 2);
        if (c.sideBars) {
            EXPECT_LT(qGray(edge), 30);
        } else {
            EXPECT_GT(qGray(edge), 90);
        }
        EXPECT_GT(qGray(f.pixel(f.width() / 2, 4)), 90);  // no bars above
        // The logo, drawn on the source's picture, stays square.
        QPoint logoAt;
        for (int y = 0; y < f.height() / 2 && logoAt.isNull(); ++y)
            for (int x = 0; x < f.width() / 2 && logoAt.isNull(); ++x)
                if (red(f.pixel(x, y))) logoAt = QPoint(x + 2, y + 2);
        ASSERT_FALSE(logoAt.isNull());
        const int logoW = RunThrough(f, logoAt, {1, 0}, red);
        const int logoH = RunThrough(f, logoAt, {0, 1}, red);
        EXPECT_NEAR(double(logoW) / logoH, 1.0, 0.12) << logoW << " x " << logoH;
    }
}

// What a source holds besides its picture goes along where the container holds it: every
// sound track with its language and title, the chapters with their titles, the file's title,
// and subtitles, converted to the text codec the container takes (SRT into MP4's mov_text,
// mov_text into Matroska's ASS) with their lines and times. Whatever cannot go is named in
// the log with the reason.
TEST(CliBurn, TracksChaptersAndSubtitlesGoWhereTheContainerHoldsThem) {
    const QString dir = MakeFolder("burn_tracks");
    const QString chapters = WriteFile(dir + "/meta.txt", R"(;FFMETADATA1
title=Holiday
[CHAPTER]
TIMEBASE=1/1000
START=0
END=700
title=Start
[CHAPTER]
TIMEBASE=1/1000
START=700
END=1400
title=Middle
[CHAPTER]
TIMEBASE=1/1000
START=1400
END=2000
title=End
)");
    const QString srt = WriteFile(dir + "/lines.srt",
                                  "1\n00:00:00,200 --> 00:00:01,000\nHello\n\n"
                                  "2\n00:00:01,200 --> 00:00:01,800\nWorld\n\n");
    auto source = [&](const QString& name, const char* subtitleCodec) {
        return MakeClip(name, {"-f",
                               "lavfi",
                               "-i",
                               "testsrc2=size=160x120:rate=25:d=2",
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=f=440:d=2",
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=f=880:d=2",
                               "-i",
                               srt,
                               "-i",
                               chapters,
                               "-map",
                               "0",
                               "-map",
                               "1",
                               "-map",
                               "2",
                               "-map",
                               "3",
                               "-map_metadata",
                               "4",
                               "-map_chapters",
                               "4",
                               "-c:v",
                               "libx264",
                               "-c:a",
                               "aac",
                               "-c:s",
                               subtitleCodec,
                               "-metadata:s:a:0",
                               "language=eng",
                               "-metadata:s:a:1",
                               "language=fra",
                               "-metadata:s:a:1",
                               "title=Commentaire",
                               "-metadata:s:s:0",
                               "language=eng"});
    };
    const QString mkv = source("tracks.mkv", "srt"), mp4 = source("tracks.mp4", "mov_text");
    ASSERT_FALSE(mkv.isEmpty() || mp4.isEmpty());
    const QString t = WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "text", "Lines": ["Stampora"], "X": 10, "Y": 50}]})");
    struct Case {
        QString source;
        QString profile;
        QString output;
        QStringList languages;  // of the sound tracks, in order
        const char* subtitles;  // the subtitle codec, "" for none
        int chapters;
        QStringList notes;  // lines the log must hold
    };
    const QString fra = "stream 0:2 (audio, aac, fra, \"Commentaire\")";
    const QString lines = "stream 0:3 (subtitle, subrip, eng)";
    const Case cases[] = {
        {mkv,
         "mp4",
         "tracks_(new).mp4",
         {"eng", "fra"},
         "mov_text",
         3,
         {lines + " is converted to mov_text: the mp4 format does not take subrip"}},
        {mkv, "mkv", "tracks_(new).mkv", {"eng", "fra"}, "subrip", 3, {}},
        {mkv, "mov", "tracks_(new).mov", {"eng", "fra"}, "mov_text", 3, {}},
        {mp4,
         "mkv",
         "tracks_(new_1).mkv",
         {"eng", "fra"},
         "ass",
         3,
         {"stream 0:3 (subtitle, mov_text, eng) is converted to ass"}},
        {mkv,
         "avi",
         "tracks_(new).avi",
         {"", ""},
         "",
         0,
         {lines + " is left out: the avi format takes no text subtitles",
          "the 3 chapters of tracks.mkv are left out: the avi format holds none"}},
        {mkv,
         "flv",
         "tracks_(new).flv",
         {""},
         "",
         0,
         {fra + " is left out: the flv format holds one sound track",
          lines + " is left out: the flv format takes no text subtitles"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const auto r = Burn(
            {"--template", t, "--profile", c.profile, "--output-dir", dir, "--verbose", c.source});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString out = dir + "/" + c.output;
        ASSERT_TRUE(QFileInfo::exists(out)) << r.err.toStdString();
        const QStringList languages =
            Probe(out, "stream_tags=language", "a").split('\n', Qt::KeepEmptyParts);
        EXPECT_EQ(Probe(out, "stream=index", "a").split('\n').size(), c.languages.size());
        if (!c.languages.first().isEmpty()) {
            EXPECT_EQ(languages, c.languages);
        }
        EXPECT_EQ(Probe(out, "stream=codec_name", "s:0"), c.subtitles);
        if (*c.subtitles) {
            // The lines and their times came through the conversion.
            auto lines = [](const QString& file) {
                return testing_support::RunProgram(
                           "ffmpeg", {"-v", "error", "-i", file, "-map", "0:s:0", "-f", "srt", "-"})
                    .out;
            };
            // Each cue's start and end in milliseconds, in order.
            auto times = [](const QByteArray& text) {
                std::vector<int> ms;
                static const QRegularExpression cue("(\\d+):(\\d+):(\\d+),(\\d+)");
                for (const auto& m : cue.globalMatch(QString::fromUtf8(text))) {
                    ms.push_back(((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 60 +
                                  m.captured(3).toInt()) *
                                     1000 +
                                 m.captured(4).toInt());
                }
                return ms;
            };
            const QByteArray text = lines(out), before = lines(c.source);
            EXPECT_TRUE(text.contains("Hello") && text.contains("World")) << text.data();
            const std::vector<int> got = times(text), want = times(before);
            ASSERT_EQ(got.size(), 4u) << text.data();
            ASSERT_EQ(want.size(), 4u) << before.data();
            for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 10) << k;
        }
        const auto probed = testing_support::RunProgram(
            "ffprobe", {"-v", "error", "-show_entries", "chapter_tags=title:format_tags=title",
                        "-of", "csv=p=0", out});
        EXPECT_EQ(probed.out.count("Middle"), c.chapters > 0 ? 1 : 0) << probed.out.data();
        EXPECT_TRUE(probed.out.contains("Holiday"));
        for (const QString& n : c.notes) {
            EXPECT_TRUE(r.err.contains(QString("Note: %1: %2").arg(out, n)))
                << qPrintable(n) << "\n"
                << r.err.toStdString();
        }
    }
}

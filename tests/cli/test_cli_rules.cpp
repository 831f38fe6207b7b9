// Outputs whose encoder or container takes only some rates, option texts with the expert
// options of the ffmpeg tool, and failures that say what FFmpeg said; each output is checked
// with ffprobe and decoded again by the ffmpeg tool.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "support/fixtures.h"

using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::Probe;
using testing_support::RunProgram;

namespace {

testing_support::CliResult Burn(const QStringList& args) {
    return testing_support::RunCli(QStringList{"burn", "--verbose", "--overwrite"} + args);
}

// What `ffmpeg -xerror` says decoding the whole file (empty: it decoded to the end).
QString DecodeErrors(const QString& path) {
    const auto r = RunProgram("ffmpeg", {"-v", "error", "-xerror", "-i", path, "-f", "null", "-"},
                              {}, {}, 120000);
    return r.status == 0 ? r.err.trimmed() : "exit " + QString::number(r.status) + ": " + r.err;
}

// A clip of `seconds` at `rate` frames a second with 48 kHz AAC sound.
QString Clip48k(const QString& name, const QString& rate, double seconds = 0.6,
                const QString& size = "320x240") {
    return MakeClip(
        name,
        {"-f", "lavfi", "-i",
         QString("testsrc2=size=%1:rate=%2:duration=%3").arg(size, rate).arg(seconds), "-f",
         "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
         "-pix_fmt", "yuv420p", "-c:v", "libx264", "-c:a", "aac", "-metadata",
         "comment=from the source", "-shortest"});
}

}  // namespace

// The frame rate an encoder with a clock of its own gets: the nearest it carries at or below
// the source's (RealMedia holds whole rates, and 29.97 there broke every time stamp); any rate
// elsewhere is kept, with every frame.
TEST(CliRules, FrameRatesTheEncoderCarries) {
    struct Row {
        const char* profile;
        const char* ext;
        const char* rate;
        const char* expected;
    };
    const Row rows[] = {
        {"rm", "rm", "30000/1001", "29/1"}, {"rm", "rm", "60", "60/1"},
        {"3gp", "3gp", "60", "2997/100"},   {"flv", "flv", "50", "30/1"},
        {"mp4", "mp4", "60", "60/1"},       {"avi", "avi", "30", "30/1"},
        {"wmv", "wmv", "50", "50/1"},
    };
    const QString dir = MakeFolder("rates");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.profile) + " at " + r.rate);
        const QString src =
            Clip48k(QString("rate_%1.mp4").arg(QString(r.rate).replace('/', '_')), r.rate);
        ASSERT_FALSE(src.isEmpty());
        const auto b = Burn({"--profile", r.profile, "--output-dir", dir, src});
        ASSERT_EQ(b.status, 0) << b.err.toStdString();
        const QString out = dir + "/" + QFileInfo(src).completeBaseName() + "_(new)." + r.ext;
        EXPECT_EQ(Probe(out, "stream=r_frame_rate", "v:0"), r.expected);
        EXPECT_EQ(DecodeErrors(out), "");
        // Every frame the output's rate holds: none lost on the way.
        const QString frames =
            RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                   "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", out})
                .out.trimmed();
        const QStringList q = QString(r.expected).split('/');
        EXPECT_NEAR(frames.toDouble(), q[0].toDouble() / q[1].toDouble() * 0.6, 1.5);
    }
}

// Flash takes only 44100, 22050 and 11025 Hz sound: a 48 kHz source whose sound bit rate
// cannot be read (AAC often reports none) is resampled, where the profile's two rules used to
// cancel each other and the burn failed.
TEST(CliRules, FlashGetsASoundRateItTakes) {
    const QString src = Clip48k("flash48k.mp4", "25");
    ASSERT_FALSE(src.isEmpty());
    const QString dir = MakeFolder("flash");
    for (const char* profile : {"swf", "flv"}) {
        SCOPED_TRACE(profile);
        const auto b = Burn({"--profile", profile, "--output-dir", dir, src});
        ASSERT_EQ(b.status, 0) << b.err.toStdString();
        const QString out = dir + "/flash48k_(new)." + profile;
        EXPECT_EQ(Probe(out, "stream=sample_rate", "a:0"), "44100");
        EXPECT_EQ(DecodeErrors(out), "");
    }
    // Unasked, the engine picks the nearest rate the container takes and says so.
    const auto b = Burn({"--options", "-c:a libmp3lame", "--output", dir + "/plain.swf", src});
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    EXPECT_EQ(Probe(dir + "/plain.swf", "stream=sample_rate", "a:0"), "44100");
    EXPECT_TRUE(b.err.contains("resampled from 48000 to 44100 Hz")) << b.err.toStdString();
}

// A failure names what the encoder or muxer said, not the bare error code.
TEST(CliRules, FailuresSayWhatFFmpegSaid) {
    const QString src = Clip48k("fail_src.mp4", "25", 0.4, "200x120");
    ASSERT_FALSE(src.isEmpty());
    const QString dir = MakeFolder("fail");
    struct Row {
        const char* options;
        const char* output;
        const char* said;
    };
    const Row rows[] = {
        {"-c:a libmp3lame -ar 48000", "a.swf", "swf does not support that sample rate"},
        {"-c:v mpeg4 -pix_fmt yuv444p", "b.avi", "Specified pixel format yuv444p is invalid"},
        {"-vf nosuchfilter", "c.avi", "No such filter: 'nosuchfilter'"},
        {"-c:v libx264 -preset warp", "d.mp4", "Error setting preset"},
        {"-movflags +faststart", "e.avi", "The avi format has no option -movflags"},
        {"-map_metadata 3", "f.mp4", "no input 3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.options);
        const auto b = Burn({"--options", r.options, "--output", dir + "/" + r.output, src});
        EXPECT_EQ(b.status, 1);
        EXPECT_TRUE(b.err.contains(r.said)) << b.err.toStdString();
        EXPECT_FALSE(b.err.contains("Operation not permitted")) << b.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + r.output));
    }
}

// The expert options of the ffmpeg tool reach the output with its meaning: the x264 settings
// string written into the stream, the muxer's layout, the file's and the streams' tags.
TEST(CliRules, ExpertOptionsReachTheOutput) {
    const QString src = Clip48k("expert_src.mp4", "25", 1.0);
    ASSERT_FALSE(src.isEmpty());
    const QString out = MakeFolder("expert") + "/x.mp4";
    const auto b = Burn(
        {"--options",
         "-c:v libx264 -crf:v 17 -preset veryfast -tune film -g 37 -maxrate 900k -bufsize 1800k "
         "-x264-params ref=2:bframes=1 -movflags +faststart -map_metadata -1 -metadata title=Hello "
         "-metadata:s:a:0 language=fra -metadata:s:v:0 handler_name=Pictures",
         "--output", out, src});
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    const int at = data.indexOf("x264 - core");
    ASSERT_GE(at, 0);
    const QByteArray settings = data.mid(at, data.indexOf('\0', at) - at);
    for (const char* want :
         {" crf=17.0 ", " keyint=37 ", " ref=2 ", " bframes=1 ", " vbv_maxrate=900 ",
          " vbv_bufsize=1800 ", " subme=2 ", " deblock=1:-1:-1 "}) {
        EXPECT_TRUE(settings.contains(want)) << want << " in " << settings.toStdString();
    }
    // +faststart: the index before the pictures.
    EXPECT_LT(data.indexOf("moov"), data.indexOf("mdat"));
    EXPECT_EQ(Probe(out, "format_tags=title"), "Hello");
    EXPECT_EQ(Probe(out, "format_tags=comment"), "");  // -map_metadata -1
    EXPECT_EQ(Probe(out, "stream_tags=language", "a:0"), "fra");
    EXPECT_EQ(Probe(out, "stream_tags=handler_name", "v:0"), "Pictures");

    // An option no encoder of the output takes is said, and the output still made.
    const QString avi = MakeFolder("expert") + "/y.avi";
    const auto c = Burn({"--options", "-c:v mpeg4 -crf 20 -g:v 5", "--output", avi, src});
    ASSERT_EQ(c.status, 0) << c.err.toStdString();
    EXPECT_TRUE(c.err.contains("no encoder of this output takes -crf")) << c.err.toStdString();
    EXPECT_FALSE(c.err.contains("takes -g")) << c.err.toStdString();

    // Values and forms that are not understood name themselves.
    struct Bad {
        const char* options;
        const char* said;
    };
    for (const Bad& r : {Bad{"-crf abc", "\"abc\" for option -crf"},
                         Bad{"-metadata:q x=1", "Unknown option -metadata:q"},
                         Bad{"-metadata novalue", "\"novalue\" for option -metadata"},
                         Bad{"-preset sl@w", "\"sl@w\" for option -preset"},
                         Bad{"-map_chapters x", "\"x\" for option -map_chapters"},
                         Bad{"-bufsize lots", "\"lots\" for option -bufsize"}}) {
        const auto d = Burn({"--options", r.options, "--output", avi, src});
        EXPECT_NE(d.status, 0) << r.options;
        EXPECT_TRUE(d.err.contains(r.said)) << d.err.toStdString();
    }
}

// A mute clip whose time stamps jump by ten hours, or by 31 years, after half a second (MP4
// keeps such a gap as the length of the picture before it): the burn ends in seconds with an
// output as long as its frames and a silent track to match, where it used to write gigabytes
// of silence and run for minutes, or without end. Drawn into, the MP4 is not cut into pieces.
TEST(CliRules, GapsInAMuteClipAreClosedUp) {
    const QString dir = MakeFolder("gaps");
    const QString t = testing_support::WriteFile(
        dir + "/text.json",
        R"({"layers": [{"kind": "text", "Lines": ["Stampora"], "X": 5, "Y": 5}]})");
    struct Row {
        const char* container;
        const char* gap;
        const char* profile;
        bool drawn;
    };
    const Row rows[] = {
        {"mkv", "36000", "mp4", false},     {"mkv", "36000", "avi", false},
        {"mkv", "977616000", "mp4", false}, {"mkv", "977616000", "avi", false},
        {"mp4", "36000", "mp4", true},      {"mp4", "36000", "avi", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.gap) + " s in " + r.container + " into " + r.profile);
        const QString src =
            MakeClip(QString("gap_%1.%2").arg(r.gap, r.container),
                     {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-vf",
                      QString("setpts='if(gte(N,13),PTS+%1/TB,PTS)'").arg(r.gap), "-fps_mode",
                      "passthrough", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        ASSERT_FALSE(src.isEmpty());
        QElapsedTimer clock;
        clock.start();
        QStringList args{"--profile", r.profile, "--output-dir", dir, src};
        if (r.drawn) args = QStringList{"--template", t} + args;
        const auto b = Burn(args);
        ASSERT_EQ(b.status, 0) << b.err.toStdString();
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_TRUE(b.err.contains("the gap is closed up")) << b.err.toStdString();
        // The silent track written before the burn is seconds long, not hours.
        EXPECT_TRUE(b.err.contains(": the silent track is 3.")) << b.err.toStdString();
        const QString out = dir + "/" + QFileInfo(src).completeBaseName() + "_(new)." + r.profile;
        EXPECT_NEAR(Probe(out, "format=duration").toDouble(), 1.0, 0.4);
        EXPECT_NEAR(Probe(out, "stream=duration", "a:0").toDouble(), 1.0, 0.4);
        EXPECT_LT(QFileInfo(out).size(), 1 << 20);
        EXPECT_EQ(DecodeErrors(out), "");
    }
}

// -map_chapters and -map_metadata steer what is copied by default: chapters from the first
// input that has any, with their titles; -map_chapters -1 leaves them out, -map_metadata -1
// keeps them without titles.
TEST(CliRules, ChapterAndMetadataMapsSteerTheCopying) {
    const QString dir = MakeFolder("chapters");
    const QString meta = testing_support::WriteFile(dir + "/chapters.txt", R"(;FFMETADATA1
title=Holiday
[CHAPTER]
TIMEBASE=1/1000
START=0
END=500
title=Beach
[CHAPTER]
TIMEBASE=1/1000
START=500
END=1000
title=Hotel
)");
    const QString src = MakeClip(
        "chapters.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f",
                         "lavfi", "-i", "sine=duration=1", "-i", meta, "-map_metadata", "2",
                         "-map_chapters", "2", "-pix_fmt", "yuv420p", "-shortest"});
    ASSERT_FALSE(src.isEmpty());
    // "start,title|..." for each chapter of a file.
    auto chapters = [](const QString& file) {
        return QString::fromUtf8(RunProgram("ffprobe", {"-v", "error", "-show_entries",
                                                        "chapter=start_time:chapter_tags=title",
                                                        "-of", "csv=p=0", file})
                                     .out)
            .trimmed()
            .split('\n', Qt::SkipEmptyParts)
            .join('|');
    };
    struct Row {
        const char* options;
        const char* chapters;
        const char* title;
    };
    for (const Row& r : {Row{"", "0.000000,Beach|0.500000,Hotel", "Holiday"},
                         Row{"-map_chapters -1", "", "Holiday"},
                         Row{"-map_metadata -1", "0.000000|0.500000", ""}}) {
        SCOPED_TRACE(r.options);
        const QString out = dir + "/out.mkv";
        const auto b =
            Burn({"--options", QString("-c:v libx264 %1").arg(r.options), "--output", out, src});
        ASSERT_EQ(b.status, 0) << b.err.toStdString();
        EXPECT_EQ(chapters(out).toStdString(), r.chapters);
        EXPECT_EQ(Probe(out, "format_tags=title").toStdString(), r.title);
    }
}

// The video list's probe: record fields read from real clips made at test time, the text
// rules on their own, refusals of unusable files, and path shortening.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include "core/probe.h"
#include "core/shorten_path.h"
#include "support/fixtures.h"

using testing_support::MakeClip;
using testing_support::MakeTestClip;
using testing_support::Probe;
using testing_support::TempDir;

namespace {

// Each call asks for a decoder of its own, so a test that must see one decoder reused has to keep
// it.
std::unique_ptr<ffpack::Decoder> NewDecoder() { return testing_support::LinkedMedia().decoder(); }

// Returns a null string if the file cannot be opened, which callers must check for. The file is
// closed when f goes out of scope, so its contents are complete on return.
QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = TempDir() + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(bytes);
    return path;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// ---------------------------------------------------------------- ShortenPath

TEST(ShortenPath, WindowsExamples) {
    const QString longName = QString(50, 'n');  // 50 characters, no extension
    // 46 letters and .mp4, 50 characters in all, so the name alone is over the limit of 45.
    const QString longFile = longName.left(46) + ".mp4";
    // Folders next to the file name give way first, and one ".." stands for all of them. In the
    // 51-character path, dropping hhhh alone leaves 49, still over 45; dropping gggg too leaves
    // 44. The 64-character path fits a limit of 64, while at 63 Summer becomes ".." and 60
    // characters remain.
    struct Case {
        QString path;
        int limit;
        QString expected;
    } cases[] = {
        // 40 characters: unchanged.
        {"C:\\Videos\\Holiday\\2009\\beach_party_1.mp4", 45,
         "C:\\Videos\\Holiday\\2009\\beach_party_1.mp4"},
        // Drive, eight four-letter folders and file.mp4 (51): the last two folders give way.
        {"C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\ffff\\gggg\\hhhh\\file.mp4", 45,
         "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\ffff\\..\\file.mp4"},
        // A name too long by itself is cut, losing its extension.
        {"C:\\a\\" + longFile, 45, "C:\\..\\" + longFile.left(39) + ".."},
        // Exactly at the limit: unchanged.
        {"C:\\" + QString(42, 'x'), 45, "C:\\" + QString(42, 'x')},
        // The conversion line's limit.
        {"C:\\Users\\someone\\Documents\\My Videos\\Family\\2010\\Summer\\clip.avi", 64,
         "C:\\Users\\someone\\Documents\\My Videos\\Family\\2010\\Summer\\clip.avi"},
        {"C:\\Users\\someone\\Documents\\My Videos\\Family\\2010\\Summer\\clip.avi", 63,
         "C:\\Users\\someone\\Documents\\My Videos\\Family\\2010\\..\\clip.avi"},
        {"C:\\Users\\someone\\Documents\\My Videos\\Family\\2010\\Summer\\the_clip.avi", 45,
         "C:\\Users\\someone\\Documents\\..\\the_clip.avi"},
    };
    for (const Case& c : cases) {
        const QString got = ShortenPath(c.path, c.limit, '\\');
        EXPECT_EQ(got.toStdString(), c.expected.toStdString()) << c.path.toStdString();
    }
    EXPECT_EQ(ShortenPath("C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\ffff\\gggg\\hhhh\\file.mp4", 45, '\\')
                  .size(),
              44);
    // "C:\..\" takes 6 characters and 39 of the name fill the limit of 45; the closing ".." comes
    // on top, so a cut name may exceed the limit by 2.
    EXPECT_EQ(ShortenPath("C:\\a\\" + longFile, 45, '\\').size(), 47);
}

TEST(ShortenPath, SlashPathsAndOddInput) {
    // Without a third argument the separator is a slash. The 54 characters become 42, since
    // keeping eeee as well would make 47.
    EXPECT_EQ(ShortenPath("/home/user/aaaa/bbbb/cccc/dddd/eeee/ffff/gggg/file.mp4", 45),
              "/home/user/aaaa/bbbb/cccc/dddd/../file.mp4");
    EXPECT_EQ(ShortenPath("", 45), "");
    // With no folder to drop, the text is cut at the limit and marked with "..".
    EXPECT_EQ(ShortenPath(QString(60, 'z'), 45), QString(45, 'z') + "..");
    // Empty folder names, dots and separators only: always ends, never longer than limit+2.
    for (const QString& odd :
         {QString(80, '/'), QString("/a//b///c////") + QString(50, 'd'),
          QString("/..") + QString(60, '.'), QString("/./.") + QString(50, '/')}) {
        const QString got = ShortenPath(odd, 20);
        EXPECT_LE(got.size(), 22) << odd.toStdString();
    }
}

// ---------------------------------------------------------------- text rules

TEST(ProbeText, BitRateRules) {
    // Builds the information text around one container bit rate. The other lines stay the same, so
    // only that figure and the stream's can change the result.
    const auto info = [](const QString& container) {
        return "File Name: /x.avi\r\nFile Size: 1.00 MB\r\n  Duration: 00:00:10.000, start: "
               "0.000000, bitrate: " +
               container +
               "\r\n  Stream #0:0: Video: mpeg4 (Simple "
               "Profile), yuv420p, 320x240\r\n";
    };
    // The stream figure is in bits per second and comes first if it is above 1000 and below
    // 5,000,000. Otherwise the container's figure counts, from 200 to 5000 kb/s with both ends
    // included. If neither is usable, the text is "1000".
    struct Case {
        QString container;
        int64_t stream;
        QString expected;
    } cases[] = {
        {"150 kb/s", 0, "1000"},         // below 200: the default
        {"150 kb/s", 4000000, "4000"},   // the stream's own figure wins
        {"3000 kb/s", 6000000, "3000"},  // a stream figure of 5000 kb/s or more is not used
        {"3000 kb/s", 1000, "3000"},     // 1000 b/s and below are not used either
        {"5000 kb/s", -1, "5000"},      {"5001 kb/s", -1, "1000"},
        {"200 kb/s", 0, "200"},         {"N/A", 0, "1000"},
        {"N/A", 250000, "250"},         {"abc kb/s", 0, "1000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VideoBitrateTextOf(info(c.container), c.stream), c.expected)
            << c.container.toStdString() << " / " << c.stream;
    }
    // No text and no stream figure still give the default, not an empty field.
    EXPECT_EQ(VideoBitrateTextOf(QString(), 0), "1000");
}

TEST(ProbeText, AudioAndFrameRateTexts) {
    EXPECT_EQ(AudioBitrateTextOf(-1), "128");  // no audio stream
    EXPECT_EQ(AudioBitrateTextOf(128000), "128");
    // 69350 / 1000 = 69.350, and closing zeros are dropped. A rate of 0 stays "0" and does not
    // become the "128" used when there is no audio stream.
    EXPECT_EQ(AudioBitrateTextOf(69350), "69.35");
    EXPECT_EQ(AudioBitrateTextOf(1411200), "1411.2");
    EXPECT_EQ(AudioBitrateTextOf(0), "0");

    // 30000 / 1001 = 29.97003, kept to three decimals without closing zeros. 24000 / 1001 = 23.976
    // needs all three.
    EXPECT_EQ(FrameRateTextOf(30000, 1001), "29.97");
    EXPECT_EQ(FrameRateTextOf(25, 1), "25");
    EXPECT_EQ(FrameRateTextOf(24000, 1001), "23.976");
    EXPECT_EQ(FrameRateTextOf(60000, 1001), "59.94");
    // A value below one is written without its leading zero.
    EXPECT_EQ(FrameRateTextOf(1, 2), ".5");
    EXPECT_EQ(FrameRateTextOf(0, 1), "");
    // A zero denominator gives an empty text instead of a division by zero, the same as a rate of
    // zero.
    EXPECT_EQ(FrameRateTextOf(25, 0), "");
}

TEST(ProbeText, FieldsComeFromTheirOwnLines) {
    // A file name that carries the labels must not be read as the file's facts.
    const QString info =
        "File Name: /v/Video: fake, Audio: fake, Duration: 99:99:99.999.mp4\r\n"
        "File Size: 12.5 mb\r\n"
        "Input #0, mov,mp4,m4a,3gp,3g2,mj2:\r\n"
        "  Duration: 00:01:02.500, start: 0.000000, bitrate: 800 kb/s\r\n"
        "  Stream #0:0(und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 640x480\r\n";
    // The half second is cut off, not rounded.
    EXPECT_EQ(DurationTextOf(info), "00:01:02");
    EXPECT_EQ(SizeTextOf(info), "12.5 MB");
    EXPECT_EQ(CodecOf(info, "Video: "), "h264");
    // The only "Audio: " in this text is in the file name, so any codec found here would come from
    // the wrong line.
    EXPECT_EQ(CodecOf(info, "Audio: "), "");
    EXPECT_FALSE(IsStillPicture(info));
    EXPECT_TRUE(IsStillPicture("  Duration: 00:00:00.040, start: 0.000000, bitrate: N/A\r\n"));
    EXPECT_EQ(DurationTextOf("  Duration: N/A, start: 0.000000, bitrate: N/A\r\n"), "N/A");
}

TEST(ProbeText, ThumbnailIsCentredOnBlackWithItsAspect) {
    QImage wide(640, 360, QImage::Format_RGB32);
    wide.fill(qRgb(255, 255, 255));
    // 360 * 100 / 640 = 56.25, so the band is 56 rows high and starts at row (80 - 56) / 2 = 12.
    const QImage t = MakeThumbnail(wide);
    ASSERT_EQ(t.size(), QSize(100, 80));
    EXPECT_EQ(t.format(), QImage::Format_RGB32);
    // 100 x 56 band in the middle, black above and below.
    EXPECT_EQ(t.pixel(50, 5), qRgb(0, 0, 0));
    EXPECT_EQ(t.pixel(50, 75), qRgb(0, 0, 0));
    EXPECT_EQ(t.pixel(50, 40), qRgb(255, 255, 255));
    EXPECT_EQ(t.pixel(0, 40), qRgb(255, 255, 255));

    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(qRgb(255, 0, 0));
    // The free space is split evenly: (100 - 40) / 2 = 30 and (80 - 30) / 2 = 25, so the picture
    // covers x 30 to 69 and y 25 to 54. The four pixels below sit just inside and just outside its
    // edges.
    const QImage s = MakeThumbnail(small);  // not enlarged
    EXPECT_EQ(s.pixel(30, 25), qRgb(255, 0, 0));
    EXPECT_EQ(s.pixel(69, 54), qRgb(255, 0, 0));
    EXPECT_EQ(s.pixel(29, 25), qRgb(0, 0, 0));
    EXPECT_EQ(s.pixel(70, 54), qRgb(0, 0, 0));
}

// ---------------------------------------------------------------- real files

struct ClipCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* label;
    // A function and not a finished path, so that the clip is made when its test runs and not when
    // the cases are registered.
    std::function<QString()> make;
    QString videoCodec, audioCodec;
    // -1 when the clip has no sound; the codec is then an empty text.
    int channels;
    QString frameRate;
    int width, height;
    // The ratio as displayed, which includes the shape of the pixels and so may differ from width
    // / height.
    float aspect;
    QString audioBitrate;  // empty: anything but "128"
};

class ProbeClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ProbeClips, RecordMatchesTheFile) {
    const ClipCase& c = GetParam();
    const QString path = c.make();
    ASSERT_FALSE(path.isEmpty());
    // Kept to show at the end that probing has not altered the file.
    const QByteArray before = ReadAll(path);
    auto decoder = NewDecoder();
    ASSERT_TRUE(decoder);
    QString why;
    auto item = ProbeFile(*decoder, path, why);
    ASSERT_TRUE(item) << why.toStdString();

    EXPECT_EQ(item->SourcePath, path);
    EXPECT_EQ(item->ShortName, ShortenPath(path, 45));
    EXPECT_FALSE(item->Highlighted);
    EXPECT_EQ(item->VideoCodec, c.videoCodec);
    EXPECT_EQ(item->AudioCodec, c.audioCodec);
    EXPECT_EQ(item->AudioChannels, c.channels);
    EXPECT_EQ(item->FrameRateText, c.frameRate);
    EXPECT_EQ(item->Width, c.width);
    EXPECT_EQ(item->Height, c.height);
    EXPECT_NEAR(item->AspectRatio, c.aspect, 0.001);
    if (c.audioBitrate.isEmpty()) {
        EXPECT_NE(item->AudioBitrateText, "128");
        EXPECT_TRUE(QRegularExpression("^\\d+(\\.\\d+)?$").match(item->AudioBitrateText).hasMatch())
            << item->AudioBitrateText.toStdString();
    } else {
        EXPECT_EQ(item->AudioBitrateText, c.audioBitrate);
    }
    // toInt() gives 0 for a text that is not a whole number, so such a text fails the range check.
    const int vbr = item->VideoBitrateText.toInt();
    EXPECT_TRUE(item->VideoBitrateText == "1000" || (vbr >= 200 && vbr <= 5000))
        << item->VideoBitrateText.toStdString();

    // Duration against ffprobe's figure, and the list's text of it.
    const double seconds = Probe(path, "format=duration").toDouble();
    // The record holds microseconds, and the two figures may differ by a millisecond.
    EXPECT_NEAR(double(item->Duration), seconds * 1e6, 1000.0);
    // Cut to whole seconds like the list's text, so a clip of 1.5 s is expected to read 00:00:01.
    const int64_t whole = int64_t(seconds);
    EXPECT_EQ(item->DurationText,
              QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                                static_cast<long long>(whole / 60 % 60),
                                static_cast<long long>(whole % 60)));
    EXPECT_TRUE(QRegularExpression("^[0-9.]+ (B|KB|MB)$").match(item->SizeText).hasMatch())
        << item->SizeText.toStdString();

    // The thumbnail: 100 x 80, the picture centred on black, something of the frame in it.
    ASSERT_EQ(item->Thumbnail.size(), QSize(100, 80));
    // 320 x 240 gives 75 rows, leaving about two black ones at the top. 176 x 144 would give 82,
    // held at 80, so there is no black row to look for. The check needs a height below 78 to be
    // sure of one.
    const int fittedH = std::min(80, int(100.0 * c.height / c.width + 0.5));
    if (fittedH < 78) {
        EXPECT_EQ(item->Thumbnail.pixel(50, 0), qRgb(0, 0, 0));
    }
    bool anyLight = false;
    // Row 40 runs through the middle of the thumbnail and so crosses the picture whatever its
    // height.
    for (int x = 0; x < 100; ++x) anyLight |= qGray(item->Thumbnail.pixel(x, 40)) > 40;
    EXPECT_TRUE(anyLight);

    // Probing reads only, and leaves the decoder closed.
    EXPECT_EQ(ReadAll(path), before);
    // An empty information text and no further frame are how a closed decoder shows itself.
    EXPECT_EQ(decoder->informationText(), QString());
    EXPECT_FALSE(decoder->decodeNextFrame());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeClips,
    ::testing::Values(
        ClipCase{"mp4_with_sound", [] { return MakeTestClip("sound.mp4", 320, 240, 2.0, true); },
                 "h264", "aac", 1, "25", 320, 240, 4.0f / 3.0f, ""},
        ClipCase{"mkv_ntsc_silent",
                 [] { return MakeTestClip("ntsc.mkv", 320, 240, 1.5, false, "30000/1001"); },
                 "h264", "", -1, "29.97", 320, 240, 4.0f / 3.0f, "128"},
        ClipCase{"avi_mpeg4_stereo_pcm",
                 [] {
                     // 22050 samples * 2 channels * 16 bits = 705,600 bits per second, which is
                     // listed as 705.6.
                     return MakeClip(
                         "pcm.avi", {"-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25:d=2", "-f",
                                     "lavfi", "-i", "sine=f=300:sample_rate=22050:d=2", "-ac", "2",
                                     "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
                 },
                 "mpeg4", "pcm_s16le", 2, "25", 176, 144, 176.0f / 144.0f, "705.6"},
        ClipCase{"anamorphic",
                 [] {
                     // Pixels are 16:11, so 352 x 288 is displayed at 352 * 16 / (288 * 11) = 1.78
                     // and not at 1.22. With no sound input, the audio fields take their values
                     // for a missing stream.
                     return MakeClip("anamorphic.mp4",
                                     {"-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25:d=1.2",
                                      "-vf", "setsar=16/11", "-pix_fmt", "yuv420p"});
                 },
                 "h264", "", -1, "25", 352, 288, 352.0f * 16 / (288.0f * 11), "128"}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.label); });

TEST(ProbeFile, RefusesWhatTheListCannotUse) {
    const QString good = MakeTestClip("good.mp4", 320, 240, 2.0, true);
    ASSERT_FALSE(good.isEmpty());
    const QByteArray bytes = ReadAll(good);
    QByteArray noise(64 * 1024, '\0');
    // A fixed formula instead of random numbers, so every run sees the same bytes. The largest
    // product, 65535 * 7919, is about 519 million and fits in an int.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);

    struct Case {
        const char* label;
        QString path;
    } cases[] = {
        {"missing", TempDir() + "/no such file.mp4"},
        {"folder", TempDir()},
        {"zero bytes", WriteFile("empty.mp4", QByteArray())},
        {"text",
         WriteFile("notes.avi", QByteArray("Just some words, not a video.\n").repeated(50))},
        {"noise", WriteFile("noise.mkv", noise)},
        // The header promises a video, the index at the end is gone.
        {"truncated", WriteFile("truncated.mp4", bytes.left(bytes.size() / 3))},
        {"one frame",
         MakeClip("oneframe.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25",
                                   "-frames:v", "1", "-pix_fmt", "yuv420p"})},
        {"png", MakeClip("still.png",
                         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v", "1"})},
        {"sound only", MakeClip("tone.wav", {"-f", "lavfi", "-i", "sine=d=1"})},
    };
    // One decoder goes through all the cases, so a file that left it in a bad state would upset
    // the ones after it.
    auto decoder = NewDecoder();
    ASSERT_TRUE(decoder);
    for (const Case& c : cases) {
        // An empty path means the file could not be made; it would be refused too, but for the
        // wrong reason.
        ASSERT_FALSE(c.path.isEmpty()) << c.label;
        QString why;
        EXPECT_FALSE(ProbeFile(*decoder, c.path, why)) << c.label;
        EXPECT_FALSE(why.isEmpty()) << c.label;
        // Refusal leaves the shared decoder closed and ready for the next file.
        EXPECT_EQ(decoder->informationText(), QString()) << c.label;
    }
    // The good file comes last, to show that the decoder still works after all the refusals.
    EXPECT_TRUE(ProbeFile(*decoder, good));
    EXPECT_EQ(ReadAll(good), bytes);
}

TEST(ProbeFile, OddNamesAreProbedLikeAnyOther) {
    const QString clip = MakeTestClip("plain.mp4", 160, 120, 1.0, false);
    ASSERT_FALSE(clip.isEmpty());
    // The first name carries a codec label and the duration of a still picture, which would give
    // wrong fields or a refusal if names were read as facts. The others hold characters with a
    // meaning in addresses and command lines.
    for (const QString& name : {QString("Video: x, Duration: 00:00:00.040 ä 日本.mp4"),
                                QString("http:odd#name?.mp4"), QString("semi;colon|pipe.mp4")}) {
        const QString path = TempDir() + "/" + name;
        // QFile::copy does not overwrite, so a copy left from before would make it fail.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(clip, path));
        auto decoder = NewDecoder();
        auto item = ProbeFile(*decoder, path);
        ASSERT_TRUE(item) << name.toStdString();
        EXPECT_EQ(item->VideoCodec, "h264");
        EXPECT_EQ(item->AudioCodec, "");
        EXPECT_EQ(item->DurationText, "00:00:01");
    }
}

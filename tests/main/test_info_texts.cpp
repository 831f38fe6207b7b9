// "Video Info" texts from the decoder's information text and stream facts, and the
// start-day counter of the first showing.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "main/info_window.h"
#include "main/main_window.h"
#include "platform/ini_file.h"

namespace {

// The tests below share this text and edit copies of it by literal match: one cuts from "  Stream
// #0:1" to the end, another swaps the codec description from "aac" to "128 kb/s". A change to the
// audio line has to be made in those calls too.
const QString kInfo = QStringLiteral(
    "File Name: /home/u/Videos/holiday clip.mp4\r\n"
    "File Size: 2.5 MB\r\n"
    "Duration: 00:01:02.500, start: 0.000000, bitrate: 1234 kb/s\r\n"
    "  Stream #0:0: Video: h264 (High) (avc1 / 0x31637661), yuv420p, 640x360, 25 fps\r\n"
    "  Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 kb/s\r\n");

}  // namespace

TEST(InfoTexts, VideoWithSound) {
    ffpack::VideoStreamFacts v;
    // The stream's own rate wins over the container's 1234 kb/s: 900000 / 1000 gives "900 kbps".
    v.bitRate = 900000;
    v.width = 640;
    v.height = 360;
    v.frameRateNum = 30000;
    v.frameRateDen = 1001;
    ffpack::AudioStreamFacts a;
    // Not a whole number of thousands, so the fraction must survive: 128500 / 1000 gives "128.5
    // kbps".
    a.bitRate = 128500;
    a.channels = 2;
    a.sampleRate = 44100;
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const VideoInfoTexts t = MakeVideoInfoTexts(kInfo, v, a, when);
    EXPECT_EQ(t.fileName, "holiday clip.mp4");
    // The value ends at the comma before "start:", and the milliseconds are kept.
    EXPECT_EQ(t.duration, "00:01:02.500");
    EXPECT_EQ(t.bitRate, "900 kbps");
    EXPECT_EQ(t.fileSize, "2.5 MB");
    EXPECT_EQ(t.fileDate, "2026-03-04, 05:06:07");
    EXPECT_EQ(t.videoCodec, "h264");
    EXPECT_EQ(t.resolution, "640 X 360 pixels");
    EXPECT_EQ(t.frameRate, "29.97 fps");
    EXPECT_EQ(t.audioCodec, "aac");
    EXPECT_EQ(t.audioBitRate, "128.5 kbps");
    EXPECT_EQ(t.sampleRate, "44100 Hz");
    EXPECT_EQ(t.channels, "2");
}

TEST(InfoTexts, SilentVideoAndUnusableStreamBitRate) {
    ffpack::VideoStreamFacts v;
    v.bitRate = 6000000;  // out of range: the container's figure stays
    v.width = 320;
    v.height = 240;
    v.frameRateNum = 25;
    v.frameRateDen = 1;
    const ffpack::AudioStreamFacts none;  // all -1
    QString info = kInfo;
    // The count runs past the end of the text on purpose; QString::remove then cuts everything
    // from the audio line on.
    info.remove(info.indexOf("  Stream #0:1"), info.size());
    const VideoInfoTexts t = MakeVideoInfoTexts(info, v, none, QDateTime());
    // The container's figure in the program's own unit.
    EXPECT_EQ(t.bitRate, "1234 kbps");
    // 25 / 1 is whole, so no decimals are shown, unlike 30000 / 1001 = 29.97002..., which shows as
    // 29.97.
    EXPECT_EQ(t.frameRate, "25 fps");
    // Every audio field says there is no sound rather than standing empty.
    EXPECT_EQ(t.audioCodec, "None (no sound track)");
    EXPECT_EQ(t.audioBitRate, "None");
    EXPECT_EQ(t.sampleRate, "None");
    EXPECT_EQ(t.channels, "None");
    // A default QDateTime is invalid and gives an empty text rather than a made-up date.
    EXPECT_EQ(t.fileDate, "");
}

// Opus (and any stream that states no bit rate of its own) is not "0 kbps"; a phone's video
// says it is shown turned.
TEST(InfoTexts, AudioWithoutAStatedRateAndATurnedVideo) {
    ffpack::VideoStreamFacts v;
    v.width = 1080;
    v.height = 1920;
    v.frameRateNum = 30;
    v.turn = 90;
    ffpack::AudioStreamFacts opus;
    // Zero means a sound track with no stated rate, while the -1 of the silent case means no sound
    // track; the two get different texts.
    opus.bitRate = 0;
    opus.channels = 2;
    opus.sampleRate = 48000;
    QString info = kInfo;
    // The new text also drops "128 kb/s", so neither the facts nor the information text offers an
    // audio rate.
    info.replace("aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 kb/s",
                 "opus, 48000 Hz, stereo, fltp");
    const VideoInfoTexts t = MakeVideoInfoTexts(info, v, opus, QDateTime());
    EXPECT_EQ(t.audioCodec, "opus");
    EXPECT_EQ(t.audioBitRate, "Not stated in the file");
    EXPECT_EQ(t.sampleRate, "48000 Hz");
    EXPECT_EQ(t.channels, "2");
    // Width and height are printed as given, not swapped by the turn; only the note is added.
    EXPECT_EQ(t.resolution, QString("1080 X 1920 pixels, turned upright by 90") + QChar(0x00B0));
    v.turn = 0;
    EXPECT_EQ(MakeVideoInfoTexts(info, v, opus, QDateTime()).resolution, "1080 X 1920 pixels");
}

TEST(InfoTexts, FieldScanStopsAtCommaOrLineEndAndMissingLabelsAreEmpty) {
    EXPECT_EQ(InfoField("a: 1, b\r\n", "a: "), "1");
    EXPECT_EQ(InfoField("x\r\na: 12\r\nb", "a: "), "12");
    EXPECT_EQ(InfoField("nothing", "a: "), "");
    // With no comma or line end to stop the scan, a value of 300 characters is cut to 253.
    EXPECT_EQ(InfoField("a: " + QString(300, 'x'), "a: ").size(), 253);
}

TEST(InfoTexts, HashPatternNumbers) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    } cases[] = {{29.97002997, 2, "29.97"}, {25, 2, "25"},    {0.5, 2, ".5"}, {0, 2, ""},
                 {23.976, 3, "23.976"},     {12.5, 2, "12.5"}};
    for (const Case& c : cases) EXPECT_EQ(FormatHashDecimals(c.v, c.decimals), c.text) << c.v;
    EXPECT_EQ(FormatGeneral(128.0), "128");
    EXPECT_EQ(FormatGeneral(96.004), "96.004");
}

// The count goes up once for each new date and returns to 0, not 1, when it reaches the interval.
TEST(StartDayCounter, CountsDistinctDaysAndResetsAtTheInterval) {
    QTemporaryDir dir;
    const platform::IniFile ini(dir.path() + "/Setup.ini");
    const QDate day1(2026, 12, 14);
    CountStartDay(ini, day1, 7);
    EXPECT_EQ(ini.readString("Setup", "Date", ""), "2026-12-14");
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(ini.readInteger("Setup", "Date_count", -1), 1);
    // Same day again: unchanged however often.
    CountStartDay(ini, day1, 7);
    CountStartDay(ini, day1, 7);
    EXPECT_EQ(ini.readInteger("Setup", "Date_count", -1), 1);
    CountStartDay(ini, day1.addDays(1), 7);
    EXPECT_EQ(ini.readInteger("Setup", "Date_count", -1), 2);
    // Interval 1: back to 0 on every new day.
    CountStartDay(ini, day1.addDays(2), 1);
    // The stored 2 would become 3, which is past the interval of 1, so 0 is written; the date
    // still moves on to the new day.
    EXPECT_EQ(ini.readInteger("Setup", "Date_count", -1), 0);
    EXPECT_EQ(ini.readString("Setup", "Date", ""), "2026-12-16");
    EXPECT_EQ(UpdateIntervalDays(0), 1);
    EXPECT_EQ(UpdateIntervalDays(1), 7);
    EXPECT_EQ(UpdateIntervalDays(2), 30);
    // An index outside the list gets the longest interval.
    EXPECT_EQ(UpdateIntervalDays(-1), 30);
}

TEST(StartDayCounter, MalformedCountStartsFromZero) {
    QTemporaryDir dir;
    const platform::IniFile ini(dir.path() + "/Setup.ini");
    ASSERT_TRUE(ini.writeString("Setup", "Date_count", "lots"));
    // No date is stored yet, so this day counts as new; "lots" reads as 0 and becomes 1, well
    // below the interval of 30.
    CountStartDay(ini, QDate(2026, 1, 1), 30);
    EXPECT_EQ(ini.readInteger("Setup", "Date_count", -1), 1);
}

// Option texts and output names for every profile, against FFmpeg's own encoder choices.
#include <gtest/gtest.h>

#include <QSet>

#include "core/output_lists.h"
#include "core/output_options.h"
#include "ffpack/ffpack.h"

namespace {

// The names come from the linked FFmpeg libraries, so expected texts with encoders such as libx264
// or libxvid depend on what that build offers.
EncoderNames RealNames() { return {&ffpack_default_encoder_name, &ffpack_encoder_available}; }

// The base source that tests alter field by field. Duration is in microseconds, so 10000000 is ten
// seconds. An AspectRatio of -1 makes the disc profiles work out the shape from the size: 640 /
// 360 gives 1.77777777777778.
TList_item Source(const QString& path = "/v/clip.avi") {
    TList_item s;
    s.SourcePath = path;
    s.ShortName = path;
    s.FrameRateText = "25";
    s.VideoBitrateText = "1500";
    s.AudioBitrateText = "128";
    s.AudioChannels = 2;
    s.AspectRatio = -1.0f;
    s.AudioCodec = "aac";
    s.VideoCodec = "h264";
    s.Width = 640;
    s.Height = 360;
    s.Duration = 10000000;
    return s;
}

OutputChoices Settings(int format) {
    OutputChoices s;
    s.toNewFolder = false;
    if (format != 0) ApplyProfileChange(s, format);
    return s;
}

// Index and text must move together, as the window would leave them. A failed ASSERT_GE returns
// from this helper but not from the calling test, which then runs on with index -1 and the old
// text, so read the first failure first.
void Choose(ListChoice& c, const QStringList& entries, const QString& text) {
    c.index = int(entries.indexOf(text));
    ASSERT_GE(c.index, 0) << text.toStdString();
    c.text = text;
}

// The option texts of entries chosen in the lists, read through the lists' one table.
OutputOptions BuildOutputOptions(const OutputChoices& c, const TList_item& src,
                                 const BuildContext& ctx) {
    return ::BuildOutputOptions(SettingsOf(c), src, ctx);
}

// A true hook means a visible layer. Two processors are what the expected "-threads 2" comes from.
// The exists callback looks in a set instead of the disk, so output names don't depend on the
// machine, and it captures the set by value because it outlives this call.
BuildContext Context(bool hook = false, QSet<QString> existing = {}) {
    BuildContext ctx;
    ctx.names = RealNames();
    ctx.hook = hook;
    ctx.processors = 2;
    ctx.exists = [existing](const QString& p) { return existing.contains(p); };
    return ctx;
}

}  // namespace

TEST(OutputOptions, EveryProfileWithDefaults) {
    // The 3GP row shows the padding at work. Its 176x144 frame has the shape 1.2222, so a 640 wide
    // picture needs a height of about 523.6; bars of 82 above and below the 360 lines give 524,
    // and the result is then scaled down to 176x144.
    struct Case {
        int format;
        const char* options;
        const char* output;
    };
    // A 640x360 H.264/AAC source at 25 fps, 1500 kbps video, 128 kbps stereo audio, with a
    // visible layer so the video is always encoded.
    const Case cases[] = {
        {0, " -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a copy", "/v/clip_(new).avi"},
        {1, " -b:v 3000k -b:a 128k -ac 2 -r 25", "/v/clip_(new).mpg"},
        {2, " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy", "/v/clip_(new).mp4"},
        {3, " -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a wmav2 -c:v wmv2", "/v/clip_(new).wmv"},
        {4, " -b:v 1500k -b:a 256k -ac 2 -r 25 -c:a ac3 -c:v libx264 -threads 2",
         "/v/clip_(new).mkv"},
        {5, " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy", "/v/clip_(new).mov"},
        {6, " -b:v 1500k -b:a 128k -ac 2 -r 25", "/v/clip_(new).rm"},
        {7,
         " -b:v 1500k -b:a 12.2k -ac 1 -ar 8000 -r 25 -aspect 1.22222222222222"
         " -vf \"pad=640:524:0:82:black,scale=176:144\"",
         "/v/clip_(new).3gp"},
        {8, " -b:v 1500k -b:a 128k -ac 2 -ar 44100 -r 25", "/v/clip_(new).flv"},
        {9, " -b:v 1500k -b:a 128k -ac 2 -ar 44100 -r 25", "/v/clip_(new).swf"},
        {10, " -b:v 1500k -target ntsc-vcd -aspect 1.77777777777778 -ac 2",
         "/v/clip_(new)_ntsc_vcd.mpg"},
        {11, " -b:v 1500k -target ntsc-dvd -aspect 1.77777777777778 -ac 2",
         "/v/clip_(new)_ntsc_dvd.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const OutputOptions o = BuildOutputOptions(Settings(c.format), Source(), Context(true));
        EXPECT_EQ(o.optionText.toStdString(), c.options);
        EXPECT_EQ(o.outputPath.toStdString(), c.output);
        // The flag follows the hook passed in the context, whichever profile is chosen.
        EXPECT_TRUE(o.videoInputHook);
    }
}

TEST(OutputOptions, StreamsAreCopiedOnlyWhenNothingChanges) {
    TList_item src = Source("/v/clip.mkv");
    src.Width = 1280;
    src.Height = 720;
    const OutputChoices mp4 = Settings(2);
    EXPECT_EQ(BuildOutputOptions(mp4, src, Context(false)).optionText.toStdString(),
              " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy -c:v copy");
    // A visible layer means every frame is drawn into: never a video copy.
    EXPECT_FALSE(BuildOutputOptions(mp4, src, Context(true)).optionText.contains("-c:v copy"));
    // A chosen frame rate or bit rate re-encodes as well.
    OutputChoices rate = mp4;
    Choose(rate.frameRate, FrameRateEntries(), "25");
    EXPECT_FALSE(BuildOutputOptions(rate, src, Context(false)).optionText.contains("-c:v"));
    // The same size as the source still copies.
    OutputChoices same = mp4;
    Choose(same.frameSize, FrameSizeEntries(), "1280x720");
    EXPECT_TRUE(BuildOutputOptions(same, src, Context(false)).optionText.contains("-c:v copy"));
    // A chosen channel layout re-encodes the audio with the profile's AAC encoder.
    OutputChoices mono = mp4;
    Choose(mono.audioChannels, AudioChannelEntries(), "Mono");
    EXPECT_EQ(BuildOutputOptions(mono, src, Context(false)).optionText.toStdString(),
              " -b:v 1500k -b:a 128k -ac 1 -r 25 -c:a aac -astrict experimental -c:v copy");
    // MKV always re-encodes its video with libx264, with every processor.
    EXPECT_EQ(BuildOutputOptions(Settings(4), src, Context(false)).optionText.toStdString(),
              " -b:v 1500k -b:a 256k -ac 2 -r 25 -c:a copy -c:v libx264 -threads 2");
    // The same container as the source with "Auto" encoders copies both streams.
    TList_item avi = Source("/v/clip.avi");
    avi.VideoCodec = "mpeg4";
    avi.AudioCodec = "mp3";
    EXPECT_EQ(BuildOutputOptions(Settings(0), avi, Context(false)).optionText.toStdString(),
              " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy -c:v copy");
}

TEST(OutputOptions, ChannelsRatesAndEncoders) {
    struct Case {
        int format;
        const char* list;
        const char* entry;
        int channels;
        const char* expected;
    };
    const Case cases[] = {
        // Surround sources go to six channels only where the encoder can carry them.
        {2, "", "", 6, " -b:v 1500k -b:a 128k -ac 6 -r 25 -c:a copy"},
        {0, "", "", 6, " -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a copy"},
        {2, "channels", "5.1 Channel Surround", 2,
         " -b:v 1500k -b:a 128k -ac 6 -r 25 -c:a aac -astrict experimental"},
        {2, "aencoder", "AC3", 6,
         " -b:v 1500k -b:a 128k -ac 6 -r 25 -c:a aac -astrict experimental"},
        {5, "aencoder", "AC3", 2, " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a ac3"},
        {0, "aencoder", "MP3", 2, " -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a libmp3lame"},
        {8, "rate", "48000", 2, " -b:v 1500k -b:a 128k -ac 2 -ar 44100 -r 25"},
        {8, "rate", "22050", 2, " -b:v 1500k -b:a 128k -ac 2 -ar 22050 -r 25"},
        {1, "abitrate", "64", 2, " -b:v 3000k -b:a 128k -ac 2 -r 25"},
        {1, "abitrate", "320", 2, " -b:v 3000k -b:a 192k -ac 2 -r 25"},
        {0, "abitrate", "32", 2, " -b:v 3000k -b:a 64k -ac 2 -r 25"},
        {0, "abitrate", "400", 2, " -b:v 3000k -b:a 256k -ac 2 -r 25"},
        {4, "abitrate", "480", 2,
         " -b:v 1500k -b:a 256k -ac 2 -r 25 -c:a ac3 -c:v libx264"
         " -threads 2"},
        {0, "vencoder", "DivX", 2,
         " -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a copy -c:v mpeg4 -tag:v DIVX -vstrict unofficial"},
        {0, "vencoder", "XviD", 2, " -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a copy -c:v libxvid"},
        {0, "vencoder", "H264", 2,
         " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy -c:v libx264 -threads 2"},
        {0, "volume", "0", 2, " -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a copy"},
        {3, "volume", "0", 2, " -an -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a wmav2 -c:v wmv2"},
        {3, "volume", "150", 2, " -vol 150 -b:v 3000k -b:a 128k -ac 2 -r 25 -c:a wmav2 -c:v wmv2"},
        {6, "vbitrate", "900", 2, " -b:v 900k -b:a 128k -ac 2 -r 25"},
        {6, "vbr", "", 2, " -qscale 6  -b:a 128k -ac 2 -r 25"},
        {6, "aspect", "16:9", 2, " -b:v 1500k -b:a 128k -ac 2 -r 25 -aspect 16:9"},
        {6, "nosub", "", 2, " -b:v 1500k -b:a 128k -ac 2 -r 25 -sn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.entry + " " + std::to_string(c.format));
        OutputChoices s = Settings(c.format);
        const ProfileLists l = ListsForProfile(c.format);
        const QString list = c.list, entry = c.entry;
        if (list == "channels") Choose(s.audioChannels, AudioChannelEntries(), entry);
        if (list == "aencoder") Choose(s.audioEncoder, l.audioEncoders, entry);
        if (list == "vencoder") Choose(s.videoEncoder, l.videoEncoders, entry);
        if (list == "rate") Choose(s.sampleRate, SampleRateEntries(), entry);
        if (list == "abitrate") Choose(s.audioBitrate, AudioBitrateEntries(), entry);
        if (list == "vbitrate") Choose(s.videoBitrate, VideoBitrateEntries(), entry);
        if (list == "volume") Choose(s.volume, VolumeEntries(), entry);
        if (list == "aspect") Choose(s.aspectRatio, AspectRatioEntries(), entry);
        if (list == "vbr") s.vbr = true;
        if (list == "nosub") s.subtitle = false;
        TList_item src = Source();
        src.AudioChannels = c.channels;
        EXPECT_EQ(BuildOutputOptions(s, src, Context(true)).optionText.toStdString(), c.expected);
    }
}

// "Keep Original" keeps the source's rate wherever the encoder carries it (a 30 fps clip at
// 23.976 loses a fifth of its frames); an encoder with a clock of its own gets the nearest it
// carries at or below; film rate only for a rate that cannot be read.
TEST(OutputOptions, FrameRates) {
    const char* const sourceRates[] = {"24", "25", "29.97", "30", "50", "59.94", "60"};
    struct Family {
        std::vector<int> formats;
        const char* r[7];  // the -r value per source rate, empty for none
    };
    const Family families[] = {
        {{0, 2, 3, 4, 5}, {"24", "25", "29.97", "30", "50", "59.94", "60"}},
        {{1}, {"24", "25", "29.97", "29.97", "29.97", "29.97", "29.97"}},  // MPEG-1/2
        {{6}, {"24", "25", "29", "30", "50", "59", "60"}},                 // RealVideo
        {{7}, {"24", "25", "29.97", "29.97", "29.97", "29.97", "29.97"}},  // H.263
        {{8, 9}, {"24", "25", "29.97", "30", "30", "30", "30"}},           // FLV's
        {{10, 11}, {"", "", "", "", "", "", ""}},                          // the discs' own
    };
    auto rOf = [](const QString& o) {
        const int at = o.indexOf(" -r ");
        return at < 0 ? QString() : o.mid(at + 4).section(' ', 0, 0);
    };
    auto build = [](int format, const char* rate, const char* entry) {
        OutputChoices s = Settings(format);
        if (*entry) Choose(s.frameRate, FrameRateEntries(), entry);
        TList_item src = Source();
        src.FrameRateText = rate;
        return BuildOutputOptions(s, src, Context(true)).optionText;
    };
    for (const Family& f : families) {
        for (int format : f.formats) {
            for (size_t k = 0; k < std::size(sourceRates); ++k) {
                SCOPED_TRACE(std::to_string(format) + " at " + sourceRates[k]);
                EXPECT_EQ(rOf(build(format, sourceRates[k], "")).toStdString(), f.r[k]);
            }
        }
    }

    struct Case {
        int format;
        const char* sourceRate;
        const char* entry;  // empty: "Keep Original"
        const char* r;
    };
    const Case cases[] = {
        // Rates that cannot be read.
        {0, "junk", "", "23.976"},
        {2, "0.5", "", "23.976"},
        {4, "300", "", "23.976"},
        {6, "junk", "", "23"},
        {1, "junk", "", "29.97"},
        // Slow sources and chosen entries stay as they are.
        {2, "11.5", "", "11.5"},
        {0, "8", "", "8"},
        {4, "25", "12", "12"},
        {1, "25", "10", "23.97"},
        {1, "24", "29.97", "29.97"},
        {1, "20", "", "23.97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + c.sourceRate + " " + c.entry);
        EXPECT_EQ(rOf(build(c.format, c.sourceRate, c.entry)).toStdString(), c.r);
    }
}

TEST(OutputOptions, LetterboxWorkedValues) {
    struct Case {
        int sw, sh, tw, th;
        const char* pad;
    };
    const Case cases[] = {
        {640, 360, 640, 480, "pad=640:480:0:60:black"},
        {720, 576, 1280, 720, "pad=1024:576:152:0:black"},
        {480, 640, 640, 480, "pad=852:640:186:0:black"},
        {320, 240, 1920, 1080, "pad=424:240:52:0:black"},
        {1920, 1080, 1280, 720, ""},
        {480, 480, 640, 480, "pad=640:480:80:0:black"},
        {360, 640, 320, 200, "pad=1024:640:332:0:black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        EXPECT_EQ(LetterboxFilter(c.sw, c.sh, c.tw, c.th).toStdString(), c.pad);
    }
    EXPECT_EQ(MakePadFilter(100, 50, 3, 3, 0, 0).toStdString(), "pad=100:54:0:2:black");
    EXPECT_EQ(MakePadFilter(100, 50, 1, 1, -4, 0).toStdString(), "");
    EXPECT_EQ(LetterboxFilter(0, 0, 640, 480).toStdString(), "");

    // Through the whole option text, with the aspect of the chosen size.
    OutputChoices s = Settings(6);
    Choose(s.frameSize, FrameSizeEntries(), "640x480");
    const QString o = BuildOutputOptions(s, Source(), Context(true)).optionText;
    EXPECT_TRUE(o.contains("-aspect 1.33333333333333")) << o.toStdString();
    EXPECT_TRUE(o.contains("-vf \"pad=640:480:0:60:black,scale=640:480\"")) << o.toStdString();
    // A chosen aspect entry gives way to the size's shape.
    Choose(s.aspectRatio, AspectRatioEntries(), "16:9");
    EXPECT_FALSE(BuildOutputOptions(s, Source(), Context(true)).optionText.contains("16:9"));
    // A source already of the target shape only scales.
    TList_item wide = Source();
    wide.Width = 1920;
    wide.Height = 1080;
    Choose(s.frameSize, FrameSizeEntries(), "1280x720");
    EXPECT_TRUE(BuildOutputOptions(s, wide, Context(true))
                    .optionText.endsWith("-aspect 1.77777777777778 -vf \"scale=1280:720\""));
}

TEST(OutputOptions, ThreeGppAndDiscs) {
    OutputChoices g = Settings(7);
    Choose(g.frameSize, ListsForProfile(7).frameSizes, "128x96");
    TList_item src = Source();
    src.Width = 320;
    src.Height = 240;
    EXPECT_EQ(BuildOutputOptions(g, src, Context(true)).optionText.toStdString(),
              " -b:v 1500k -b:a 12.2k -ac 1 -ar 8000 -r 25 -aspect 1.33333333333333"
              " -vf \"scale=128:96\"");

    OutputChoices dvd = Settings(11);
    EXPECT_EQ(dvd.norm.text, "NTSC");
    src.AspectRatio = 1.5f;
    OutputOptions o = BuildOutputOptions(dvd, src, Context(true));
    // A 1.5 picture in non-square pixels is shown at 4:3, with bars for the difference.
    EXPECT_EQ(o.optionText.toStdString(),
              " -b:v 1500k -target ntsc-dvd -aspect 1.33333333333333 -ac 2"
              " -vf \"pad=320:268:0:14:black\"");
    EXPECT_EQ(o.outputPath.toStdString(), "/v/clip_(new)_ntsc_dvd.mpg");

    OutputChoices vcd = Settings(10);
    Choose(vcd.norm, ListsForProfile(10).norms, "PAL");
    Choose(vcd.aspectRatio, AspectRatioEntries(), "4:3");
    o = BuildOutputOptions(vcd, src, Context(true));
    EXPECT_EQ(o.optionText.toStdString(),
              " -b:v 1500k -target pal-vcd -ac 2 -aspect 4:3 -vf \"pad=320:268:0:14:black\"");
    EXPECT_EQ(o.outputPath.toStdString(), "/v/clip_(new)_pal_vcd.mpg");
}

// A disc's fixed size takes a picture of another shape fitted in, never stretched: shown at
// 4:3 or 16:9, whichever is nearer (or the chosen aspect), with the bars that make up the
// difference, in the source's own pixels; a chosen size pads by the shown shape too.
TEST(OutputOptions, DiscsFitThePictureIntoTheirShape) {
    struct Case {
        int format;
        int width, height;
        float shown;         // the probed display aspect, -1 for square pixels
        const char* aspect;  // the chosen aspect entry, "" for Auto
        const char* options;
        const char* size = "";  // the chosen size, "" for Keep Original
    };
    const Case cases[] = {
        {11, 720, 1280, -1, "",
         " -b:v 1500k -target ntsc-dvd -aspect 1.33333333333333 -ac 2"
         " -vf \"pad=1704:1280:492:0:black\""},
        {11, 640, 480, -1, "", " -b:v 1500k -target ntsc-dvd -aspect 1.33333333333333 -ac 2"},
        {11, 1920, 1080, -1, "", " -b:v 1500k -target ntsc-dvd -aspect 1.77777777777778 -ac 2"},
        {11, 1920, 816, -1, "",
         " -b:v 1500k -target ntsc-dvd -aspect 1.77777777777778 -ac 2"
         " -vf \"pad=1920:1080:0:132:black\""},
        // A 16:9 DVD source stored in 720x480 needs no bars.
        {11, 720, 480, 1.7777778f, "",
         " -b:v 1500k -target ntsc-dvd -aspect 1.77777777777778 -ac 2"},
        {11, 640, 480, -1, "16:9",
         " -b:v 1500k -target ntsc-dvd -ac 2 -aspect 16:9"
         " -vf \"pad=852:480:106:0:black\""},
        {10, 720, 1280, -1, "",
         " -b:v 1500k -target ntsc-vcd -aspect 1.33333333333333 -ac 2"
         " -vf \"pad=1704:1280:492:0:black\""},
        // A chosen size pads by the shape the picture is shown at: a 16:9 DVD picture needs
        // no bars for 1280x720, a 4:3 PAL one (720x576) its side bars.
        {2, 720, 480, 1.7777778f, "",
         " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy -aspect 1.77777777777778"
         " -vf \"scale=1280:720\"",
         "1280x720"},
        {2, 720, 576, 1.3333334f, "",
         " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy -aspect 1.77777777777778"
         " -vf \"pad=960:576:120:0:black,scale=1280:720\"",
         "1280x720"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.width << "x" << c.height);
        OutputChoices s = Settings(c.format);
        if (*c.aspect) Choose(s.aspectRatio, AspectRatioEntries(), c.aspect);
        if (*c.size) Choose(s.frameSize, ListsForProfile(c.format).frameSizes, c.size);
        TList_item src = Source();
        src.Width = c.width;
        src.Height = c.height;
        src.AspectRatio = c.shown;
        EXPECT_EQ(BuildOutputOptions(s, src, Context(true)).optionText.toStdString(), c.options);
    }
}

TEST(OutputOptions, SmartFitVideoBitrate) {
    struct Case {
        const char* path;
        const char* codec;
        int format;
        const char* encoder;  // empty: "Auto"
        const char* rate;
    };
    const Case cases[] = {
        {"/v/a.mp4", "h264", 2, "", "1500"},      {"/v/a.mp4", "h264", 0, "", "3000"},
        {"/v/a.mp4", "h264", 0, "H264", "1500"},  {"/v/a.mp4", "h264", 3, "", "3000"},
        {"/v/a.mp4", "h264", 2, "MPEG4", "3000"}, {"/v/a.avi", "mpeg4", 2, "", "750"},
        {"/v/a.avi", "mpeg4", 0, "", "1500"},     {"/v/a.rmvb", "rv40", 0, "", "6000"},
        {"/v/a.rm", "rv40", 4, "", "3000"},       {"/v/a.avi", "mpeg4", 0, "H264", "750"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.codec + " " + std::to_string(c.format));
        OutputChoices s = Settings(c.format);
        if (*c.encoder) Choose(s.videoEncoder, ListsForProfile(c.format).videoEncoders, c.encoder);
        TList_item src = Source(c.path);
        src.VideoCodec = c.codec;
        EXPECT_TRUE(BuildOutputOptions(s, src, Context(true))
                        .optionText.startsWith(QStringLiteral(" -b:v %1k ").arg(c.rate)));
    }
}

TEST(OutputOptions, NoAudioAndUnreadableRates) {
    // An audio rate that is not a whole number drops every audio setting.
    TList_item src = Source();
    // Bit rate, channel count and audio codec all vanish from the text; the video part is
    // unaffected.
    src.AudioBitrateText = "96.5";
    EXPECT_EQ(BuildOutputOptions(Settings(2), src, Context(true)).optionText.toStdString(),
              " -b:v 1500k -r 25");
    // A silent video: the list gives "128" and an empty codec; the run adds a WAV input.
    TList_item silent = Source("/v/silent.mp4");
    silent.AudioChannels = -1;
    // Profile 0 would copy the aac of the base source. With the codec empty there is nothing to
    // copy, so no "-c:a" appears, and the channel count of -1 becomes stereo.
    silent.AudioCodec.clear();
    const QString o = BuildOutputOptions(Settings(0), silent, Context(true)).optionText;
    EXPECT_EQ(o.toStdString(), " -b:v 3000k -b:a 128k -ac 2 -r 25");
    // Microseconds in, seconds out, with two seconds added: 61.5 + 2 = 63.5. A length of zero
    // still gives a track of two seconds.
    EXPECT_EQ(SilentWavSeconds(61500000).toStdString(), "63.5");
    EXPECT_EQ(SilentWavSeconds(0).toStdString(), "2");
}

TEST(OutputOptions, OutputNames) {
    OutputChoices s = Settings(0);
    const TList_item src = Source("/v/clip.avi");
    EXPECT_EQ(
        BuildOutputOptions(s, src, Context(true, {"/v/clip_(new).avi", "/v/clip_(new_1).avi"}))
            .outputPath.toStdString(),
        "/v/clip_(new_2).avi");
    s.toNewFolder = true;
    s.outputFolder = "/out";
    OutputOptions o = BuildOutputOptions(s, src, Context(true));
    EXPECT_EQ(o.outputPath.toStdString(), "/out/clip_(new).avi");
    EXPECT_EQ(o.outputFolder.toStdString(), "/out/");
    s.outputFolder = "/out/";
    EXPECT_EQ(
        BuildOutputOptions(s, Source("/v/my.clip.mkv"), Context(true)).outputPath.toStdString(),
        "/out/my.clip_(new).avi");
    s.toNewFolder = false;
    EXPECT_EQ(BuildOutputOptions(s, Source("/v.d/noext"), Context(true)).outputPath.toStdString(),
              "/v.d/noext_(new).avi");
}

TEST(OutputOptions, ProfileLists) {
    EXPECT_EQ(ProfileExt(1), ".mpg");
    EXPECT_EQ(ProfileExt(7), ".3gp");
    EXPECT_EQ(ProfileExt(11), ".dvd");
    OutputChoices s;
    EXPECT_EQ(s.videoEncoder.text, "Auto");
    EXPECT_EQ(InitialVideoEncoderEntries().join(','), "Auto,DivX,XviD,H264,MPEG4");
    ApplyProfileChange(s, 1);
    EXPECT_EQ(s.norm.index, 2);
    EXPECT_EQ(s.norm.text, "NTSC");
    ApplyProfileChange(s, 7);
    EXPECT_EQ(s.frameSize.text, "176x144");
    EXPECT_EQ(s.norm.index, 0);
    ApplyProfileChange(s, 10);
    EXPECT_EQ(s.frameRate.text, "Auto");
    EXPECT_EQ(s.frameSize.text, "Auto");
    EXPECT_EQ(s.norm.text, "NTSC");
    EXPECT_EQ(ListsForProfile(4).videoEncoders.join(','), "Auto,H264,AVC1");
    EXPECT_EQ(ListsForProfile(3).audioEncoders.join(','), "Auto,WMAV1,WMAV2");
}

TEST(OutputOptions, TextHelpers) {
    EXPECT_EQ(DotDecimal(23.976).toStdString(), "23.976");
    // Fifteen significant digits, the form the "-aspect" values take; trailing zeros and an
    // unneeded point are left out, as the plain 2 shows.
    EXPECT_EQ(DotDecimal(4.0 / 3.0).toStdString(), "1.33333333333333");
    EXPECT_EQ(DotDecimal(2).toStdString(), "2");
    EXPECT_EQ(DotDecimal(1e20).toStdString(), "1..20");
    EXPECT_EQ(FormatClock(0).toStdString(), "00:00:00");
    // The clock cuts fractions off: 3723.999999 seconds is shown as 01:02:03, not rounded up to
    // 04.
    EXPECT_EQ(FormatClock(3723999999).toStdString(), "01:02:03");
    // Hours run past 99 without wrapping. The int64_t cast comes first because 100 * 3600 *
    // 1000000 does not fit in an int.
    EXPECT_EQ(FormatClock(int64_t(100) * 3600 * 1000000).toStdString(), "100:00:00");
    // Halves go to the even neighbour, so 2.5 falls to 2 and 3.5 rises to 4. ClipPercent rounds
    // the same way.
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(3.5), 4);
}

TEST(RunProgress, Arithmetic) {
    EXPECT_EQ(ClipPercent(5, 10), 50);
    // A position beyond the end is held at 100, while a negative position or a total that is not
    // positive gives no value at all.
    EXPECT_EQ(ClipPercent(15, 10), 100);
    EXPECT_EQ(ClipPercent(5, 0), std::nullopt);
    EXPECT_EQ(ClipPercent(5, -1), std::nullopt);
    EXPECT_EQ(ClipPercent(-5, 10), std::nullopt);
    EXPECT_EQ(ClipPercent(1, 200), 0);  // 0.5 rounds to the even 0
    EXPECT_EQ(ClipPercent(3, 200), 2);  // 1.5 rounds to 2
    // Three videos, the second half done; the last of four at 100 %.
    EXPECT_EQ(OverallPercent(50, 3, 1), 50);
    EXPECT_EQ(TrayIconIndex(OverallPercent(50, 3, 1)), 5);
    EXPECT_EQ(OverallPercent(100, 4, 3), 100);
    EXPECT_EQ(TrayIconIndex(OverallPercent(100, 4, 3)), 10);
    EXPECT_EQ(TrayHint("Current Clip [1/2]: /o/a.avi", "00:00:05", "??:??:??", 20),
              "Current Clip [1/2]: /o/a.avi\nElapsed time:00:00:05\nRemaining time:??:??:??\n"
              "20 % Processed");
}

TEST(RunProgress, RemainingClock) {
    // The estimate is kept by the caller and updated through the reference, so the calls below
    // depend on their order.
    int64_t remaining = 0;
    EXPECT_EQ(RemainingClockText(0, 100, 1000000, remaining).toStdString(), "??:??:??");
    // A quarter took 10 seconds, so the other three quarters need 10 * 75 / 25 = 30 seconds, kept
    // as 30000000 microseconds. At position 0 there is nothing to divide by, hence the question
    // marks above.
    EXPECT_EQ(RemainingClockText(25, 100, 10000000, remaining).toStdString(), "00:00:30");
    EXPECT_EQ(remaining, 30000000);
    // A full bar keeps showing the last estimate.
    EXPECT_EQ(RemainingClockText(100, 100, 20000000, remaining).toStdString(), "00:00:30");
    // A negative value stands for no estimate yet, so even a full bar shows question marks.
    remaining = -1;
    EXPECT_EQ(RemainingClockText(100, 100, 20000000, remaining).toStdString(), "??:??:??");
}

// A source whose sound bit rate cannot be read gets no sound settings, except the rate Flash
// needs: without it a 48 kHz source went to SWF at 48000 and the burn failed.
TEST(OutputOptions, FlashKeepsItsSoundRateWithoutASourceBitRate) {
    for (const int format : {8, 9, 2, 6}) {
        SCOPED_TRACE(format);
        TList_item src = Source();
        src.AudioBitrateText = "N/A";
        const QString o = BuildOutputOptions(Settings(format), src, Context(true)).optionText;
        EXPECT_EQ(o.contains(" -ar 44100"), format == 8 || format == 9) << o.toStdString();
        EXPECT_FALSE(o.contains(" -ac ")) << o.toStdString();
        EXPECT_FALSE(o.contains(" -c:a ")) << o.toStdString();
    }
}

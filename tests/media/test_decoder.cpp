// The decoder component on real clips made at test time: the information text, the stream
// facts against ffprobe, frame-by-frame decoding, seeking and the 32-bit pictures.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "ffpack/decoder.h"
#include "support/fixtures.h"

using testing_support::MakeClip;
using testing_support::MakeTestClip;
using testing_support::Probe;

namespace {

std::unique_ptr<ffpack::Decoder> NewDecoder() { return testing_support::LinkedMedia().decoder(); }

int64_t ProbeMicroseconds(const QString& path) {
    return std::llround(Probe(path, "format=duration").toDouble() * 1e6);
}

}  // namespace

TEST(Decoder, InformationTextHasTheListsShape) {
    const QString path = MakeTestClip("shape.mp4", 320, 240, 2.0, true);
    ASSERT_FALSE(path.isEmpty());
    auto d = NewDecoder();
    ASSERT_TRUE(d->openFile(path));
    const QString info = d->informationText();
    ASSERT_TRUE(info.endsWith("\r\n"));
    const QStringList lines = info.chopped(2).split("\r\n");
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains('\r') || line.contains('\n')) << line.toStdString();
    }
    EXPECT_EQ(lines.value(0), "File Name: " + path);
    EXPECT_TRUE(QRegularExpression("^File Size: \\d+(\\.\\d\\d)? (B|KB|MB|GB)$")
                    .match(lines.value(1))
                    .hasMatch())
        << lines.value(1).toStdString();

    const QRegularExpression duration(
        "^  Duration: (\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d), start: -?\\d+\\.\\d{6}, "
        "bitrate: (\\d+) kb/s$");
    QRegularExpressionMatch m;
    for (const QString& line : lines) {
        if (line.contains("Duration:")) m = duration.match(line);
    }
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    const int64_t shown = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
                           m.captured(3).toLongLong()) *
                              1000 +
                          m.captured(4).toLongLong();
    EXPECT_NEAR(double(shown), ProbeMicroseconds(path) / 1000.0, 1.0);
    EXPECT_EQ(m.captured(5).toLongLong(), Probe(path, "format=bit_rate").toLongLong() / 1000);

    // One line per stream: the codec's short name right after the label, then a comma.
    EXPECT_TRUE(info.contains(QRegularExpression("Stream #0:\\d+.*: Video: h264[ ,].*320x240")));
    EXPECT_TRUE(info.contains(QRegularExpression("Stream #0:\\d+.*: Audio: aac[ ,].*44100 Hz")));
    d->closeFile();
    EXPECT_EQ(d->informationText(), QString());
}

TEST(Decoder, StreamFactsAgreeWithFfprobe) {
    struct Case {
        QString path;
        bool audio;
    } cases[] = {
        {MakeTestClip("facts.mp4", 320, 240, 2.0, true), true},
        {MakeTestClip("facts_ntsc.mkv", 176, 144, 1.0, false, "30000/1001"), false},
        {MakeClip("facts.avi", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=15:d=1", "-f",
                                "lavfi", "-i", "sine=sample_rate=22050:d=1", "-ac", "2", "-c:v",
                                "mpeg4", "-b:v", "300k", "-c:a", "pcm_s16le"}),
         true},
    };
    auto d = NewDecoder();
    for (const Case& c : cases) {
        ASSERT_FALSE(c.path.isEmpty());
        ASSERT_TRUE(d->openFile(c.path)) << c.path.toStdString();
        const ffpack::VideoStreamFacts v = d->videoStreamFacts();
        EXPECT_EQ(v.width, Probe(c.path, "stream=width", "v:0").toInt());
        EXPECT_EQ(v.height, Probe(c.path, "stream=height", "v:0").toInt());
        const QStringList rate = Probe(c.path, "stream=r_frame_rate", "v:0").split('/');
        ASSERT_EQ(rate.size(), 2);
        EXPECT_DOUBLE_EQ(double(v.frameRateNum) / v.frameRateDen,
                         rate[0].toDouble() / rate[1].toDouble());
        const QString vbr = Probe(c.path, "stream=bit_rate", "v:0");
        if (vbr.toLongLong() > 0) {
            EXPECT_EQ(v.bitRate, vbr.toLongLong()) << c.path.toStdString();
        }
        EXPECT_NEAR(double(d->fileDuration()), double(ProbeMicroseconds(c.path)), 1.0);

        const ffpack::AudioStreamFacts a = d->audioStreamFacts();
        if (c.audio) {
            EXPECT_EQ(a.channels, Probe(c.path, "stream=channels", "a:0").toInt());
            EXPECT_EQ(a.sampleRate, Probe(c.path, "stream=sample_rate", "a:0").toInt());
            EXPECT_GT(a.bitRate, 0);
        } else {
            EXPECT_EQ(a.channels, -1);
            EXPECT_EQ(a.sampleRate, -1);
            EXPECT_EQ(a.bitRate, -1);
        }
    }
}

TEST(Decoder, AspectIsMinusOneWithoutSampleAspect) {
    // Raw video in a NUT container carries no sample aspect ratio at all.
    const QString plain =
        MakeClip("nosar.nut", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10:d=0.5", "-vf",
                               "setsar=0", "-c:v", "rawvideo"});
    const QString wide =
        MakeClip("sar.mkv", {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:d=0.2", "-vf",
                             "setsar=64/45", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(wide.isEmpty());
    auto d = NewDecoder();
    ASSERT_TRUE(d->openFile(plain));
    EXPECT_EQ(d->videoStreamFacts().aspectRatio, -1.0f);
    ASSERT_TRUE(d->openFile(wide));
    EXPECT_NEAR(d->videoStreamFacts().aspectRatio, 16.0 / 9.0, 1e-4);
}

TEST(Decoder, DecodesEveryFrameInOrderAndStopsAtTheEnd) {
    const QString path = MakeTestClip("frames.mkv", 160, 120, 1.0, true);
    ASSERT_FALSE(path.isEmpty());
    auto d = NewDecoder();
    ASSERT_TRUE(d->openFile(path));
    int frames = 0;
    QImage picture;
    int64_t first = 0;
    while (d->decodeNextFrame()) {
        // Times count from the start of the file, which the sound may open a little earlier.
        if (frames == 0) first = d->frameTime();
        EXPECT_EQ(d->frameTime(), first + int64_t(frames) * 40000) << frames;
        ++frames;
    }
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 40000);
    EXPECT_EQ(frames, 25);
    EXPECT_FALSE(d->decodeNextFrame());  // stays at the end
    // The last frame is still there to copy.
    ASSERT_TRUE(d->copyPicture(picture));
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
}

TEST(Decoder, SeekLandsOnTheFrameShownAtThatTime) {
    // A start time above zero (MPEG-TS) and a single key frame (mp4): times stay relative
    // to the start of the file and the seek decodes forward to the right frame.
    for (const QString& name : {QString("seek.mp4"), QString("seek.ts")}) {
        const QString path = MakeTestClip(name, 160, 120, 2.0, true);
        ASSERT_FALSE(path.isEmpty());
        auto d = NewDecoder();
        ASSERT_TRUE(d->openFile(path));
        std::vector<QImage> pictures;
        std::vector<int64_t> times;
        while (d->decodeNextFrame()) {
            QImage p;
            ASSERT_TRUE(d->copyPicture(p));
            pictures.push_back(p);
            times.push_back(d->frameTime());
        }
        ASSERT_EQ(pictures.size(), 50u) << name.toStdString();
        EXPECT_LT(std::abs(times.front()), 40000) << name.toStdString();

        for (int frame : {30, 0, 12, 49}) {
            ASSERT_TRUE(d->seek(times[frame])) << name.toStdString() << " " << frame;
            ASSERT_TRUE(d->decodeNextFrame());
            EXPECT_EQ(d->frameTime(), times[frame]) << name.toStdString() << " " << frame;
            QImage p;
            ASSERT_TRUE(d->copyPicture(p));
            EXPECT_EQ(p, pictures[frame]) << name.toStdString() << " " << frame;
            // Decoding goes on from there.
            if (frame + 1 < int(times.size())) {
                ASSERT_TRUE(d->decodeNextFrame());
                EXPECT_EQ(d->frameTime(), times[frame + 1]);
            }
        }
        // Past the end: the last frame stands for the position.
        EXPECT_TRUE(d->seek(60000000));
        EXPECT_TRUE(d->decodeNextFrame());
        EXPECT_EQ(d->frameTime(), times.back());
        EXPECT_FALSE(d->decodeNextFrame());
        // And back to the start, as the old-film loop does.
        ASSERT_TRUE(d->seek(0));
        ASSERT_TRUE(d->decodeNextFrame());
        EXPECT_EQ(d->frameTime(), times.front());
    }
}

TEST(Decoder, FirstPictureComesAtOnceAndDecodingStartsOverAfterIt) {
    struct Case {
        const char* name;
        QStringList args;
    } cases[] = {
        // H.264 with B pictures holds its first picture back behind the next ones.
        {"reorder.mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25:d=1", "-c:v", "libx264", "-bf", "3",
          "-pix_fmt", "yuv420p"}},
        {"first.avi",
         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=15:d=1", "-c:v", "mpeg4", "-bf", "2"}},
        {"first.ts",
         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:d=1", "-c:v", "libx264", "-pix_fmt",
          "yuv420p"}},
    };
    // The picture the decoder holds, null when there is none.
    const auto picture = [](ffpack::Decoder& d) {
        QImage p;
        d.copyPicture(p);
        return p;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeClip(c.name, c.args);
        ASSERT_FALSE(path.isEmpty());
        auto plain = NewDecoder();
        ASSERT_TRUE(plain->openFile(path));
        ASSERT_TRUE(plain->decodeNextFrame());
        const QImage first = picture(*plain);
        ASSERT_TRUE(plain->decodeNextFrame());
        const QImage second = picture(*plain);
        ASSERT_FALSE(first.isNull() || second.isNull());

        auto d = NewDecoder();
        ASSERT_TRUE(d->openFile(path));
        ASSERT_TRUE(d->decodeFirstPicture());
        EXPECT_EQ(picture(*d), first);
        // Without a seek, the next decode starts over: the first two pictures in order.
        ASSERT_TRUE(d->decodeNextFrame());
        EXPECT_EQ(picture(*d), first);
        ASSERT_TRUE(d->decodeNextFrame());
        EXPECT_EQ(picture(*d), second);
        // A seek after it works as ever.
        ASSERT_TRUE(d->openFile(path));
        ASSERT_TRUE(d->decodeFirstPicture());
        ASSERT_TRUE(d->seek(0));
        ASSERT_TRUE(d->decodeNextFrame());
        EXPECT_EQ(picture(*d), first);
    }
}

TEST(Decoder, FirstPictureOfAStreamCutMidwayComesFromTheNextKeyFrame) {
    // The file begins part-way into a picture: that first packet decodes to nothing on its
    // own, and the picture comes from further on.
    const QString whole =
        MakeClip("cut_whole.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:d=2", "-c:v",
                                  "libx264", "-g", "10", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(whole.isEmpty());
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Past the tables and the first few transport packets of the key frame.
    const QString cut = testing_support::WriteFile(whole + ".cut.ts", bytes.mid(188 * 12));
    auto d = NewDecoder();
    ASSERT_TRUE(d->openFile(cut));
    ASSERT_TRUE(d->decodeFirstPicture());
    QImage p;
    ASSERT_TRUE(d->copyPicture(p));
    EXPECT_EQ(p.size(), QSize(160, 120));
}

TEST(Decoder, PicturesAreOpaqueRgb32InTheRightColours) {
    struct Case {
        const char* name;
        QStringList args;
    } cases[] = {
        {"blue.mp4",
         {"-f", "lavfi", "-i", "color=c=0x3366CC:size=64x48:rate=25:d=0.4", "-pix_fmt", "yuv420p"}},
        // A source with its own alpha: RGB32 has no place for it.
        {"alpha.mov",
         {"-f", "lavfi", "-i", "color=c=0x3366CC@0.3:size=64x48:rate=25:d=0.4", "-vf",
          "format=rgba", "-c:v", "png"}},
    };
    for (const Case& c : cases) {
        const QString path = MakeClip(c.name, c.args);
        ASSERT_FALSE(path.isEmpty());
        auto d = NewDecoder();
        ASSERT_TRUE(d->openFile(path));
        ASSERT_TRUE(d->decodeNextFrame());
        // A picture of another size and format is replaced.
        QImage p(8, 8, QImage::Format_ARGB32);
        ASSERT_TRUE(d->copyPicture(p));
        ASSERT_EQ(p.size(), QSize(64, 48));
        ASSERT_EQ(p.format(), QImage::Format_RGB32);
        const QRgb px = p.pixel(32, 24);
        EXPECT_EQ(qAlpha(px), 255) << c.name;
        EXPECT_NEAR(qRed(px), 0x33, 4) << c.name;
        EXPECT_NEAR(qGreen(px), 0x66, 4) << c.name;
        EXPECT_NEAR(qBlue(px), 0xCC, 4) << c.name;
        // A picture of the right size is filled in place.
        const uchar* bits = p.constBits();
        ASSERT_TRUE(d->decodeNextFrame());
        ASSERT_TRUE(d->copyPicture(p));
        EXPECT_EQ(p.constBits(), bits);
    }
}

TEST(Decoder, NothingOpenIsHarmless) {
    auto d = NewDecoder();
    QImage p;
    d->closeFile();
    d->closeFile();
    EXPECT_FALSE(d->decodeNextFrame());
    EXPECT_FALSE(d->copyPicture(p));
    EXPECT_FALSE(d->seek(0));
    EXPECT_EQ(d->fileDuration(), -1);
    EXPECT_EQ(d->informationText(), QString());
    EXPECT_EQ(d->audioStreamFacts().channels, -1);
    EXPECT_EQ(d->videoStreamFacts().aspectRatio, -1.0f);
    EXPECT_FALSE(d->openFile(QString()));
    EXPECT_FALSE(d->openFile("/nonexistent/clip.mp4"));

    // A sound-only file opens (the container is fine) but yields no picture.
    const QString wav = MakeClip("only.wav", {"-f", "lavfi", "-i", "sine=d=0.5"});
    ASSERT_TRUE(d->openFile(wav));
    EXPECT_FALSE(d->decodeNextFrame());
    EXPECT_FALSE(d->copyPicture(p));
    EXPECT_EQ(d->audioStreamFacts().channels, 1);
    EXPECT_TRUE(d->informationText().contains("Audio: pcm_s16le"));
    EXPECT_FALSE(d->informationText().contains("Video: "));
}

// Damaged files through the decoder and the video list's probe, under AddressSanitizer:
// random byte flips, cut-off files and overwritten stretches of small real clips must be
// refused or probed, never crash, never hang, and never be changed on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

extern "C" {
#include <libavutil/log.h>
}

#include "core/probe.h"
#include "decoder.h"

namespace {

QTemporaryDir* gDir = nullptr;

QString MakeClip(const QString& name, const QStringList& args) {
    const QString out = gDir->path() + "/" + name;
    if (QFile::exists(out)) return out;
    QProcess p;
    p.start("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args << out);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return QString();
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Mutate(QByteArray bytes, std::mt19937& rng) {
    auto pick = [&rng](int n) { return int(rng() % uint32_t(std::max(1, n))); };
    const int kind = pick(5);
    if (kind == 0 || kind == 3) {  // scattered byte flips
        const int flips = 1 + pick(24);
        for (int i = 0; i < flips; ++i) bytes[pick(bytes.size())] = char(rng());
    }
    if (kind == 1 || kind == 3) bytes.truncate(pick(bytes.size()));  // cut off
    if (kind == 2) {  // an overwritten stretch, as from a bad sector
        const int at = pick(bytes.size());
        const int len = std::min<int>(1 + pick(512), bytes.size() - at);
        for (int i = 0; i < len; ++i) bytes[at + i] = char(kind == 2 && i % 2 ? 0xff : rng());
    }
    if (kind == 4) {  // a header field set to an extreme value
        const int at = pick(std::min<int>(bytes.size(), 4096));
        for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = char(0x7f + i % 2);
    }
    return bytes;
}

}  // namespace

TEST(DecoderFuzz, DamagedClipsAreRefusedOrProbedSafely) {
    const QStringList sources = {
        MakeClip("f.mp4", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:d=0.6", "-f", "lavfi",
                           "-i", "sine=d=0.6", "-pix_fmt", "yuv420p", "-g", "5"}),
        MakeClip("f.mkv", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:d=0.6", "-c:v",
                           "mpeg4", "-g", "5"}),
        MakeClip("f.avi", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:d=0.6", "-f", "lavfi",
                           "-i", "sine=d=0.6", "-c:v", "mjpeg", "-c:a", "pcm_s16le"}),
        MakeClip("f.ts",
                 {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:d=0.6", "-c:v", "mpeg2video"}),
    };
    for (const QString& s : sources) ASSERT_FALSE(s.isEmpty());

    const unsigned seed = qEnvironmentVariableIsSet("FUZZ_SEED")
                              ? qEnvironmentVariableIntValue("FUZZ_SEED")
                              : 20261215u;
    std::mt19937 rng(seed);
    ffpack::FfmpegDecoder decoder;
    decoder.setTimeLimit(std::chrono::milliseconds(3000));

    QElapsedTimer clock;
    clock.start();
    int probed = 0, accepted = 0;
    const int rounds = 800;
    for (int i = 0; i < rounds && clock.elapsed() < 35000; ++i) {
        const QString& source = sources[i % sources.size()];
        const QByteArray damaged = Mutate(ReadAll(source), rng);
        const QString path =
            gDir->path() + QString("/damaged_%1.%2").arg(i).arg(source.section('.', -1));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        QElapsedTimer one;
        one.start();
        QString why;
        const auto item = ProbeFile(decoder, path, why);
        ++probed;
        // The open, two decodes and the seek each have their own deadline.
        EXPECT_LT(one.elapsed(), 4 * 3000 + 2000) << "seed " << seed << " round " << i;
        if (item) {
            ++accepted;
            EXPECT_EQ(item->Thumbnail.size(), QSize(100, 80));
            EXPECT_EQ(item->SourcePath, path);
        } else {
            EXPECT_FALSE(why.isEmpty());
        }
        EXPECT_EQ(ReadAll(path), damaged) << "seed " << seed << " round " << i;
        EXPECT_EQ(decoder.informationText(), QString());  // closed afterwards
        QFile::remove(path);
    }
    std::printf("probed %d damaged files (%d accepted) in %lld ms, seed %u\n", probed, accepted,
                static_cast<long long>(clock.elapsed()), seed);
    EXPECT_GE(probed, 40);
}

TEST(DecoderFuzz, DeadlineAndSpecialFilesEndPromptly) {
    const QString clip =
        MakeClip("g.mp4", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:d=0.4"});
    ASSERT_FALSE(clip.isEmpty());
    ffpack::FfmpegDecoder decoder;
    decoder.setTimeLimit(std::chrono::milliseconds(0));
    EXPECT_FALSE(decoder.openFile(clip));  // no time at all: even a good file gives up

    decoder.setTimeLimit(std::chrono::milliseconds(3000));
    EXPECT_TRUE(decoder.openFile(clip));
    EXPECT_TRUE(decoder.decodeNextFrame());

    // A named pipe with no writer would block an open for ever.
    const QString fifo = gDir->path() + "/pipe.mp4";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(decoder.openFile(fifo));
    EXPECT_FALSE(decoder.openFile("/dev/zero"));
    EXPECT_FALSE(decoder.openFile(gDir->path()));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(decoder.decodeNextFrame());  // the failed opens closed the good file
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);  // damaged files make the libraries talk a lot
    QTemporaryDir dir;
    gDir = &dir;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The silent track writer: real WAV files written through its own encoder queue and checked
// byte by byte.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>

#include "core/app_state.h"
#include "core/silent_wav.h"
#include "support/fixtures.h"

using testing_support::LinkedMedia;
using testing_support::Probe;
using testing_support::TempDir;

namespace {

struct WavFacts {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int64_t frames = 0;
    int64_t notOne = 0;  // samples whose value is not 1
};

// Reads the RIFF header and the data chunk without any media library.
bool ReadWav(const QString& path, WavFacts& w) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray b = f.readAll();
    if (!b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return false;
    int pos = 12;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(pos, 4);
        const quint32 size = *reinterpret_cast<const quint32*>(b.constData() + pos + 4);
        const char* body = b.constData() + pos + 8;
        if (id == "fmt ") {
            w.channels = *reinterpret_cast<const quint16*>(body + 2);
            w.rate = int(*reinterpret_cast<const quint32*>(body + 4));
            w.bits = *reinterpret_cast<const quint16*>(body + 14);
        } else if (id == "data") {
            const int64_t bytes = std::min<int64_t>(size, b.size() - pos - 8);
            w.frames = bytes / 4;
            const auto* s = reinterpret_cast<const int16_t*>(body);
            for (int64_t i = 0; i < bytes / 2; ++i) w.notOne += s[i] != 1;
            return true;
        }
        pos += 8 + int(size) + int(size & 1);
    }
    return false;
}

bool WaitWhileBusy(const std::atomic<bool>& busy, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (busy && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return !busy;
}

class SilentWavTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.Media = LinkedMedia();
        state.DataFolder = TempDir() + "/data/";
        QDir().mkpath(state.DataFolder);
        ASSERT_TRUE(writer.FormCreate());
    }
    AppState state;
    std::atomic<bool> busy{false};
    TForm_WAVEFILE writer{state.Media, state.ProgramFolder, busy};
};

}  // namespace

// The length is the text given (the video's length plus two seconds), at 44100 Hz, stereo,
// 16-bit, every sample 1. Two writes in a row each wait for their own end.
TEST_F(SilentWavTest, WritesTheTrackToTheSampleAndWaitsForEachWrite) {
    struct Row {
        const char* seconds;
        int64_t frames;
    };
    const Row rows[] = {{"63.5", 2800350}, {"2", 88200}, {"2.04", 89964}};
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.seconds);
        const QString path = state.DataFolder + QString("temp%1.wav").arg(i++);
        ASSERT_TRUE(writer.WriteSilentWav(path, r.seconds));
        EXPECT_TRUE(busy);
        ASSERT_TRUE(WaitWhileBusy(busy));
        WavFacts w;
        ASSERT_TRUE(ReadWav(path, w));
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.frames, r.frames);
        EXPECT_EQ(w.notOne, 0);
    }
    EXPECT_EQ(Probe(state.DataFolder + "temp0.wav", "stream=codec_name", "a:0"), "pcm_s16le");
    // Late events of the finished writes never clear the flag of a new one.
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    EXPECT_FALSE(busy);
}

// Overwrites the file of an earlier run with the same list position.
TEST_F(SilentWavTest, OverwritesAnEarlierTrack) {
    const QString path = state.DataFolder + "temp5.wav";
    ASSERT_TRUE(writer.WriteSilentWav(path, "10"));
    ASSERT_TRUE(WaitWhileBusy(busy));
    ASSERT_TRUE(writer.WriteSilentWav(path, "2.5"));
    ASSERT_TRUE(WaitWhileBusy(busy));
    WavFacts w;
    ASSERT_TRUE(ReadWav(path, w));
    EXPECT_EQ(w.frames, 110250);
}

// The adapter fills whole blocks with 1 and ends after 550000 blocks.
TEST_F(SilentWavTest, AdapterEndsAfterItsLastBlock) {
    std::vector<int16_t> block(2048, 7);
    ffpack::TWaveInfo info;
    info.BlockSize = 4096;
    info.Channels = 2;
    info.SampleRate = 44100;
    info.BytesPerSample = 2;
    for (int64_t n : {int64_t(1), int64_t(550000)}) {
        info.BlocksRequested = n;
        std::fill(block.begin(), block.end(), 7);
        EXPECT_EQ(
            writer.WIAReadWaveData(&writer.WIA, reinterpret_cast<uint8_t*>(block.data()), info),
            4096);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 1; }));
    }
    info.BlocksRequested = 550001;
    EXPECT_LT(writer.WIAReadWaveData(&writer.WIA, reinterpret_cast<uint8_t*>(block.data()), info),
              0);
}

// A writer that cannot start leaves the flag clear and no task behind; one that fails while
// writing clears the flag too, and no file appears.
TEST_F(SilentWavTest, FailuresNeverLeaveTheFlagSet) {
    EXPECT_FALSE(writer.WriteSilentWav(state.DataFolder + "bad.wav", "soon"));
    EXPECT_FALSE(busy);
    EXPECT_EQ(writer.FFEncoder1->taskCount(), 0);

    const QString missing = TempDir() + "/no-such-folder/temp0.wav";
    ASSERT_TRUE(writer.WriteSilentWav(missing, "3"));
    ASSERT_TRUE(WaitWhileBusy(busy));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(writer.FFEncoder1->lastError().isEmpty());
}

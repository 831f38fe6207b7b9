// The frame scrubber on real clips, without windows: the first frame, seeks (with the walk back
// from the end), playback with its loop, pause and stop, requests that overtake each other,
// and files that will not open. The frames are compared with what the ffmpeg tool decodes at
// the same times. Also run under ThreadSanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/frame_scrubber.h"
#include "ffpack/ffpack.h"
#include "support/fixtures.h"

using testing_support::FrameAt;
using testing_support::MakeTestClip;
using testing_support::TempDir;

namespace {

constexpr int64_t kSec = 1000000;

struct Delivered {
    QImage picture;
    int64_t time = 0;
    FrameScrubber::Cause cause = FrameScrubber::Cause::Sought;
};

// A scrubber with its own decoder and everything it delivered, in order.
struct Rig {
    FrameScrubber scrubber{std::unique_ptr<ffpack::Decoder>(ffpack_create_decoder())};
    std::vector<Delivered> frames;
    int failures = 0;
    int stops = 0;

    Rig() {
        QObject::connect(&scrubber, &FrameScrubber::frame,
                         [this](const QImage& p, int64_t t, FrameScrubber::Cause c) {
                             frames.push_back({p, t, c});
                         });
        QObject::connect(&scrubber, &FrameScrubber::openFailed, [this] { ++failures; });
        QObject::connect(&scrubber, &FrameScrubber::playStopped, [this] { ++stops; });
    }
    // Waits for the next delivered frame; false when none came.
    bool next(int timeoutMs = 10000) {
        const size_t had = frames.size();
        return QTest::qWaitFor([&] { return frames.size() > had; }, timeoutMs);
    }
    const Delivered& last() const { return frames.back(); }
};

// Mean difference per channel between two pictures of the same size, 255 when they differ in
// size.
double Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            sum += std::abs(qRed(p[c]) - qRed(q[c])) + std::abs(qGreen(p[c]) - qGreen(q[c])) +
                   std::abs(qBlue(p[c]) - qBlue(q[c]));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

QString Clip() { return MakeTestClip("scrub.mp4", 160, 120, 2.0, false); }

}  // namespace

TEST(FrameScrubber, OpensSeeksAndWalksBackFromTheEnd) {
    const QString clip = Clip();
    ASSERT_FALSE(clip.isEmpty());
    Rig rig;
    EXPECT_FALSE(rig.scrubber.isOpen());
    rig.scrubber.open(clip, 2 * kSec);
    ASSERT_TRUE(rig.next());
    EXPECT_TRUE(rig.scrubber.isOpen());
    EXPECT_EQ(rig.last().cause, FrameScrubber::Cause::Opened);
    EXPECT_EQ(rig.last().time, 0);
    EXPECT_EQ(rig.last().picture.size(), QSize(160, 120));
    EXPECT_LT(Difference(rig.last().picture, FrameAt(clip, 0)), 4);

    // A seek shows the frame at that time, the one the ffmpeg tool finds there.
    const struct {
        int64_t time;
        int64_t earliest, latest;  // the frame's time stamp (the decoder lands within a frame)
    } seeks[] = {
        {1 * kSec, 1 * kSec - 40000, 1 * kSec + 40000},
        {500000, 460000, 540000},
        // Past the end: nothing decodes there, so the walk back finds the last frames.
        {5 * kSec, 2 * kSec - 200000, 2 * kSec},
        {2 * kSec, 2 * kSec - 200000, 2 * kSec},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.time);
        rig.scrubber.seek(s.time);
        ASSERT_TRUE(rig.next());
        EXPECT_EQ(rig.last().cause, FrameScrubber::Cause::Sought);
        EXPECT_GE(rig.last().time, s.earliest);
        EXPECT_LE(rig.last().time, s.latest);
        EXPECT_LT(Difference(rig.last().picture, FrameAt(clip, rig.last().time / 1e6)), 4);
    }

    // Seeks asked in a burst (a dragged knob): whatever shows in between, the newest shows
    // last.
    for (int i = 1; i <= 20; ++i) rig.scrubber.seek(i * 50000);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !rig.frames.empty() && rig.last().time >= 1 * kSec - 40000; }, 10000));
    QTest::qWait(200);
    EXPECT_GE(rig.last().time, 1 * kSec - 40000);
    EXPECT_LE(rig.last().time, 1 * kSec + 40000);
    EXPECT_EQ(rig.failures, 0);

    // Closed: a seek asked afterwards shows nothing.
    rig.scrubber.close();
    EXPECT_FALSE(rig.scrubber.isOpen());
    const size_t had = rig.frames.size();
    rig.scrubber.seek(0);
    QTest::qWait(300);
    EXPECT_EQ(rig.frames.size(), had);
}

TEST(FrameScrubber, PlaysLoopsPausesAndStops) {
    const QString clip = Clip();
    ASSERT_FALSE(clip.isEmpty());
    Rig rig;
    rig.scrubber.open(clip, 2 * kSec);
    ASSERT_TRUE(rig.next());
    rig.scrubber.setInterval(5);
    rig.scrubber.seek(1500000);
    ASSERT_TRUE(rig.next());
    rig.scrubber.play();
    EXPECT_TRUE(rig.scrubber.isPlaying());

    // Played frames move on, and after the last frame playback goes on from the start.
    const size_t from = rig.frames.size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (size_t i = from + 1; i < rig.frames.size(); ++i)
                if (rig.frames[i].time < rig.frames[i - 1].time) return true;
            return false;
        },
        20000));
    int64_t before = -1;
    bool looped = false;
    for (size_t i = from; i < rig.frames.size(); ++i) {
        EXPECT_EQ(rig.frames[i].cause, FrameScrubber::Cause::Played);
        if (rig.frames[i].time < before) {
            looped = true;
            EXPECT_LT(rig.frames[i].time, 200000);  // back at the start
        }
        before = rig.frames[i].time;
    }
    EXPECT_TRUE(looped);
    EXPECT_EQ(rig.stops, 0);

    // Paused: nothing more comes, also nothing that was already on its way.
    rig.scrubber.pause();
    EXPECT_FALSE(rig.scrubber.isPlaying());
    const size_t paused = rig.frames.size();
    QTest::qWait(300);
    EXPECT_EQ(rig.frames.size(), paused);

    // Playing again, then Stop: the frame at time zero, and playback ends.
    rig.scrubber.play();
    ASSERT_TRUE(rig.next());
    rig.scrubber.stop();
    EXPECT_FALSE(rig.scrubber.isPlaying());
    ASSERT_TRUE(rig.next());
    EXPECT_EQ(rig.last().cause, FrameScrubber::Cause::Sought);
    EXPECT_EQ(rig.last().time, 0);
    const size_t stopped = rig.frames.size();
    QTest::qWait(300);
    EXPECT_EQ(rig.frames.size(), stopped);

    // A newer open overtakes the frames of playback.
    rig.scrubber.play();
    rig.scrubber.open(clip, 2 * kSec);
    ASSERT_TRUE(rig.next());
    EXPECT_EQ(rig.last().cause, FrameScrubber::Cause::Opened);
    QTest::qWait(200);
    EXPECT_EQ(rig.last().cause, FrameScrubber::Cause::Opened);
    EXPECT_FALSE(rig.scrubber.isPlaying());
}

TEST(FrameScrubber, FilesThatDoNotOpen) {
    const QString text = TempDir() + "/not-a-video.mp4";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no video");
    f.close();
    for (const QString& path : {TempDir() + "/missing.mp4", text}) {
        SCOPED_TRACE(path.toStdString());
        Rig rig;
        rig.scrubber.open(path, kSec);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.failures == 1; }, 10000));
        EXPECT_FALSE(rig.scrubber.isOpen());
        rig.scrubber.seek(0);
        rig.scrubber.play();
        QTest::qWait(200);
        EXPECT_TRUE(rig.frames.empty());
    }
    // Without a decoder every open fails the same way.
    FrameScrubber none(nullptr);
    int failed = 0;
    QObject::connect(&none, &FrameScrubber::openFailed, [&] { ++failed; });
    none.open(Clip());
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed == 1; }, 5000));
}

// The work on each frame runs on the scrubber's thread and comes with the frame; a rework does
// it again on the frame shown last, with what the work reads now.
TEST(FrameScrubber, WorksOnEachFrameOffTheWindowsThreadAndAgainOnRequest) {
    const QString clip = Clip();
    ASSERT_FALSE(clip.isEmpty());
    std::atomic<int> shade{0};
    std::atomic<bool> onWindowThread{false};
    const std::thread::id window = std::this_thread::get_id();
    FrameScrubber scrubber(std::unique_ptr<ffpack::Decoder>(ffpack_create_decoder()), nullptr,
                           [&](const QImage& picture) {
                               if (std::this_thread::get_id() == window) onWindowThread = true;
                               QImage out(picture.size(), QImage::Format_RGB32);
                               out.fill(qRgb(shade, shade, shade));
                               return out;
                           });
    std::vector<std::pair<Delivered, QImage>> got;
    QObject::connect(&scrubber, &FrameScrubber::frame,
                     [&](const QImage& p, int64_t t, FrameScrubber::Cause c, const QImage& w) {
                         got.push_back({{p, t, c}, w});
                     });
    // Nothing open: a rework is answered with nothing.
    scrubber.rework();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrubber.settled(); }, 5000));
    EXPECT_TRUE(got.empty());

    scrubber.open(clip, 2 * kSec);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrubber.settled(); }, 10000));
    scrubber.seek(kSec);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrubber.settled(); }, 10000));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(qRed(got[1].second.pixel(5, 5)), 0);
    shade = 90;
    scrubber.rework();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrubber.settled(); }, 10000));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].first.cause, FrameScrubber::Cause::Sought);
    EXPECT_EQ(got[2].first.time, got[1].first.time);  // the same frame...
    EXPECT_EQ(got[2].first.picture, got[1].first.picture);
    EXPECT_EQ(qRed(got[2].second.pixel(5, 5)), 90);  // ...worked on again
    EXPECT_FALSE(onWindowThread);
}

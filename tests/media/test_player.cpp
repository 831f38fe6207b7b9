// The player end to end on small clips made at test time, sound through SDL's dummy driver.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <memory>
#include <mutex>
#include <vector>

#include "ffpack/ffpack.h"
#include "support/fixtures.h"

using ffpack::PlayState;
using testing_support::MakeClip;
using testing_support::MakeTestClip;
using testing_support::TempDir;

namespace {

// Everything the player reported, in the order it arrived on the event thread.
struct Recorder {
    // Handed to setEvents together with the callbacks. They capture this recorder by address, so
    // it has to stay in place while the player can still report.
    QObject context;
    std::vector<PlayState> states;
    std::vector<int64_t> positions;
    std::vector<QImage> pictures;
    // -1 in these three means that no fileOpen report has come yet.
    int64_t duration = -1;
    int width = -1;
    int height = -1;

    ffpack::PlayerEvents events() {
        ffpack::PlayerEvents e;
        e.fileOpen = [this](int64_t d, int w, int h) {
            duration = d;
            width = w;
            height = h;
        };
        e.position = [this](int64_t t) { positions.push_back(t); };
        e.state = [this](PlayState s) { states.push_back(s); };
        e.picture = [this](const QImage& p) {
            // Keep only a few: every kept picture pins one of the player's buffers.
            if (pictures.size() >= 3) pictures.erase(pictures.begin());
            // With three held, a fourth pushes out the oldest, so back() is the newest picture and
            // the vector stays at three or fewer.
            pictures.push_back(p);
        };
        return e;
    }
    // Looks at what was recorded since the last clear. A test that plays again clears states
    // first, or an old psStop would satisfy its wait at once.
    bool has(PlayState s) const {
        return std::find(states.begin(), states.end(), s) != states.end();
    }
    // The -1 for an empty list lies below every threshold the tests wait for, so no wait passes
    // before a position has come.
    int64_t lastPosition() const { return positions.empty() ? -1 : positions.back(); }
};

struct PlayerFixture : ::testing::Test {
    // Declared ahead of rec and so destroyed after it. TearDown therefore stops playback while the
    // recorder still exists.
    std::unique_ptr<ffpack::Player> player{ffpack_create_player()};
    Recorder rec;

    void SetUp() override {
        ASSERT_TRUE(player);
        player->setEvents(&rec.context, rec.events());
    }
    // Also runs when an ASSERT ended the test early, even the one in SetUp, hence the null check.
    void TearDown() override {
        if (player) player->stop(true);
    }
    // Runs the event loop while it waits, which is what lets the player's reports reach the
    // recorder; a plain sleep would deliver nothing. Returns true as soon as pred holds, false
    // once ms have passed.
    static bool waitFor(const std::function<bool()>& pred, int ms = 5000) {
        return QTest::qWaitFor(pred, ms);
    }
};

// Length and kind go into the name so that different clips get different files: Clip(3.0) is
// clip_3_av.mkv, Clip(1.0, false) is clip_1_v.mkv.
QString Clip(double seconds = 1.0, bool audio = true) {
    const QString name = QString("clip_%1_%2.mkv").arg(seconds).arg(audio ? "av" : "v");
    return MakeTestClip(name, 160, 120, seconds, audio);
}

}  // namespace

TEST_F(PlayerFixture, PlaysToTheEndWithStatesAndPositionsInOrder) {
    const QString clip = Clip(1.0);
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(player->openAndPlay(clip));
    // These are read before the event loop has run again, so the names and indexes must be right
    // as soon as openAndPlay returns, whatever has been reported by then.
    EXPECT_EQ(player->currentFileName(), clip);
    EXPECT_GE(player->videoStreamIndex(), 0);
    EXPECT_GE(player->audioStreamIndex(), 0);
    EXPECT_FALSE(player->isPaused());

    ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psStop); }));
    // Comparing the whole list also catches a state reported twice or an extra one, which has()
    // would miss.
    EXPECT_EQ(rec.states,
              (std::vector<PlayState>{PlayState::psPlay, PlayState::psEnd, PlayState::psStop}));
    // Durations and positions are in microseconds: the 1 s clip should report 1000000, give or
    // take 100000.
    EXPECT_NEAR(double(rec.duration), 1e6, 1e5);
    EXPECT_EQ(rec.width, 160);
    EXPECT_EQ(rec.height, 120);
    ASSERT_GE(rec.positions.size(), 5u);
    EXPECT_TRUE(std::is_sorted(rec.positions.begin(), rec.positions.end()));
    EXPECT_LT(rec.positions.front(), 200000);
    EXPECT_GT(rec.positions.back(), 800000);
    EXPECT_GT(player->stats().shown, 5);

    // Closed at the end: nothing open, nothing shown.
    EXPECT_TRUE(player->isPaused());
    EXPECT_TRUE(player->currentFileName().isEmpty());
    EXPECT_EQ(player->videoStreamIndex(), -1);
    EXPECT_EQ(player->audioStreamIndex(), -1);
    EXPECT_TRUE(player->currentPicture().isNull());
}

// Wall time is the measure here. Each case must last as long as its longer stream plus the time
// spent paused, and the recorded states must match a list built up along the way.
TEST_F(PlayerFixture, EndsOnceTheLongerOfPictureAndSoundHasPlayed) {
    enum class Pause {
        none,
        atOnce,          // as the sound device is about to start with the first picture
        nearPictureEnd,  // while (almost) only sound is left
    };
    struct Case {
        const char* name;
        double picture;  // seconds
        double sound;
        Pause pause;
    };
    const Case cases[] = {
        {"sound longer", 0.4, 1.2, Pause::none},
        {"sound shorter", 1.2, 0.4, Pause::none},
        {"sound longer, paused at once", 0.4, 1.2, Pause::atOnce},
        {"sound longer, paused near the picture's end", 0.4, 1.2, Pause::nearPictureEnd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = MakeClip(
            QString("picture_%1_sound_%2.mkv").arg(c.picture).arg(c.sound),
            {"-f", "lavfi", "-i",
             QString("testsrc2=size=160x120:rate=25:duration=%1").arg(c.picture), "-f", "lavfi",
             "-i", QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(c.sound),
             "-pix_fmt", "yuv420p"});
        ASSERT_FALSE(clip.isEmpty());
        // The player and recorder serve all the cases, so what the previous one left is dropped
        // before the next opens.
        rec.states.clear();
        rec.positions.clear();
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(player->openAndPlay(clip));
        std::vector<PlayState> expected{PlayState::psPlay};
        qint64 held = 0;
        if (c.pause != Pause::none) {
            if (c.pause == Pause::nearPictureEnd) {
                // For the 0.4 s picture this waits for 300000. Frames come 40000 apart and the
                // last starts at 360000, so hardly any picture is left while about 0.8 s of sound
                // remains.
                ASSERT_TRUE(
                    waitFor([&] { return rec.lastPosition() >= c.picture * 1e6 - 100000; }));
            }
            QElapsedTimer pause;
            pause.start();
            player->pause();
            // A paused device takes no sound, so the end waits for it.
            EXPECT_FALSE(waitFor([&] { return rec.has(PlayState::psEnd); }, 600));
            player->resume();
            // Measured rather than taken as 600 ms, since the wait and the two calls may take
            // longer. Both time bounds below move by this amount.
            held = pause.elapsed();
            expected.insert(expected.end(), {PlayState::psPause, PlayState::psResume});
        }
        ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psStop); }));
        // In milliseconds, like the timer: 0.4 s and 1.2 s give 1200. With 600 held, the run must
        // take at least 1700 ms and less than 3300; the wide upper margin leaves room for opening
        // and closing.
        const qint64 longer = qint64(1000 * std::max(c.picture, c.sound));
        EXPECT_GE(timer.elapsed(), longer + held - 100);
        EXPECT_LT(timer.elapsed(), longer + held + 1500);
        expected.insert(expected.end(), {PlayState::psEnd, PlayState::psStop});
        EXPECT_EQ(rec.states, expected);
        // The picture plays to its own end either way.
        EXPECT_GT(rec.lastPosition(), int64_t(c.picture * 1e6) - 200000);
    }
}

TEST_F(PlayerFixture, PauseHoldsThePositionAndResumeGoesOnFromIt) {
    ASSERT_TRUE(player->openAndPlay(Clip(3.0)));
    ASSERT_TRUE(waitFor([&] { return rec.lastPosition() >= 400000; }));
    player->pause();
    EXPECT_TRUE(player->isPaused());
    player->pause();  // only acts while playing
    // isPaused() changes with the call itself, but the psPause report needs the event loop to run.
    ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psPause); }));
    QTest::qWait(100);  // a frame already on its way may still arrive
    const int64_t held = rec.lastPosition();
    const QImage still = player->currentPicture();
    QTest::qWait(400);
    EXPECT_EQ(rec.lastPosition(), held);
    // Equal cache keys mean the very same image data, so no new picture took its place during the
    // wait, not even one that looks alike.
    EXPECT_EQ(player->currentPicture().cacheKey(), still.cacheKey());

    // The count doubles as the index of the first position reported after resuming.
    const size_t before = rec.positions.size();
    player->resume();
    player->resume();  // only acts while paused
    ASSERT_TRUE(waitFor([&] { return rec.positions.size() > before + 2; }));
    // Later than the held position, so the frame is not reported again, but by less than 0.25 s.
    // The pause lasted at least 0.5 s, so a clock that had run on through it would overshoot this
    // bound.
    EXPECT_GT(rec.positions[before], held);
    EXPECT_LT(rec.positions[before], held + 250000);
    // One psPause and one psResume show that the repeated calls had no effect.
    EXPECT_EQ(rec.states,
              (std::vector<PlayState>{PlayState::psPlay, PlayState::psPause, PlayState::psResume}));
}

// At 25 frames a second the 4 s clip has 100 frames, and -g 100 lets a single key frame serve them
// all. A target in the middle is then reached by decoding forward from far before it.
TEST_F(PlayerFixture, SeekLandsNearTheTargetWhilePlayingAndWhilePaused) {
    // Sparse key frames: landing near the target needs more than a key-frame jump.
    const QString clip =
        MakeClip("sparse_keys.mkv",
                 {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f", "lavfi",
                  "-i", "sine=frequency=300:duration=4", "-g", "100", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(player->openAndPlay(clip));
    ASSERT_TRUE(waitFor([&] { return rec.lastPosition() >= 100000; }));

    player->seek(2500000);
    ASSERT_TRUE(waitFor([&] { return rec.lastPosition() >= 2400000; }));
    // Playback goes on during the wait, so the last position may already be well past the target.
    // The first one at or beyond 2.4 s shows where the seek landed.
    auto firstAfter = std::find_if(rec.positions.begin(), rec.positions.end(),
                                   [](int64_t t) { return t >= 2400000; });
    EXPECT_LT(*firstAfter, 2600000);

    player->pause();
    ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psPause); }));
    player->seek(1000000);
    // Paused: the picture at the target is shown, and playback stays paused.
    ASSERT_TRUE(waitFor([&] { return std::abs(rec.lastPosition() - 1000000) < 100000; }));
    // Had playback started again, 300 ms would carry the position from 1.0 s to about 1.3 s,
    // outside the band checked next.
    QTest::qWait(300);
    EXPECT_LT(std::abs(rec.lastPosition() - 1000000), 100000);
    EXPECT_TRUE(player->isPaused());
    player->resume();
    // The last position was within 0.1 s of 1.0 s, so passing 1.2 s takes real progress from the
    // sought place.
    ASSERT_TRUE(waitFor([&] { return rec.lastPosition() > 1200000; }));
}

TEST_F(PlayerFixture, StopEndsPlaybackFromEveryStateWithoutHanging) {
    const QString clip = Clip(3.0);
    struct Case {
        const char* name;
        bool pauseFirst;
        bool seekFirst;
        bool wait;
    };
    const Case cases[] = {{"playing, waiting", false, false, true},
                          {"playing, not waiting", false, false, false},
                          {"paused, waiting", true, false, true},
                          {"paused, not waiting", true, false, false},
                          {"just sought, not waiting", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.states.clear();
        rec.positions.clear();
        ASSERT_TRUE(player->openAndPlay(clip));
        // A first position proves that playback is under way before it is disturbed.
        ASSERT_TRUE(waitFor([&] { return !rec.positions.empty(); }));
        if (c.pauseFirst) player->pause();
        // No wait follows, so stop arrives while the seek may still be pending.
        if (c.seekFirst) player->seek(2000000);
        QElapsedTimer timer;
        timer.start();
        player->stop(c.wait);
        // Most of the 3 s clip is still unplayed, so a stop that waited for its end would exceed
        // this.
        EXPECT_LT(timer.elapsed(), 1000);
        // The closed state must show at once even when stop was told not to wait; just the psStop
        // report comes later, through the event loop.
        EXPECT_TRUE(player->isPaused());
        EXPECT_EQ(player->videoStreamIndex(), -1);
        EXPECT_EQ(player->audioStreamIndex(), -1);
        EXPECT_TRUE(player->currentFileName().isEmpty());
        ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psStop); }));
        // Nothing of the stopped playback arrives afterwards.
        const size_t positions = rec.positions.size();
        QTest::qWait(200);
        EXPECT_EQ(rec.positions.size(), positions);
        EXPECT_EQ(rec.states.back(), PlayState::psStop);
    }
    // Stopping with nothing open is harmless and says nothing.
    rec.states.clear();
    player->stop(true);
    player->stop(false);
    QTest::qWait(50);
    EXPECT_TRUE(rec.states.empty());
}

TEST_F(PlayerFixture, HookDrawsIntoEveryFrameInTimeOrderAndItsDrawingIsShown) {
    std::mutex mutex;
    std::vector<int64_t> times;
    std::atomic<bool> keep{true};
    // The hook paints each frame red whatever the flag says, so the flag alone decides whether the
    // red is shown. The mutex and the atomic let it run on a different thread from the test body.
    player->setFrameHook([&](QImage& frame, int64_t t, bool& update) {
        EXPECT_EQ(frame.format(), QImage::Format_RGB32);
        frame.fill(QColor(255, 0, 0));
        update = keep.load();
        std::lock_guard lock(mutex);
        times.push_back(t);
    });
    ASSERT_TRUE(player->openAndPlay(Clip(1.0, false)));
    ASSERT_TRUE(waitFor([&] { return rec.pictures.size() >= 2; }));
    EXPECT_EQ(rec.pictures.back().pixel(80, 60), qRgb(255, 0, 0));
    EXPECT_EQ(player->currentPicture().pixel(10, 10), qRgb(255, 0, 0));

    // With the update flag cleared the frame is shown as decoded.
    keep = false;
    // A picture hooked before the flag changed may still arrive after this. Two new ones are
    // awaited and the newer is checked.
    rec.pictures.clear();
    ASSERT_TRUE(waitFor([&] { return rec.pictures.size() >= 2; }));
    EXPECT_NE(rec.pictures.back().pixel(80, 60), qRgb(255, 0, 0));

    ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psStop); }));
    std::lock_guard lock(mutex);
    EXPECT_GE(times.size(), 20u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_LT(times.front(), 50000);
}

TEST_F(PlayerFixture, DamagedOrForeignFilesEndCleanlyOrAreRefused) {
    // A file cut off in the middle plays what it has and ends.
    const QString whole = MakeTestClip("whole.mkv", 160, 120, 2.0, true);
    ASSERT_FALSE(whole.isEmpty());
    const QString cut = TempDir() + "/cut.mkv";
    {
        // The block closes both files, so the shortened copy is fully written before the player
        // opens it.
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data.left(data.size() / 2));
    }
    ASSERT_TRUE(player->openAndPlay(cut));
    ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psStop); }));
    EXPECT_TRUE(rec.has(PlayState::psEnd));
    EXPECT_FALSE(rec.positions.empty());

    // Not a video at all, or no file: refused, nothing reported, nothing left open.
    const QString text = TempDir() + "/notes.mp4";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a video\n");
    }
    rec.states.clear();
    EXPECT_FALSE(player->openAndPlay(text));
    EXPECT_FALSE(player->openAndPlay(TempDir() + "/missing.mp4"));
    // Gives a wrongly queued report the chance to arrive; without it the list would be empty in
    // any case.
    QTest::qWait(50);
    EXPECT_TRUE(rec.states.empty());
    EXPECT_EQ(player->videoStreamIndex(), -1);
}

TEST_F(PlayerFixture, PlaysWithoutSoundWhenThereIsNoSoundOrNoDevice) {
    // Picture only: paced by the wall clock.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(player->openAndPlay(Clip(1.0, false)));
    EXPECT_EQ(player->audioStreamIndex(), -1);
    ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psStop); }));
    // Small frames decode far faster than they play, so a player that did not pace them would
    // finish well before 0.8 s.
    EXPECT_GT(timer.elapsed(), 800);
    EXPECT_GT(rec.lastPosition(), 800000);

    // No usable sound device: the picture still plays to its end.
    rec.states.clear();
    rec.positions.clear();
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    // The result is kept and asserted after the driver is put back. An ASSERT here would leave the
    // test at once, with the unusable driver still set for later tests.
    const bool opened = player->openAndPlay(Clip(1.0, true));
    qputenv("SDL_AUDIODRIVER", driver);
    ASSERT_TRUE(opened);
    // The clip does have sound. Without a device it is reported like a picture-only one, and
    // opening still succeeds.
    EXPECT_EQ(player->audioStreamIndex(), -1);
    EXPECT_GE(player->videoStreamIndex(), 0);
    ASSERT_TRUE(waitFor([&] { return rec.has(PlayState::psStop); }));
    EXPECT_GT(rec.lastPosition(), 800000);
}

TEST(Sound, PlaysAWaveFileToItsEndThenFreesTheDeviceAndRefusesWhatIsNotOne) {
    const QString wav =
        MakeClip("chime.wav", {"-f", "lavfi", "-i", "sine=frequency=880:duration=0.2"});
    ASSERT_FALSE(wav.isEmpty());
    ASSERT_EQ(ffpack_sounds_playing(), 0);
    // Twice in a row: the first one's device is closed once it is heard, so the next plays too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer heard;
        heard.start();
        ASSERT_TRUE(ffpack_play_sound(wav));
        EXPECT_EQ(ffpack_sounds_playing(), 1);
        // The 3 s limit lies beyond the 2.2 s bound for this 0.2 s sound, so a missed end gets as
        // far as the check below and its clearer message.
        ASSERT_TRUE(QTest::qWaitFor([] { return ffpack_sounds_playing() == 0; }, 3000));
        EXPECT_GE(heard.elapsed(), 200) << "closed before the sound was heard";
        // Well before the bound kept for a device that stops taking sound (its length + 2 s).
        EXPECT_LT(heard.elapsed(), 2000) << "the end of the sound went unnoticed";
    }

    EXPECT_FALSE(ffpack_play_sound(TempDir() + "/missing.wav"));
    const QString bogus = TempDir() + "/bogus.wav";
    {
        QFile f(bogus);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Begins like a wave file but holds no usable format or samples, so a look at the opening
        // letters is not enough to refuse it.
        f.write("RIFF....WAVEjunk");
    }
    EXPECT_FALSE(ffpack_play_sound(bogus));
    EXPECT_EQ(ffpack_sounds_playing(), 0) << "a refused file left a device open";
}

// The batch service's outputs as the output window's run gets them: names taken when they are
// chosen, a stopped task's partial file kept under its name, nothing else left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/batch_service.h"
#include "ffpack/ffpack.h"
#include "support/fixtures.h"

using namespace testing_support;

namespace {

// Holds the conversion at a frame until released: the task cannot finish before the test
// stops it, however fast the machine.
struct Gate {
    int64_t at = 0;  // the frame's time
    std::mutex lock;
    std::condition_variable wake;
    bool reached = false;
    bool open = false;
};

class GateLayer : public TLayer {
  public:
    explicit GateLayer(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    void Paint(QImage&, bool, int64_t time) override {
        if (time < gate_->at) return;
        std::unique_lock hold(gate_->lock);
        gate_->reached = true;
        gate_->wake.wait(hold, [this] { return gate_->open; });
    }
    std::unique_ptr<TLayer> Clone() const override { return std::make_unique<GateLayer>(*this); }

  private:
    std::shared_ptr<Gate> gate_;
};

struct Batch {
    explicit Batch(const WatermarkSnapshot& watermark = WatermarkSnapshot())
        : media(LinkedMedia()), encoder(media.encoder()) {
        service = std::make_unique<BatchService>(*encoder, media, BuildDir(), wavBusy);
        service->begin(watermark, nullptr,
                       {&ffpack_default_encoder_name, &ffpack_encoder_available});
        QObject::connect(service.get(), &BatchService::taskEnded,
                         [this](const ffpack::TaskEndReport& r) { ended = r.taskIndex < 0; });
        QObject::connect(service.get(), &BatchService::logLine,
                         [this](const QString& line) { log += line + "\n"; });
    }
    MediaApi media;
    std::unique_ptr<ffpack::Encoder> encoder;
    std::atomic<bool> wavBusy{false};
    std::unique_ptr<BatchService> service;
    bool ended = false;
    QString log;  // the activity log's lines
};

std::string Names(const QString& dir) {
    return QDir(dir)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
        .join(' ')
        .toStdString();
}

}  // namespace

// Two runs planning the same video into one folder: each name is created when it is chosen,
// so the second run takes the next one; names not converted are given back.
TEST(BatchSafety, ANameIsTakenWhenItIsChosen) {
    const QString dir = MakeFolder("batch_names");
    TList_item item;
    item.SourcePath = "/videos/clip.mp4";
    item.ShortName = "clip.mp4";
    item.FrameRateText = "25";
    item.Width = 160;
    item.Height = 120;
    OutputSettings settings;
    settings.outputFolder = dir;
    settings.format = 0;
    Batch a, b;
    EXPECT_EQ(a.service->plan(settings, item).outputPath, dir + "/clip_(new).avi");
    EXPECT_EQ(b.service->plan(settings, item).outputPath, dir + "/clip_(new_1).avi");
    EXPECT_EQ(a.service->plan(settings, item).outputPath, dir + "/clip_(new_2).avi");
    EXPECT_EQ(Names(dir), "clip_(new).avi clip_(new_1).avi clip_(new_2).avi");
    a.service->discard();
    EXPECT_EQ(Names(dir), "clip_(new_1).avi");
    b.service.reset();
    EXPECT_EQ(Names(dir), "");
}

// The Stop button keeps what the stopped task wrote under its output name (nothing when it had
// written nothing yet); a command line that asks for nothing to be kept gets nothing.
TEST(BatchSafety, AStoppedTaskKeepsItsPartialFileOnlyWhenAsked) {
    const QString clip = MakeTestClip("batch_stop.mp4", 640, 360, 4.0, false);
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        int64_t stopAt;  // microseconds into the video
        bool keep;
        std::string left;
    };
    const Case cases[] = {
        {2000000, true, "stopped.avi"},
        {2000000, false, ""},
        {0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stopAt) + (c.keep ? " keep" : " drop"));
        const bool keep = c.keep;
        const QString dir = MakeFolder(QString("batch_stop_%1_%2").arg(c.stopAt).arg(keep));
        auto gate = std::make_shared<Gate>();
        gate->at = c.stopAt;
        WatermarkSnapshot watermark;
        watermark.Layers.push_back(std::make_unique<GateLayer>(gate));
        Batch batch(watermark);
        batch.service->setKeepStopped(keep);
        batch.service->setInputs({clip});
        BatchJob job;
        job.input = clip;
        job.output.outputPath = dir + "/stopped.avi";
        job.output.optionText = "-c:v mpeg4 -an";
        job.output.videoInputHook = true;
        ASSERT_TRUE(batch.service->queue(job));
        EXPECT_EQ(batch.service->outputFile(0), job.output.outputPath);
        ASSERT_TRUE(batch.service->start());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard hold(gate->lock);
                return gate->reached;
            },
            60000));
        batch.encoder->stop(false);
        {
            std::lock_guard hold(gate->lock);
            gate->open = true;
        }
        gate->wake.notify_all();
        ASSERT_TRUE(QTest::qWaitFor([&] { return batch.ended; }, 30000));
        EXPECT_EQ(Names(dir), c.left) << batch.log.toStdString();
        if (!c.left.empty()) {
            EXPECT_GT(QFileInfo(job.output.outputPath).size(), 0);
        }
    }
}

// A video without sound is queued once its silent track is written, and a video given after it
// waits its turn, so the tasks keep the order they were given in and start only when all are
// queued. A run given up while the track is written starts nothing and leaves nothing behind;
// so does a video refused once its turn comes, which is told with its place in the run.
TEST(BatchSafety, VideosWaitForASilentTrackInTheirTurn) {
    const QString mute = MakeTestClip("batch_mute.mp4", 160, 120, 1.0, false);
    const QString sound = MakeTestClip("batch_sound.mp4", 160, 120, 1.0, true);
    ASSERT_FALSE(mute.isEmpty() || sound.isEmpty());
    enum Ending { Written, GivenUp, Refused };
    for (const Ending ending : {Written, GivenUp, Refused}) {
        SCOPED_TRACE(ending);
        const QString dir = MakeFolder(QString("batch_wait_%1").arg(ending));
        Batch batch;
        batch.service->setInputs({mute, sound});
        QSignalSpy started(batch.service.get(), &BatchService::started);
        QSignalSpy ended(batch.service.get(), &BatchService::taskEnded);
        QSignalSpy refused(batch.service.get(), &BatchService::queueFailed);
        BatchJob silent;
        silent.input = mute;
        silent.output.outputPath = dir + "/mute.avi";
        silent.output.optionText = "-c:v mpeg4 -c:a mp2";
        silent.silentSeconds = SilentWavSeconds(1000000);
        silent.silentTrackPath =
            MakeFolder("batch_wait_tracks") + QString("/temp%1.wav").arg(ending);
        BatchJob plain = silent;
        plain.input = sound;
        plain.output.outputPath = dir + "/plain.avi";
        plain.silentSeconds.clear();
        plain.silentTrackPath.clear();
        // Refused: something is under the second video's name by the time its turn comes.
        if (ending == Refused) WriteFile(plain.output.outputPath, "kept");

        ASSERT_TRUE(batch.service->queue(silent));
        ASSERT_TRUE(batch.service->queue(plain));
        ASSERT_TRUE(batch.service->start());
        EXPECT_TRUE(batch.service->queuing());
        EXPECT_TRUE(batch.wavBusy);
        EXPECT_EQ(batch.encoder->taskCount(), 0);
        EXPECT_FALSE(batch.encoder->working());
        if (ending == GivenUp) {
            batch.service->abandon();
            EXPECT_FALSE(batch.service->queuing());
            EXPECT_FALSE(batch.wavBusy);
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(batch.log.contains("Run ended: 0 of 2 finished, 2 stopped"))
                << batch.log.toStdString();
        } else if (ending == Refused) {
            ASSERT_TRUE(refused.wait(30000)) << batch.log.toStdString();
            EXPECT_EQ(refused[0][0].toInt(), 1);
            EXPECT_EQ(refused[0][1].value<BatchFailure>().step, BatchFailure::OutputExists);
            EXPECT_TRUE(batch.log.contains("Not converted: " + sound)) << batch.log.toStdString();
        }
        if (ending != Written) {
            EXPECT_FALSE(batch.service->queuing());
            EXPECT_EQ(started.count(), 0);
            EXPECT_EQ(batch.encoder->taskCount(), 0);
            EXPECT_FALSE(batch.encoder->working());
            EXPECT_EQ(Names(dir), ending == Refused ? "plain.avi" : "") << batch.log.toStdString();
            continue;
        }
        ASSERT_TRUE(started.wait(30000)) << batch.log.toStdString();
        EXPECT_FALSE(batch.service->queuing());
        EXPECT_FALSE(batch.wavBusy);
        EXPECT_EQ(batch.encoder->taskCount(), 2);
        EXPECT_EQ(batch.service->outputFile(0), silent.output.outputPath);
        EXPECT_EQ(batch.service->outputFile(1), plain.output.outputPath);
        while (!batch.ended) ASSERT_TRUE(ended.wait(30000)) << batch.log.toStdString();
        EXPECT_TRUE(batch.log.contains("Run ended: 2 of 2 finished")) << batch.log.toStdString();
        EXPECT_EQ(Names(dir), "mute.avi plain.avi");
        // The whole track was there when its task read it: the output has sound to its end.
        EXPECT_EQ(Probe(silent.output.outputPath, "stream=codec_name", "a:0"), "mp2");
        EXPECT_NEAR(Probe(silent.output.outputPath, "stream=duration", "a:0").toDouble(), 1.0, 0.1);
        EXPECT_EQ(refused.count(), 0);
    }
}

// The batch service's outputs as the output window's run gets them: names taken when they are
// chosen, a stopped task's partial file kept under its name, nothing else left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <atomic>

#include "core/batch_service.h"
#include "ffpack/ffpack.h"
#include "support/fixtures.h"

using namespace testing_support;

namespace {

struct Batch {
    Batch() : media(LinkedMedia()), encoder(media.encoder()) {
        service = std::make_unique<BatchService>(*encoder, media, BuildDir(), wavBusy);
        service->begin(WatermarkSnapshot(), nullptr,
                       {&ffpack_default_encoder_name, &ffpack_encoder_available});
        QObject::connect(service.get(), &BatchService::progress,
                         [this](const ffpack::ProgressReport& r) { done = r.timeDone; });
        QObject::connect(service.get(), &BatchService::taskEnded,
                         [this](const ffpack::TaskEndReport& r) { ended = r.taskIndex < 0; });
    }
    MediaApi media;
    std::unique_ptr<ffpack::Encoder> encoder;
    std::atomic<bool> wavBusy{false};
    std::unique_ptr<BatchService> service;
    int64_t done = 0;
    bool ended = false;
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

// The Stop button keeps what the stopped task wrote under its output name; a command line that
// asks for nothing to be kept gets nothing.
TEST(BatchSafety, AStoppedTaskKeepsItsPartialFileOnlyWhenAsked) {
    const QString clip = MakeTestClip("batch_stop.mp4", 640, 360, 20.0, false);
    ASSERT_FALSE(clip.isEmpty());
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const QString dir = MakeFolder(keep ? "batch_stop_keep" : "batch_stop_drop");
        Batch batch;
        batch.service->setKeepStopped(keep);
        batch.service->setInputs({clip});
        BatchJob job;
        job.input = clip;
        job.output.outputPath = dir + "/stopped.avi";
        job.output.optionText = "-c:v mpeg4 -an";
        ASSERT_TRUE(batch.service->queue(job));
        EXPECT_EQ(batch.service->outputFile(0), job.output.outputPath);
        // Held at its first written picture, so it cannot finish before the stop.
        QObject::connect(batch.service.get(), &BatchService::progress,
                         [&](const ffpack::ProgressReport& r) {
                             if (r.timeDone > 0) batch.encoder->pause();
                         });
        ASSERT_TRUE(batch.service->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return batch.done > 0; }, 60000));
        batch.encoder->stop(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return batch.ended; }, 30000));
        if (keep) {
            EXPECT_EQ(Names(dir), "stopped.avi");
            EXPECT_GT(QFileInfo(job.output.outputPath).size(), 0);
        } else {
            EXPECT_EQ(Names(dir), "");
        }
    }
}

// The share of the cores: what a batch on a small and on a big machine takes at once, and that
// the files together keep every core busy.
#include <gtest/gtest.h>

#include "core/core_share.h"

namespace {

struct Machine {
    int cores, width, height, files, jobs;
};

}  // namespace

TEST(CoreShare, AutoJobsFitTheMachineAndThePictures) {
    const Machine cases[] = {
        // Two cores: one conversion already keeps them busy, whatever the picture.
        {2, 1280, 720, 16, 1},
        {2, 640, 360, 16, 1},
        {2, 3840, 2160, 3, 1},
        // Sixteen cores: several small pictures at once, fewer large ones, a 4K one alone.
        {16, 1280, 720, 16, 8},
        {16, 640, 360, 16, 8},
        {16, 1920, 1080, 16, 4},
        {16, 3840, 2160, 16, 1},
        // Never more at once than there are files; a list whose pictures are unknown (none
        // could be probed) still runs.
        {16, 1280, 720, 3, 3},
        {16, 0, 0, 16, 8},
        {1, 1280, 720, 16, 1},
    };
    for (const Machine& m : cases) {
        SCOPED_TRACE(testing::Message()
                     << m.cores << " cores, " << m.width << "x" << m.height << ", " << m.files);
        EXPECT_EQ(AutoJobs(m.cores, m.width, m.height, m.files), m.jobs);
    }
}

TEST(CoreShare, FilesSideBySideTakeEveryCore) {
    for (const int cores : {2, 15, 16}) {
        for (int jobs = 1; jobs <= cores; ++jobs) {
            SCOPED_TRACE(testing::Message() << cores << " cores, " << jobs << " jobs");
            const int threads = TaskThreads(cores, jobs);
            // Rounded up, not down: 15 cores for 8 files are 2 threads each, not 1.
            EXPECT_GE(threads * jobs, cores);
            EXPECT_LT((threads - 1) * jobs, cores);
            const int decoders = DecoderThreads(threads);
            EXPECT_GE(decoders, 1);
            EXPECT_LE(decoders, threads);
        }
    }
    EXPECT_EQ(TaskThreads(15, 8), 2);
    EXPECT_EQ(DecoderThreads(16), 4);
}

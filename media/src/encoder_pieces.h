// A long video on many cores: cut into pieces that are encoded side by side, each from a seek
// of its own, and joined into the one output without another encode.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "encoder_job.h"

namespace ffpack {

// Runs one task: in pieces when that pays (a long video, cores the encoder of one piece
// would leave idle) and the output allows it, else whole. The activity log is told which.
JobResult RunTask(const JobSpec& description, const JobControl& control, QString* error);

// The pieces a video of `lengthUs` microseconds is cut into when nothing else decides: as many
// as `threads` keep busy at `width` x `height`, none shorter than the shortest worth a seek.
// 1: the video stays whole.
int PieceCount(int threads, int width, int height, int64_t lengthUs);

}  // namespace ffpack

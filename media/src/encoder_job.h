// One conversion task from its inputs to its output file: demux, decode and the frame hook on
// one thread, filters, encoders and the muxer on another, so painting overlaps encoding.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "ffpack/encoder.h"
#include "ffpack/wave_input.h"
#include "options.h"

namespace ffpack {

struct JobInput {
    QString file;
    ParsedOptions options;
};

struct JobSpec {
    std::vector<JobInput> inputs;
    QString output;
    ParsedOptions options;
    bool hookSwitch = true;
};

struct JobControl {
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* paused = nullptr;  // reading holds while set
    VideoInputHook hook;                        // empty: no hook
    VideoHookRegion hookRegion;                 // empty: the hook gets whole frames
    VideoHookRows hookRows;                     // empty: region frames go to the hook whole
    // Time done and total time in microseconds, about every 500 ms.
    std::function<void(int64_t, int64_t)> progress;
    std::function<TWaveInputAdapter*(const QString&)> findWaveInput;
    // Notes worth telling the user that do not stop the task (a substituted encoder).
    std::function<void(const QString&)> note;
    // Asked once before the output file is created; waits while the caller holds the output
    // back, and false (a stop) ends the task with nothing written.
    std::function<bool()> mayCreateOutput;
    // Where a paused reader and the task's stop watcher sleep (both required): whoever clears
    // `paused` does it under `pauseLock` and wakes `pauseWake`, and whoever sets `stop` wakes
    // `pauseWake` under `pauseLock` after it, so resuming or stopping goes on at once.
    std::mutex* pauseLock = nullptr;
    std::condition_variable* pauseWake = nullptr;
};

enum class JobResult { Finished, Failed, Stopped };

JobResult RunJob(const JobSpec& description, const JobControl& control, QString* error);

}  // namespace ffpack

// One conversion task from its inputs to its output file: demux, decode and the frame hook on
// one thread, filters, encoders and the muxer on another, so painting overlaps encoding.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/codec_par.h>
}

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
    int pieces = 0;             // Encoder::setPieces
    std::vector<int64_t> cuts;  // microseconds of the source
};

struct JobControl {
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* paused = nullptr;  // reading holds while set
    VideoInputHook hook;                        // empty: no hook
    VideoHookRegion hookRegion;                 // empty: the hook gets whole frames
    VideoHookRows hookRows;                     // empty: region frames go to the hook whole
    VideoHookFork hookFork;                     // empty: a drawn video is converted whole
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

// What the pieces of a video converted in pieces hand on to the join that writes the output.
struct PieceVideo {
    PieceVideo();
    ~PieceVideo();
    PieceVideo(const PieceVideo&) = delete;
    PieceVideo& operator=(const PieceVideo&) = delete;
    AVCodecParameters* parameters = nullptr;  // of the piece's encoder
    AVRational timeBase{0, 1};                // of its packets
    AVRational frameRate{0, 1};
    std::vector<QString> files;  // Join: the pieces' packets, in order
};

// How the region of the first frame decides the way every piece draws, as it decides it for
// a video converted whole: the first piece tells the others.
struct PieceDrawWay {
    std::mutex lock;
    std::condition_variable decided;
    int way = -1;  // -1 not yet
};

// One part of a video converted in pieces.
struct JobPart {
    enum Kind { Whole, Piece, Join } kind = Whole;
    // Piece: the output frames from startUs up to endUs (microseconds of the source from its
    // start, -1: its end). The frame-rate filter is given the source frames from feedFromUs up
    // to feedToUs (-1: the end), a few frames more on each side, so that the frames it makes
    // about a cut are those it makes converting the whole; decoding starts at the key frame
    // before feedFromUs.
    int64_t startUs = 0;
    int64_t endUs = -1;
    int64_t feedFromUs = 0;
    int64_t feedToUs = -1;
    QString file;  // Piece: where its packets go
    std::shared_ptr<PieceVideo> video;
    std::shared_ptr<PieceDrawWay> drawWay;
    bool first = false;  // the piece that decides the draw way
};

// A piece (the video alone, its packets in `part.file`) or the join (the output, its video
// taken from the pieces' files, everything else as in a whole conversion).
JobResult RunJobPart(const JobSpec& description, const JobControl& control, const JobPart& part,
                     QString* error);

}  // namespace ffpack

// The decoder component built on libavformat, libavcodec and libswscale: one file at a
// time, the default video stream decoded frame by frame into 32-bit pictures.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>

#include "ffpack/decoder.h"
#include "picture_colour.h"
#include "upright.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace ffpack {

class FfmpegDecoder : public Decoder {
  public:
    FfmpegDecoder();
    ~FfmpegDecoder() override;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    bool openFile(const QString& path) override;
    bool decodeNextFrame(int streamIndex = -1) override;
    bool decodeFirstPicture() override;
    QString informationText() const override;
    AudioStreamFacts audioStreamFacts() const override;
    VideoStreamFacts videoStreamFacts() const override;
    int64_t fileDuration() const override;
    int64_t presentDuration(const QString& path) override;
    bool seek(int64_t time) override;
    int64_t frameTime() const override;
    bool copyPicture(QImage& picture) override;
    void closeFile() override;

    // How long opening, one decode or one seek may take before the file counts as broken.
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

  private:
    // Reads and decodes until a frame of the video stream comes out; false at the end of
    // the file, on a fatal error or when the deadline passes.
    bool receiveFrame();
    // Takes a freshly decoded frame as the current picture.
    void keepFrame(AVFrame* decoded);
    // The file's start time in microseconds, 0 when it does not tell.
    int64_t startTime() const;
    // Positions the demuxer at or before `target` (AV_TIME_BASE units, container clock)
    // and empties the codec.
    bool seekDemuxer(int64_t target);
    void armDeadline();
    static int interruptCallback(void* opaque);
    QString buildInformationText(const QString& path) const;
    int64_t frameTimeOf(const AVFrame* frame) const;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;  // the last decoded frame
    RgbConverter rgb_;
    UprightTurner upright_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    bool haveFrame_ = false;     // frame_ holds a picture
    bool pending_ = false;       // frame_ was decoded by a seek; the next decode hands it out
    bool rewindNeeded_ = false;  // decodeFirstPicture drained the codec mid-stream
    bool inputEnded_ = false;    // the demuxer reported the end; the codec is being drained
    int64_t frameTime_ = 0;
    QString info_;
    std::chrono::milliseconds timeLimit_{5000};
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace ffpack

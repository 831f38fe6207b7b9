// Decoder component: opens one file at a time, decodes the default video stream into
// 32-bit pictures and reports the facts the video list and the effects stage rely on.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

namespace ffpack {

struct AudioStreamFacts {
    int64_t bitRate = -1;  // bits per second, -1 when the file has no audio stream
    int channels = -1;
    int sampleRate = -1;
};

struct VideoStreamFacts {
    int64_t bitRate = -1;  // bits per second, 0 or -1 when unknown
    int width = 0;
    int height = 0;
    float aspectRatio = -1.0f;  // display aspect ratio, -1 when no sample aspect ratio
    int frameRateNum = 0;
    int frameRateDen = 1;
    // The first frame's timecode, "HH:MM:SS:FF" (";" before the frames when drop-frame), from
    // the video stream's, a timecode track's or the file's metadata; empty when none says.
    QString startTimecode;
    // When the file says it was made ("creation_time", ISO 8601 as written); empty when not.
    QString creationTime;
    QString dynamicRange;  // "HDR (PQ)" or "HDR (HLG)"; empty for SDR
    // Degrees, clockwise, the pictures are turned to stand upright (a phone's portrait video:
    // 90); width and height are the upright picture's.
    int turn = 0;
};

class Decoder {
  public:
    virtual ~Decoder() = default;

    // True when the container opens; the decoder then holds the file.
    virtual bool openFile(const QString& path) = 0;
    // Decodes the next frame of the default video stream (streamIndex -1).
    virtual bool decodeNextFrame(int streamIndex = -1) = 0;
    // Decodes the first picture of the default video stream straight after openFile, without
    // waiting for the pictures a reordering codec holds back behind it: the quick answer to
    // "does a picture decode?". Decoding goes on from there only after a seek.
    virtual bool decodeFirstPicture() = 0;
    // Multi-line information text, lines ending in "\r\n".
    virtual QString informationText() const = 0;
    virtual AudioStreamFacts audioStreamFacts() const = 0;
    virtual VideoStreamFacts videoStreamFacts() const = 0;
    // Duration of the file in microseconds, -1 when the file does not tell.
    virtual int64_t fileDuration() const = 0;
    // How long the pictures of `path` (any file, not the one open) last once every gap in
    // their time stamps is closed up, as the encoder closes them in a video without sound of
    // its own; microseconds, -1 when it cannot be told. Reads the whole file's packets.
    virtual int64_t presentDuration(const QString& path) {
        (void)path;
        return -1;
    }
    // Positions the next decode near `time` (microseconds from the start of the file).
    virtual bool seek(int64_t time) = 0;
    // Time stamp of the last decoded frame in microseconds from the start of the file.
    virtual int64_t frameTime() const = 0;
    // Copies the last decoded frame into `picture` (Format_RGB32) at its own size.
    virtual bool copyPicture(QImage& picture) = 0;
    // Releases the file; allowed when nothing is open.
    virtual void closeFile() = 0;
};

}  // namespace ffpack

// What the numbers of a decoded picture mean as colours, and how written pictures are tagged.
// One rule serves every conversion between a stream's YUV and the RGB32 frame, both ways: the
// player's frames, the decoder's pictures (thumbnails, the editors' still), the encoder's whole
// frames and its regions. A stream's own tags win; what it leaves out is guessed as FFmpeg's
// tools guess, so a picture looks here as it looks in any player.
#pragma once

#include <QString>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct AVCodecParameters;
struct SwsContext;

namespace ffpack {

struct PictureColour {
    AVColorSpace matrix = AVCOL_SPC_SMPTE170M;
    AVColorRange range = AVCOL_RANGE_MPEG;
    AVColorPrimaries primaries = AVCOL_PRI_SMPTE170M;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_SMPTE170M;

    bool full() const { return range == AVCOL_RANGE_JPEG; }
    bool operator==(const PictureColour&) const = default;
};

// The colour of a picture of `width` x `height` in `format` with the given tags (unspecified
// ones are guessed): BT.709 from 1280 pixels wide or more than 576 lines up, BT.601 below;
// full range only where the tags or a full-range pixel format (yuvj) say so, and never for
// an RGB picture.
PictureColour ColourOf(int width, int height, int format, AVColorSpace matrix, AVColorRange range,
                       AVColorPrimaries primaries, AVColorTransferCharacteristic transfer);
PictureColour ColourOf(const AVFrame* frame);
PictureColour ColourOf(const AVCodecParameters* stream);
// Writes the colour into the frame's tags, so every filter after it reads the same.
void TagFrame(AVFrame* frame, const PictureColour& colour);

// PQ (SMPTE ST 2084) and HLG (ARIB STD-B67), the transfers of HDR video.
bool IsHdr(AVColorTransferCharacteristic transfer);
// "HDR (PQ)", "HDR (HLG)", or empty for SDR.
QString HdrName(AVColorTransferCharacteristic transfer);

// The colour the output is written in: the source's, where the output carries colour tags;
// otherwise what a player guesses for an untagged picture of the output's size.
PictureColour OutputColour(const PictureColour& source, int width, int height, bool tagged);

// "BT.709 matrix, limited range, BT.709 primaries, BT.709 transfer", for the activity log.
QString DescribeColour(const PictureColour& colour);

// The luma weights of a matrix (R and B; G is the rest), as the region conversion uses them.
struct LumaWeights {
    double kr = 0.299;
    double kb = 0.114;
};
LumaWeights WeightsOf(AVColorSpace matrix);
// The matrix's name among the scale filter's out_color_matrix values.
const char* ScaleMatrixName(AVColorSpace matrix);
// The scale filter's options that write YUV in `colour` ("out_color_matrix=bt709:out_range=tv").
QString ScaleColourOptions(const PictureColour& colour);

// Converts decoded pictures to BGRA (the bytes of QImage::Format_RGB32) by their colour,
// keeping one libswscale context for as long as size, format and colour stay.
class RgbConverter {
  public:
    // `flags`: the libswscale filter; `threads`: slices converted at once (1: on the caller's
    // thread).
    explicit RgbConverter(int flags, int threads = 1) : flags_(flags), threads_(threads) {}
    ~RgbConverter();
    RgbConverter(const RgbConverter&) = delete;
    RgbConverter& operator=(const RgbConverter&) = delete;

    // Into memory of the frame's size, `stride` bytes a line.
    bool convert(const AVFrame* frame, uint8_t* bgra, int stride);
    // Into a BGRA frame with its own buffer, by slices on the converter's threads; an AVERROR
    // when it fails.
    int convert(const AVFrame* frame, AVFrame* bgra);
    // Drops the context (a file was closed).
    void reset();

  private:
    bool prepare(const AVFrame* frame);

    int flags_;
    int threads_;
    SwsContext* sws_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
    PictureColour colour_;
};

}  // namespace ffpack

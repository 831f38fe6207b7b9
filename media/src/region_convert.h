// Conversions between a rectangle of a planar 8-bit YUV picture and 32-bit BGRA pictures, for
// drawing into only part of a video frame. Going back, only chroma blocks whose pixels were
// changed are written, so every pixel that was not drawn on keeps its decoded value exactly.
#pragma once

#include <cstdint>

namespace ffpack {

// A colour matrix with its range, in 16.16 fixed point.
struct YuvMatrix {
    int32_t yOffset = 16;
    // YUV to RGB.
    int32_t fromY = 0, rFromV = 0, gFromU = 0, gFromV = 0, bFromU = 0;
    // RGB to YUV.
    int32_t yFromR = 0, yFromG = 0, yFromB = 0;
    int32_t uFromR = 0, uFromG = 0, uFromB = 0;
    int32_t vFromR = 0, vFromG = 0, vFromB = 0;
};

// From the matrix's luma weights of red and blue (green has the rest).
YuvMatrix MakeYuvMatrix(double kr, double kb, bool fullRange);

// Three planes; chroma samples cover chromaW x chromaH pixels (1 or 2 each).
struct YuvPlanes {
    uint8_t* data[3] = {};
    int stride[3] = {};
    int chromaW = 2;
    int chromaH = 2;
};

// The w x h pixels at (x, y) of `yuv` into `bgra` (`stride` bytes a line; its first pixel is
// the picture's (x, y)), and into `copy` too when one is given (the "before" of
// BgraToYuvChanged), in the same pass. x and y lie on the chroma grid. Alpha comes out as 255.
void YuvToBgra(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h, uint8_t* bgra,
               int stride, uint8_t* copy = nullptr, int copyStride = 0);

// Back from `bgra` into the same rectangle of `yuv`, but only for the chroma blocks in which
// some pixel differs from `before` (the picture as YuvToBgra made it). A changed block gets
// its own luma and the average colour of its pixels as chroma.
void BgraToYuvChanged(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
                      const uint8_t* bgra, int stride, const uint8_t* before, int beforeStride);

// Vector loops (AVX2, where the processor has it) or plain ones; both give the same bytes.
// On by default; tests turn it off to compare.
void SetRegionConvertWide(bool on);

}  // namespace ffpack

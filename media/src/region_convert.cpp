// Rectangle conversions between planar YUV and BGRA with integer arithmetic: nearest chroma on
// the way out and block averages on the way back, so that an untouched block converts back
// to itself and is simply left alone.
#include "region_convert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace ffpack {

namespace {

int32_t Fixed(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

inline uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline int Log2(int n) { return n >= 4 ? 2 : (n >= 2 ? 1 : 0); }

}  // namespace

YuvMatrix MakeYuvMatrix(bool bt709, bool fullRange) {
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double ys = fullRange ? 1.0 : 219.0 / 255.0;
    const double cs = fullRange ? 1.0 : 224.0 / 255.0;
    YuvMatrix m;
    m.yOffset = fullRange ? 0 : 16;
    m.fromY = Fixed(1.0 / ys);
    m.rFromV = Fixed(2.0 * (1.0 - kr) / cs);
    m.bFromU = Fixed(2.0 * (1.0 - kb) / cs);
    m.gFromU = Fixed(2.0 * kb * (1.0 - kb) / kg / cs);
    m.gFromV = Fixed(2.0 * kr * (1.0 - kr) / kg / cs);
    m.yFromR = Fixed(kr * ys);
    m.yFromG = Fixed(kg * ys);
    m.yFromB = Fixed(kb * ys);
    m.uFromR = Fixed(-kr / (2.0 * (1.0 - kb)) * cs);
    m.uFromG = Fixed(-kg / (2.0 * (1.0 - kb)) * cs);
    m.uFromB = Fixed(0.5 * cs);
    m.vFromR = Fixed(0.5 * cs);
    m.vFromG = Fixed(-kg / (2.0 * (1.0 - kr)) * cs);
    m.vFromB = Fixed(-kb / (2.0 * (1.0 - kr)) * cs);
    return m;
}

void YuvToBgra(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
               uint8_t* bgra, int stride) {
    const int shiftW = Log2(yuv.chromaW), shiftH = Log2(yuv.chromaH);
    for (int j = 0; j < h; ++j) {
        const uint8_t* ys = yuv.data[0] + std::ptrdiff_t(y + j) * yuv.stride[0] + x;
        const std::ptrdiff_t cj = std::ptrdiff_t((y + j) >> shiftH);
        const uint8_t* us = yuv.data[1] + cj * yuv.stride[1];
        const uint8_t* vs = yuv.data[2] + cj * yuv.stride[2];
        uint8_t* d = bgra + std::ptrdiff_t(j) * stride;
        for (int i = 0; i < w; ++i, d += 4) {
            const int ci = (x + i) >> shiftW;
            const int32_t c = (ys[i] - m.yOffset) * m.fromY + 32768;
            const int32_t u = us[ci] - 128, v = vs[ci] - 128;
            d[0] = Clamp((c + m.bFromU * u) >> 16);
            d[1] = Clamp((c - m.gFromU * u - m.gFromV * v) >> 16);
            d[2] = Clamp((c + m.rFromV * v) >> 16);
            d[3] = 255;
        }
    }
}

void BgraToYuvChanged(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
                      const uint8_t* bgra, int stride, const uint8_t* before, int beforeStride) {
    const int cw = yuv.chromaW, ch = yuv.chromaH;
    for (int j0 = 0; j0 < h; j0 += ch) {
        const int rows = std::min(ch, h - j0);
        const std::ptrdiff_t cj = std::ptrdiff_t((y + j0) / ch);
        uint8_t* us = yuv.data[1] + cj * yuv.stride[1];
        uint8_t* vs = yuv.data[2] + cj * yuv.stride[2];
        for (int i0 = 0; i0 < w; i0 += cw) {
            const int cols = std::min(cw, w - i0);
            bool changed = false;
            for (int r = 0; r < rows && !changed; ++r) {
                changed = std::memcmp(bgra + std::ptrdiff_t(j0 + r) * stride + std::ptrdiff_t(i0) * 4,
                                      before + std::ptrdiff_t(j0 + r) * beforeStride + std::ptrdiff_t(i0) * 4,
                                      size_t(cols) * 4) != 0;
            }
            if (!changed) continue;
            int32_t sumB = 0, sumG = 0, sumR = 0;
            for (int r = 0; r < rows; ++r) {
                const uint8_t* s = bgra + std::ptrdiff_t(j0 + r) * stride + std::ptrdiff_t(i0) * 4;
                uint8_t* yd = yuv.data[0] + std::ptrdiff_t(y + j0 + r) * yuv.stride[0] + x + i0;
                for (int c = 0; c < cols; ++c, s += 4) {
                    sumB += s[0];
                    sumG += s[1];
                    sumR += s[2];
                    yd[c] = Clamp(m.yOffset +
                                  ((m.yFromR * s[2] + m.yFromG * s[1] + m.yFromB * s[0] + 32768) >>
                                   16));
                }
            }
            // Blocks at the edges may hold 1 or 2 pixels: the counts stay powers of two.
            const int shift = 16 + Log2(rows * cols);
            const int32_t half = int32_t(1) << (shift - 1);
            const int ci = (x + i0) / cw;
            us[ci] = Clamp(128 + ((m.uFromR * sumR + m.uFromG * sumG + m.uFromB * sumB + half) >>
                                  shift));
            vs[ci] = Clamp(128 + ((m.vFromR * sumR + m.vFromG * sumG + m.vFromB * sumB + half) >>
                                  shift));
        }
    }
}

}  // namespace ffpack

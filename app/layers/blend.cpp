// Blending of a colour picture through a coverage mask into a frame, turned blending, tiling
// and the bilinear resize. These run for every layer of every frame: integer arithmetic over
// scanLine() rows, with the blend mode and the mask layout chosen once per call.
#include "layers/blend.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

bool Is32(const QImage& image) { return image.depth() == 32; }
bool IsGray(const QImage& image) {
    return image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Alpha8;
}

// A picture or mask in a layout the loops read directly; other formats are converted once.
const QImage& Readable32(const QImage& image, QImage& holder) {
    if (Is32(image)) return image;
    holder = image.convertToFormat(QImage::Format_RGB32);
    return holder;
}
const QImage& ReadableMask(const QImage& mask, QImage& holder) {
    if (Is32(mask) || IsGray(mask)) return mask;
    holder = mask.convertToFormat(QImage::Format_RGB32);
    return holder;
}

bool PrepareFrame(QImage& frame) {
    if (frame.isNull()) return false;
    if (!Is32(frame)) frame = frame.convertToFormat(QImage::Format_RGB32);
    return true;
}

template <int Mode>
inline int Apply(int s, int d) {
    if constexpr (Mode == bmNormal) {
        (void)d;
        return s;
    } else {
        return BlendModeValue(Mode, s, d);
    }
}

#if defined(__SSE2__)
// Normal blending of a run of pixels four at a time, with the very arithmetic of the plain
// loop: d + ((a * (s - d)) >> 8) per colour byte, a = coverage + opacity - 255, nothing where
// a <= 0 and the fourth byte left alone. The product is taken as the high half of
// (2 (s - d)) x (128 a), which is exact. Returns how many pixels it blended.
template <bool GrayMask>
int BlendNormalRun(const uchar* s, const uchar* m, uchar* d, int count, int bias) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i biasV = _mm_set1_epi16(static_cast<short>(bias));
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    int done = 0;
    for (; done + 4 <= count; done += 4, s += 16, d += 16) {
        __m128i aLo, aHi;
        if constexpr (GrayMask) {
            int32_t four;
            std::memcpy(&four, m + done, 4);
            // Each coverage byte for the three colour bytes of its pixel.
            const __m128i c8 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
            const __m128i c16 = _mm_unpacklo_epi16(c8, c8);  // c0 c0 c1 c1 c2 c2 c3 c3
            aLo = _mm_unpacklo_epi32(c16, c16);
            aHi = _mm_unpackhi_epi32(c16, c16);
        } else {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 4 * done));
            aLo = _mm_unpacklo_epi8(c, zero);
            aHi = _mm_unpackhi_epi8(c, zero);
        }
        aLo = _mm_and_si128(_mm_max_epi16(_mm_add_epi16(aLo, biasV), zero), colourLanes);
        aHi = _mm_and_si128(_mm_max_epi16(_mm_add_epi16(aHi, biasV), zero), colourLanes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(aLo, aHi), zero)) == 0xFFFF) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
        const __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
        const __m128i pLo =
            _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(sLo, dLo), 1), _mm_slli_epi16(aLo, 7));
        const __m128i pHi =
            _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(sHi, dHi), 1), _mm_slli_epi16(aHi, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_packus_epi16(_mm_add_epi16(dLo, pLo), _mm_add_epi16(dHi, pHi)));
    }
    return done;
}
#endif

#if defined(__x86_64__)
#define WIDE __attribute__((target("avx2")))
bool gBlendWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

// The same as BlendNormalRun, eight pixels at a time. Unpacking works within each 128-bit
// half: the low half of a register holds pixels 0, 1 | 4, 5, the high half 2, 3 | 6, 7, and
// the coverage is laid out to match.
template <bool GrayMask>
WIDE int BlendNormalRunWide(const uchar* s, const uchar* m, uchar* d, int count, int bias) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i biasV = _mm256_set1_epi16(static_cast<short>(bias));
    const __m256i colourLanes = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFLL);
    int done = 0;
    for (; done + 8 <= count; done += 8, s += 32, d += 32) {
        __m256i aLo, aHi;
        if constexpr (GrayMask) {
            int64_t eight;
            std::memcpy(&eight, m + done, 8);
            // c0..c3 | c4..c7 as 32-bit values, each then in both of its 16-bit halves.
            const __m256i c32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
            const __m256i c16 = _mm256_mullo_epi32(c32, _mm256_set1_epi32(0x00010001));
            aLo = _mm256_unpacklo_epi32(c16, c16);  // c0 x4, c1 x4 | c4 x4, c5 x4
            aHi = _mm256_unpackhi_epi32(c16, c16);  // c2 x4, c3 x4 | c6 x4, c7 x4
        } else {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + 4 * done));
            aLo = _mm256_unpacklo_epi8(c, zero);
            aHi = _mm256_unpackhi_epi8(c, zero);
        }
        aLo = _mm256_and_si256(_mm256_max_epi16(_mm256_add_epi16(aLo, biasV), zero), colourLanes);
        aHi = _mm256_and_si256(_mm256_max_epi16(_mm256_add_epi16(aHi, biasV), zero), colourLanes);
        if (_mm256_testz_si256(_mm256_or_si256(aLo, aHi), _mm256_or_si256(aLo, aHi))) continue;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i dLo = _mm256_unpacklo_epi8(dv, zero), dHi = _mm256_unpackhi_epi8(dv, zero);
        const __m256i sLo = _mm256_unpacklo_epi8(sv, zero), sHi = _mm256_unpackhi_epi8(sv, zero);
        const __m256i pLo = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(sLo, dLo), 1),
                                               _mm256_slli_epi16(aLo, 7));
        const __m256i pHi = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(sHi, dHi), 1),
                                               _mm256_slli_epi16(aHi, 7));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(d),
            _mm256_packus_epi16(_mm256_add_epi16(dLo, pLo), _mm256_add_epi16(dHi, pHi)));
    }
    return done;
}
#endif

// One row of blending: `count` pixels of the picture `s` through the mask `m` (one byte a pixel
// when grey, else four) into the frame `d`, with bias = opacity - 255.
template <int Mode, bool GrayMask>
void BlendRow(const uchar* s, const uchar* m, uchar* d, int count, int bias) {
    int i = 0;
    if constexpr (Mode == bmNormal) {
        auto skip = [&](int done) {
            i += done;
            s += 4 * done;
            d += 4 * done;
            m += (GrayMask ? 1 : 4) * done;
        };
#if defined(__x86_64__)
        if (gBlendWide) skip(BlendNormalRunWide<GrayMask>(s, m, d, count - i, bias));
#endif
#if defined(__SSE2__)
        skip(BlendNormalRun<GrayMask>(s, m, d, count - i, bias));
#endif
    }
    for (; i < count; ++i, s += 4, d += 4, m += GrayMask ? 1 : 4) {
        if constexpr (GrayMask) {
            const int a = m[0] + bias;
            if (a <= 0) continue;
            for (int c = 0; c < 3; ++c) {
                const int dv = d[c];
                d[c] = static_cast<uchar>(dv + ((a * (Apply<Mode>(s[c], dv) - dv)) >> 8));
            }
        } else {
            for (int c = 0; c < 3; ++c) {
                const int a = m[c] + bias;
                if (a <= 0) continue;
                const int dv = d[c];
                d[c] = static_cast<uchar>(dv + ((a * (Apply<Mode>(s[c], dv) - dv)) >> 8));
            }
        }
    }
}

// Into `band`, the rows of the frame from `top` on (band.height() of them, no further than
// frameHeight).
template <int Mode, bool GrayMask>
void BlendMaskedRows(const QImage& picture, const QImage& mask, QImage& band, int opacity, int x,
                     int y, int top, int frameHeight) {
    const int w = std::min(picture.width(), mask.width());
    const int h = std::min(picture.height(), mask.height());
    const int bottom = std::min(top + band.height(), frameHeight);
    const int i0 = std::max(0, -x);
    const int j0 = static_cast<int>(std::max<int64_t>(0, int64_t(top) - y));
    const int i1 = static_cast<int>(std::min<int64_t>(w, int64_t(band.width()) - x));
    const int j1 = static_cast<int>(std::min<int64_t>(h, int64_t(bottom) - y));
    if (i0 >= i1 || j0 >= j1) return;
    const int bias = opacity - 255;
    for (int j = j0; j < j1; ++j) {
        BlendRow<Mode, GrayMask>(picture.constScanLine(j) + 4 * i0,
                                 mask.constScanLine(j) + (GrayMask ? 1 : 4) * i0,
                                 band.scanLine(j + y - top) + 4 * (i0 + x), i1 - i0, bias);
    }
}

// Calls f(std::integral_constant<int, mode>) so that each mode gets its own loops; unknown modes
// blend as "Normal".
template <class F>
void WithBlendMode(int32_t mode, F&& f) {
    switch (mode) {
        case bmLinearDodge:
            return f(std::integral_constant<int, bmLinearDodge>{});
        case bmLinearBurn:
            return f(std::integral_constant<int, bmLinearBurn>{});
        case bmMultiply:
            return f(std::integral_constant<int, bmMultiply>{});
        case bmScreen:
            return f(std::integral_constant<int, bmScreen>{});
        case bmLighten:
            return f(std::integral_constant<int, bmLighten>{});
        case bmDarken:
            return f(std::integral_constant<int, bmDarken>{});
        case bmExclusion:
            return f(std::integral_constant<int, bmExclusion>{});
        case bmDifference:
            return f(std::integral_constant<int, bmDifference>{});
        default:
            return f(std::integral_constant<int, bmNormal>{});
    }
}

// The turn of a picture about its pivot, and the frame pixels it can reach: [X0, X1) x [Y0, Y1).
struct RotationFit {
    double Ct = 1, St = 0;  // cosine and sine of the turn
    double Ox = 0, Oy = 0;  // source position of the pivot
    int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
};

RotationFit FitRotation(int fw, int fh, int pw, int ph, bool centred, double turn, int cx, int cy) {
    RotationFit f;
    const double t = turn * M_PI / 180.0;
    f.Ct = std::cos(t);
    f.St = std::sin(t);
    // Source position of the pivot (cx, cy): the top-left corner, or when centred the picture
    // pixel that sits on the frame centre when the picture is centred in the frame.
    if (centred) {
        f.Ox = fw / 2 - (fw - pw) / 2;
        f.Oy = fh / 2 - (fh - ph) / 2;
    }
    // Only frame pixels whose source can land in the picture are visited: the box of the
    // picture's corners (grown by a pixel) mapped back into the frame.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (double sx : {-1.0 - f.Ox, pw - f.Ox}) {
        for (double sy : {-1.0 - f.Oy, ph - f.Oy}) {
            const double a = 2 * sx + 1, b = 2 * sy + 1;
            const double u = a * f.Ct + b * f.St;
            const double v = -a * f.St + b * f.Ct;
            const double fx = (u - 1) / 2 + cx, fy = (v - 1) / 2 + cy;
            minX = std::min(minX, fx);
            maxX = std::max(maxX, fx);
            minY = std::min(minY, fy);
            maxY = std::max(maxY, fy);
        }
    }
    f.X0 = static_cast<int>(std::max(0.0, std::floor(minX) - 2));
    f.X1 = static_cast<int>(std::min<double>(fw, std::ceil(maxX) + 3));
    f.Y0 = static_cast<int>(std::max(0.0, std::floor(minY) - 2));
    f.Y1 = static_cast<int>(std::min<double>(fh, std::ceil(maxY) + 3));
    return f;
}

QRect RotatedReach(const QImage& frame, int pw, int ph, bool centred, double turn, int cx, int cy) {
    const RotationFit f = FitRotation(frame.width(), frame.height(), pw, ph, centred, turn, cx, cy);
    return QRect(QPoint(f.X0, f.Y0), QPoint(f.X1 - 1, f.Y1 - 1)) & frame.rect();
}

// ---------------------------------------------------------------------------------------
// Resampling of a turned picture, in fixed point.
//
// Along a frame row the source position moves by (cos t, sin t) per pixel. It is worked out in
// floating point for the row's first pixel, as the turn's mapping gives it, and then stepped in
// 32.32 fixed point (the steps drift by less than a millionth of a pixel over a row). The
// position is rounded to the source pixel (i, j); the rest, -0.5 to 0.5, becomes an 11-bit
// weight. The four neighbours are mixed across (kept to 1/64 of a level), then down, rounded
// to the nearest level and clamped. The plain loop and the vector loop do exactly this, so they
// give the same bytes; against the same arithmetic in doubles a value can differ by one level
// where the exact result lies within a few hundredths of a level of a rounding edge.

constexpr int kPositionShift = 14;  // 32.32 to 14.18: 32 bits hold sources up to 8191 pixels
constexpr int kWeightShift = 7;     // 18 fraction bits to 11
constexpr int kWeightOne = 1 << 11;
// Sources up to this size take the vector loop.
constexpr int kWideSourceLimit = 8000;

inline int MixChannel(int p00, int p10, int p01, int p11, int wx0, int wx1, int wy0, int wy1) {
    const int top = (p00 * wx0 + p10 * wx1) >> 5;
    const int bottom = (p01 * wx0 + p11 * wx1) >> 5;
    const int r = (top * wy0 + bottom * wy1 + (1 << 16)) >> 17;
    return r < 0 ? 0 : (r > 255 ? 255 : r);
}

// What a turned blend reads. With a grey mask, colour and coverage come together in one 32-bit
// picture (the coverage in the fourth byte), so one load gives both; a per-channel mask is read
// apart. A tiled picture is read through its cell: Columns and Rows give each column's and
// row's place in it.
struct TurnSource {
    const uchar* Bits = nullptr;
    qsizetype Line = 0;
    const uchar* MaskBits = nullptr;  // per-channel masks only
    qsizetype MaskLine = 0;
    int Width = 0, Height = 0;  // of the whole (tiled) picture
    const int* Columns = nullptr;
    const int* Rows = nullptr;
};

// Resamples `count` frame pixels of a row from source position (x, y) (32.32) with steps
// (dx, dy) into colour (B, G, R and, with a grey mask, the coverage) and mask (one byte a
// pixel when grey, else four). Pixels whose source lies outside the picture get coverage 0.
template <bool Gray, bool Wrap>
void ResampleSpan(const TurnSource& src, int64_t x, int64_t y, int64_t dx, int64_t dy, int count,
                  uint32_t* colour, uchar* mask) {
    const int pw = src.Width, ph = src.Height;
    for (int k = 0; k < count; ++k, x += dx, y += dy) {
        const int64_t x18 = x >> kPositionShift, y18 = y >> kPositionShift;
        const int64_t i = (x18 + (1 << 17)) >> 18, j = (y18 + (1 << 17)) >> 18;
        if (i < 0 || j < 0 || i >= pw || j >= ph) {
            colour[k] = 0;
            if constexpr (Gray)
                mask[k] = 0;
            else
                std::memset(mask + 4 * k, 0, 4);
            continue;
        }
        const int fx = int((x18 - (i << 18) + (1 << (kWeightShift - 1))) >> kWeightShift);
        const int fy = int((y18 - (j << 18) + (1 << (kWeightShift - 1))) >> kWeightShift);
        const int wx0 = kWeightOne - fx, wy0 = kWeightOne - fy;
        int c0 = int(i), c1 = int(std::min<int64_t>(i + 1, pw - 1));
        int r0 = int(j), r1 = int(std::min<int64_t>(j + 1, ph - 1));
        if constexpr (Wrap) {
            c0 = src.Columns[c0];
            c1 = src.Columns[c1];
            r0 = src.Rows[r0];
            r1 = src.Rows[r1];
        }
        auto mix = [&](const uchar* bits, qsizetype line, int c) {
            const uchar* a = bits + r0 * line;
            const uchar* b = bits + r1 * line;
            return MixChannel(a[4 * c0 + c], a[4 * c1 + c], b[4 * c0 + c], b[4 * c1 + c], wx0, fx,
                              wy0, fy);
        };
        uchar out[4] = {0, 0, 0, 0};
        for (int c = 0; c < (Gray ? 4 : 3); ++c) out[c] = uchar(mix(src.Bits, src.Line, c));
        std::memcpy(colour + k, out, 4);
        if constexpr (Gray) {
            mask[k] = out[3];
        } else {
            for (int c = 0; c < 3; ++c) mask[4 * k + c] = uchar(mix(src.MaskBits, src.MaskLine, c));
            mask[4 * k + 3] = 0;
        }
    }
}

#if defined(__x86_64__)
// Positions of eight pixels in 14.18: bits 14 to 45 of each 32.32 position base + step. A
// logical shift leaves those bits as an arithmetic one would.
WIDE inline __m256i Fixed18(int64_t base, __m256i lowSteps, __m256i highSteps, __m256i lowDwords) {
    const __m256i b = _mm256_set1_epi64x(base);
    const __m256i lo = _mm256_srli_epi64(_mm256_add_epi64(b, lowSteps), kPositionShift);
    const __m256i hi = _mm256_srli_epi64(_mm256_add_epi64(b, highSteps), kPositionShift);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(lo, lowDwords),
                                     _mm256_permutevar8x32_epi32(hi, lowDwords), 0x20);
}

// p0 x w0 + p1 x w1 for each channel of pixels (0, 4), (1, 5), (2, 6) and (3, 7), in units of
// 1/64 of a level; w holds each pixel's weight pair as two 16-bit halves.
struct Across {
    __m256i P04, P15, P26, P37;
};
WIDE inline Across MixAcross(__m256i p0, __m256i p1, __m256i w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_unpacklo_epi8(p0, p1), hi = _mm256_unpackhi_epi8(p0, p1);
    Across a;
    a.P04 = _mm256_srai_epi32(
        _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), _mm256_shuffle_epi32(w, 0x00)), 5);
    a.P15 = _mm256_srai_epi32(
        _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), _mm256_shuffle_epi32(w, 0x55)), 5);
    a.P26 = _mm256_srai_epi32(
        _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), _mm256_shuffle_epi32(w, 0xAA)), 5);
    a.P37 = _mm256_srai_epi32(
        _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), _mm256_shuffle_epi32(w, 0xFF)), 5);
    return a;
}

// top x w0 + bottom x w1 rounded to whole levels (top and bottom fit 16 bits).
WIDE inline __m256i MixDown(__m256i top, __m256i bottom, __m256i w) {
    const __m256i pair = _mm256_or_si256(_mm256_and_si256(top, _mm256_set1_epi32(0xFFFF)),
                                         _mm256_slli_epi32(bottom, 16));
    return _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(pair, w), _mm256_set1_epi32(1 << 16)), 17);
}

// ResampleSpan for grey masks, eight pixels at a time with gathered loads. Returns how many
// pixels it did (a multiple of 8). The source must be at most kWideSourceLimit pixels a side.
template <bool Wrap>
WIDE int ResampleSpanWide(const TurnSource& src, int64_t x, int64_t y, int64_t dx, int64_t dy,
                          int count, uint32_t* colour, uchar* mask) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lastColumn = _mm256_set1_epi32(src.Width - 1);
    const __m256i lastRow = _mm256_set1_epi32(src.Height - 1);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i half = _mm256_set1_epi32(1 << 17);
    const __m256i weightHalf = _mm256_set1_epi32(1 << (kWeightShift - 1));
    const __m256i weightOne = _mm256_set1_epi32(kWeightOne);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i pixelsPerLine = _mm256_set1_epi32(static_cast<int>(src.Line / 4));
    const __m256i lowDwords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    // The fourth byte of each pixel to the front of its 128-bit half, then both halves together.
    const __m256i coverageBytes =
        _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7, 11, 15,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i coverageJoin = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    const __m256i stepLow = _mm256_setr_epi64x(0, dx, 2 * dx, 3 * dx);
    const __m256i stepHigh = _mm256_setr_epi64x(4 * dx, 5 * dx, 6 * dx, 7 * dx);
    const __m256i stepLowY = _mm256_setr_epi64x(0, dy, 2 * dy, 3 * dy);
    const __m256i stepHighY = _mm256_setr_epi64x(4 * dy, 5 * dy, 6 * dy, 7 * dy);
    const int* bits = reinterpret_cast<const int*>(src.Bits);
    int done = 0;
    for (; done + 8 <= count; done += 8, x += 8 * dx, y += 8 * dy) {
        const __m256i x18 = Fixed18(x, stepLow, stepHigh, lowDwords);
        const __m256i y18 = Fixed18(y, stepLowY, stepHighY, lowDwords);
        const __m256i i = _mm256_srai_epi32(_mm256_add_epi32(x18, half), 18);
        const __m256i j = _mm256_srai_epi32(_mm256_add_epi32(y18, half), 18);
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(i, minusOne), _mm256_cmpgt_epi32(j, minusOne)),
            _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_add_epi32(lastColumn, one), i),
                             _mm256_cmpgt_epi32(_mm256_add_epi32(lastRow, one), j)));
        if (_mm256_testz_si256(inside, inside)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour + done), zero);
            std::memset(mask + done, 0, 8);
            continue;
        }
        const __m256i fx = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_sub_epi32(x18, _mm256_slli_epi32(i, 18)), weightHalf),
            kWeightShift);
        const __m256i fy = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_sub_epi32(y18, _mm256_slli_epi32(j, 18)), weightHalf),
            kWeightShift);
        // Outside lanes are read from the picture's corner and dropped below.
        __m256i c0 = _mm256_min_epi32(_mm256_max_epi32(i, zero), lastColumn);
        __m256i r0 = _mm256_min_epi32(_mm256_max_epi32(j, zero), lastRow);
        __m256i c1 = _mm256_min_epi32(_mm256_add_epi32(c0, one), lastColumn);
        __m256i r1 = _mm256_min_epi32(_mm256_add_epi32(r0, one), lastRow);
        if constexpr (Wrap) {
            c0 = _mm256_i32gather_epi32(src.Columns, c0, 4);
            c1 = _mm256_i32gather_epi32(src.Columns, c1, 4);
            r0 = _mm256_i32gather_epi32(src.Rows, r0, 4);
            r1 = _mm256_i32gather_epi32(src.Rows, r1, 4);
        }
        const __m256i top = _mm256_mullo_epi32(r0, pixelsPerLine);
        const __m256i bottom = _mm256_mullo_epi32(r1, pixelsPerLine);
        const __m256i p00 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(top, c0), 4);
        const __m256i p10 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(top, c1), 4);
        const __m256i p01 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(bottom, c0), 4);
        const __m256i p11 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(bottom, c1), 4);
        // Weight pairs (w0, w1) as two 16-bit halves.
        const __m256i wx = _mm256_or_si256(_mm256_and_si256(_mm256_sub_epi32(weightOne, fx), low16),
                                           _mm256_slli_epi32(fx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_and_si256(_mm256_sub_epi32(weightOne, fy), low16),
                                           _mm256_slli_epi32(fy, 16));
        const Across upper = MixAcross(p00, p10, wx);
        const Across lower = MixAcross(p01, p11, wx);
        const __m256i m04 = MixDown(upper.P04, lower.P04, _mm256_shuffle_epi32(wy, 0x00));
        const __m256i m15 = MixDown(upper.P15, lower.P15, _mm256_shuffle_epi32(wy, 0x55));
        const __m256i m26 = MixDown(upper.P26, lower.P26, _mm256_shuffle_epi32(wy, 0xAA));
        const __m256i m37 = MixDown(upper.P37, lower.P37, _mm256_shuffle_epi32(wy, 0xFF));
        // Clamped to 0..255 by the saturating packs; pixels come out in order 0 to 7.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packus_epi32(m04, m15), _mm256_packus_epi32(m26, m37));
        const __m256i result = _mm256_and_si256(packed, inside);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour + done), result);
        const __m256i coverage =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(result, coverageBytes), coverageJoin);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(mask + done), _mm256_castsi256_si128(coverage));
    }
    return done;
}
#endif

}  // namespace

// Everything a turned blend reads, made ready once: the source and the pictures it points into.
struct TurnInput {
    QImage Combined;                 // grey masks: colour with the coverage in the fourth byte
    QImage Picture, Mask;            // per-channel masks: both 32-bit
    std::vector<int> Columns, Rows;  // tiled pictures: places in the cell
    TurnSource Source;
    bool Gray = true;
    bool Valid() const { return Source.Bits != nullptr; }
};

namespace {

// `picture` and `mask` (any formats) read as a width x height picture: the pair itself, or
// when `tiled` copies of the pair from the top-left corner.
TurnInput MakeTurnInput(const QImage& picture, const QImage& mask, int width, int height,
                        bool tiled) {
    TurnInput in;
    QImage ph, mh;
    const QImage& p = Readable32(picture, ph);
    const QImage& m = ReadableMask(mask, mh);
    const int cw = std::min(p.width(), m.width());
    const int ch = std::min(p.height(), m.height());
    if (cw <= 0 || ch <= 0 || width <= 0 || height <= 0) return in;
    in.Gray = IsGray(m);
    if (in.Gray) {
        in.Combined = QImage(cw, ch, QImage::Format_ARGB32);
        if (in.Combined.isNull()) return in;
        for (int y = 0; y < ch; ++y) {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(p.constScanLine(y));
            const uchar* k = m.constScanLine(y);
            uint32_t* o = reinterpret_cast<uint32_t*>(in.Combined.scanLine(y));
            for (int x = 0; x < cw; ++x) o[x] = (s[x] & 0x00FFFFFFu) | (uint32_t(k[x]) << 24);
        }
        in.Source.Bits = in.Combined.constBits();
        in.Source.Line = in.Combined.bytesPerLine();
    } else {
        in.Picture = p;
        in.Mask = m;
        in.Source.Bits = in.Picture.constBits();
        in.Source.Line = in.Picture.bytesPerLine();
        in.Source.MaskBits = in.Mask.constBits();
        in.Source.MaskLine = in.Mask.bytesPerLine();
    }
    if (tiled) {
        // Each column and row of the tiled picture is read from the cell, which stays small
        // enough to be read from the cache.
        in.Columns.resize(size_t(width));
        in.Rows.resize(size_t(height));
        for (int i = 0; i < width; ++i) in.Columns[size_t(i)] = i % cw;
        for (int j = 0; j < height; ++j) in.Rows[size_t(j)] = j % ch;
        in.Source.Columns = in.Columns.data();
        in.Source.Rows = in.Rows.data();
        in.Source.Width = width;
        in.Source.Height = height;
    } else {
        in.Source.Width = std::min(cw, width);
        in.Source.Height = std::min(ch, height);
    }
    return in;
}

// For every frame row the turned picture reaches: the frame columns [x0, x0 + count) where
// its source may lie, resampled into the thread's row buffers and handed to
// row(y, x0, count, colour, mask).
template <bool Gray, bool Wrap, class Row>
void ForTurnedRowsOf(const TurnSource& src, int fw, int fh, bool centred, double turn, int cx,
                     int cy, int top, int bottom, Row&& row) {
    const int pw = src.Width, ph = src.Height;
    if (pw <= 0 || ph <= 0) return;
    const RotationFit fit = FitRotation(fw, fh, pw, ph, centred, turn, cx, cy);
    if (fit.X0 >= fit.X1 || fit.Y0 >= fit.Y1) return;
    const double ct = fit.Ct, st = fit.St, ox = fit.Ox, oy = fit.Oy;
    constexpr double kOne = 4294967296.0;  // 2^32
    const int64_t dx = std::llround(ct * kOne), dy = std::llround(st * kOne);
    thread_local std::vector<uint32_t> colour;
    thread_local std::vector<uchar> mask;
    colour.resize(size_t(fw));
    mask.resize(size_t(fw) * (Gray ? 1 : 4));
#if defined(__x86_64__)
    const bool wide = Gray && gBlendWide && pw <= kWideSourceLimit && ph <= kWideSourceLimit;
#endif
    for (int y = std::max(fit.Y0, top); y < std::min(fit.Y1, bottom); ++y) {
        const double v = 2.0 * (y - cy) + 1;
        // Along a row sx and sy are linear in x: narrow the row to where both can round into
        // the picture (a pixel of slack each side; the exact test is the resampling's).
        const double bx = ((1.0 - 2.0 * cx) * ct - v * st - 1) / 2 + ox;
        const double by = ((1.0 - 2.0 * cx) * st + v * ct - 1) / 2 + oy;
        double lo = fit.X0, hi = fit.X1;
        auto narrow = [&](double a, double b, double limit) {
            if (std::abs(a) < 1e-12) {
                if (b < -0.5 || b > limit + 0.5) hi = lo - 1;
                return;
            }
            double e0 = (-0.5 - b) / a, e1 = (limit + 0.5 - b) / a;
            if (e0 > e1) std::swap(e0, e1);
            lo = std::max(lo, e0);
            hi = std::min(hi, e1);
        };
        narrow(ct, bx, pw - 1);
        narrow(st, by, ph - 1);
        if (hi < lo) continue;
        const int x0 = std::max(fit.X0, static_cast<int>(std::floor(lo)) - 1);
        const int x1 = std::min(fit.X1, static_cast<int>(std::ceil(hi)) + 2);
        if (x0 >= x1) continue;
        const double u = 2.0 * (x0 - cx) + 1;
        const int64_t sx = std::llround(((u * ct - v * st - 1) / 2 + ox) * kOne);
        const int64_t sy = std::llround(((u * st + v * ct - 1) / 2 + oy) * kOne);
        const int count = x1 - x0;
        int done = 0;
#if defined(__x86_64__)
        if (wide)
            done = ResampleSpanWide<Wrap>(src, sx, sy, dx, dy, count, colour.data(), mask.data());
#endif
        ResampleSpan<Gray, Wrap>(src, sx + done * dx, sy + done * dy, dx, dy, count - done,
                                 colour.data() + done, mask.data() + (Gray ? 1 : 4) * done);
        row(y, x0, count, colour.data(), mask.data());
    }
}

// The rows from `top` up to `bottom` of the turned picture.
template <class Row>
void ForTurnedRows(const TurnInput& in, int fw, int fh, bool centred, double turn, int cx, int cy,
                   int top, int bottom, Row&& row) {
    const bool wrap = in.Source.Columns != nullptr;
    if (in.Gray && wrap)
        ForTurnedRowsOf<true, true>(in.Source, fw, fh, centred, turn, cx, cy, top, bottom, row);
    else if (in.Gray)
        ForTurnedRowsOf<true, false>(in.Source, fw, fh, centred, turn, cx, cy, top, bottom, row);
    else if (wrap)
        ForTurnedRowsOf<false, true>(in.Source, fw, fh, centred, turn, cx, cy, top, bottom, row);
    else
        ForTurnedRowsOf<false, false>(in.Source, fw, fh, centred, turn, cx, cy, top, bottom, row);
}

// The turned blend itself: each resampled row blended straight into the frame, with the very
// loops of BlendMaskedMode.
// Into `band`, the rows it holds of the frame from `top` on.
void BlendTurned(const TurnInput& in, QImage& band, bool centred, double turn, int32_t mode,
                 int opacity, int cx, int cy, int top, int frameHeight) {
    if (!in.Valid() || !PrepareFrame(band)) return;
    const int bias = std::clamp(opacity, 0, 255) - 255;
    WithBlendMode(mode, [&](auto m) {
        constexpr int M = decltype(m)::value;
        ForTurnedRows(in, band.width(), frameHeight, centred, turn, cx, cy, top,
                      top + band.height(),
                      [&](int y, int x0, int count, const uint32_t* colour, const uchar* mask) {
                          uchar* d = band.scanLine(y - top) + 4 * x0;
                          const uchar* s = reinterpret_cast<const uchar*>(colour);
                          if (in.Gray)
                              BlendRow<M, true>(s, mask, d, count, bias);
                          else
                              BlendRow<M, false>(s, mask, d, count, bias);
                      });
    });
}

// A turned blend, or its note in the active recording when there is one.
void BlendOrNoteTurned(std::shared_ptr<const TurnInput> in, int width, int height, QImage& frame,
                       bool centred, double turn, int32_t mode, int opacity, int cx, int cy) {
    BlendRecording* r = BlendRecording::Active();
    if (!r) {
        BlendTurned(*in, frame, centred, turn, mode, opacity, cx, cy, 0, frame.height());
        return;
    }
    r->Note(RotatedReach(frame, width, height, centred, turn, cx, cy),
            [in = std::move(in), centred, turn, mode, opacity, cx, cy](QImage& band, int top,
                                                                       int frameHeight) {
                BlendTurned(*in, band, centred, turn, mode, opacity, cx, cy, top, frameHeight);
            });
}

}  // namespace

// A turned picture as TurnedBlend keeps it: for each frame row, the runs of pixels it covers,
// their colour and coverage packed one run after another. Only covered pixels are read and
// written when it is blended, so a turned pattern that leaves most of the frame alone costs
// about what a straight one does.
struct TurnedRuns {
    struct Run {
        int Y = 0, X = 0, Count = 0;
        size_t At = 0;  // first pixel in Colour (and Mask)
    };
    std::vector<Run> Runs;
    std::vector<uint32_t> Colour;
    std::vector<uchar> Mask;  // one byte a pixel when grey, else four
    bool Gray = true;
    QRect Reach;     // the box round the runs
    QRegion Region;  // the runs on whole chroma blocks, for recordings
};

namespace {

// Runs split where at least this many pixels in a row have no coverage; shorter gaps are
// blended along (at no effect) rather than paid for as another run.
constexpr int kRunGap = 32;

// The frame pixels the runs cover, widened to pairs of rows and to columns in eights: the
// encoder turns only this region into a picture and back. A video's chroma samples span at
// most two by two pixels, so every block a run touches is converted whole, as it would be in
// a rectangle round them all; and the conversion works on eight pixels at a time. A tiled
// pattern's gaps stay out of it.
QRegion RunsRegion(const std::vector<TurnedRuns::Run>& runs, QSize frame) {
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> spans;
    size_t k = 0;
    while (k < runs.size()) {
        const int band = runs[k].Y & ~1;
        spans.clear();
        for (; k < runs.size() && (runs[k].Y & ~1) == band; ++k) {
            const TurnedRuns::Run& r = runs[k];
            spans.emplace_back(r.X & ~7, std::min(frame.width(), (r.X + r.Count + 7) & ~7));
        }
        std::sort(spans.begin(), spans.end());
        const int height = std::min(2, frame.height() - band);
        int x0 = spans.front().first, x1 = spans.front().second;
        for (const auto& [a, b] : spans) {
            if (a > x1) {
                rects.emplace_back(x0, band, x1 - x0, height);
                x0 = a;
            }
            x1 = std::max(x1, b);
        }
        rects.emplace_back(x0, band, x1 - x0, height);
    }
    QRegion region;
    // Sorted by rows, then columns, in bands of one height and neither touching nor overlapping:
    // the form a region is built from directly.
    if (!rects.empty()) region.setRects(rects.data(), int(rects.size()));
    return region;
}

TurnedRuns MakeTurnedRuns(const TurnInput& in, QSize frame, bool centred, double turn, int cx,
                          int cy) {
    TurnedRuns out;
    out.Gray = in.Gray;
    const int maskBytes = in.Gray ? 1 : 4;
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    ForTurnedRows(in, frame.width(), frame.height(), centred, turn, cx, cy, 0, frame.height(),
                  [&](int y, int x0, int count, const uint32_t* colour, const uchar* mask) {
                      auto covered = [&](int k) {
                          if (in.Gray) return mask[k] != 0;
                          return (mask[4 * k] | mask[4 * k + 1] | mask[4 * k + 2]) != 0;
                      };
                      int k = 0;
                      while (k < count) {
                          while (k < count && !covered(k)) ++k;
                          if (k == count) break;
                          const int first = k;
                          int last = k, gap = 0;
                          for (; k < count && gap < kRunGap; ++k) {
                              if (covered(k)) {
                                  last = k;
                                  gap = 0;
                              } else {
                                  ++gap;
                              }
                          }
                          k = last + 1;
                          const int n = last + 1 - first;
                          out.Runs.push_back({y, x0 + first, n, out.Colour.size()});
                          out.Colour.insert(out.Colour.end(), colour + first, colour + first + n);
                          out.Mask.insert(out.Mask.end(), mask + maskBytes * first,
                                          mask + maskBytes * (first + n));
                          left = std::min(left, x0 + first);
                          right = std::max(right, x0 + last);
                          top = std::min(top, y);
                          bottom = std::max(bottom, y);
                      }
                  });
    if (!out.Runs.empty()) out.Reach = QRect(QPoint(left, top), QPoint(right, bottom));
    out.Region = RunsRegion(out.Runs, frame);
    return out;
}

// Into `band`, the runs on the rows it holds of the frame from `top` on; the runs lie in the
// order of their rows.
void BlendRuns(const TurnedRuns& runs, QImage& band, int32_t mode, int opacity, int top,
               int frameHeight) {
    if (runs.Runs.empty() || !PrepareFrame(band)) return;
    // The frame is the size the runs were made for (the key holds it); a recording may be
    // replayed into a smaller one.
    if (!runs.Reach.isEmpty() && !QRect(0, 0, band.width(), frameHeight).contains(runs.Reach))
        return;
    const int bottom = top + band.height();
    const int bias = std::clamp(opacity, 0, 255) - 255;
    const uchar* colour = reinterpret_cast<const uchar*>(runs.Colour.data());
    const uchar* mask = runs.Mask.data();
    // Thousands of runs a frame: the rows are found from the start, not asked for run by run.
    uchar* const bits = band.bits();
    const qsizetype bytesPerLine = band.bytesPerLine();
    const auto first =
        std::lower_bound(runs.Runs.begin(), runs.Runs.end(), top,
                         [](const TurnedRuns::Run& r, int row) { return r.Y < row; });
    WithBlendMode(mode, [&](auto modeTag) {
        constexpr int M = decltype(modeTag)::value;
        for (auto it = first; it != runs.Runs.end() && it->Y < bottom; ++it) {
            const TurnedRuns::Run& r = *it;
            uchar* d = bits + (r.Y - top) * bytesPerLine + 4 * r.X;
            if (runs.Gray)
                BlendRow<M, true>(colour + 4 * r.At, mask + r.At, d, r.Count, bias);
            else
                BlendRow<M, false>(colour + 4 * r.At, mask + 4 * r.At, d, r.Count, bias);
        }
    });
}

// Kept runs blended, or noted in the active recording when there is one.
void BlendOrNoteRuns(std::shared_ptr<const TurnedRuns> runs, QImage& frame, int32_t mode,
                     int opacity) {
    BlendRecording* r = BlendRecording::Active();
    if (!r) {
        BlendRuns(*runs, frame, mode, opacity, 0, frame.height());
        return;
    }
    // The region lies inside the frame already: the runs were made for a frame of this size.
    const QRegion reach = runs->Region;
    r->Note(reach, [runs = std::move(runs), mode, opacity](QImage& band, int top, int frameHeight) {
        BlendRuns(*runs, band, mode, opacity, top, frameHeight);
    });
}

thread_local BlendRecording* activeRecording = nullptr;

}  // namespace

BlendRecording::Scope::Scope(BlendRecording& recording) : previous_(activeRecording) {
    activeRecording = &recording;
}

BlendRecording::Scope::~Scope() { activeRecording = previous_; }

BlendRecording* BlendRecording::Active() { return activeRecording; }

void BlendRecording::Note(const QRect& reach, Call call) { Note(QRegion(reach), std::move(call)); }

void BlendRecording::Note(const QRegion& reach, Call call) {
    if (reach.isEmpty()) return;  // draws nothing that shows
    reach_ += reach;
    calls_.push_back(std::move(call));
}

void BlendRecording::Clear() {
    calls_.clear();
    reach_ = QRegion();
}

void BlendRecording::Replay(QImage& frame) const { Replay(frame, 0, frame.height()); }

void BlendRecording::Replay(QImage& band, int top, int frameHeight) const {
    for (const auto& call : calls_) call(band, top, frameHeight);
}

const char* BlendModeCaption(int32_t mode) {
    static const char* const captions[kBlendModeCount] = {"Normal",   "Linear Dodge", "Linear Burn",
                                                          "Multiply", "Screen",       "Lighten",
                                                          "Darken",   "Exclusion",    "Difference"};
    return mode >= 0 && mode < kBlendModeCount ? captions[mode] : "";
}

const int16_t* BlendProductRow(int a) {
    static const std::vector<int16_t> table = [] {
        std::vector<int16_t> t(256 * 511);
        for (int row = 0; row < 256; ++row)
            for (int x = -255; x <= 255; ++x)
                t[row * 511 + x + 255] = static_cast<int16_t>((row * x) >> 8);
        return t;
    }();
    return table.data() + std::clamp(a, 0, 255) * 511 + 255;
}

int BlendProduct(int a, int x) { return BlendProductRow(a)[std::clamp(x, -255, 255)]; }

void BlendMasked(const QImage& picture, const QImage& mask, QImage& frame, int opacity, int x,
                 int y) {
    BlendMaskedMode(picture, mask, frame, bmNormal, opacity, x, y);
}

void SetBlendWide(bool on) {
#if defined(__x86_64__)
    gBlendWide = on && __builtin_cpu_supports("avx2");
#else
    (void)on;
#endif
}

namespace {

void BlendMaskedModeRows(const QImage& picture, const QImage& mask, QImage& band, int32_t mode,
                         int opacity, int x, int y, int top, int frameHeight) {
    if (!PrepareFrame(band)) return;
    opacity = std::clamp(opacity, 0, 255);
    QImage ph, mh;
    const QImage& p = Readable32(picture, ph);
    const QImage& m = ReadableMask(mask, mh);
    WithBlendMode(mode, [&](auto modeTag) {
        constexpr int M = decltype(modeTag)::value;
        if (IsGray(m))
            BlendMaskedRows<M, true>(p, m, band, opacity, x, y, top, frameHeight);
        else
            BlendMaskedRows<M, false>(p, m, band, opacity, x, y, top, frameHeight);
    });
}

}  // namespace

void BlendMaskedMode(const QImage& picture, const QImage& mask, QImage& frame, int32_t mode,
                     int opacity, int x, int y) {
    if (picture.isNull() || mask.isNull() || frame.isNull()) return;
    if (BlendRecording* r = BlendRecording::Active()) {
        const QRect reach(x, y, std::min(picture.width(), mask.width()),
                          std::min(picture.height(), mask.height()));
        r->Note(reach & frame.rect(), [=](QImage& band, int top, int frameHeight) {
            BlendMaskedModeRows(picture, mask, band, mode, opacity, x, y, top, frameHeight);
        });
        return;
    }
    BlendMaskedModeRows(picture, mask, frame, mode, opacity, x, y, 0, frame.height());
}

void BlendRotated(const QImage& picture, const QImage& mask, QImage& frame, bool centred,
                  double turn, int opacity, int cx, int cy) {
    BlendRotatedMode(picture, mask, frame, centred, turn, bmNormal, opacity, cx, cy);
}

void BlendRotatedMode(const QImage& picture, const QImage& mask, QImage& frame, bool centred,
                      double turn, int32_t mode, int opacity, int cx, int cy) {
    if (picture.isNull() || mask.isNull() || frame.isNull()) return;
    const int w = std::min(picture.width(), mask.width());
    const int h = std::min(picture.height(), mask.height());
    if (w <= 0 || h <= 0) return;
    BlendOrNoteTurned(std::make_shared<const TurnInput>(MakeTurnInput(picture, mask, w, h, false)),
                      w, h, frame, centred, turn, mode, opacity, cx, cy);
}

void BlendRotatedTiledMode(const QImage& cell, const QImage& cellMask, int width, int height,
                           QImage& frame, bool centred, double turn, int32_t mode, int opacity,
                           int cx, int cy) {
    if (cell.isNull() || cellMask.isNull() || width <= 0 || height <= 0 || frame.isNull()) return;
    BlendOrNoteTurned(
        std::make_shared<const TurnInput>(MakeTurnInput(cell, cellMask, width, height, true)),
        width, height, frame, centred, turn, mode, opacity, cx, cy);
}

void TurnedBlend::Blend(const QImage& picture, const QImage& mask, QImage& frame, bool centred,
                        double turn, int32_t mode, int opacity, int cx, int cy) {
    if (picture.isNull() || mask.isNull() || frame.isNull()) return;
    const int w = std::min(picture.width(), mask.width());
    const int h = std::min(picture.height(), mask.height());
    if (w <= 0 || h <= 0) return;
    blend(
        Key{picture.cacheKey(), mask.cacheKey(), w, h, false, frame.size(), centred, turn, cx, cy},
        picture, mask, frame, mode, opacity);
}

void TurnedBlend::BlendTiled(const QImage& cell, const QImage& cellMask, int width, int height,
                             QImage& frame, bool centred, double turn, int32_t mode, int opacity,
                             int cx, int cy) {
    if (cell.isNull() || cellMask.isNull() || width <= 0 || height <= 0 || frame.isNull()) return;
    blend(Key{cell.cacheKey(), cellMask.cacheKey(), width, height, true, frame.size(), centred,
              turn, cx, cy},
          cell, cellMask, frame, mode, opacity);
}

void TurnedBlend::Clear() {
    seen_.reset();
    keptKey_.reset();
    kept_.reset();
    input_.reset();
}

void TurnedBlend::blend(const Key& key, const QImage& picture, const QImage& mask, QImage& frame,
                        int32_t mode, int opacity) {
    if (kept_ && keptKey_ && *keptKey_ == key) {
        BlendOrNoteRuns(kept_, frame, mode, opacity);
        return;
    }
    // The source pictures, read ready for turning, are kept while they stay the same: a
    // picture that spins is prepared once.
    if (!input_ || !seen_ || seen_->Picture != key.Picture || seen_->Mask != key.Mask ||
        seen_->Width != key.Width || seen_->Height != key.Height || seen_->Tiled != key.Tiled) {
        input_ = std::make_shared<const TurnInput>(
            MakeTurnInput(picture, mask, key.Width, key.Height, key.Tiled));
    }
    // The first turn noted for the encoder is made at once: the region it reports is then the
    // pixels the picture covers, not the box round it, and the encoder chooses how to convert
    // the frames by the first one (a tiled pattern leaves its gaps out rather than reaching
    // the whole frame). A spinning picture is blended straight from its second frame on.
    const bool again = seen_ ? *seen_ == key : BlendRecording::Active() != nullptr;
    seen_ = key;
    if (!again) {
        // A turn seen for the first time is blended straight; whatever was kept for another
        // turn is let go.
        keptKey_.reset();
        kept_.reset();
        BlendOrNoteTurned(input_, key.Width, key.Height, frame, key.Centred, key.Turn, mode,
                          opacity, key.Cx, key.Cy);
        return;
    }
    // The same turn twice in a row: turn the picture once and from now on blend only that.
    if (!input_->Valid()) return;
    kept_ = std::make_shared<const TurnedRuns>(
        MakeTurnedRuns(*input_, frame.size(), key.Centred, key.Turn, key.Cx, key.Cy));
    keptKey_ = key;
    ++builds_;
    BlendOrNoteRuns(kept_, frame, mode, opacity);
}

void TilePicture(const QImage& source, QImage& destination, int gap) {
    if (source.isNull() || destination.isNull()) return;
    const int bpp = destination.depth() / 8;
    if (bpp != 1 && bpp != 4) return;
    QImage holder;
    const QImage* src = &source;
    if (source.depth() != destination.depth() ||
        (bpp == 1 && source.format() != destination.format())) {
        holder = source.convertToFormat(destination.format());
        src = &holder;
    }
    const int w = src->width(), h = src->height();
    const int dw = destination.width(), dh = destination.height();
    gap = std::max(gap, 0);
    // 1. The source at (0, 0).
    const int cw = std::min(w, dw), ch = std::min(h, dh);
    for (int j = 0; j < ch; ++j)
        std::memcpy(destination.scanLine(j), src->constScanLine(j), size_t(cw) * bpp);
    // 2. Columns doubled across. Only the first cell's rows matter: every row below them is
    // replaced by the row doubling that follows.
    const int rows = static_cast<int>(std::min<int64_t>(int64_t(h) + gap, dh));
    for (int64_t f = int64_t(w) + gap; f < dw; f *= 2) {
        const int64_t n = std::min<int64_t>(f, dw - f);
        for (int j = 0; j < rows; ++j) {
            uchar* row = destination.scanLine(j);
            std::memcpy(row + f * bpp, row, size_t(n) * bpp);
        }
    }
    // 3. Rows doubled down.
    const size_t rowBytes = size_t(dw) * bpp;
    for (int64_t r = int64_t(h) + gap; r < dh; r *= 2) {
        const int64_t n = std::min<int64_t>(r, dh - r);
        for (int64_t j = 0; j < n; ++j)
            std::memcpy(destination.scanLine(int(r + j)), destination.constScanLine(int(j)),
                        rowBytes);
    }
}

QImage ResizeBilinear(const QImage& picture, int newWidth, int newHeight) {
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    return ResizeBilinearPart(picture, newWidth, newHeight, QRect(0, 0, newWidth, newHeight));
}

QImage ResizeBilinearPart(const QImage& picture, int newWidth, int newHeight, const QRect& part) {
    if (picture.isNull()) return {};
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    const QRect area = part.intersected(QRect(0, 0, newWidth, newHeight));
    if (area.isEmpty()) return {};
    QImage holder;
    const QImage* src = &picture;
    if (!Is32(picture) && !IsGray(picture)) {
        holder = picture.convertToFormat(QImage::Format_RGB32);
        src = &holder;
    }
    const int bpp = src->depth() / 8;
    QImage out(area.width(), area.height(), src->format());
    if (out.isNull()) return {};
    const int sw = src->width(), sh = src->height();
    static constexpr int kOne = 1 << 15;
    // Pixel-centre sampling: destination pixel x looks at (x + 0.5) * sw / dw - 0.5, with
    // 15-bit weights.
    auto axis = [](int first, int count, int dst, int srcSize, std::vector<int>& p0,
                   std::vector<int>& p1, std::vector<int>& w) {
        p0.resize(count);
        p1.resize(count);
        w.resize(count);
        const double scale = double(srcSize) / dst;
        for (int k = 0; k < count; ++k) {
            double s = (first + k + 0.5) * scale - 0.5;
            if (s < 0) s = 0;
            int i = static_cast<int>(s);
            if (i > srcSize - 1) i = srcSize - 1;
            p0[k] = i;
            p1[k] = std::min(i + 1, srcSize - 1);
            w[k] = std::min(kOne, static_cast<int>(std::lrint((s - i) * kOne)));
        }
    };
    std::vector<int> x0, x1, wx, y0, y1, wy;
    axis(area.x(), area.width(), newWidth, sw, x0, x1, wx);
    axis(area.y(), area.height(), newHeight, sh, y0, y1, wy);
    const int channels = bpp == 4 ? 4 : 1;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* r0 = src->constScanLine(y0[y]);
        const uchar* r1 = src->constScanLine(y1[y]);
        const int64_t b = wy[y], a = kOne - b;
        uchar* o = out.scanLine(y);
        for (int x = 0; x < area.width(); ++x) {
            const int c0 = x0[x] * bpp, c1 = x1[x] * bpp;
            const int fb = wx[x], fa = kOne - fb;
            for (int c = 0; c < channels; ++c) {
                const int64_t top = int64_t(r0[c0 + c]) * fa + int64_t(r0[c1 + c]) * fb;
                const int64_t bottom = int64_t(r1[c0 + c]) * fa + int64_t(r1[c1 + c]) * fb;
                o[x * bpp + c] = static_cast<uchar>((top * a + bottom * b + (1LL << 29)) >> 30);
            }
        }
    }
    return out;
}

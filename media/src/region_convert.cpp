// Rectangle conversions between planar YUV and BGRA with integer arithmetic: nearest chroma on
// the way out and block averages on the way back, so that an untouched block converts back
// to itself and is simply left alone.
#include "region_convert.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace ffpack {

namespace {

int32_t Fixed(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

// Needed because YUV triples can lie outside the RGB cube and rounding can step past the ends, so
// results below 0 or above 255 are normal here.
inline uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Gives the shift for a block side or pixel count of 1, 2 or 4; anything above 4 also yields 2.
inline int Log2(int n) { return n >= 4 ? 2 : (n >= 2 ? 1 : 0); }

}  // namespace

// Derives both directions from the red and blue luma weights; green's is the remainder to 1. With
// kr 0.299, kb 0.114 and limited range, fromY is 255/219 * 65536 = 76309 and rFromV is 1.402 *
// 255/224 * 65536 = 104597.
YuvMatrix MakeYuvMatrix(double kr, double kb, bool fullRange) {
    const double kg = 1.0 - kr - kb;
    // Limited range puts luma on 219 steps above 16 and chroma on 224 steps around 128; full range
    // uses all 255 for both. Dividing by these scales expands to RGB, multiplying by them
    // compresses back.
    const double ys = fullRange ? 1.0 : 219.0 / 255.0;
    const double cs = fullRange ? 1.0 : 224.0 / 255.0;
    YuvMatrix m;
    m.yOffset = fullRange ? 0 : 16;
    m.fromY = Fixed(1.0 / ys);
    m.rFromV = Fixed(2.0 * (1.0 - kr) / cs);
    m.bFromU = Fixed(2.0 * (1.0 - kb) / cs);
    // Both green terms are stored as positive numbers, so the conversion loops have to subtract
    // them.
    m.gFromU = Fixed(2.0 * kb * (1.0 - kb) / kg / cs);
    m.gFromV = Fixed(2.0 * kr * (1.0 - kr) / kg / cs);
    m.yFromR = Fixed(kr * ys);
    m.yFromG = Fixed(kg * ys);
    m.yFromB = Fixed(kb * ys);
    // Before rounding, the three weights of u add up to zero, as do those of v, so a grey pixel
    // comes back as chroma 128.
    m.uFromR = Fixed(-kr / (2.0 * (1.0 - kb)) * cs);
    m.uFromG = Fixed(-kg / (2.0 * (1.0 - kb)) * cs);
    m.uFromB = Fixed(0.5 * cs);
    m.vFromR = Fixed(0.5 * cs);
    m.vFromG = Fixed(-kg / (2.0 * (1.0 - kr)) * cs);
    m.vFromB = Fixed(-kb / (2.0 * (1.0 - kr)) * cs);
    return m;
}

namespace {

// Runs during static initialisation, where the CPU data may not be set up yet, hence the explicit
// init call before the query. Until then the flag is zero, which selects the plain loops.
bool useWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

// Handles 1, 2 or 4 pixels per chroma sample in either direction and has no alignment demands. An
// empty rectangle writes nothing.
void YuvToBgraPlain(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
                    uint8_t* bgra, int stride, uint8_t* copy, int copyStride) {
    const int shiftW = Log2(yuv.chromaW), shiftH = Log2(yuv.chromaH);
    for (int j = 0; j < h; ++j) {
        const uint8_t* ys = yuv.data[0] + std::ptrdiff_t(y + j) * yuv.stride[0] + x;
        // The chroma row comes from the absolute picture row, not from j, so a rectangle starting
        // on an odd row still pairs its first line with the right sample. Row offsets are computed
        // in ptrdiff_t so that large planes don't overflow int.
        const std::ptrdiff_t cj = std::ptrdiff_t((y + j) >> shiftH);
        const uint8_t* us = yuv.data[1] + cj * yuv.stride[1];
        const uint8_t* vs = yuv.data[2] + cj * yuv.stride[2];
        uint8_t* d = bgra + std::ptrdiff_t(j) * stride;
        for (int i = 0; i < w; ++i, d += 4) {
            const int ci = (x + i) >> shiftW;
            // The 32768 is one half in 16.16 and turns the later shift into rounding. It is added
            // once here and carried into all three channels. Limited-range white: (235 - 16) *
            // 76309 + 32768 = 16744439, which shifts down to 255.
            const int32_t c = (ys[i] - m.yOffset) * m.fromY + 32768;
            const int32_t u = us[ci] - 128, v = vs[ci] - 128;
            d[0] = Clamp((c + m.bFromU * u) >> 16);
            d[1] = Clamp((c - m.gFromU * u - m.gFromV * v) >> 16);
            d[2] = Clamp((c + m.rFromV * v) >> 16);
            d[3] = 255;
        }
        // The copy is taken from the finished row, so it is byte for byte equal to it.
        // BgraToYuvChanged depends on that when given the copy as `before`: any difference counts
        // as drawing.
        if (copy) {
            std::memcpy(copy + std::ptrdiff_t(j) * copyStride, bgra + std::ptrdiff_t(j) * stride,
                        size_t(w) * 4);
        }
    }
}

// One chroma block back from BGRA: its luma and the average colour of its pixels.
inline void BlockToYuv(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int i0, int j0,
                       int cols, int rows, const uint8_t* bgra, int stride) {
    // Sums rather than averages are kept, so the division happens once, together with the
    // fixed-point shift, and rounding is done a single time. Sixteen pixels of 255 give 4080,
    // which times a coefficient of one half still fits in 32 bits.
    int32_t sumB = 0, sumG = 0, sumR = 0;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = bgra + std::ptrdiff_t(j0 + r) * stride + std::ptrdiff_t(i0) * 4;
        uint8_t* yd = yuv.data[0] + std::ptrdiff_t(y + j0 + r) * yuv.stride[0] + x + i0;
        for (int c = 0; c < cols; ++c, s += 4) {
            sumB += s[0];
            sumG += s[1];
            sumR += s[2];
            yd[c] = Clamp(m.yOffset +
                          ((m.yFromR * s[2] + m.yFromG * s[1] + m.yFromB * s[0] + 32768) >> 16));
        }
    }
    // Blocks at the edges may hold 1 or 2 pixels: the counts stay powers of two.
    const int shift = 16 + Log2(rows * cols);
    // Half of the divisor, for rounding. A 2 x 2 block has shift 18 and half 131072. Solid blue in
    // full range: 1020 * 32768 + 131072 = 33554432, shifted by 18 is 128, and 128 + 128 = 256 is
    // clamped to 255.
    const int32_t half = int32_t(1) << (shift - 1);
    const std::ptrdiff_t cj = std::ptrdiff_t((y + j0) / yuv.chromaH);
    const int ci = (x + i0) / yuv.chromaW;
    yuv.data[1][cj * yuv.stride[1] + ci] =
        Clamp(128 + ((m.uFromR * sumR + m.uFromG * sumG + m.uFromB * sumB + half) >> shift));
    yuv.data[2][cj * yuv.stride[2] + ci] =
        Clamp(128 + ((m.vFromR * sumR + m.vFromG * sumG + m.vFromB * sumB + half) >> shift));
}

// Walks the rectangle in chroma blocks counted from x, y, so these must be multiples of the chroma
// block size for a block to match one chroma sample. For the same reason fromRow must be a
// multiple of chromaH. Blocks cut off by the right or bottom edge average just the pixels inside
// the rectangle.
void BgraToYuvChangedPlain(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
                           const uint8_t* bgra, int stride, const uint8_t* before, int beforeStride,
                           int fromRow = 0) {
    const int cw = yuv.chromaW, ch = yuv.chromaH;
    for (int j0 = fromRow; j0 < h; j0 += ch) {
        const int rows = std::min(ch, h - j0);
        for (int i0 = 0; i0 < w; i0 += cw) {
            const int cols = std::min(cw, w - i0);
            bool changed = false;
            for (int r = 0; r < rows && !changed; ++r) {
                // All four bytes are compared, so a change of alpha alone also marks the block.
                // The whole block is then rewritten, since its pixels share one chroma sample.
                changed =
                    std::memcmp(
                        bgra + std::ptrdiff_t(j0 + r) * stride + std::ptrdiff_t(i0) * 4,
                        before + std::ptrdiff_t(j0 + r) * beforeStride + std::ptrdiff_t(i0) * 4,
                        size_t(cols) * 4) != 0;
            }
            if (changed) BlockToYuv(yuv, m, x, y, i0, j0, cols, rows, bgra, stride);
        }
    }
}

// ---- AVX2: eight pixels at a time, in 32-bit lanes with the same arithmetic ------------

#define WIDE __attribute__((target("avx2")))

// The 32-bit lanes are signed, so negative results are caught here before any packing to bytes.
WIDE inline __m256i ClampBytes(__m256i v) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// 4:2:0 and 4:2:2 rows: eight pixels share four chroma samples.
WIDE void YuvToBgraWide(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
                        uint8_t* bgra, int stride, uint8_t* copy, int copyStride) {
    const int shiftH = Log2(yuv.chromaH);
    const __m256i yOff = _mm256_set1_epi32(m.yOffset), fromY = _mm256_set1_epi32(m.fromY);
    const __m256i round = _mm256_set1_epi32(32768), c128 = _mm256_set1_epi32(128);
    const __m256i bU = _mm256_set1_epi32(m.bFromU), gU = _mm256_set1_epi32(m.gFromU);
    const __m256i gV = _mm256_set1_epi32(m.gFromV), rV = _mm256_set1_epi32(m.rFromV);
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    // Doubles each chroma sample across two neighbouring pixels: samples a b c d become a a b b c
    // c d d. This fits only if the group starts on an even column, which YuvToBgra checks.
    const __m256i pairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    // Rounds the width down to a multiple of 8: a width of 21 gives 16 here and leaves 5 columns
    // for the plain loop.
    const int whole = w & ~7;
    for (int j = 0; j < h; ++j) {
        const uint8_t* ys = yuv.data[0] + std::ptrdiff_t(y + j) * yuv.stride[0] + x;
        const std::ptrdiff_t cj = std::ptrdiff_t((y + j) >> shiftH);
        const uint8_t* us = yuv.data[1] + cj * yuv.stride[1] + x / 2;
        const uint8_t* vs = yuv.data[2] + cj * yuv.stride[2] + x / 2;
        uint8_t* d = bgra + std::ptrdiff_t(j) * stride;
        uint8_t* e = copy ? copy + std::ptrdiff_t(j) * copyStride : nullptr;
        for (int i = 0; i < whole; i += 8) {
            int64_t y8;
            int32_t u4, v4;
            // Copies exactly 8 luma and 4 chroma bytes, so nothing beyond the group is read and no
            // alignment is needed.
            std::memcpy(&y8, ys + i, 8);
            std::memcpy(&u4, us + i / 2, 4);
            std::memcpy(&v4, vs + i / 2, 4);
            const __m256i yy = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(y8));
            const __m256i u = _mm256_sub_epi32(
                _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi32_si128(u4)), pairs),
                c128);
            const __m256i v = _mm256_sub_epi32(
                _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi32_si128(v4)), pairs),
                c128);
            const __m256i c =
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(yy, yOff), fromY), round);
            const __m256i b =
                ClampBytes(_mm256_srai_epi32(_mm256_add_epi32(c, _mm256_mullo_epi32(bU, u)), 16));
            const __m256i g = ClampBytes(
                _mm256_srai_epi32(_mm256_sub_epi32(_mm256_sub_epi32(c, _mm256_mullo_epi32(gU, u)),
                                                   _mm256_mullo_epi32(gV, v)),
                                  16));
            const __m256i r =
                ClampBytes(_mm256_srai_epi32(_mm256_add_epi32(c, _mm256_mullo_epi32(rV, v)), 16));
            // On little-endian x86 this lane layout lands in memory as B, G, R, 255, the order the
            // plain loop writes.
            const __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                               _mm256_or_si256(_mm256_slli_epi32(r, 16), alpha));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), px);
            if (e) _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + 4 * i), px);
        }
    }
    if (whole < w) {
        // x + whole is still even and absolute, so the plain loop finds the chroma sample that
        // follows the last group.
        YuvToBgraPlain(yuv, m, x + whole, y, w - whole, h, bgra + 4 * whole, stride,
                       copy ? copy + 4 * whole : nullptr, copyStride);
    }
}

// Eight values of 0..255 in 32-bit lanes as eight bytes.
WIDE inline void StoreBytes8(uint8_t* to, __m256i v) {
    // Packs the two 128-bit halves separately because the 256-bit pack works within each half and
    // would leave the pixels out of order.
    const __m128i words =
        _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(words, words));
}

// Four values of 0..255 in 32-bit lanes as four bytes.
WIDE inline void StoreBytes4(uint8_t* to, __m128i v) {
    const __m128i words = _mm_packus_epi32(v, v);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(to, &bytes, 4);
}

// For a group of four 2 x 2 blocks, the bytes to keep as they were, by which of its eight
// columns came back unchanged in both rows (bit k for column k): a block is kept when both its
// columns are.
struct BlockMasks {
    uint64_t Luma = 0;    // eight luma bytes of a row
    uint32_t Chroma = 0;  // four chroma bytes
};
struct BlockMaskTable {
    BlockMasks Of[256];
    constexpr BlockMaskTable() {
        for (int kept = 0; kept < 256; ++kept) {
            for (int k = 0; k < 4; ++k) {
                // One unchanged column isn't enough, as the chroma is shared by both. For kept =
                // 0x0F, blocks 0 and 1 are kept: Luma is 0xFFFFFFFF and Chroma is 0xFFFF.
                if (((kept >> (2 * k)) & 3) != 3) continue;
                Of[kept].Luma |= uint64_t(0xFFFF) << (16 * k);
                Of[kept].Chroma |= uint32_t(0xFF) << (8 * k);
            }
        }
    }
};
constexpr BlockMaskTable kBlockMasks;

// Eight values of 0..255 in 32-bit lanes as eight bytes, but the bytes under `keep` left.
WIDE inline void StoreBytes8Kept(uint8_t* to, __m256i v, uint64_t keep) {
    // Reads the eight old bytes, merges and writes all eight back, so kept bytes are stored again
    // with their own value. Byte k of the mask stands for pixel k because x86 is little-endian.
    const __m128i words =
        _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const uint64_t fresh = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
    uint64_t old;
    std::memcpy(&old, to, 8);
    const uint64_t out = (fresh & ~keep) | (old & keep);
    std::memcpy(to, &out, 8);
}

// Four values of 0..255 in 32-bit lanes as four bytes, but the bytes under `keep` left.
WIDE inline void StoreBytes4Kept(uint8_t* to, __m128i v, uint32_t keep) {
    const __m128i words = _mm_packus_epi32(v, v);
    const uint32_t fresh = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    uint32_t old;
    std::memcpy(&old, to, 4);
    const uint32_t out = (fresh & ~keep) | (old & keep);
    std::memcpy(to, &out, 4);
}

// The chroma of four 2 x 2 blocks from their colour sums, as BlockToYuv works it out.
WIDE inline __m128i Chroma4(int32_t fromR, int32_t fromG, int32_t fromB, __m128i sumR, __m128i sumG,
                            __m128i sumB) {
    // 1 << 17 and the shift by 18 are BlockToYuv's half and shift for four pixels. They hold for
    // full 2 x 2 blocks only, so smaller edge blocks must go through the plain code.
    const __m128i t = _mm_add_epi32(
        _mm_add_epi32(_mm_mullo_epi32(_mm_set1_epi32(fromR), sumR),
                      _mm_mullo_epi32(_mm_set1_epi32(fromG), sumG)),
        _mm_add_epi32(_mm_mullo_epi32(_mm_set1_epi32(fromB), sumB), _mm_set1_epi32(1 << 17)));
    const __m128i c = _mm_add_epi32(_mm_set1_epi32(128), _mm_srai_epi32(t, 18));
    return _mm_min_epi32(_mm_max_epi32(c, _mm_setzero_si128()), _mm_set1_epi32(255));
}

// 4:2:0: two rows by eight pixels, four chroma blocks, at a time. Blocks nobody drew on are
// left; a group with some drawn block is worked out whole and written block by block.
WIDE void BgraToYuvChangedWide(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
                               const uint8_t* bgra, int stride, const uint8_t* before,
                               int beforeStride) {
    const __m256i round = _mm256_set1_epi32(32768), yOff = _mm256_set1_epi32(m.yOffset);
    const __m256i yR = _mm256_set1_epi32(m.yFromR), yG = _mm256_set1_epi32(m.yFromG);
    const __m256i yB = _mm256_set1_epi32(m.yFromB), bytes = _mm256_set1_epi32(255);
    const int wholeW = w & ~7, wholeH = h & ~1;
    for (int j0 = 0; j0 < wholeH; j0 += 2) {
        const uint8_t* a0 = bgra + std::ptrdiff_t(j0) * stride;
        const uint8_t* a1 = a0 + stride;
        const uint8_t* b0 = before + std::ptrdiff_t(j0) * beforeStride;
        const uint8_t* b1 = b0 + beforeStride;
        uint8_t* y0 = yuv.data[0] + std::ptrdiff_t(y + j0) * yuv.stride[0] + x;
        uint8_t* y1 = y0 + yuv.stride[0];
        // The halvings are exact, because BgraToYuvChanged comes here only with even x and y and
        // j0 moves in twos.
        const std::ptrdiff_t cj = std::ptrdiff_t((y + j0) / 2);
        uint8_t* us = yuv.data[1] + cj * yuv.stride[1] + x / 2;
        uint8_t* vs = yuv.data[2] + cj * yuv.stride[2] + x / 2;
        for (int i = 0; i < wholeW; i += 8) {
            const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a0 + 4 * i));
            const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a1 + 4 * i));
            const __m256i q0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b0 + 4 * i));
            const __m256i q1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b1 + 4 * i));
            // A lane is all ones only if the pixel is equal in both rows; movemask then gathers
            // one bit per column, column 0 lowest.
            const __m256i same =
                _mm256_and_si256(_mm256_cmpeq_epi32(p0, q0), _mm256_cmpeq_epi32(p1, q1));
            const int kept = _mm256_movemask_ps(_mm256_castsi256_ps(same));
            if (kept == 0xFF) continue;
            // Collects the colour sums of each column over the two rows, while the same pass
            // yields the luma of each row.
            __m256i sb = _mm256_setzero_si256(), sg = sb, sr = sb;
            __m256i yRow[2];
            const __m256i* rows[2] = {&p0, &p1};
            for (int r = 0; r < 2; ++r) {
                const __m256i p = *rows[r];
                const __m256i b = _mm256_and_si256(p, bytes);
                const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), bytes);
                const __m256i rr = _mm256_and_si256(_mm256_srli_epi32(p, 16), bytes);
                sb = _mm256_add_epi32(sb, b);
                sg = _mm256_add_epi32(sg, g);
                sr = _mm256_add_epi32(sr, rr);
                const __m256i lum = _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(yR, rr), _mm256_mullo_epi32(yG, g)),
                    _mm256_add_epi32(_mm256_mullo_epi32(yB, b), round));
                yRow[r] = ClampBytes(_mm256_add_epi32(yOff, _mm256_srai_epi32(lum, 16)));
            }
            // hadd adds neighbouring columns within each 128-bit half and, given the same input
            // twice, repeats the results: s01 s23 s01 s23 | s45 s67 s45 s67. Picking lanes 0, 1, 4
            // and 5 leaves the four block sums in order.
            const __m256i pick = _mm256_setr_epi32(0, 1, 4, 5, 0, 1, 4, 5);
            const __m128i pB = _mm256_castsi256_si128(
                _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(sb, sb), pick));
            const __m128i pG = _mm256_castsi256_si128(
                _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(sg, sg), pick));
            const __m128i pR = _mm256_castsi256_si128(
                _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(sr, sr), pick));
            const __m128i u4 = Chroma4(m.uFromR, m.uFromG, m.uFromB, pR, pG, pB);
            const __m128i v4 = Chroma4(m.vFromR, m.vFromG, m.vFromB, pR, pG, pB);
            if (kept == 0) {
                // All four blocks drawn on (the inside of a picture): store them at once.
                StoreBytes8(y0 + i, yRow[0]);
                StoreBytes8(y1 + i, yRow[1]);
                StoreBytes4(us + i / 2, u4);
                StoreBytes4(vs + i / 2, v4);
                continue;
            }
            // Some blocks drawn on (the edge of a letter): the new bytes of those blocks over
            // the old ones of the rest.
            const BlockMasks& keep = kBlockMasks.Of[kept];
            // Kept blocks need their old bytes, since colours that were rounded and clamped on the
            // way out need not convert back to the same luma and chroma.
            StoreBytes8Kept(y0 + i, yRow[0], keep.Luma);
            StoreBytes8Kept(y1 + i, yRow[1], keep.Luma);
            StoreBytes4Kept(us + i / 2, u4, keep.Chroma);
            StoreBytes4Kept(vs + i / 2, v4, keep.Chroma);
        }
        // The columns past the last group of eight.
        if (wholeW < w) {
            // Passes two rows at a time, so the blocks here have the same height as those beside
            // them; with an odd width the last one is a single column wide.
            BgraToYuvChangedPlain(yuv, m, x + wholeW, y + j0, w - wholeW, 2,
                                  bgra + std::ptrdiff_t(j0) * stride + 4 * wholeW, stride,
                                  before + std::ptrdiff_t(j0) * beforeStride + 4 * wholeW,
                                  beforeStride);
        }
    }
    // A last odd row.
    if (wholeH < h) {
        // Covers the full width, as the loop above stopped before this row. With h = 1, wholeH is
        // 0 and the whole rectangle is done here.
        BgraToYuvChangedPlain(yuv, m, x, y, w, h, bgra, stride, before, beforeStride, wholeH);
    }
}

#undef WIDE

}  // namespace

// Asking for the wide loops on a CPU without AVX2 leaves them off, so they can't be forced into an
// illegal instruction.
void SetRegionConvertWide(bool on) {
    __builtin_cpu_init();
    useWide = on && __builtin_cpu_supports("avx2");
}

void YuvToBgra(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h, uint8_t* bgra,
               int stride, uint8_t* copy, int copyStride) {
    // Needs two pixels per chroma sample across and an even x. The row y may be odd, as the wide
    // loop looks up the chroma row for each line.
    if (useWide && yuv.chromaW == 2 && x % 2 == 0) {
        YuvToBgraWide(yuv, m, x, y, w, h, bgra, stride, copy, copyStride);
    } else {
        YuvToBgraPlain(yuv, m, x, y, w, h, bgra, stride, copy, copyStride);
    }
}

void BgraToYuvChanged(const YuvPlanes& yuv, const YuvMatrix& m, int x, int y, int w, int h,
                      const uint8_t* bgra, int stride, const uint8_t* before, int beforeStride) {
    // Stricter than YuvToBgra: the wide loop takes two rows per chroma row, so the chroma height
    // must be 2 and y even as well. 4:2:2 therefore converts out wide but comes back through the
    // plain loop.
    if (useWide && yuv.chromaW == 2 && yuv.chromaH == 2 && x % 2 == 0 && y % 2 == 0) {
        BgraToYuvChangedWide(yuv, m, x, y, w, h, bgra, stride, before, beforeStride);
    } else {
        BgraToYuvChangedPlain(yuv, m, x, y, w, h, bgra, stride, before, beforeStride);
    }
}

}  // namespace ffpack

// The whole-frame effect chain: each step in place on 32-bit rows, in integer arithmetic that
// gives exactly the bytes of the plain per-pixel formulas. The per-frame loops work several
// pixels per instruction (SSE2, which every x86-64 processor has, and AVX2 where present);
// where a step reads pixels it has already replaced, only pixels that cannot see each other
// are worked together.
#include "layers/effects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

inline uint32_t* Row(uchar* bits, qsizetype bpl, int y) {
    return reinterpret_cast<uint32_t*>(bits + bpl * y);
}

// Frames come as RGB32 from the media layer; anything else is brought to a 32-bit layout with
// B, G, R in the first three bytes.
void EnsureRgb32(QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            return;
        default:
            image.convertTo(QImage::Format_RGB32);
    }
}

#if defined(__SSE2__) && defined(__GNUC__)
#define STAMPORA_WIDE_VECTORS 1
// AVX2 versions of the busiest loops, for processors that have it; the build itself targets
// any x86-64, so they are compiled for AVX2 one by one and chosen at run time.
#define WIDE __attribute__((target("avx2")))

bool ProcessorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

std::atomic<bool>& WideVectorsFlag() {
    static std::atomic<bool> on{ProcessorHasAvx2()};
    return on;
}

inline bool Wide() { return WideVectorsFlag().load(std::memory_order_relaxed); }

WIDE inline __m256i Load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

WIDE inline void Store8(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Blur pixels x .. to - 1 of a row whose source rows are other rows, eight at a time; returns
// where it stopped.
WIDE int BlurMiddleWide(uint32_t* cur, const uint32_t* up, const uint32_t* dn, int d, int x,
                        int to) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(int(kColour));
    const __m256i alpha = _mm256_set1_epi32(int(kAlpha));
    for (; x + 8 <= to; x += 8) {
        const __m256i a = Load8(up + x - d), b = Load8(up + x + d);
        const __m256i c = Load8(dn + x - d), e = Load8(dn + x + d);
        const __m256i lo = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
            _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(e, zero)));
        const __m256i hi = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
            _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(e, zero)));
        const __m256i avg = _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
        Store8(cur + x, _mm256_or_si256(_mm256_and_si256(avg, colour),
                                        _mm256_and_si256(Load8(cur + x), alpha)));
    }
    return x;
}

// Four pixels with each channel widened to 16 bits.
WIDE inline __m256i Widened4(const uint32_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The first sharpen pass over pixels x .. to - 1 at distance d (see SharpenParts), four at a
// time.
WIDE int SharpenPartsWide(const uint32_t* cur, const uint32_t* up, const uint32_t* dn, uint16_t* t,
                          int d, int x, int to) {
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 4 <= to; x += 4) {
        const __m256i around = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_add_epi16(Widened4(up + x - d), Widened4(up + x)),
                             _mm256_add_epi16(Widened4(up + x + d), Widened4(dn + x - d))),
            _mm256_add_epi16(_mm256_add_epi16(Widened4(dn + x), Widened4(dn + x + d)),
                             Widened4(cur + x + d)));
        const __m256i centre = _mm256_slli_epi16(Widened4(cur + x), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + 4 * x),
                            _mm256_max_epi16(_mm256_sub_epi16(centre, around), zero));
    }
    return x;
}

// Saturation of pixels x .. w - 1, sixteen at a time (see Saturate); returns where it stopped.
WIDE int SaturateWide(uint32_t* row, int x, int w, int k) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i factor = _mm256_set1_epi16(short(k));
    const __m256i third = _mm256_set1_epi16(short(43691));
    for (; x + 16 <= w; x += 16) {
        const __m256i p0 = Load8(row + x), p1 = Load8(row + x + 8);
        auto channel = [&](int shift) WIDE {
            return _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, shift), low),
                                      _mm256_and_si256(_mm256_srli_epi32(p1, shift), low));
        };
        auto scaled = [&](__m256i v)
                          WIDE { return _mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), factor); };
        const __m256i b = channel(0), g = channel(8), r = channel(16);
        const __m256i a = _mm256_packs_epi32(_mm256_srli_epi32(p0, 24), _mm256_srli_epi32(p1, 24));
        const __m256i gray = _mm256_srli_epi16(
            _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(b, g), r), third), 1);
        const __m256i base = _mm256_sub_epi16(gray, scaled(gray));
        const __m256i bg = _mm256_packus_epi16(_mm256_add_epi16(base, scaled(b)),
                                               _mm256_add_epi16(base, scaled(g)));
        const __m256i ra = _mm256_packus_epi16(_mm256_add_epi16(base, scaled(r)), a);
        // Every step above stays within its 128-bit half, so the halves unpack as in Saturate.
        const __m256i bgPairs = _mm256_unpacklo_epi8(bg, _mm256_srli_si256(bg, 8));
        const __m256i raPairs = _mm256_unpacklo_epi8(ra, _mm256_srli_si256(ra, 8));
        Store8(row + x, _mm256_unpacklo_epi16(bgPairs, raPairs));
        Store8(row + x + 8, _mm256_unpackhi_epi16(bgPairs, raPairs));
    }
    return x;
}

// Brightness b then contrast k on pixels x .. w - 1, eight at a time, worked out in 16-bit lanes
// instead of looked up; returns where it stopped.
WIDE int BrightnessContrastWide(uint32_t* row, int x, int w, int b, int k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int(kAlpha));
    // Brightness moves v by (|b| x u) >> 8 towards 255 (u = 255 - v) or towards 0 (u = v).
    const __m256i flip = _mm256_set1_epi16(b > 0 ? 255 : 0);
    const __m256i bAbs = _mm256_set1_epi16(short(std::abs(b)));
    const __m256i bSign = _mm256_set1_epi16(short(b));
    // Contrast moves v by (|128 - v| x |k|) >> 8, away from the middle for k > 0; at v = 127
    // the move is 0, so the sign of v - 127 can pick the direction.
    const __m256i kAbs = _mm256_set1_epi16(short(std::abs(k)));
    const __m256i kSign = _mm256_set1_epi16(short(k));
    const __m256i c128 = _mm256_set1_epi16(128), c127 = _mm256_set1_epi16(127);
    auto channelMap = [&](__m256i v) WIDE {
        const __m256i move =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_xor_si256(v, flip), bAbs), 8);
        v = _mm256_add_epi16(v, _mm256_sign_epi16(move, bSign));
        const __m256i step = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_abs_epi16(_mm256_sub_epi16(v, c128)), kAbs), 8);
        return _mm256_add_epi16(
            v, _mm256_sign_epi16(_mm256_sign_epi16(step, kSign), _mm256_sub_epi16(v, c127)));
    };
    for (; x + 8 <= w; x += 8) {
        const __m256i p = Load8(row + x);
        const __m256i lo = channelMap(_mm256_unpacklo_epi8(p, zero));
        const __m256i hi = channelMap(_mm256_unpackhi_epi8(p, zero));
        Store8(row + x, _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), p, alpha));
    }
    return x;
}

// The clip multiplied over pixels x .. w - 1, eight at a time (see MultiplyRow).
WIDE int MultiplyWide(uint32_t* row, const uint32_t* clip, int x, int w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int(kAlpha));
    const __m256i by255 = _mm256_set1_epi16(short(0x8081));
    for (; x + 8 <= w; x += 8) {
        const __m256i p = Load8(row + x), q = Load8(clip + x);
        const __m256i lo = _mm256_srli_epi16(
            _mm256_mulhi_epu16(
                _mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero)),
                by255),
            7);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_mulhi_epu16(
                _mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero)),
                by255),
            7);
        Store8(row + x, _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), p, alpha));
    }
    return x;
}

// The eight generators of `states` (xorshift64*, as EffectRandom::next64) stepped side by side,
// one in each 64-bit lane of two vectors, whose steps do not wait for each other: `count` draws
// each, generator j's into out[j].
WIDE void DrawEightWide(uint64_t states[8], uint64_t* const out[8], int count) {
    constexpr uint64_t kFactor = 0x2545F4914F6CDD1Dull;
    // The 64-bit product's low half from 32-bit products: lo x lo + ((lo x hi + hi x lo) << 32).
    const __m256i factorLow = _mm256_set1_epi64x(int64_t(kFactor & 0xFFFFFFFFu));
    const __m256i factorHigh = _mm256_set1_epi64x(int64_t(kFactor >> 32));
    __m256i s[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(states)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states + 4))};
    auto next = [&](__m256i& v) WIDE {
        v = _mm256_xor_si256(v, _mm256_srli_epi64(v, 12));
        v = _mm256_xor_si256(v, _mm256_slli_epi64(v, 25));
        v = _mm256_xor_si256(v, _mm256_srli_epi64(v, 27));
        const __m256i cross = _mm256_add_epi64(
            _mm256_mul_epu32(v, factorHigh), _mm256_mul_epu32(_mm256_srli_epi64(v, 32), factorLow));
        return _mm256_add_epi64(_mm256_mul_epu32(v, factorLow), _mm256_slli_epi64(cross, 32));
    };
    int x = 0;
    for (; x + 4 <= count; x += 4)
        for (int half = 0; half < 2; ++half) {
            // Four steps, then turned so that each generator's four draws lie together.
            __m256i& v = s[half];
            uint64_t* const* o = out + 4 * half;
            const __m256i r0 = next(v), r1 = next(v), r2 = next(v), r3 = next(v);
            const __m256i t0 = _mm256_unpacklo_epi64(r0, r1), t1 = _mm256_unpackhi_epi64(r0, r1);
            const __m256i t2 = _mm256_unpacklo_epi64(r2, r3), t3 = _mm256_unpackhi_epi64(r2, r3);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o[0] + x),
                                _mm256_permute2x128_si256(t0, t2, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o[1] + x),
                                _mm256_permute2x128_si256(t1, t3, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o[2] + x),
                                _mm256_permute2x128_si256(t0, t2, 0x31));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o[3] + x),
                                _mm256_permute2x128_si256(t1, t3, 0x31));
        }
    for (; x < count; ++x)
        for (int half = 0; half < 2; ++half) {
            alignas(32) uint64_t r[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(r), next(s[half]));
            for (int j = 0; j < 4; ++j) out[4 * half + j][x] = r[j];
        }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(states), s[0]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(states + 4), s[1]);
}

// Emboss of pixels x .. on a row, eight at a time while the pixel right of the eighth lies in
// the row below (see EmbossRows); returns where it stopped.
WIDE int EmbossWide(uint32_t* cur, const uint32_t* next, int x, int w) {
    const __m256i ff = _mm256_set1_epi8(char(0xFF));
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i alpha = _mm256_set1_epi32(int(kAlpha));
    for (; x + 9 <= w; x += 8) {
        const __m256i v = Load8(cur + x);
        const __m256i n = _mm256_xor_si256(Load8(next + x + 1), ff);
        const __m256i avg =
            _mm256_sub_epi8(_mm256_avg_epu8(v, n), _mm256_and_si256(_mm256_xor_si256(v, n), one));
        Store8(cur + x, _mm256_blendv_epi8(avg, v, alpha));
    }
    return x;
}

// Noise on pixels x .. w - 1, eight at a time (see NoiseRow); returns where it stopped.
WIDE int NoiseWide(uint32_t* row, const uint64_t* draws, int x, int w, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i scale = _mm256_set1_epi16(short(n));
    const __m256i offset = _mm256_set1_epi16(short(n / 2));
    const __m256i alpha = _mm256_set1_epi32(int(kAlpha));
    for (; x + 8 <= w; x += 8) {
        const __m256i p = Load8(row + x);
        // The pixels unpack as 0 1 4 5 and 2 3 6 7: the draws are put in the same order.
        const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + x));
        const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + x + 4));
        const __m256i rlo = _mm256_permute2x128_si256(r0, r1, 0x20);
        const __m256i rhi = _mm256_permute2x128_si256(r0, r1, 0x31);
        const __m256i lo = _mm256_sub_epi16(
            _mm256_add_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_mulhi_epu16(rlo, scale)),
            offset);
        const __m256i hi = _mm256_sub_epi16(
            _mm256_add_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_mulhi_epu16(rhi, scale)),
            offset);
        Store8(row + x, _mm256_or_si256(_mm256_andnot_si256(alpha, _mm256_packus_epi16(lo, hi)),
                                        _mm256_and_si256(p, alpha)));
    }
    return x;
}
#endif

// Clamp tables indexed with an offset, so that the per-pixel loops have no branches.
template <int Offset, int Size>
struct ClampTable {
    std::array<uint8_t, Size> v{};
    constexpr ClampTable() {
        for (int i = 0; i < Size; ++i) v[i] = uint8_t(std::clamp(i - Offset, 0, 255));
    }
    uint8_t operator()(int x) const { return v[x + Offset]; }
};

const ClampTable<512, 1536> kClampWide;  // -512 .. 1023

inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t keep) {
    const uint32_t br =
        (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu);
    const uint32_t g =
        ((a >> 8) & 0xFFu) + ((b >> 8) & 0xFFu) + ((c >> 8) & 0xFFu) + ((d >> 8) & 0xFFu);
    return (keep & kAlpha) | ((br >> 2) & 0x00FF00FFu) | (((g >> 2) & 0xFFu) << 8);
}

// One blur row read straight from memory, so that a source row that is the row being written
// (top and bottom rows, where the clamped neighbour row is the row itself) sees the values
// already replaced to its left, as the in-place pass does.
void BlurRowInPlace(uint32_t* cur, const uint32_t* up, const uint32_t* dn, int w, int d, int from,
                    int to) {
    for (int x = from; x < to; ++x) {
        const int xl = x - d < 0 ? 0 : x - d;
        const int xr = x + d > w - 1 ? w - 1 : x + d;
        cur[x] = Average4(up[xr], up[xl], dn[xr], dn[xl], cur[x]);
    }
}

// A row whose source rows are other rows: no dependency inside the row.
void BlurRowSeparate(uint32_t* __restrict cur, const uint32_t* __restrict up,
                     const uint32_t* __restrict dn, int w, int d) {
    const int midFrom = std::min(d, w);
    const int midTo = std::max(midFrom, w - d);
    BlurRowInPlace(cur, up, dn, w, d, 0, midFrom);
    int x = midFrom;
#if defined(STAMPORA_WIDE_VECTORS)
    if (Wide()) x = BlurMiddleWide(cur, up, dn, d, x, midTo);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(int(kColour));
    const __m128i alpha = _mm_set1_epi32(int(kAlpha));
    for (; x + 4 <= midTo; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x - d));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x + d));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dn + x - d));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dn + x + d));
        __m128i lo =
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                          _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(e, zero)));
        __m128i hi =
            _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                          _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(e, zero)));
        lo = _mm_srli_epi16(lo, 2);
        hi = _mm_srli_epi16(hi, 2);
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + x));
        const __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), colour),
                                         _mm_and_si128(keep, alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + x), out);
    }
#endif
    for (; x < midTo; ++x) cur[x] = Average4(up[x + d], up[x - d], dn[x + d], dn[x - d], cur[x]);
    BlurRowInPlace(cur, up, dn, w, d, midTo, w);
}

// Sharpen of one channel: (256 x centre - 16 x S) >> 7, which is (16 x centre - S) >> 3.
inline uint32_t SharpenPixel(uint32_t centre, uint32_t sumBr, uint32_t sumG) {
    const int b = int(centre & 0xFF), g = int((centre >> 8) & 0xFF), r = int((centre >> 16) & 0xFF);
    const int sb = int(sumBr & 0xFFFF), sr = int(sumBr >> 16), sg = int(sumG);
    const uint32_t nb = kClampWide((16 * b - sb) >> 3);
    const uint32_t ng = kClampWide((16 * g - sg) >> 3);
    const uint32_t nr = kClampWide((16 * r - sr) >> 3);
    return (centre & kAlpha) | (nr << 16) | (ng << 8) | nb;
}

inline uint32_t LoBr(uint32_t p) { return p & 0x00FF00FFu; }
inline uint32_t LoG(uint32_t p) { return (p >> 8) & 0xFFu; }

// One sharpen pixel read straight from memory, so that the neighbours to its left in the same
// row are the values already replaced and those to its right the ones not yet replaced.
inline void SharpenAt(uint32_t* cur, const uint32_t* up, const uint32_t* dn, int w, int d, int x) {
    const int xl = x - d < 0 ? 0 : x - d;
    const int xr = x + d > w - 1 ? w - 1 : x + d;
    const uint32_t n[8] = {up[xl], up[x], up[xr], cur[xl], cur[xr], dn[xl], dn[x], dn[xr]};
    uint32_t br = 0, g = 0;
    for (uint32_t p : n) {
        br += LoBr(p);
        g += LoG(p);
    }
    cur[x] = SharpenPixel(cur[x], br, g);
}

void SharpenRowInPlace(uint32_t* cur, const uint32_t* up, const uint32_t* dn, int w, int d) {
    for (int x = 0; x < w; ++x) SharpenAt(cur, up, dn, w, d, x);
}

#if defined(__SSE2__)
inline __m128i Add8(__m128i a, __m128i b, __m128i c, __m128i d, __m128i e, __m128i f, __m128i g,
                    __m128i h) {
    return _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, d)),
                         _mm_add_epi16(_mm_add_epi16(e, f), _mm_add_epi16(g, h)));
}

// A middle row (its neighbour rows are other rows) is sharpened in two passes. Each pixel reads
// the pixel d to its left after that one was replaced, which ties the pixels of a row into d
// chains; everything else is known in advance. So the first pass works out, for the whole row
// and four pixels at a time, a = 16 x centre less the other seven neighbours, floored at 0, per
// channel in 16-bit lanes. The second walks the chains: out = min((a - left) >> 3, 255), with
// the subtraction saturating at 0, which is the clamped formula since left >= 0.
void SharpenParts(const uint32_t* cur, const uint32_t* up, const uint32_t* dn, int w, int d,
                  uint16_t* t) {
    auto partAt = [&](int x) {
        const int xl = x - d < 0 ? 0 : x - d;
        const int xr = x + d > w - 1 ? w - 1 : x + d;
        const uint32_t n[7] = {up[xl], up[x], up[xr], dn[xl], dn[x], dn[xr], cur[xr]};
        for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (uint32_t p : n) sum += int((p >> (8 * c)) & 0xFF);
            t[4 * x + c] = uint16_t(std::max(16 * int((cur[x] >> (8 * c)) & 0xFF) - sum, 0));
        }
    };
    const int midFrom = std::min(d, w);
    const int midTo = std::max(midFrom, w - d);
    int x = 0;
    for (; x < midFrom; ++x) partAt(x);
#if defined(STAMPORA_WIDE_VECTORS)
    if (Wide()) x = SharpenPartsWide(cur, up, dn, t, d, x, midTo);
#endif
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    for (; x + 4 <= midTo; x += 4) {
        const __m128i a = load(up + x - d), b = load(up + x), e = load(up + x + d);
        const __m128i f = load(dn + x - d), g = load(dn + x), k = load(dn + x + d);
        const __m128i r = load(cur + x + d), c = load(cur + x);
        const __m128i lo =
            Add8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(e, zero),
                 _mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(k, zero),
                 _mm_unpacklo_epi8(r, zero), zero);
        const __m128i hi =
            Add8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(e, zero),
                 _mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(k, zero),
                 _mm_unpackhi_epi8(r, zero), zero);
        const __m128i clo = _mm_slli_epi16(_mm_unpacklo_epi8(c, zero), 4);
        const __m128i chi = _mm_slli_epi16(_mm_unpackhi_epi8(c, zero), 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 4 * x),
                         _mm_max_epi16(_mm_sub_epi16(clo, lo), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 4 * x + 8),
                         _mm_max_epi16(_mm_sub_epi16(chi, hi), zero));
    }
    for (; x < w; ++x) partAt(x);
}

// The second pass at distance D: the last D outputs stay in registers, one pixel each, so each
// chain costs three operations a pixel and the D chains run side by side. The first pixel's
// left neighbour is itself, not yet replaced; the next D - 1 pixels read the first pixel.
template <int D>
void SharpenWalk(uint32_t* cur, const uint16_t* t, int w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    const __m128i colour = _mm_cvtsi32_si128(int(kColour));
    auto step = [&](int x, __m128i left) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + 4 * x));
        const __m128i out = _mm_min_epi16(_mm_srli_epi16(_mm_subs_epu16(a, left), 3), top);
        const __m128i packed = _mm_and_si128(_mm_packus_epi16(out, out), colour);
        cur[x] = uint32_t(_mm_cvtsi128_si32(packed)) | (cur[x] & kAlpha);
        return out;
    };
    __m128i ring[D] = {};
    ring[0] = step(0, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(cur[0])), zero));
    for (int x = 1; x < std::min(D, w); ++x) ring[x] = step(x, ring[0]);
    int x = D;
    // Pixels x and x + 1 read outputs x - D and x - D + 1: two pixels an instruction, with the
    // last D outputs kept as pairs. For an even D those are earlier pairs as they stand; for
    // an odd D each straddles two earlier pairs, which one shuffle puts together.
    constexpr int kPairs = (D + 1) / 2;
    const __m128i colours = _mm_set1_epi32(int(kColour));
    auto pairStep = [&](int at, __m128i left) {
        uint32_t* p = cur + at;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4 * at));
        const __m128i out = _mm_min_epi16(_mm_srli_epi16(_mm_subs_epu16(a, left), 3), top);
        const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                         _mm_or_si128(_mm_and_si128(_mm_packus_epi16(out, out), colours),
                                      _mm_andnot_si128(colours, before)));
        return out;
    };
    auto joined = [](__m128i first, __m128i second) {  // first's high pixel, second's low one
        return _mm_castpd_si128(
            _mm_shuffle_pd(_mm_castsi128_pd(first), _mm_castsi128_pd(second), 1));
    };
    if (D >= 2 && w >= 2 * D) {
        __m128i pairs[kPairs];
        if constexpr (D % 2 == 0) {
            for (int i = 0; i < kPairs; ++i)
                pairs[i] = _mm_unpacklo_epi64(ring[2 * i], ring[2 * i + 1]);
        } else {
            // Pair i holds outputs 2i - 1 and 2i.
            pairs[0] = _mm_unpacklo_epi64(zero, ring[0]);
            for (int i = 1; i < kPairs; ++i)
                pairs[i] = _mm_unpacklo_epi64(ring[2 * i - 1], ring[2 * i]);
        }
        for (; x + 2 * kPairs <= w; x += 2 * kPairs)
            for (int i = 0; i < kPairs; ++i) {
                if constexpr (D % 2 == 0)
                    pairs[i] = pairStep(x + 2 * i, pairs[i]);
                else
                    pairs[i] = pairStep(x + 2 * i, joined(pairs[i], pairs[(i + 1) % kPairs]));
            }
        // The rest one pixel at a time, each reading the output D back from the row.
        for (; x < w; ++x) step(x, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(cur[x - D])), zero));
        return;
    }
    for (; x + D <= w; x += D)
        for (int i = 0; i < D; ++i) ring[i] = step(x + i, ring[i]);
    for (int i = 0; x < w; ++x, ++i) ring[i] = step(x, ring[i]);
}

void SharpenMiddleRow(uint32_t* cur, const uint32_t* up, const uint32_t* dn, int w, int d,
                      std::vector<uint16_t>& part) {
    part.resize(size_t(w) * 4);
    SharpenParts(cur, up, dn, w, d, part.data());
    const uint16_t* t = part.data();
    switch (d) {
        case 1:
            SharpenWalk<1>(cur, t, w);
            break;
        case 2:
            SharpenWalk<2>(cur, t, w);
            break;
        case 3:
            SharpenWalk<3>(cur, t, w);
            break;
        case 4:
            SharpenWalk<4>(cur, t, w);
            break;
        case 5:
            SharpenWalk<5>(cur, t, w);
            break;
        case 6:
            SharpenWalk<6>(cur, t, w);
            break;
        case 7:
            SharpenWalk<7>(cur, t, w);
            break;
        case 8:
            SharpenWalk<8>(cur, t, w);
            break;
        case 9:
            SharpenWalk<9>(cur, t, w);
            break;
        default:
            SharpenWalk<10>(cur, t, w);
            break;
    }
}
#endif

// The multiply blend of a clip row over a picture row. MultiplyChannel(f, a) comes to
// f x a div 255 for every f and a (m never exceeds f, so the correction term is -(f - m)), and
// x div 255 for x < 65536 is (x x 0x8081) >> 23: the high half of the product, shifted by 7.
void MultiplyRow(uint32_t* row, const uint32_t* clip, int w) {
    int x = 0;
#if defined(STAMPORA_WIDE_VECTORS)
    if (Wide()) x = MultiplyWide(row, clip, x, w);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(int(kAlpha));
    const __m128i by255 = _mm_set1_epi16(short(0x8081));
    for (; x + 4 <= w; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clip + x));
        const __m128i lo = _mm_srli_epi16(
            _mm_mulhi_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero)),
                            by255),
            7);
        const __m128i hi = _mm_srli_epi16(
            _mm_mulhi_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero)),
                            by255),
            7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)),
                                      _mm_and_si128(p, alpha)));
    }
#endif
    for (; x < w; ++x) {
        const uint32_t p = row[x], q = clip[x];
        uint32_t out = p & kAlpha;
        for (int s = 0; s < 24; s += 8)
            out |=
                uint32_t(std::clamp(
                    effects::MultiplyChannel(int((q >> s) & 0xFF), int((p >> s) & 0xFF)), 0, 255))
                << s;
        row[x] = out;
    }
}

// Noise on one row from one 64-bit draw a pixel: its 16-bit quarters, scaled to 0..n-1, go to
// B, G and R.
void NoiseRow(uint32_t* row, const uint64_t* draws, int w, int n) {
    const int half = n / 2;
    const uint32_t un = uint32_t(n);
    int x = 0;
#if defined(STAMPORA_WIDE_VECTORS)
    if (Wide()) x = NoiseWide(row, draws, x, w, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i scale = _mm_set1_epi16(short(n));
    const __m128i offset = _mm_set1_epi16(short(half));
    const __m128i alpha = _mm_set1_epi32(int(kAlpha));
    for (; x + 4 <= w; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i r01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draws + x));
        const __m128i r23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draws + x + 2));
        // (r x n) >> 16 per quarter is the high half of the 16-bit product.
        const __m128i lo = _mm_sub_epi16(
            _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_mulhi_epu16(r01, scale)), offset);
        const __m128i hi = _mm_sub_epi16(
            _mm_add_epi16(_mm_unpackhi_epi8(p, zero), _mm_mulhi_epu16(r23, scale)), offset);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)),
                                      _mm_and_si128(p, alpha)));
    }
#endif
    for (; x < w; ++x) {
        const uint64_t r = draws[x];
        const int r0 = int(((r & 0xFFFF) * un) >> 16);
        const int r1 = int((((r >> 16) & 0xFFFF) * un) >> 16);
        const int r2 = int((((r >> 32) & 0xFFFF) * un) >> 16);
        const uint32_t p = row[x];
        row[x] = (p & kAlpha) | (uint32_t(kClampWide(int((p >> 16) & 0xFF) + r2 - half)) << 16) |
                 (uint32_t(kClampWide(int((p >> 8) & 0xFF) + r1 - half)) << 8) |
                 kClampWide(int(p & 0xFF) + r0 - half);
    }
}

// dst[i] = src[w - 1 - i]; the two must not overlap.
void ReversedCopy(uint32_t* __restrict dst, const uint32_t* __restrict src, int w) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= w; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + w - 4 - i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi32(v, 0x1B));
    }
#endif
    for (; i < w; ++i) dst[i] = src[w - 1 - i];
}

// The row mirrored in place: four pixels from each end swapped and turned at a time.
void ReverseRow(uint32_t* row, int w) {
    int i = 0, j = w;
#if defined(__SSE2__)
    for (; j - i >= 8; i += 4, j -= 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j - 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_shuffle_epi32(b, 0x1B));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j - 4), _mm_shuffle_epi32(a, 0x1B));
    }
#endif
    std::reverse(row + i, row + j);
}

}  // namespace

EffectSettings ClampedEffects(const EffectSettings& s) {
    EffectSettings c;
    c.FlipHorizontal = std::clamp(s.FlipHorizontal, 0, 1);
    c.FlipVertical = std::clamp(s.FlipVertical, 0, 1);
    c.Brightness = std::clamp(s.Brightness, -255, 255);
    c.Contrast = std::clamp(s.Contrast, -255, 255);
    c.Saturation = std::clamp(s.Saturation, -255, 255);
    c.Mosaic = std::clamp(s.Mosaic, 0, 100);
    c.Blur = std::clamp(s.Blur, 0, 10);
    c.Sharpen = std::clamp(s.Sharpen, 0, 10);
    c.Emboss = std::clamp(s.Emboss, 0, 10);
    c.Noise = std::clamp(s.Noise, 0, 255);
    c.OldFilm = std::clamp(s.OldFilm, 0, 10);
    return c;
}

void EffectRandom::reseed(uint64_t seed) {
    // splitmix64 spreads any seed (0 included) over the state.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    state_ = z ? z : 0x2545F4914F6CDD1Dull;
}

namespace {

// The xorshift step is linear over the 64 state bits: a 64 x 64 bit matrix, kept as the images
// of the 64 unit vectors. Its powers 2^0 .. 2^63 make any jump a few matrix-vector products.
using BitMatrix = std::array<uint64_t, 64>;

uint64_t Apply(const BitMatrix& m, uint64_t v) {
    uint64_t r = 0;
    for (; v; v &= v - 1) r ^= m[size_t(__builtin_ctzll(v))];
    return r;
}

struct XorshiftPowers {
    std::array<BitMatrix, 64> p{};
    XorshiftPowers() {
        for (int i = 0; i < 64; ++i) {
            uint64_t s = uint64_t(1) << i;
            s ^= s >> 12;
            s ^= s << 25;
            s ^= s >> 27;
            p[0][size_t(i)] = s;
        }
        for (size_t k = 1; k < 64; ++k)
            for (size_t i = 0; i < 64; ++i) p[k][i] = Apply(p[k - 1], p[k - 1][i]);
    }
};

}  // namespace

void EffectRandom::jump(uint64_t steps) {
    static const XorshiftPowers powers;
    for (; steps; steps &= steps - 1)
        state_ = Apply(powers.p[size_t(__builtin_ctzll(steps))], state_);
}

// ---------------------------------------------------------------------------------------------

TOLDLine::TOLDLine(double x, int32_t color, double speed, int32_t life)
    : Life(life), X(x), Speed(speed), Color(color) {}

void TOLDLine::Draw(QImage& bitmap) {
    const long column = std::lrint(X);  // halves to the even neighbour
    if (!bitmap.isNull() && bitmap.depth() == 32 && column >= 0 && column < bitmap.width()) {
        const uint32_t c = uint32_t(Color);
        const uint32_t pixel = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        uchar* bits = bitmap.bits();
        const qsizetype bpl = bitmap.bytesPerLine();
        for (int y = 0; y < bitmap.height(); ++y) {
            uint32_t& p = Row(bits, bpl, y)[column];
            p = (p & kAlpha) | pixel;
        }
    }
    X += Speed;
    Life -= 1;
    if (Life <= 0) Done = true;
}

// ---------------------------------------------------------------------------------------------

namespace effects {

bool WideVectors() {
#if defined(STAMPORA_WIDE_VECTORS)
    return Wide();
#else
    return false;
#endif
}

void SetWideVectors(bool on) {
#if defined(STAMPORA_WIDE_VECTORS)
    WideVectorsFlag().store(on && ProcessorHasAvx2(), std::memory_order_relaxed);
#else
    (void)on;
#endif
}

ChannelTable BrightnessTable(int b) {
    ChannelTable t;
    for (int v = 0; v < 256; ++v) {
        int r = v;
        if (b < 0)
            r = v - ((v * -b) >> 8);
        else if (b > 0)
            r = v + ((b * (255 - v)) >> 8);
        t[size_t(v)] = uint8_t(std::clamp(r, 0, 255));
    }
    return t;
}

ChannelTable ContrastTable(int k) {
    ChannelTable t;
    for (int v = 0; v < 256; ++v) {
        const int step = (std::abs(128 - v) * k) / 256;  // C++ division truncates toward zero
        const int r = v <= 126 ? v - step : v + step;
        t[size_t(v)] = uint8_t(std::clamp(r, 0, 255));
    }
    return t;
}

namespace {

// Brightness b, then contrast k, as one table.
ChannelTable Composed(int b, int k) {
    const ChannelTable bright = BrightnessTable(b);
    const ChannelTable contrast = ContrastTable(k);
    ChannelTable t;
    for (size_t v = 0; v < 256; ++v) t[v] = contrast[bright[v]];
    return t;
}

// The table on pixels x .. w - 1 of a row.
void TableRow(uint32_t* row, int x, int w, const uint8_t* t) {
    for (; x < w; ++x) {
        const uint32_t p = row[x];
        row[x] = (p & kAlpha) | (uint32_t(t[(p >> 16) & 0xFF]) << 16) |
                 (uint32_t(t[(p >> 8) & 0xFF]) << 8) | t[p & 0xFF];
    }
}

// Brightness b then contrast k (the composed `table`) on rows from .. to - 1.
void BrightnessContrastRows(uchar* bits, qsizetype bpl, int w, int from, int to, int b, int k,
                            const ChannelTable& table) {
#if defined(STAMPORA_WIDE_VECTORS)
    const bool wide = Wide();
#else
    (void)b;
    (void)k;
#endif
    for (int y = from; y < to; ++y) {
        uint32_t* row = Row(bits, bpl, y);
        int x = 0;
#if defined(STAMPORA_WIDE_VECTORS)
        if (wide) x = BrightnessContrastWide(row, 0, w, b, k);
#endif
        TableRow(row, x, w, table.data());
    }
}

}  // namespace

void ApplyChannelTable(QImage& image, const ChannelTable& table) {
    EnsureRgb32(image);
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y)
        TableRow(Row(bits, bpl, y), 0, image.width(), table.data());
}

void BrightnessContrast(QImage& image, int b, int k) {
    EnsureRgb32(image);
    b = std::clamp(b, -255, 255);
    k = std::clamp(k, -255, 255);
    BrightnessContrastRows(image.bits(), image.bytesPerLine(), image.width(), 0, image.height(), b,
                           k, Composed(b, k));
}

void FlipHorizontal(QImage& image) {
    EnsureRgb32(image);
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) ReverseRow(Row(bits, bpl, y), w);
}

void FlipVertical(QImage& image) {
    EnsureRgb32(image);
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    const size_t bytes = size_t(image.width()) * 4;
    std::vector<uchar> spare(bytes);
    for (int y = 0, z = image.height() - 1; y < z; ++y, --z) {
        uchar* top = bits + bpl * y;
        uchar* bottom = bits + bpl * z;
        std::memcpy(spare.data(), top, bytes);
        std::memcpy(top, bottom, bytes);
        std::memcpy(bottom, spare.data(), bytes);
    }
}

void FlipBoth(QImage& image) {
    EnsureRgb32(image);
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    const int w = image.width();
    std::vector<uint32_t> spare(size_t(std::max(w, 0)));
    int y = 0, z = image.height() - 1;
    for (; y < z; ++y, --z) {
        uint32_t* top = Row(bits, bpl, y);
        uint32_t* bottom = Row(bits, bpl, z);
        ReversedCopy(spare.data(), top, w);
        ReversedCopy(top, bottom, w);
        std::memcpy(bottom, spare.data(), size_t(w) * 4);
    }
    if (y == z) ReverseRow(Row(bits, bpl, y), w);
}

namespace {

// Saturation k (0..510) on rows from .. to - 1.
void SaturateRows(uchar* bits, qsizetype bpl, int w, int from, int to, int k) {
    int m[256];
    for (int v = 0; v < 256; ++v) m[v] = (k * v) >> 8;
    static const auto kThird = [] {
        std::array<uint8_t, 766> t{};
        for (int i = 0; i < 766; ++i) t[size_t(i)] = uint8_t(i / 3);
        return t;
    }();
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i factor = _mm_set1_epi16(short(k));
    // s / 3 for s <= 765 is (s x 43691) >> 17.
    const __m128i third = _mm_set1_epi16(short(43691));
    // (k x v) >> 8 is the high half of (v << 8) x k.
    auto scaled = [&](__m128i v) { return _mm_mulhi_epu16(_mm_slli_epi16(v, 8), factor); };
#endif
#if defined(STAMPORA_WIDE_VECTORS)
    const bool wide = Wide();
#endif
    for (int y = from; y < to; ++y) {
        uint32_t* row = Row(bits, bpl, y);
        int x = 0;
#if defined(STAMPORA_WIDE_VECTORS)
        if (wide) x = SaturateWide(row, x, w, k);
#endif
#if defined(__SSE2__)
        // Eight pixels a step, one channel per register in 16-bit lanes.
        for (; x + 8 <= w; x += 8) {
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4));
            const __m128i b = _mm_packs_epi32(_mm_and_si128(p0, low), _mm_and_si128(p1, low));
            const __m128i g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), low),
                                              _mm_and_si128(_mm_srli_epi32(p1, 8), low));
            const __m128i r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 16), low),
                                              _mm_and_si128(_mm_srli_epi32(p1, 16), low));
            const __m128i a = _mm_packs_epi32(_mm_srli_epi32(p0, 24), _mm_srli_epi32(p1, 24));
            const __m128i gray =
                _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(b, g), r), third), 1);
            const __m128i base = _mm_sub_epi16(gray, scaled(gray));
            // Signed sums saturated to 0..255 by the pack: the clamp.
            const __m128i bg =
                _mm_packus_epi16(_mm_add_epi16(base, scaled(b)), _mm_add_epi16(base, scaled(g)));
            const __m128i ra = _mm_packus_epi16(_mm_add_epi16(base, scaled(r)), a);
            const __m128i bgPairs = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
            const __m128i raPairs = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                             _mm_unpacklo_epi16(bgPairs, raPairs));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4),
                             _mm_unpackhi_epi16(bgPairs, raPairs));
        }
#endif
        for (; x < w; ++x) {
            const uint32_t p = row[x];
            const int b = int(p & 0xFF), g = int((p >> 8) & 0xFF), r = int((p >> 16) & 0xFF);
            const int gray = kThird[size_t(b + g + r)];
            const int base = gray - m[gray];
            row[x] = (p & kAlpha) | (uint32_t(kClampWide(base + m[r])) << 16) |
                     (uint32_t(kClampWide(base + m[g])) << 8) | kClampWide(base + m[b]);
        }
    }
}

}  // namespace

void Saturate(QImage& image, int k) {
    EnsureRgb32(image);
    SaturateRows(image.bits(), image.bytesPerLine(), image.width(), 0, image.height(),
                 std::clamp(k, 0, 510));
}

namespace {

// The mosaic blocks that start on rows from .. to - 1 (from at a block's top); a block's rows
// are read and written only by that block. `line` is scratch kept between calls, so a picture
// done a few rows at a time allocates it once.
void MosaicRows(uchar* bits, qsizetype bpl, int w, int h, int n, int from, int to,
                std::vector<uint32_t>& line) {
    const int offset = n / 2 + n % 2;
    // A partial block at the right keeps its last column, so each row of blocks covers the
    // first `covered` pixels of its rows, all alike: that line is made once from the samples
    // (none of them in a column a block replaces before it is read) and copied into each row.
    const int covered = w % n == 0 ? w : w - 1;
    line.resize(size_t(std::max(covered, 0)));
    for (int by = from; by < to; by += n) {
        const int rows = h - by < n ? h - by - 1 : n;  // a partial block keeps its last row
        if (rows <= 0 || covered <= 0) continue;
        const uint32_t* samples = Row(bits, bpl, std::min(by + offset, h - 1));
        for (int bx = 0; bx < covered; bx += n) {
            const uint32_t c = samples[std::min(bx + offset, w - 1)];
            const int end = std::min(bx + n, covered);
            for (int x = bx; x < end; ++x) line[size_t(x)] = c;
        }
        for (int y = by; y < by + rows; ++y)
            std::memcpy(Row(bits, bpl, y), line.data(), size_t(covered) * 4);
    }
}

// One blur pass at distance d on rows from .. to - 1, each reading row y - d as this pass left
// it and row y + d as the pass found it.
void BlurRows(uchar* bits, qsizetype bpl, int w, int h, int d, int from, int to) {
    for (int y = from; y < to; ++y) {
        uint32_t* cur = Row(bits, bpl, y);
        const int uy = std::max(0, y - d), dy = std::min(h - 1, y + d);
        const uint32_t* up = Row(bits, bpl, uy);
        const uint32_t* dn = Row(bits, bpl, dy);
        if (uy == y || dy == y)
            BlurRowInPlace(cur, up, dn, w, d, 0, w);
        else
            BlurRowSeparate(cur, up, dn, w, d);
    }
}

// Sharpen at distance d on rows from .. to - 1, read as the blur pass reads them.
void SharpenRows(uchar* bits, qsizetype bpl, int w, int h, int d, int from, int to,
                 std::vector<uint16_t>& part) {
    for (int y = from; y < to; ++y) {
        uint32_t* cur = Row(bits, bpl, y);
        const int uy = std::max(0, y - d), dy = std::min(h - 1, y + d);
        const uint32_t* up = Row(bits, bpl, uy);
        const uint32_t* dn = Row(bits, bpl, dy);
#if defined(__SSE2__)
        if (uy != y && dy != y)
            SharpenMiddleRow(cur, up, dn, w, d, part);
        else
            SharpenRowInPlace(cur, up, dn, w, d);
#else
        (void)part;
        SharpenRowInPlace(cur, up, dn, w, d);
#endif
    }
}

// Emboss on rows from .. to - 1, each reading the row below as it was before this step.
void EmbossRows(uchar* bits, qsizetype bpl, int w, int h, int from, int to) {
    // Top-down and left to right, the pixel one row down and one column right has not been
    // replaced yet when it is read, so working in place gives the plain result.
#if defined(STAMPORA_WIDE_VECTORS)
    const bool wide = Wide();
#endif
    for (int y = from; y < to; ++y) {
        uint32_t* cur = Row(bits, bpl, y);
        const uint32_t* next = Row(bits, bpl, std::min(h - 1, y + 1));
        int x = 0;
#if defined(STAMPORA_WIDE_VECTORS)
        if (wide) x = EmbossWide(cur, next, x, w);
#endif
#if defined(__SSE2__)
        const __m128i ff = _mm_set1_epi8(char(0xFF));
        const __m128i one = _mm_set1_epi8(1);
        const __m128i colour = _mm_set1_epi32(int(kColour));
        const __m128i alpha = _mm_set1_epi32(int(kAlpha));
        for (; x + 5 <= w; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + x));
            const __m128i n =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next + x + 1)), ff);
            // (v + 255 - w) >> 1: the rounding-up average, less one where the sum is odd.
            const __m128i avg =
                _mm_sub_epi8(_mm_avg_epu8(v, n), _mm_and_si128(_mm_xor_si128(v, n), one));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + x),
                             _mm_or_si128(_mm_and_si128(avg, colour), _mm_and_si128(v, alpha)));
        }
#endif
        for (; x < w; ++x) {
            const uint32_t v = cur[x];
            const uint32_t n = next[std::min(w - 1, x + 1)];
            uint32_t out = v & kAlpha;
            for (int s = 0; s < 24; s += 8) {
                const uint32_t a = (v >> s) & 0xFF, b = (n >> s) & 0xFF;
                out |= ((a + 255 - b) >> 1) << s;
            }
            cur[x] = out;
        }
    }
}

// `count` draws from each of eight generators side by side, generator j's at
// draws + j x stride.
void DrawEight(std::array<EffectRandom, 8>& streams, uint64_t* draws, int count, int stride) {
    uint64_t* out[8];
    for (size_t j = 0; j < 8; ++j) out[j] = draws + j * size_t(stride);
#if defined(STAMPORA_WIDE_VECTORS)
    if (Wide()) {
        uint64_t states[8];
        for (size_t j = 0; j < 8; ++j) states[j] = streams[j].state();
        DrawEightWide(states, out, count);
        for (size_t j = 0; j < 8; ++j) streams[j].setState(states[j]);
        return;
    }
#endif
    // Local copies, so that the states stay in registers.
    std::array<EffectRandom, 8> s = streams;
    for (int x = 0; x < count; ++x)
        for (size_t j = 0; j < 8; ++j) out[j][x] = s[j].next64();
    streams = s;
}

// Noise on rows from .. to - 1 with `random` at the draw of the first pixel of row from; leaves
// it at the draw of the first pixel of row to.
void NoiseRows(uchar* bits, qsizetype bpl, int w, int from, int to, int n, EffectRandom& random) {
    const int h = to - from;
    if (h <= 0 || w <= 0) return;
    // The numbers are drawn one per pixel, row by row. One generator step waits for the one
    // before, so the rows are cut into eight bands, each drawn by its own copy of the generator
    // moved on to the band's first pixel: the same numbers, eight at a time.
    constexpr int kBands = 8;
    const int band = (h + kBands - 1) / kBands;
    const int bands = (h + band - 1) / band;
    std::array<EffectRandom, kBands> streams;
    streams[0] = random;
    for (int j = 1; j < bands; ++j) {
        streams[size_t(j)] = streams[size_t(j - 1)];
        streams[size_t(j)].jump(uint64_t(band) * uint64_t(w));
    }
    // Rows are drawn and applied a stretch at a time, so that the draws stay in the first-level
    // cache.
    constexpr int kStretch = 256;
    std::array<uint64_t, size_t(kStretch) * kBands> draws;
    uint64_t* d0 = draws.data();
    for (int r = 0; r < band; ++r) {
        int active = 0;
        while (active < bands && active * band + r < h) ++active;
        for (int at = 0; at < w; at += kStretch) {
            const int count = std::min(kStretch, w - at);
            if (active == kBands) {
                DrawEight(streams, d0, count, kStretch);
            } else {
                // The last rows, where some bands have ended.
                for (int j = 0; j < active; ++j) {
                    EffectRandom s = streams[size_t(j)];
                    uint64_t* out = d0 + size_t(j) * kStretch;
                    for (int x = 0; x < count; ++x) out[x] = s.next64();
                    streams[size_t(j)] = s;
                }
            }
            for (int j = 0; j < active; ++j)
                NoiseRow(Row(bits, bpl, from + j * band + r) + at, d0 + size_t(j) * kStretch, count,
                         n);
        }
    }
    random = streams[size_t(bands - 1)];
}

}  // namespace

void Mosaic(QImage& image, int n) {
    // A block of one pixel is that pixel: nothing to do.
    if (n <= 1) return;
    EnsureRgb32(image);
    std::vector<uint32_t> line;
    MosaicRows(image.bits(), image.bytesPerLine(), image.width(), image.height(), n, 0,
               image.height(), line);
}

void BlurPass(QImage& image, int d) {
    if (d <= 0) return;
    EnsureRgb32(image);
    BlurRows(image.bits(), image.bytesPerLine(), image.width(), image.height(), d, 0,
             image.height());
}

void Blur(QImage& image, int n) {
    for (int d = n; d >= 1; --d) BlurPass(image, d);
}

void Sharpen(QImage& image, int d) {
    if (d <= 0) return;
    EnsureRgb32(image);
    std::vector<uint16_t> part;
    SharpenRows(image.bits(), image.bytesPerLine(), image.width(), image.height(), d, 0,
                image.height(), part);
}

void Emboss(QImage& image) {
    EnsureRgb32(image);
    EmbossRows(image.bits(), image.bytesPerLine(), image.width(), image.height(), 0,
               image.height());
}

void Noise(QImage& image, int n, EffectRandom& random) {
    if (n <= 0) return;
    EnsureRgb32(image);
    NoiseRows(image.bits(), image.bytesPerLine(), image.width(), 0, image.height(), n, random);
}

void MultiplyClip(QImage& a, const QImage& f) {
    EnsureRgb32(a);
    if (f.isNull() || f.size() != a.size() || f.depth() != 32) return;
    const int w = a.width(), h = a.height();
    uchar* bits = a.bits();
    const qsizetype bpl = a.bytesPerLine();
    for (int y = 0; y < h; ++y)
        MultiplyRow(Row(bits, bpl, y), reinterpret_cast<const uint32_t*>(f.constScanLine(y)), w);
}

namespace {

constexpr int kWeightOne = 1 << 15;

// Source positions and 15-bit weights along one axis: pixel-centre sampling, as ResizeBilinear
// does it, so that the result is byte for byte the same.
void SampleAxis(int count, int srcSize, std::vector<int>& p0, std::vector<int>& p1,
                std::vector<int>& w) {
    p0.resize(size_t(count));
    p1.resize(size_t(count));
    w.resize(size_t(count));
    const double scale = double(srcSize) / count;
    for (int k = 0; k < count; ++k) {
        double s = (k + 0.5) * scale - 0.5;
        if (s < 0) s = 0;
        int i = static_cast<int>(s);
        if (i > srcSize - 1) i = srcSize - 1;
        p0[size_t(k)] = i;
        p1[size_t(k)] = std::min(i + 1, srcSize - 1);
        w[size_t(k)] = std::min(kWeightOne, static_cast<int>(std::lrint((s - i) * kWeightOne)));
    }
}

// One output row from two rows already interpolated across (four 32-bit sums a pixel, each at
// most 255 x 2^15): (top x (2^15 - b) + bottom x b + 2^29) >> 30 per channel.
void BlendDown(const int32_t* top, const int32_t* bottom, int b, uint32_t* out, int w) {
    int x = 0;
    if (b == 0 || b == kWeightOne) {
        // One row only: (v x 2^15 + 2^29) >> 30 is (v + 2^14) >> 15.
        const int32_t* v = b == 0 ? top : bottom;
#if defined(__SSE2__)
        const __m128i half = _mm_set1_epi32(1 << 14);
        for (; x + 4 <= w; x += 4) {
            __m128i px[4];
            for (int i = 0; i < 4; ++i)
                px[i] = _mm_srli_epi32(
                    _mm_add_epi32(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4 * (x + i))), half),
                    15);
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + x),
                _mm_packus_epi16(_mm_packs_epi32(px[0], px[1]), _mm_packs_epi32(px[2], px[3])));
        }
#endif
        for (; x < w; ++x) {
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= uint32_t((v[4 * x + c] + (1 << 14)) >> 15) << (8 * c);
            out[x] = p;
        }
        return;
    }
#if defined(__SSE2__)
    // With t = 2^15 t1 + t0 and d = bottom - top = 2^15 d1 + d0 (0 <= t0, d0 < 2^15), the sum
    // is 2^30 t1 + 2^15 (t0 + d1 b) + d0 b + 2^29, and its floor over 2^30 is
    // t1 + (t0 + d1 b + ((d0 b + 2^29) >> 15)) >> 15: every term fits 32 bits, and d0 b and
    // d1 b are 16-bit products (0 < b < 2^15 here).
    const __m128i low15 = _mm_set1_epi32(0x7FFF);
    const __m128i weightLow = _mm_set1_epi32(b);         // b in the low 16 bits of each lane
    const __m128i weightHigh = _mm_set1_epi32(b << 16);  // b in the high 16 bits
    const __m128i round = _mm_set1_epi32(1 << 29);
    auto one = [&](int i) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i));
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i));
        const __m128i d = _mm_sub_epi32(u, t);
        // d0 in the low 16 bits, d1 (signed, |d1| <= 256) in the high 16 bits.
        const __m128i parts =
            _mm_or_si128(_mm_and_si128(d, low15), _mm_slli_epi32(_mm_srai_epi32(d, 15), 16));
        const __m128i d0b = _mm_madd_epi16(parts, weightLow);
        const __m128i d1b = _mm_madd_epi16(parts, weightHigh);
        const __m128i inner = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(t, low15), d1b),
                                            _mm_srli_epi32(_mm_add_epi32(d0b, round), 15));
        return _mm_add_epi32(_mm_srli_epi32(t, 15), _mm_srai_epi32(inner, 15));
    };
    for (; x + 4 <= w; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_packs_epi32(one(x), one(x + 1)),
                                          _mm_packs_epi32(one(x + 2), one(x + 3))));
#endif
    const int64_t a = kWeightOne - b;
    for (; x < w; ++x) {
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c) {
            const int64_t v = (int64_t(top[4 * x + c]) * a + int64_t(bottom[4 * x + c]) * b +
                               (int64_t(1) << 29)) >>
                              30;
            p |= uint32_t(v) << (8 * c);
        }
        out[x] = p;
    }
}

}  // namespace

void MultiplyScaledClip(QImage& a, const QImage& clip) {
    EnsureRgb32(a);
    if (clip.isNull() || a.isNull()) return;
    if (clip.size() == a.size() && clip.depth() == 32) {
        MultiplyClip(a, clip);
        return;
    }
    QImage holder;
    const QImage* f = &clip;
    if (clip.depth() != 32) {
        holder = clip.convertToFormat(QImage::Format_RGB32);
        f = &holder;
    }
    const int w = a.width(), h = a.height();
    std::vector<int> x0, x1, wx, y0, y1, wy;
    SampleAxis(w, f->width(), x0, x1, wx);
    SampleAxis(h, f->height(), y0, y1, wy);

    // Each clip row is interpolated across once, while the output rows that use it are made;
    // output rows only move down the clip, so two rows at a time are enough.
    std::vector<int32_t> across[2] = {std::vector<int32_t>(size_t(w) * 4),
                                      std::vector<int32_t>(size_t(w) * 4)};
    int acrossRow[2] = {-1, -1};
    int oldest = 0;
    auto interpolated = [&](int sy) -> const int32_t* {
        for (int i = 0; i < 2; ++i)
            if (acrossRow[i] == sy) return across[i].data();
        // Replace the one not used by the row being made (the older one).
        const int slot = oldest;
        oldest ^= 1;
        acrossRow[slot] = sy;
        int32_t* out = across[size_t(slot)].data();
        const uchar* src = f->constScanLine(sy);
        for (int x = 0; x < w; ++x) {
            const uchar* p = src + 4 * x0[size_t(x)];
            const uchar* q = src + 4 * x1[size_t(x)];
            const int fb = wx[size_t(x)], fa = kWeightOne - fb;
            for (int c = 0; c < 4; ++c) out[4 * x + c] = int32_t(p[c]) * fa + int32_t(q[c]) * fb;
        }
        return out;
    };
    std::vector<uint32_t> line(static_cast<size_t>(w));
    uchar* bits = a.bits();
    const qsizetype bpl = a.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const int32_t* top = interpolated(y0[size_t(y)]);
        const int32_t* bottom = interpolated(y1[size_t(y)]);
        BlendDown(top, bottom, wy[size_t(y)], line.data(), w);
        MultiplyRow(Row(bits, bpl, y), line.data(), w);
    }
}

}  // namespace effects

// ---------------------------------------------------------------------------------------------

namespace {

// Columns of the picture saved before the scratch lines are drawn, and the speckle that puts a
// random share of the drawn bytes back.
//
// Speckle picks width x height byte positions at random among the first width x height x 3
// bytes of a bottom-up 24-bit picture (rows padded to 4 bytes) and restores each one. Only
// bytes under a scratch line differ, so the same outcome is drawn directly: the number of picks
// that land on those bytes is binomial, and each of them lands uniformly among them. That
// gives the same distribution without a second picture or millions of random numbers a frame.
class ScratchColumns {
  public:
    void clear(const QImage& image) {
        columns_.clear();
        saved_.clear();
        height_ = image.height();
    }
    void save(const QImage& image, long column) {
        if (column < 0 || column >= image.width()) return;
        if (std::find(columns_.begin(), columns_.end(), int(column)) != columns_.end()) return;
        columns_.push_back(int(column));
        for (int y = 0; y < height_; ++y)
            saved_.push_back(reinterpret_cast<const uint32_t*>(image.constScanLine(y))[column]);
    }
    void speckle(QImage& image, EffectRandom& random, std::mt19937_64& engine) const {
        if (columns_.empty()) return;
        const int64_t w = image.width(), h = image.height();
        const int64_t total = 3 * w * h;  // bytes that can be picked
        const int64_t stride24 = (3 * w + 3) & ~int64_t(3);
        // Reachable rows (counted from the bottom) of each column and channel.
        struct Run {
            int index;
            int channel;
            int64_t rows;
        };
        std::vector<Run> runs;
        int64_t reachable = 0;
        for (size_t i = 0; i < columns_.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                const int64_t rest = total - 3 * columns_[i] - c;
                const int64_t rows = std::min<int64_t>(h, (rest + stride24 - 1) / stride24);
                if (rows > 0) runs.push_back({int(i), c, rows});
                reachable += std::max<int64_t>(rows, 0);
            }
        }
        if (reachable == 0) return;
        std::binomial_distribution<int64_t> hits(w * h, double(reachable) / double(total));
        const int64_t count = hits(engine);
        uchar* bits = image.bits();
        const qsizetype bpl = image.bytesPerLine();
        for (int64_t k = 0; k < count; ++k) {
            int64_t u = int64_t(random.next64() % uint64_t(reachable));
            for (const Run& r : runs) {
                if (u >= r.rows) {
                    u -= r.rows;
                    continue;
                }
                const int y = int(h - 1 - u);
                const int x = columns_[size_t(r.index)];
                const uint32_t original = saved_[size_t(r.index) * size_t(height_) + size_t(y)];
                uchar* p = bits + bpl * y + 4 * x + r.channel;
                *p = uchar(original >> (8 * r.channel));
                break;
            }
        }
    }

  private:
    std::vector<int> columns_;
    std::vector<uint32_t> saved_;
    int height_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

std::atomic<int>& StripRowsSetting() {
    static std::atomic<int> rows{16};
    return rows;
}

std::atomic<int64_t>& MinPixelsForWorkerSetting() {
    static std::atomic<int64_t> pixels{100000};
    return pixels;
}

// One step of the chain as it works down the picture a few rows at a time. A step that has
// finished rows 0 .. done - 1 may still read rows from done - behind on (its own results), and
// to write rows up to q it reads the step before's results up to row q - 1 + ahead. So the
// next step may write only where this one no longer reads, and read only what this one has
// finished: each step sees exactly the rows it would see if it ran over the whole picture
// alone, and the result is the same to the byte.
struct ChainStep {
    int ahead = 0;
    int behind = 0;
    int block = 1;    // rows it works at a time (the mosaic's blocks)
    double cost = 1;  // rough time a row, to share the steps between threads
    std::function<void(int from, int to)> work;
    int done = 0;
};

// Rows the step no longer reads.
int Released(const ChainStep& s, int h) { return s.done >= h ? h : std::max(0, s.done - s.behind); }

// What the step before has left: rows finished and rows it no longer reads.
struct Upstream {
    int done = 0;
    int released = 0;
};

// Moves each step of `steps` on by at most `strip` rows as far as the one before allows;
// true when any moved.
bool Advance(std::vector<ChainStep*>& steps, Upstream in, int h, int strip) {
    bool moved = false;
    for (ChainStep* s : steps) {
        int limit = in.done >= h ? h : std::max(0, in.done - s->ahead);
        limit = std::min({limit, in.released, s->done + std::max(strip, s->block)});
        if (limit < h) limit -= (limit - s->done) % s->block;  // whole blocks only
        if (limit > s->done) {
            s->work(s->done, limit);
            s->done = limit;
            moved = true;
        }
        in = {s->done, Released(*s, h)};
    }
    return moved;
}

}  // namespace

// A thread that runs the later steps of the chain while the calling thread runs the earlier
// ones, a few rows behind them. Each stage has its own, started the first time a frame is
// large enough to share, and waits for work between frames.
class ChainWorker {
  public:
    ChainWorker() : thread_([this] { loop(); }) {}
    ~ChainWorker() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Runs `steps` over a picture `h` rows high, fed by the steps the caller runs; the caller
    // reports them with `feed` and waits for the end with `finish`.
    void start(std::vector<ChainStep*> steps, int h, int strip) {
        std::lock_guard lock(mutex_);
        steps_ = std::move(steps);
        h_ = h;
        strip_ = strip;
        upstream_ = {};
        busy_ = true;
        wake_.notify_all();
    }
    void feed(Upstream progress) {
        {
            std::lock_guard lock(mutex_);
            upstream_ = progress;
        }
        wake_.notify_all();
    }
    void finish() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return !busy_; });
    }

  private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || busy_; });
            if (quit_) return;
            const int h = h_;
            while (steps_.back()->done < h) {
                const Upstream in = upstream_;
                lock.unlock();
                const bool moved = Advance(steps_, in, h, strip_);
                lock.lock();
                if (!moved)
                    wake_.wait(lock, [&] {
                        return upstream_.done != in.done || upstream_.released != in.released;
                    });
            }
            busy_ = false;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<ChainStep*> steps_;
    Upstream upstream_;
    int h_ = 0;
    int strip_ = 1;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

namespace {

// The steps after the flips, in their fixed order, over `a`.
std::vector<ChainStep> ChainSteps(QImage& a, const EffectSettings& s, EffectRandom& random,
                                  std::vector<uint16_t>& part) {
    uchar* bits = a.bits();
    const qsizetype bpl = a.bytesPerLine();
    const int w = a.width(), h = a.height();
    std::vector<ChainStep> steps;
    auto add = [&](int ahead, int behind, double cost, std::function<void(int, int)> work) {
        ChainStep step;
        step.ahead = ahead;
        step.behind = behind;
        step.cost = cost;
        step.work = std::move(work);
        steps.push_back(std::move(step));
    };
    if (s.Brightness || s.Contrast) {
        const int b = s.Brightness, k = s.Contrast;
        add(0, 0, 1.4, [=, table = effects::Composed(b, k)](int from, int to) {
            effects::BrightnessContrastRows(bits, bpl, w, from, to, b, k, table);
        });
    }
    auto saturate = [&](int k) {
        add(0, 0, 0.75,
            [=](int from, int to) { effects::SaturateRows(bits, bpl, w, from, to, k); });
    };
    if (s.Saturation) saturate(s.Saturation + 255);
    if (s.Mosaic > 1) {
        const int n = s.Mosaic;
        add(0, 0, 1.1, [=, line = std::vector<uint32_t>()](int from, int to) mutable {
            effects::MosaicRows(bits, bpl, w, h, n, from, to, line);
        });
        steps.back().block = n;
    }
    for (int d = s.Blur; d >= 1; --d)
        add(d, d, 0.85, [=](int from, int to) { effects::BlurRows(bits, bpl, w, h, d, from, to); });
    if (s.Sharpen) {
        const int d = s.Sharpen;
        add(d, d, 3, [=, &part](int from, int to) {
            effects::SharpenRows(bits, bpl, w, h, d, from, to, part);
        });
    }
    if (s.Emboss)
        add(1, 0, 0.5, [=](int from, int to) { effects::EmbossRows(bits, bpl, w, h, from, to); });
    if (s.Noise) {
        const int n = s.Noise;
        add(0, 0, 1.85, [=, &random](int from, int to) {
            effects::NoiseRows(bits, bpl, w, from, to, n, random);
        });
    }
    if (s.OldFilm > 0) saturate(effects::OldFilmSaturation(s.OldFilm));
    return steps;
}

// Where to cut the steps between the caller (before) and the worker (from there on): as even
// a share of the rough costs as the order allows.
size_t EvenCut(const std::vector<ChainStep>& steps) {
    double total = 0;
    for (const ChainStep& s : steps) total += s.cost;
    size_t best = 0;
    double bestLoad = total, before = 0;
    for (size_t i = 1; i < steps.size(); ++i) {
        before += steps[i - 1].cost;
        const double load = std::max(before, total - before);
        if (load < bestLoad) {
            bestLoad = load;
            best = i;
        }
    }
    return best;
}

}  // namespace

void EffectsStage::chain(QImage& a, const EffectSettings& s) {
    std::vector<uint16_t> part;
    std::vector<ChainStep> steps = ChainSteps(a, s, random_, part);
    if (steps.empty()) return;
    const int h = a.height();
    const int strip = std::max(1, StripRowsSetting().load(std::memory_order_relaxed));
    static const bool kSecondProcessor = std::thread::hardware_concurrency() > 1;
    const bool share =
        steps.size() > 1 && kSecondProcessor &&
        int64_t(a.width()) * h >= MinPixelsForWorkerSetting().load(std::memory_order_relaxed);
    const size_t cut = share ? EvenCut(steps) : 0;
    std::vector<ChainStep*> mine, theirs;
    for (size_t i = 0; i < steps.size(); ++i)
        (share && i >= cut ? theirs : mine).push_back(&steps[i]);
    if (!theirs.empty() && !worker_) {
        try {
            worker_ = std::make_unique<ChainWorker>();
        } catch (const std::system_error&) {
            // No thread to be had: the caller runs every step.
            mine.insert(mine.end(), theirs.begin(), theirs.end());
            theirs.clear();
        }
    }
    if (!theirs.empty()) worker_->start(theirs, h, strip);
    const Upstream whole{h, h};
    while (mine.back()->done < h) {
        Advance(mine, whole, h, strip);
        if (!theirs.empty()) worker_->feed({mine.back()->done, Released(*mine.back(), h)});
    }
    if (!theirs.empty()) worker_->finish();
}

namespace effects {

void SetChainStrip(int rows, int64_t minPixelsForWorker) {
    StripRowsSetting().store(std::max(1, rows), std::memory_order_relaxed);
    MinPixelsForWorkerSetting().store(minPixelsForWorker, std::memory_order_relaxed);
}

}  // namespace effects

namespace {
const EffectSettings kNoEffects;
}

EffectsStage::EffectsStage(uint64_t seed) : EffectsStage(kNoEffects, seed) {}

EffectsStage::EffectsStage(const EffectSettings& settings, uint64_t seed)
    : settings_(&settings),
      random_(seed ? seed : uint64_t(std::random_device{}()) << 32 | std::random_device{}()),
      speckleRandom_(random_.next64()) {}

EffectsStage::~EffectsStage() = default;

bool EffectsStage::TryApplyEffects(QImage& frame, bool ToFrame) {
    return TryApplyEffects(frame, ToFrame, *settings_);
}

bool EffectsStage::TryApplyEffects(QImage& frame, bool ToFrame, const EffectSettings& settings) {
    bool expected = false;
    if (!EffectsBusy.compare_exchange_strong(expected, true, std::memory_order_acquire))
        return false;
    run(frame, ToFrame, settings);
    EffectsBusy.store(false, std::memory_order_release);
    return true;
}

void EffectsStage::ApplyEffects(QImage& frame, bool ToFrame) {
    ApplyEffects(frame, ToFrame, *settings_);
}

void EffectsStage::ApplyEffects(QImage& frame, bool ToFrame, const EffectSettings& settings) {
    EffectsBusy.store(true, std::memory_order_relaxed);
    run(frame, ToFrame, settings);
    EffectsBusy.store(false, std::memory_order_release);
}

void EffectsStage::setClip(std::unique_ptr<FilmClipSource> clip) {
    ownedClip_ = std::move(clip);
    clip_ = ownedClip_.get();
}

void EffectsStage::useClip(FilmClipSource* clip) {
    ownedClip_.reset();
    clip_ = clip;
}

void EffectsStage::rewindClip() {
    if (clipOpen()) clip_->rewind();
}

std::unique_ptr<TOLDLine> EffectsStage::NewScratchLine(int width) {
    const double x = random_.below(width);
    const double speed = double(random_.below(10) - 5) / 5.0;
    const int32_t life = random_.below(90) + 10;
    return std::make_unique<TOLDLine>(x, 0, speed, life);
}

void EffectsStage::ResetScratchLines(int count, int width) {
    linesLevel_ = count;
    ScratchLines.clear();
    for (int i = 0; i < count; ++i) ScratchLines.push_back(NewScratchLine(width));
}

bool EffectsStage::nextClipFrame(QImage& out) {
    if (!clipOpen()) return false;
    // Two frames a video frame; at the end the clip starts again, once. A clip that still
    // gives nothing after a rewind is broken and is left out rather than waited for.
    if (clip_->next(out) && clip_->next(out)) return true;
    if (!clip_->rewind()) return false;
    return clip_->next(out) && clip_->next(out);
}

void EffectsStage::oldFilm(QImage& a, int level) {
    const int w = a.width();
    if (ScratchLines.empty() || (linesLevel_ >= 0 && linesLevel_ != level)) {
        ResetScratchLines(level, w);
    }
    linesLevel_ = level;

    ScratchColumns columns;
    columns.clear(a);
    const size_t count = ScratchLines.size();
    for (size_t i = 0; i < count; ++i) {
        TOLDLine& line = *ScratchLines[i];
        columns.save(a, std::lrint(line.X));
        line.Draw(a);
        if (line.Done) {
            // The entry that moves into this place waits for the next frame.
            ScratchLines.erase(ScratchLines.begin() + std::ptrdiff_t(i));
            ScratchLines.push_back(NewScratchLine(w));
        }
    }
    columns.speckle(a, random_, speckleRandom_);

    if (nextClipFrame(clipFrame_)) {
        if (clipFrame_.depth() != 32) clipFrame_.convertTo(QImage::Format_RGB32);
        effects::MultiplyScaledClip(a, clipFrame_);
    }
}

void EffectsStage::run(QImage& frame, bool ToFrame, const EffectSettings& settings) {
    // One reading of the settings for the whole frame; the window may change them meanwhile.
    const EffectSettings s = ClampedEffects(settings);
    QImage* target = &frame;
    if (ToFrame) {
        if (!s.Any() || frame.isNull()) return;
        EnsureRgb32(frame);
    } else {
        preview_ = frame.format() == QImage::Format_RGB32
                       ? frame.copy()
                       : frame.convertToFormat(QImage::Format_RGB32);
        target = &preview_;
        if (preview_.isNull()) return;
    }
    QImage& a = *target;

    if (s.OldFilm > 0) oldFilm(a, s.OldFilm);
    if (s.FlipHorizontal && s.FlipVertical)
        effects::FlipBoth(a);
    else if (s.FlipHorizontal)
        effects::FlipHorizontal(a);
    else if (s.FlipVertical)
        effects::FlipVertical(a);
    chain(a, s);
}

bool SkipFilmClip(FilmClipSource& clip, int64_t videoFrames) {
    if (!clip.isOpen() || !clip.rewind()) return false;
    QImage scratch;
    auto skip = [&](int64_t frames) {
        int64_t done = 0;
        while (done < frames && clip.next(scratch)) ++done;
        return done;
    };
    // A conversion takes pairs until one is incomplete, then starts the clip again: its
    // frames repeat every (clip length) div 2 video frames.
    const int64_t pairs = skip(INT64_MAX) / 2;
    if (pairs == 0 || !clip.rewind()) return false;
    const int64_t frames = 2 * (std::max<int64_t>(0, videoFrames) % pairs);
    return skip(frames) == frames;
}

void ApplyEffectsOnce(QImage& frame, const EffectSettings& settings, FilmClipSource* clip,
                      uint64_t seed) {
    EffectsStage stage(settings, seed);
    stage.useClip(clip);
    stage.ApplyEffects(frame, true);
}

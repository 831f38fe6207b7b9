// Blending of a colour picture through a coverage mask into a frame, turned blending, tiling
// and the bilinear resize. These run for every layer of every frame: integer arithmetic over
// scanLine() rows, with the blend mode and the mask layout chosen once per call.
#include "layers/blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

template <int Mode, bool GrayMask>
void BlendMaskedRows(const QImage& picture, const QImage& mask, QImage& frame, int opacity, int x,
                     int y) {
    const int w = std::min(picture.width(), mask.width());
    const int h = std::min(picture.height(), mask.height());
    const int i0 = std::max(0, -x);
    const int j0 = std::max(0, -y);
    const int i1 = static_cast<int>(std::min<int64_t>(w, int64_t(frame.width()) - x));
    const int j1 = static_cast<int>(std::min<int64_t>(h, int64_t(frame.height()) - y));
    if (i0 >= i1 || j0 >= j1) return;
    const int bias = opacity - 255;
    for (int j = j0; j < j1; ++j) {
        const uchar* s = picture.constScanLine(j) + 4 * i0;
        const uchar* m = mask.constScanLine(j) + (GrayMask ? 1 : 4) * i0;
        uchar* d = frame.scanLine(j + y) + 4 * (i0 + x);
        int i = i0;
        if constexpr (Mode == bmNormal) {
            auto skip = [&](int done) {
                i += done;
                s += 4 * done;
                d += 4 * done;
                m += (GrayMask ? 1 : 4) * done;
            };
#if defined(__x86_64__)
            if (gBlendWide) skip(BlendNormalRunWide<GrayMask>(s, m, d, i1 - i, bias));
#endif
#if defined(__SSE2__)
            skip(BlendNormalRun<GrayMask>(s, m, d, i1 - i, bias));
#endif
        }
        for (; i < i1; ++i, s += 4, d += 4, m += GrayMask ? 1 : 4) {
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
}

template <int Mode>
void BlendMaskedDispatchMask(const QImage& picture, const QImage& mask, QImage& frame, int opacity,
                             int x, int y) {
    if (IsGray(mask))
        BlendMaskedRows<Mode, true>(picture, mask, frame, opacity, x, y);
    else
        BlendMaskedRows<Mode, false>(picture, mask, frame, opacity, x, y);
}

// Rounds half to even and clamps to a byte.
// Round to nearest, halves to even (the default rounding mode), without a library call.
inline long RoundNearest(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return std::lrint(v);
#endif
}

inline int ClampByte(double v) {
    const long r = RoundNearest(v);
    return r < 0 ? 0 : (r > 255 ? 255 : static_cast<int>(r));
}

// Where a column or row of the (possibly virtual) picture is read from: itself, or its
// place in the repeated cell of a tiled picture.
struct SourceIndex {
    const int* Columns = nullptr;
    const int* Rows = nullptr;
};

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

template <int Mode, bool GrayMask, bool Wrap>
void BlendRotatedRows(const QImage& picture, const QImage& mask, int pw, int ph, SourceIndex index,
                      QImage& frame, bool centred, double turn, int opacity, int cx, int cy) {
    const int fw = frame.width();
    const int fh = frame.height();
    if (pw <= 0 || ph <= 0) return;
    const RotationFit fit = FitRotation(fw, fh, pw, ph, centred, turn, cx, cy);
    const double ct = fit.Ct, st = fit.St, ox = fit.Ox, oy = fit.Oy;
    const int x0 = fit.X0, x1 = fit.X1, y0 = fit.Y0, y1 = fit.Y1;
    const int bias = opacity - 255;
    constexpr int kStride = GrayMask ? 1 : 4;
    const uchar* const pictureBits = picture.constBits();
    const uchar* const maskBits = mask.constBits();
    const qsizetype pictureLine = picture.bytesPerLine();
    const qsizetype maskLine = mask.bytesPerLine();
    for (int y = y0; y < y1; ++y) {
        const double v = 2.0 * (y - cy) + 1;
        uchar* d = frame.scanLine(y);
        // Along a row sx and sy are linear in x: narrow the row to where both can round into
        // the picture (a pixel of slack each side; the exact test stays below).
        int rx0 = x0, rx1 = x1;
        {
            const double bx = ((1.0 - 2.0 * cx) * ct - v * st - 1) / 2 + ox;
            const double by = ((1.0 - 2.0 * cx) * st + v * ct - 1) / 2 + oy;
            double lo = x0, hi = x1;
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
            rx0 = std::max(x0, static_cast<int>(std::floor(lo)) - 1);
            rx1 = std::min(x1, static_cast<int>(std::ceil(hi)) + 2);
        }
        for (int x = rx0; x < rx1; ++x) {
            const double u = 2.0 * (x - cx) + 1;
            const double sx = (u * ct - v * st - 1) / 2 + ox;
            const double sy = (u * st + v * ct - 1) / 2 + oy;
            const long i = RoundNearest(sx);
            const long j = RoundNearest(sy);
            if (i < 0 || j < 0 || i >= pw || j >= ph) continue;
            const double fx = sx - i;
            const double fy = sy - j;
            const int i1 = static_cast<int>(std::clamp<long>(i + 1, 0, pw - 1));
            const int j1 = static_cast<int>(std::clamp<long>(j + 1, 0, ph - 1));
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy);
            const double w01 = (1 - fx) * fy, w11 = fx * fy;
            qsizetype ri0 = j, ri1 = j1, ci0 = i, ci1 = i1;
            if constexpr (Wrap) {
                ri0 = index.Rows[j];
                ri1 = index.Rows[j1];
                ci0 = index.Columns[i];
                ci1 = index.Columns[i1];
            }
            const uchar* p0 = pictureBits + ri0 * pictureLine;
            const uchar* p1 = pictureBits + ri1 * pictureLine;
            const uchar* m0 = maskBits + ri0 * maskLine;
            const uchar* m1 = maskBits + ri1 * maskLine;
            const uchar* s00 = p0 + 4 * ci0;
            const uchar* s10 = p0 + 4 * ci1;
            const uchar* s01 = p1 + 4 * ci0;
            const uchar* s11 = p1 + 4 * ci1;
            const uchar* k00 = m0 + kStride * ci0;
            const uchar* k10 = m0 + kStride * ci1;
            const uchar* k01 = m1 + kStride * ci0;
            const uchar* k11 = m1 + kStride * ci1;
            uchar* dp = d + 4 * x;
            int gray = 0;
            if constexpr (GrayMask) {
                if ((k00[0] | k10[0] | k01[0] | k11[0]) == 0) continue;
                gray = ClampByte(k00[0] * w00 + k10[0] * w10 + k01[0] * w01 + k11[0] * w11);
                if (gray + bias <= 0) continue;
            }
            for (int c = 0; c < 3; ++c) {
                int k = gray;
                if constexpr (!GrayMask) {
                    k = ClampByte(k00[c] * w00 + k10[c] * w10 + k01[c] * w01 + k11[c] * w11);
                }
                const int a = k + bias;
                if (a <= 0) continue;
                const int s = ClampByte(s00[c] * w00 + s10[c] * w10 + s01[c] * w01 + s11[c] * w11);
                const int dv = dp[c];
                dp[c] = static_cast<uchar>(dv + ((a * (Apply<Mode>(s, dv) - dv)) >> 8));
            }
        }
    }
}

template <int Mode>
void BlendRotatedDispatchMask(const QImage& picture, const QImage& mask, int pw, int ph,
                              SourceIndex index, QImage& frame, bool centred, double turn,
                              int opacity, int cx, int cy) {
    const bool wrap = index.Columns != nullptr;
    const bool gray = IsGray(mask);
    if (wrap && gray)
        BlendRotatedRows<Mode, true, true>(picture, mask, pw, ph, index, frame, centred, turn,
                                           opacity, cx, cy);
    else if (wrap)
        BlendRotatedRows<Mode, false, true>(picture, mask, pw, ph, index, frame, centred, turn,
                                            opacity, cx, cy);
    else if (gray)
        BlendRotatedRows<Mode, true, false>(picture, mask, pw, ph, index, frame, centred, turn,
                                            opacity, cx, cy);
    else
        BlendRotatedRows<Mode, false, false>(picture, mask, pw, ph, index, frame, centred, turn,
                                             opacity, cx, cy);
}

void BlendRotatedAny(const QImage& p, const QImage& m, int pw, int ph, SourceIndex index,
                     QImage& frame, bool centred, double turn, int32_t mode, int opacity, int cx,
                     int cy) {
#define STAMPORA_ROT(M) \
    BlendRotatedDispatchMask<M>(p, m, pw, ph, index, frame, centred, turn, opacity, cx, cy)
    switch (mode) {
        case bmLinearDodge:
            STAMPORA_ROT(bmLinearDodge);
            break;
        case bmLinearBurn:
            STAMPORA_ROT(bmLinearBurn);
            break;
        case bmMultiply:
            STAMPORA_ROT(bmMultiply);
            break;
        case bmScreen:
            STAMPORA_ROT(bmScreen);
            break;
        case bmLighten:
            STAMPORA_ROT(bmLighten);
            break;
        case bmDarken:
            STAMPORA_ROT(bmDarken);
            break;
        case bmExclusion:
            STAMPORA_ROT(bmExclusion);
            break;
        case bmDifference:
            STAMPORA_ROT(bmDifference);
            break;
        default:
            STAMPORA_ROT(bmNormal);
            break;
    }
#undef STAMPORA_ROT
}

QRect RotatedReach(const QImage& frame, int pw, int ph, bool centred, double turn, int cx, int cy) {
    const RotationFit f = FitRotation(frame.width(), frame.height(), pw, ph, centred, turn, cx, cy);
    return QRect(QPoint(f.X0, f.Y0), QPoint(f.X1 - 1, f.Y1 - 1)) & frame.rect();
}

thread_local BlendRecording* activeRecording = nullptr;

}  // namespace

BlendRecording::Scope::Scope(BlendRecording& recording) : previous_(activeRecording) {
    activeRecording = &recording;
}

BlendRecording::Scope::~Scope() { activeRecording = previous_; }

BlendRecording* BlendRecording::Active() { return activeRecording; }

void BlendRecording::Note(const QRect& reach, std::function<void(QImage&)> call) {
    if (reach.isEmpty()) return;  // draws nothing that shows
    reach_ += reach;
    calls_.push_back(std::move(call));
}

void BlendRecording::Clear() {
    calls_.clear();
    reach_ = QRegion();
}

void BlendRecording::Replay(QImage& frame) const {
    for (const auto& call : calls_) call(frame);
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

void BlendMaskedMode(const QImage& picture, const QImage& mask, QImage& frame, int32_t mode,
                     int opacity, int x, int y) {
    if (picture.isNull() || mask.isNull() || frame.isNull()) return;
    if (BlendRecording* r = BlendRecording::Active()) {
        const QRect reach(x, y, std::min(picture.width(), mask.width()),
                          std::min(picture.height(), mask.height()));
        r->Note(reach & frame.rect(),
                [=](QImage& f) { BlendMaskedMode(picture, mask, f, mode, opacity, x, y); });
        return;
    }
    if (!PrepareFrame(frame)) return;
    opacity = std::clamp(opacity, 0, 255);
    QImage ph, mh;
    const QImage& p = Readable32(picture, ph);
    const QImage& m = ReadableMask(mask, mh);
    switch (mode) {
        case bmLinearDodge:
            BlendMaskedDispatchMask<bmLinearDodge>(p, m, frame, opacity, x, y);
            break;
        case bmLinearBurn:
            BlendMaskedDispatchMask<bmLinearBurn>(p, m, frame, opacity, x, y);
            break;
        case bmMultiply:
            BlendMaskedDispatchMask<bmMultiply>(p, m, frame, opacity, x, y);
            break;
        case bmScreen:
            BlendMaskedDispatchMask<bmScreen>(p, m, frame, opacity, x, y);
            break;
        case bmLighten:
            BlendMaskedDispatchMask<bmLighten>(p, m, frame, opacity, x, y);
            break;
        case bmDarken:
            BlendMaskedDispatchMask<bmDarken>(p, m, frame, opacity, x, y);
            break;
        case bmExclusion:
            BlendMaskedDispatchMask<bmExclusion>(p, m, frame, opacity, x, y);
            break;
        case bmDifference:
            BlendMaskedDispatchMask<bmDifference>(p, m, frame, opacity, x, y);
            break;
        default:
            BlendMaskedDispatchMask<bmNormal>(p, m, frame, opacity, x, y);
            break;
    }
}

void BlendRotated(const QImage& picture, const QImage& mask, QImage& frame, bool centred,
                  double turn, int opacity, int cx, int cy) {
    BlendRotatedMode(picture, mask, frame, centred, turn, bmNormal, opacity, cx, cy);
}

void BlendRotatedMode(const QImage& picture, const QImage& mask, QImage& frame, bool centred,
                      double turn, int32_t mode, int opacity, int cx, int cy) {
    if (picture.isNull() || mask.isNull() || frame.isNull()) return;
    if (BlendRecording* r = BlendRecording::Active()) {
        const int w = std::min(picture.width(), mask.width());
        const int h = std::min(picture.height(), mask.height());
        if (w <= 0 || h <= 0) return;
        r->Note(RotatedReach(frame, w, h, centred, turn, cx, cy), [=](QImage& f) {
            BlendRotatedMode(picture, mask, f, centred, turn, mode, opacity, cx, cy);
        });
        return;
    }
    if (!PrepareFrame(frame)) return;
    opacity = std::clamp(opacity, 0, 255);
    QImage ph, mh;
    const QImage& p = Readable32(picture, ph);
    const QImage& m = ReadableMask(mask, mh);
    const int w = std::min(p.width(), m.width());
    const int h = std::min(p.height(), m.height());
    if (w <= 0 || h <= 0) return;
    BlendRotatedAny(p, m, w, h, SourceIndex{}, frame, centred, turn, mode, opacity, cx, cy);
}

void BlendRotatedTiledMode(const QImage& cell, const QImage& cellMask, int width, int height,
                           QImage& frame, bool centred, double turn, int32_t mode, int opacity,
                           int cx, int cy) {
    if (cell.isNull() || cellMask.isNull() || width <= 0 || height <= 0 || frame.isNull()) return;
    if (BlendRecording* r = BlendRecording::Active()) {
        r->Note(RotatedReach(frame, width, height, centred, turn, cx, cy), [=](QImage& f) {
            BlendRotatedTiledMode(cell, cellMask, width, height, f, centred, turn, mode, opacity,
                                  cx, cy);
        });
        return;
    }
    if (!PrepareFrame(frame)) return;
    opacity = std::clamp(opacity, 0, 255);
    QImage ph, mh;
    const QImage& p = Readable32(cell, ph);
    const QImage& m = ReadableMask(cellMask, mh);
    const int cw = std::min(p.width(), m.width());
    const int ch = std::min(p.height(), m.height());
    if (cw <= 0 || ch <= 0) return;
    // The tiled picture is never made: each of its columns and rows is looked up in the cell,
    // which stays small enough to be read from the cache.
    std::vector<int> columns(static_cast<size_t>(width)), rows(static_cast<size_t>(height));
    for (int i = 0; i < width; ++i) columns[size_t(i)] = i % cw;
    for (int j = 0; j < height; ++j) rows[size_t(j)] = j % ch;
    BlendRotatedAny(p, m, width, height, SourceIndex{columns.data(), rows.data()}, frame, centred,
                    turn, mode, opacity, cx, cy);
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

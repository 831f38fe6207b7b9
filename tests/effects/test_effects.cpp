// The whole-frame effect chain checked against plain per-pixel models written from the
// formulas, on small gradients, checkers and noise pictures of awkward sizes.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "layers/effects.h"

namespace {

// A plain picture model: three ints per pixel (B, G, R), row-major, top row first.
struct Pic {
    int w = 0, h = 0;
    std::vector<std::array<int, 3>> px;
    std::array<int, 3>& at(int x, int y) { return px[size_t(y * w + x)]; }
    const std::array<int, 3>& at(int x, int y) const { return px[size_t(y * w + x)]; }
    // A read past an edge gives the nearest border pixel, so (-3, 5) is taken as (0, 5). Needs at
    // least one pixel, as std::clamp must not get an upper bound below the lower one.
    std::array<int, 3> clampedAt(int x, int y) const {
        return at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    }
    bool operator==(const Pic&) const = default;
};

// Reads four bytes a pixel and drops the fourth, so the image has to be in a 32-bit format with
// blue first; a 24-bit image must be converted before it comes here.
Pic FromImage(const QImage& img) {
    Pic p{img.width(), img.height(), {}};
    p.px.resize(size_t(p.w * p.h));
    for (int y = 0; y < p.h; ++y) {
        const uchar* s = img.constScanLine(y);
        for (int x = 0; x < p.w; ++x) p.at(x, y) = {s[4 * x], s[4 * x + 1], s[4 * x + 2]};
    }
    return p;
}

QImage ToImage(const Pic& p) {
    QImage img(p.w, p.h, QImage::Format_RGB32);
    for (int y = 0; y < p.h; ++y) {
        uchar* s = img.scanLine(y);
        for (int x = 0; x < p.w; ++x) {
            s[4 * x] = uchar(p.at(x, y)[0]);
            s[4 * x + 1] = uchar(p.at(x, y)[1]);
            s[4 * x + 2] = uchar(p.at(x, y)[2]);
            s[4 * x + 3] = 0xFF;
        }
    }
    return img;
}

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// The std::max keeps a side of one pixel from dividing by zero. At width 37 the last column gets
// 36 * 255 / 36 = 255, so blue and green cover the full range.
Pic Gradient(int w, int h) {
    Pic p{w, h, std::vector<std::array<int, 3>>(size_t(w * h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = {x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1),
                          (x * 7 + y * 13) % 256};
    return p;
}

Pic Checker(int w, int h, int cell = 3) {
    Pic p{w, h, std::vector<std::array<int, 3>>(size_t(w * h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = ((x / cell + y / cell) % 2) ? std::array<int, 3>{250, 20, 128}
                                                     : std::array<int, 3>{5, 240, 60};
    return p;
}

Pic Random(int w, int h, unsigned seed) {
    std::mt19937 g(seed);
    Pic p{w, h, std::vector<std::array<int, 3>>(size_t(w * h))};
    for (auto& c : p.px) c = {int(g() % 256), int(g() % 256), int(g() % 256)};
    return p;
}

std::vector<Pic> Fixtures() {
    // Odd sizes and widths past the four-pixel vector steps, plus the degenerate ones.
    return {Gradient(37, 23), Checker(29, 17), Random(41, 19, 7), Random(1, 1, 3),
            Random(2, 5, 4),  Random(6, 1, 5), Random(9, 9, 6)};
}

// ---- the models, straight from the formulas ------------------------------------------------

Pic ModelFlipH(Pic p) {
    Pic r = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) r.at(x, y) = p.at(p.w - 1 - x, y);
    return r;
}

Pic ModelFlipV(Pic p) {
    Pic r = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) r.at(x, y) = p.at(x, p.h - 1 - y);
    return r;
}

Pic PerChannel(Pic p, const std::function<int(int)>& f) {
    for (auto& c : p.px)
        for (int& v : c) v = f(v);
    return p;
}

// Moves a value towards black or white by a share of the room left, so no clamp is needed. With b
// = -100, 200 loses 20000 >> 8 = 78 and becomes 122; with b = 255, 0 rises by 65025 >> 8 = 254 and
// stops one short of white.
int ModelBrightness(int v, int b) {
    if (b < 0) return v - ((v * -b) >> 8);
    if (b > 0) return v + ((b * (255 - v)) >> 8);
    return v;
}

// Positive k pushes values away from the middle. With k = 100, 200 gains 7200 / 256 = 28 and
// becomes 228, while 28 would fall to -11 and is clamped to 0.
int ModelContrast(int v, int k) {
    const int d = std::abs(128 - v) * k;
    // Division rounds towards zero, which differs from a shift when k is negative: for v = 200 and
    // k = -77, -5544 / 256 is -21 and gives 179, where >> 8 would give -22 and 178.
    const int q = d / 256;  // truncating
    return Clamp255(v <= 126 ? v - q : v + q);
}

// Scales each channel's distance from the grey mean by k / 256, where k is the setting plus 255.
// At k = 0 just the grey is left; at k = 256, a setting of 1, the pixel comes back exactly.
Pic ModelSaturate(Pic p, int k) {
    auto m = [k](int x) { return (k * x) >> 8; };
    for (auto& c : p.px) {
        const int gray = (c[0] + c[1] + c[2]) / 3;
        for (int& v : c) v = Clamp255(gray - m(gray) + m(v));
    }
    return p;
}

Pic ModelMosaic(const Pic& p, int n) {
    Pic r = p;
    if (n <= 1) return r;
    // Half the block rounded up: 1 for n = 2, 2 for both 3 and 4, 3 for 5. The sample point is
    // then held inside the picture, so n = 100 on a small fixture takes the bottom right pixel.
    const int off = n / 2 + n % 2;
    for (int by = 0; by < p.h; by += n)
        for (int bx = 0; bx < p.w; bx += n) {
            const auto c = p.at(std::min(bx + off, p.w - 1), std::min(by + off, p.h - 1));
            // At width 37 with n = 5 the last block starts at 35 and would reach 40, so it stops
            // before column 36, which keeps its own pixels. A block that starts on the last column
            // fills nothing.
            const int x1 = bx + n <= p.w ? bx + n : p.w - 1;  // partial: not its last column
            const int y1 = by + n <= p.h ? by + n : p.h - 1;
            for (int y = by; y < y1; ++y)
                for (int x = bx; x < x1; ++x) r.at(x, y) = c;
        }
    return r;
}

Pic ModelBlurPass(Pic p, int d) {
    // Works in place on its own copy: rows above y already hold this pass's results and rows below
    // still hold the old ones, so the scan order is part of the expected result.
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const auto a = p.clampedAt(x + d, y + d), b = p.clampedAt(x + d, y - d),
                       c = p.clampedAt(x - d, y + d), e = p.clampedAt(x - d, y - d);
            for (int ch = 0; ch < 3; ++ch) p.at(x, y)[ch] = (a[ch] + b[ch] + c[ch] + e[ch]) >> 2;
        }
    return p;
}

Pic ModelBlur(Pic p, int n) {
    // The widest pass comes first and each works on the result of the one before. Passes round
    // down and read their own output, so another order would give other bytes.
    for (int d = n; d >= 1; --d) p = ModelBlurPass(p, d);
    return p;
}

Pic ModelSharpen(Pic p, int d) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            std::array<int, 3> s{0, 0, 0};
            for (int dy : {-d, 0, d})
                for (int dx : {-d, 0, d}) {
                    if (!dx && !dy) continue;
                    const auto q = p.clampedAt(x + dx, y + dy);
                    for (int ch = 0; ch < 3; ++ch) s[ch] += q[ch];
                }
            // This is twice the pixel less an eighth of the sum of its eight neighbours. In a flat
            // area 256 * v - 128 * v shifts back to v, so nothing changes; a 100 among eight 90s
            // gives 14080 >> 7 = 110.
            for (int ch = 0; ch < 3; ++ch)
                p.at(x, y)[ch] = Clamp255((256 * p.at(x, y)[ch] - 16 * s[ch]) >> 7);
        }
    return p;
}

// The result stays within 0 to 255 without a clamp. A flat area gives 255 >> 1 = 127, and so does
// the bottom right corner, which is compared with itself. There is no strength parameter, since
// settings 1 and 10 must look alike.
Pic ModelEmboss(const Pic& p) {
    Pic r = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                r.at(x, y)[ch] = (p.at(x, y)[ch] + 255 - p.clampedAt(x + 1, y + 1)[ch]) >> 1;
    return r;
}

bool AlphaIntact(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 255) return false;
    return true;
}

// Each call builds its own stage, so no random state carries over from an earlier run. The true
// asks for the result in the frame itself; the copy keeps the caller's picture unchanged.
QImage RunChain(const EffectSettings& s, const QImage& input, uint64_t seed = 5) {
    EffectsStage stage(s, seed);
    QImage frame = input.copy();
    stage.ApplyEffects(frame, true);
    return frame;
}

// ---- deterministic steps --------------------------------------------------------------------

struct StepCase {
    const char* name;
    EffectSettings settings;
    std::function<Pic(const Pic&)> model;
};

EffectSettings With(const std::function<void(EffectSettings&)>& f) {
    EffectSettings s;
    f(s);
    return s;
}

std::vector<StepCase> StepCases() {
    std::vector<StepCase> cases = {
        {"mirror", With([](auto& s) { s.FlipHorizontal = 1; }), ModelFlipH},
        {"flip", With([](auto& s) { s.FlipVertical = 1; }), ModelFlipV},
        {"emboss 1", With([](auto& s) { s.Emboss = 1; }), ModelEmboss},
        {"emboss 10", With([](auto& s) { s.Emboss = 10; }), ModelEmboss},
    };
    for (int b : {-255, -100, -1, 1, 37, 255})
        cases.push_back({"brightness", With([b](auto& s) { s.Brightness = b; }), [b](Pic p) {
                             return PerChannel(p, [b](int v) { return ModelBrightness(v, b); });
                         }});
    for (int k : {-255, -77, -1, 1, 100, 255})
        cases.push_back({"contrast", With([k](auto& s) { s.Contrast = k; }), [k](Pic p) {
                             return PerChannel(p, [k](int v) { return ModelContrast(v, k); });
                         }});
    for (int v : {-255, -128, 1, 90, 255})
        cases.push_back({"saturation", With([v](auto& s) { s.Saturation = v; }),
                         [v](const Pic& p) { return ModelSaturate(p, v + 255); }});
    for (int n : {1, 2, 3, 4, 5, 8, 100})
        cases.push_back({"mosaic", With([n](auto& s) { s.Mosaic = n; }),
                         [n](const Pic& p) { return ModelMosaic(p, n); }});
    for (int n : {1, 2, 3, 6, 10})
        cases.push_back({"blur", With([n](auto& s) { s.Blur = n; }),
                         [n](const Pic& p) { return ModelBlur(p, n); }});
    for (int d : {1, 2, 3, 4, 7, 10})
        cases.push_back({"sharpen", With([d](auto& s) { s.Sharpen = d; }),
                         [d](const Pic& p) { return ModelSharpen(p, d); }});
    // Several steps at once run in the fixed order, whatever order the values were set in.
    cases.push_back({"chain", With([](auto& s) {
                         s.Emboss = 3;
                         s.Sharpen = 2;
                         s.Blur = 2;
                         s.Mosaic = 3;
                         s.Saturation = 60;
                         s.Contrast = 40;
                         s.Brightness = -30;
                         s.FlipVertical = 1;
                         s.FlipHorizontal = 1;
                     }),
                     [](const Pic& p) {
                         // The models run in the order the stage has to keep. Each later step
                         // rounds or clamps, so swapping two of them can change the bytes; the two
                         // flips alone can trade places freely.
                         Pic r = ModelFlipV(ModelFlipH(p));
                         r = PerChannel(r, [](int v) { return ModelBrightness(v, -30); });
                         r = PerChannel(r, [](int v) { return ModelContrast(v, 40); });
                         r = ModelSaturate(r, 60 + 255);
                         r = ModelMosaic(r, 3);
                         r = ModelBlur(r, 2);
                         r = ModelSharpen(r, 2);
                         return ModelEmboss(r);
                     }});
    return cases;
}

TEST(EffectSteps, EveryDeterministicStepMatchesItsFormula) {
    for (const StepCase& c : StepCases()) {
        for (const Pic& fixture : Fixtures()) {
            const QImage out = RunChain(c.settings, ToImage(fixture));
            // FromImage below reads four bytes a pixel, so a frame in another format has to stop
            // the test here.
            ASSERT_EQ(out.format(), QImage::Format_RGB32);
            EXPECT_TRUE(FromImage(out) == c.model(fixture))
                << c.name << " on " << fixture.w << "x" << fixture.h;
            EXPECT_TRUE(AlphaIntact(out)) << c.name;
        }
    }
}

TEST(EffectSteps, AllZeroLeavesTheFrameAlone) {
    const QImage input = ToImage(Random(33, 17, 1));
    EffectSettings none;
    EffectsStage stage(none, 1);
    QImage frame = input.copy();
    // constBits() does not detach the image, so taking the address cannot itself cause the copy
    // this test is looking for.
    const uchar* before = frame.constBits();
    EXPECT_TRUE(stage.TryApplyEffects(frame, true));
    EXPECT_EQ(frame, input);
    EXPECT_EQ(frame.constBits(), before);  // not even copied
    // With false the result goes to the preview, which must be filled even when no step is
    // switched on.
    EXPECT_TRUE(stage.TryApplyEffects(frame, false));
    EXPECT_EQ(stage.preview(), input);
}

TEST(EffectSteps, NamedEdgeValues) {
    const Pic g = Gradient(64, 8);
    // Brightness 255: v + (255 x (255 - v)) >> 8.
    Pic bright = FromImage(RunChain(With([](auto& s) { s.Brightness = 255; }), ToImage(g)));
    for (size_t i = 0; i < g.px.size(); ++i)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(bright.px[i][ch], g.px[i][ch] + ((255 * (255 - g.px[i][ch])) >> 8));

    // Saturation -255: every pixel grey, the plain mean of its channels.
    Pic grey = FromImage(RunChain(With([](auto& s) { s.Saturation = -255; }), ToImage(g)));
    for (size_t i = 0; i < g.px.size(); ++i) {
        const int mean = (g.px[i][0] + g.px[i][1] + g.px[i][2]) / 3;
        EXPECT_EQ(grey.px[i], (std::array<int, 3>{mean, mean, mean}));
    }

    // Saturation +255 roughly doubles each channel's distance from grey.
    const Pic mild = Pic{1, 1, {{{100, 120, 140}}}};
    // Traced with k = 510 and grey 120: 510 * 120 >> 8 is 239, so 100 becomes 120 - 239 + 199 = 80
    // and 140 becomes 120 - 239 + 278 = 159, one short of 160 because the shift rounds down.
    Pic sat = FromImage(RunChain(With([](auto& s) { s.Saturation = 255; }), ToImage(mild)));
    EXPECT_EQ(sat.px[0], (std::array<int, 3>{80, 120, 159}));

    // Mosaic 2: each 2 x 2 block takes the pixel one right of and below its corner; a
    // partial block at the edge keeps its last column and row.
    const Pic r = Random(5, 3, 9);
    Pic mos = FromImage(RunChain(With([](auto& s) { s.Mosaic = 2; }), ToImage(r)));
    EXPECT_EQ(mos.at(0, 0), r.at(1, 1));
    EXPECT_EQ(mos.at(1, 1), r.at(1, 1));
    EXPECT_EQ(mos.at(2, 0), r.at(3, 1));
    EXPECT_EQ(mos.at(4, 0), r.at(4, 0));  // last column of a partial block
    EXPECT_EQ(mos.at(0, 2), r.at(0, 2));  // last row of a partial block
    // Mosaic 1 leaves the picture as it is.
    EXPECT_EQ(FromImage(RunChain(With([](auto& s) { s.Mosaic = 1; }), ToImage(r))), r);
}

TEST(EffectSteps, NoiseStaysWithinItsAmplitude) {
    const Pic g = Gradient(120, 40);
    for (int n : {1, 2, 7, 64, 255}) {
        const Pic out = FromImage(RunChain(With([n](auto& s) { s.Noise = n; }), ToImage(g), n));
        int changed = 0, low = 0, high = 0;
        for (size_t i = 0; i < g.px.size(); ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const int v = g.px[i][ch], o = out.px[i][ch];
                // Offsets run from -3 to 3 for n = 7, from -32 to 31 for n = 64, and are 0 for n =
                // 1. The bounds are clamped as well, since a value near black or white is cut off
                // there.
                EXPECT_GE(o, Clamp255(v - n / 2));
                EXPECT_LE(o, Clamp255(v + n - 1 - n / 2));
                changed += o != v;
                low += o == v - n / 2;
                high += o == v + n - 1 - n / 2;
            }
        if (n == 1) {
            EXPECT_EQ(changed, 0);
        } else {
            EXPECT_GT(changed, int(g.px.size()));  // most channels move
            EXPECT_GT(low, 0);                     // both ends of the range occur
            EXPECT_GT(high, 0);
        }
    }
}

TEST(EffectSteps, OutOfRangeValuesAreClamped) {
    EffectSettings wild;
    wild.Blur = 100000;
    wild.Sharpen = -4;
    wild.Mosaic = 5000;
    wild.Brightness = 900;
    const EffectSettings c = ClampedEffects(wild);
    EXPECT_EQ(c.Blur, 10);
    EXPECT_EQ(c.Sharpen, 0);
    EXPECT_EQ(c.Mosaic, 100);
    EXPECT_EQ(c.Brightness, 255);
    const Pic g = Gradient(20, 20);
    // The stage gets the unclamped settings and has to clamp them itself. Sharpen has become 0 and
    // so is missing from the model; the mosaic turns all but the last row and column into the
    // bottom right pixel.
    EXPECT_EQ(
        FromImage(RunChain(wild, ToImage(g))),
        ModelBlur(ModelMosaic(PerChannel(g, [](int v) { return ModelBrightness(v, 255); }), 100),
                  10));
}

TEST(EffectSteps, OtherPixelFormatsAreWorkedOnAs32Bit) {
    const Pic g = Gradient(17, 9);
    const QImage rgb888 = ToImage(g).convertToFormat(QImage::Format_RGB888);
    const QImage out = RunChain(With([](auto& s) { s.FlipHorizontal = 1; }), rgb888);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(FromImage(out), ModelFlipH(g));
}

TEST(EffectSteps, PreviewLeavesTheFrameAlone) {
    const QImage input = ToImage(Gradient(30, 20));
    EffectSettings s;
    s.Emboss = 1;
    EffectsStage stage(s, 1);
    QImage frame = input.copy();
    ASSERT_TRUE(stage.TryApplyEffects(frame, false));
    EXPECT_EQ(frame, input);
    EXPECT_EQ(FromImage(stage.preview()), ModelEmboss(FromImage(input)));
}

TEST(EffectSteps, BusyStageIsSkippedByTheTryLock) {
    EffectSettings s;
    s.FlipHorizontal = 1;
    EffectsStage stage(s, 1);
    const QImage input = ToImage(Gradient(8, 4));
    QImage frame = input.copy();
    stage.EffectsBusy = true;
    EXPECT_FALSE(stage.TryApplyEffects(frame, true));
    EXPECT_EQ(frame, input);
    stage.EffectsBusy = false;
    EXPECT_TRUE(stage.TryApplyEffects(frame, true));
    EXPECT_NE(frame, input);
    // The stage has to clear the flag itself at the end of a run, or every later TryApplyEffects
    // would return false.
    EXPECT_FALSE(stage.EffectsBusy.load());
}

}  // namespace

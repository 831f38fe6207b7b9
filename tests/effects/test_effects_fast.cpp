// The vector and multi-stream paths of the effect steps checked byte for byte, the fourth byte
// included, against plain per-pixel loops on random pictures whose widths fall before, on and
// past the four- and eight-pixel steps.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "layers/blend.h"
#include "layers/effects.h"
#include "random_picture.h"

namespace {

// Widths of 1, 3 and 5 stay below an eight-pixel step, 8 is just one, and 21, 67 and 130 leave
// remainders of 5, 3 and 2. Several sides are shorter than the ten pixels that sharpen and blur
// can reach.
const QSize kSizes[] = {{67, 13}, {8, 9}, {5, 7}, {130, 4}, {1, 6}, {3, 1}, {21, 22}};

int Channel(uint32_t p, int c) { return int((p >> (8 * c)) & 0xFF); }

// Keeps the fourth byte of p and clamps before packing, because a value such as -1 or 256 would
// otherwise spill into the neighbouring channels.
uint32_t WithChannels(uint32_t p, const int v[3]) {
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) out |= uint32_t(std::clamp(v[c], 0, 255)) << (8 * c);
    return out;
}

// The image must be 32 bits a pixel with x and y inside it. scanLine() detaches shared pixels, so
// a write here cannot reach another QImage.
uint32_t& At(QImage& img, int x, int y) { return reinterpret_cast<uint32_t*>(img.scanLine(y))[x]; }

// Returns a value and not a reference, so neighbours read earlier stay as they were when the pixel
// itself is overwritten.
uint32_t Clamped(QImage& img, int x, int y) {
    return At(img, std::clamp(x, 0, img.width() - 1), std::clamp(y, 0, img.height() - 1));
}

// ---- plain loops ------------------------------------------------------------------------------

void PlainSaturate(QImage& img, int k) {
    auto m = [k](int v) { return (k * v) >> 8; };
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            uint32_t& p = At(img, x, y);
            const int gray = (Channel(p, 0) + Channel(p, 1) + Channel(p, 2)) / 3;
            int v[3];
            // Both ends can be passed. With k = 383 the pixel 10, 20, 240 has grey 90; the first
            // channel gives 90 - 134 + 14 = -30 and the last 90 - 134 + 359 = 315, which end as 0
            // and 255.
            for (int c = 0; c < 3; ++c) v[c] = gray - m(gray) + m(Channel(p, c));
            p = WithChannels(p, v);
        }
}

// In place, row by row and left to right: neighbours above and to the left are new values.
void PlainSharpen(QImage& img, int d) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy : {-d, 0, d})
                for (int dx : {-d, 0, d})
                    if (dx || dy)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += Channel(Clamped(img, x + dx, y + dy), c);
            uint32_t& p = At(img, x, y);
            int v[3];
            // The result runs from -255, for black among eight whites, to 510, for white among
            // eight blacks, so both ends need the clamp in WithChannels.
            for (int c = 0; c < 3; ++c) v[c] = (256 * Channel(p, c) - 16 * sum[c]) >> 7;
            p = WithChannels(p, v);
        }
}

// In place: rows above y hold new values and rows below old ones, so the fast version has to keep
// to the same reads and writes to give these bytes.
void PlainBlurPass(QImage& img, int d) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t n[4] = {Clamped(img, x + d, y + d), Clamped(img, x + d, y - d),
                                   Clamped(img, x - d, y + d), Clamped(img, x - d, y - d)};
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] =
                    (Channel(n[0], c) + Channel(n[1], c) + Channel(n[2], c) + Channel(n[3], c)) >>
                    2;
            At(img, x, y) = WithChannels(At(img, x, y), v);
        }
}

void PlainNoise(QImage& img, int n, EffectRandom& random) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // One draw a pixel in row order, whatever n is, with 16 bits for each channel and the
            // top 16 left over. With n = 200 the scaled part runs from 0 to 199, as 65535 * 200 >>
            // 16 = 199, and taking off 100 gives -100 to 99.
            const uint64_t r = random.next64();
            uint32_t& p = At(img, x, y);
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] =
                    Channel(p, c) + int((((r >> (16 * c)) & 0xFFFF) * uint64_t(n)) >> 16) - n / 2;
            p = WithChannels(p, v);
        }
}

void PlainTable(QImage& img, const effects::ChannelTable& t) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            uint32_t& p = At(img, x, y);
            int v[3];
            for (int c = 0; c < 3; ++c) v[c] = t[size_t(Channel(p, c))];
            p = WithChannels(p, v);
        }
}

void PlainMirror(QImage& img, bool h, bool v) {
    // A deep copy, because in place the second half would be read from pixels already replaced.
    // Whole 32-bit pixels move, the fourth byte with them.
    const QImage src = img.copy();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            At(img, x, y) = reinterpret_cast<const uint32_t*>(
                src.constScanLine(v ? img.height() - 1 - y : y))[h ? img.width() - 1 - x : x];
}

void PlainEmboss(QImage& img) {
    QImage src = img.copy();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t p = At(src, x, y), q = Clamped(src, x + 1, y + 1);
            int v[3];
            for (int c = 0; c < 3; ++c) v[c] = (Channel(p, c) + 255 - Channel(q, c)) >> 1;
            At(img, x, y) = WithChannels(p, v);
        }
}

// The clip must be at least as large as the picture, as both are indexed with the same x and y.
// The arithmetic is the library's own MultiplyChannel, so the comparison holds the fast loops to
// that function.
void PlainMultiply(QImage& img, const QImage& clip) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            uint32_t& p = At(img, x, y);
            const uint32_t f = reinterpret_cast<const uint32_t*>(clip.constScanLine(y))[x];
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = effects::MultiplyChannel(Channel(f, c), Channel(p, c));
            p = WithChannels(p, v);
        }
}

// ---- the cases ----------------------------------------------------------------------------------

struct Case {
    std::string name;
    std::function<void(QImage&)> fast;
    std::function<void(QImage&)> plain;
};

std::vector<Case> Cases() {
    using namespace effects;
    std::vector<Case> cases;
    // 0 leaves plain grey, 256 is the factor that changes nothing, and 510 is what the largest
    // setting, 255, gives; the others lie next to these and between them.
    for (int k : {0, 1, 128, 255, 256, 383, 509, 510})
        cases.push_back({"saturate " + std::to_string(k), [k](QImage& i) { Saturate(i, k); },
                         [k](QImage& i) { PlainSaturate(i, k); }});
    for (int d = 1; d <= 10; ++d) {
        cases.push_back({"sharpen " + std::to_string(d), [d](QImage& i) { Sharpen(i, d); },
                         [d](QImage& i) { PlainSharpen(i, d); }});
        cases.push_back({"blur pass " + std::to_string(d), [d](QImage& i) { BlurPass(i, d); },
                         [d](QImage& i) { PlainBlurPass(i, d); }});
    }
    for (int n : {1, 2, 3, 37, 128, 255})
        cases.push_back({"noise " + std::to_string(n),
                         [n](QImage& i) {
                             // The generator is made inside each lambda from the same seed, so
                             // both sides draw the same numbers however often a case runs.
                             EffectRandom r(n);
                             Noise(i, n, r);
                         },
                         [n](QImage& i) {
                             EffectRandom r(n);
                             PlainNoise(i, n, r);
                         }});
    for (int b : {-255, -60, 0, 90, 255})
        for (int k : {-255, -40, 0, 1, 200}) {
            effects::ChannelTable t = ContrastTable(k);
            const effects::ChannelTable bright = BrightnessTable(b);
            // This applies contrast first and brightness second. Either order serves here, since
            // both loops get the same finished table; the order in BrightnessContrast has its own
            // test below.
            for (auto& v : t) v = bright[v];
            cases.push_back({"table " + std::to_string(b) + " " + std::to_string(k),
                             [t](QImage& i) { ApplyChannelTable(i, t); },
                             [t](QImage& i) { PlainTable(i, t); }});
        }
    cases.push_back({"mirror", [](QImage& i) { FlipHorizontal(i); },
                     [](QImage& i) { PlainMirror(i, true, false); }});
    cases.push_back({"flip", [](QImage& i) { FlipVertical(i); },
                     [](QImage& i) { PlainMirror(i, false, true); }});
    cases.push_back({"both flips", [](QImage& i) { FlipBoth(i); },
                     [](QImage& i) { PlainMirror(i, true, true); }});
    cases.push_back({"emboss", [](QImage& i) { Emboss(i); }, [](QImage& i) { PlainEmboss(i); }});
    // Both sides make the clip again from the same size and seed, and so rely on RandomPicture
    // repeating itself.
    cases.push_back(
        {"multiply", [](QImage& i) { MultiplyClip(i, RandomPicture(i.width(), i.height(), 99)); },
         [](QImage& i) { PlainMultiply(i, RandomPicture(i.width(), i.height(), 99)); }});
    return cases;
}

// Runs `body` with the AVX2 loops (where the processor has them) and with the SSE2 ones that
// every x86-64 processor runs, and leaves the switch as it was.
void InBothVectorWidths(const std::function<void(const char*)>& body) {
    // The setting outlives this call, so it is put back at the end. An ASSERT that fails inside
    // body returns from body alone, so the other width still runs and the restore is still
    // reached.
    const bool before = effects::WideVectors();
    for (bool wide : {true, false}) {
        effects::SetWideVectors(wide);
        if (wide && !effects::WideVectors()) continue;  // no AVX2 here
        body(wide ? "AVX2" : "SSE2");
    }
    effects::SetWideVectors(before);
}

TEST(EffectFastPaths, EveryStepGivesThePlainLoopsBytes) {
    InBothVectorWidths([](const char* width) {
        // Restarted for each vector width, so the AVX2 and SSE2 loops see the same pictures.
        unsigned seed = 1;
        for (const Case& c : Cases())
            for (const QSize& size : kSizes) {
                const QImage input = RandomPicture(size.width(), size.height(), seed++);
                QImage fast = input.copy();
                QImage plain = input.copy();
                c.fast(fast);
                c.plain(plain);
                ASSERT_EQ(fast.format(), QImage::Format_RGB32);
                EXPECT_TRUE(fast == plain)
                    << c.name << " at " << size.width() << "x" << size.height() << ", " << width;
            }
    });
}

TEST(EffectFastPaths, NoiseDrawsTheSingleStreamsNumbersFrameAfterFrame) {
    // Band boundaries at every row count from one to several bands, rows longer than the
    // stretch drawn at a time, and the generator left where a single stream would leave it,
    // so that the next frame goes on from there.
    InBothVectorWidths([](const char* width) {
        for (const QSize size :
             {QSize(19, 1), QSize(19, 2), QSize(19, 3), QSize(19, 4), QSize(19, 5), QSize(19, 7),
              QSize(19, 9), QSize(19, 33), QSize(600, 6)}) {
            EffectRandom fastRandom(size.height()), plainRandom(size.height());
            for (int frame = 0; frame < 3; ++frame) {
                const QImage input =
                    RandomPicture(size.width(), size.height(), unsigned(100 + frame));
                QImage fast = input.copy(), plain = input.copy();
                effects::Noise(fast, 200, fastRandom);
                PlainNoise(plain, 200, plainRandom);
                EXPECT_TRUE(fast == plain)
                    << size.width() << "x" << size.height() << " frame " << frame << ", " << width;
            }
            // After three frames the plain loop has drawn 3 * width * height numbers, 1881 for 19
            // x 33. An equal next number shows that the fast path left its generator at the same
            // place, which the last frame's pixels alone would not.
            EXPECT_EQ(fastRandom.next64(), plainRandom.next64()) << size.height();
        }
    });
}

TEST(EffectFastPaths, BrightnessWithContrastIsTheComposedTableForEveryValue) {
    // A ramp with every channel value, under settings at and next to the ends and the middle.
    QImage ramp(259, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 259; ++x) {
            // Blue rises, green falls and red steps by 7, which being odd still meets each of the
            // 256 values. The width of 259 repeats the first three values and leaves three pixels
            // over after the eight-pixel steps.
            const uint32_t v = uint32_t(x & 0xFF);
            At(ramp, x, y) = (uint32_t(x * 37 + y) << 24) |
                             (((v * 7 + 3 * uint32_t(y)) & 0xFF) << 16) | ((255 - v) << 8) | v;
        }
    const int values[] = {-255, -254, -128, -77, -1, 0, 1, 2, 100, 127, 128, 254, 255};
    InBothVectorWidths([&](const char* width) {
        for (int b : values)
            for (int k : values) {
                effects::ChannelTable t = effects::ContrastTable(k);
                const effects::ChannelTable bright = effects::BrightnessTable(b);
                effects::ChannelTable composed;
                // Brightness comes first, then contrast, and the order matters. By the formulas in
                // test_effects.cpp, with both at 100, a 28 becomes 116 and then 112; contrast
                // first would clamp it to 0 and end at 99.
                for (size_t v = 0; v < 256; ++v) composed[v] = t[bright[v]];
                QImage fast = ramp.copy(), plain = ramp.copy();
                effects::BrightnessContrast(fast, b, k);
                PlainTable(plain, composed);
                EXPECT_TRUE(fast == plain)
                    << "brightness " << b << " contrast " << k << ", " << width;
            }
    });
}

TEST(EffectFastPaths, MultiplyCoversEveryPairOfValues) {
    // Picture value x and clip value y in each channel, so every pair meets once.
    QImage picture(256, 256, QImage::Format_RGB32), clip(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t a = uint32_t(x), f = uint32_t(y);
            // Green runs backwards here and blue does in the clip, so the channels of one pixel
            // hold different pairs, while each channel still meets all 65536 of them.
            At(picture, x, y) = (uint32_t(x ^ y) << 24) | (a << 16) | ((255 - a) << 8) | a;
            At(clip, x, y) = 0xFF000000u | (f << 16) | (f << 8) | (255 - f);
        }
    InBothVectorWidths([&](const char* width) {
        QImage fast = picture.copy(), plain = picture.copy();
        effects::MultiplyClip(fast, clip);
        PlainMultiply(plain, clip);
        EXPECT_TRUE(fast == plain) << width;
    });
}

TEST(EffectFastPaths, ScaledClipIsTheResizedClipMultiplied) {
    // Up and down, by whole and awkward ratios, to and from one pixel, and the grain clip's
    // own 320 x 240 up to 1080p.
    struct Sizes {
        QSize picture, clip;
    };
    const Sizes cases[] = {{{37, 23}, {5, 3}},        {{7, 50}, {40, 9}},   {{1, 1}, {3, 3}},
                           {{50, 1}, {1, 1}},         {{64, 48}, {64, 47}}, {{33, 17}, {33, 17}},
                           {{1920, 1080}, {320, 240}}};
    InBothVectorWidths([&](const char* width) {
        unsigned seed = 500;
        for (const Sizes& c : cases) {
            const QImage picture = RandomPicture(c.picture.width(), c.picture.height(), seed++);
            const QImage clip = RandomPicture(c.clip.width(), c.clip.height(), seed++);
            QImage fast = picture.copy(), plain = picture.copy();
            effects::MultiplyScaledClip(fast, clip);
            // The reference takes two steps, resizing the whole clip to the picture's size and
            // then multiplying. The scaled call has to match its rounding exactly, also when both
            // sizes are equal, as in 33 x 17.
            PlainMultiply(plain, ResizeBilinear(clip, plain.width(), plain.height()));
            EXPECT_TRUE(fast == plain) << c.picture.width() << "x" << c.picture.height() << " from "
                                       << c.clip.width() << "x" << c.clip.height() << ", " << width;
        }
    });
}

TEST(EffectFastPaths, JumpIsThatManyDraws) {
    for (uint64_t steps : {0ull, 1ull, 2ull, 63ull, 64ull, 1000ull, 123457ull}) {
        EffectRandom walked(42), jumped(42);
        for (uint64_t i = 0; i < steps; ++i) walked.next64();
        jumped.jump(steps);
        // Equal next draws stand for equal positions in the stream; a jump of 0 must leave the
        // generator where it was.
        EXPECT_EQ(jumped.next64(), walked.next64()) << steps;
    }
}

}  // namespace

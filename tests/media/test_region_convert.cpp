// Converting part of a YUV picture to BGRA and back: colours follow the BT.601, BT.709 and
// BT.2020 matrices in both ranges, and only the chroma blocks that were drawn on are written back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "region_convert.h"

using ffpack::BgraToYuvChanged;
using ffpack::MakeYuvMatrix;
using ffpack::SetRegionConvertWide;
using ffpack::YuvPlanes;
using ffpack::YuvToBgra;

namespace {

// A w x h picture with chroma samples of cw x ch pixels, filled with noise.
struct Picture {
    int w, h, cw, ch;
    std::vector<uint8_t> planes[3];
    YuvPlanes View() {
        YuvPlanes p;
        for (int i = 0; i < 3; ++i) {
            p.data[i] = planes[i].data();
            p.stride[i] = i == 0 ? w : (w + cw - 1) / cw;
        }
        p.chromaW = cw;
        p.chromaH = ch;
        return p;
    }
    // Colours well inside the gamut, so that no conversion has to clip; or, with `anyColour`,
    // any bytes at all, which do not come back as they were from a conversion both ways.
    Picture(int w_, int h_, int cw_, int ch_, unsigned seed, bool anyColour = false)
        : w(w_), h(h_), cw(cw_), ch(ch_) {
        std::mt19937 r(seed);
        planes[0].resize(size_t(w) * h);
        const size_t c = size_t((w + cw - 1) / cw) * ((h + ch - 1) / ch);
        planes[1].resize(c);
        planes[2].resize(c);
        for (auto& v : planes[0]) v = uint8_t(anyColour ? r() : 40 + r() % 170);
        for (int i = 1; i < 3; ++i)
            for (auto& v : planes[i]) v = uint8_t(anyColour ? r() : 108 + r() % 40);
    }
};

struct Yuv {
    double y, u, v;
};

struct Weights {
    const char* name;
    double kr, kb;
};
constexpr Weights kBt601{"BT.601", 0.299, 0.114}, kBt709{"BT.709", 0.2126, 0.0722},
    kBt2020{"BT.2020", 0.2627, 0.0593};

Yuv Reference(int r, int g, int b, const Weights& w, bool full) {
    const double kr = w.kr, kb = w.kb, kg = 1 - kr - kb;
    const double yy = kr * r + kg * g + kb * b;
    const double cb = (b - yy) / (2 * (1 - kb)), cr = (r - yy) / (2 * (1 - kr));
    if (full) return {yy, 128 + cb, 128 + cr};
    return {16 + yy * 219 / 255, 128 + cb * 224 / 255, 128 + cr * 224 / 255};
}

}  // namespace

TEST(RegionConvert, ColoursFollowTheMatrixBothWays) {
    const int colours[][3] = {{255, 255, 255}, {0, 0, 0},       {255, 0, 0},    {0, 255, 0},
                              {0, 0, 255},     {128, 128, 128}, {25, 167, 161}, {250, 200, 30}};
    for (const Weights& weights : {kBt601, kBt709, kBt2020}) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(testing::Message() << weights.name << " full " << full);
            const auto m = MakeYuvMatrix(weights.kr, weights.kb, full);
            for (const auto& c : colours) {
                // One 2 x 2 block of the colour, drawn over a grey picture.
                Picture p(2, 2, 2, 2, 1);
                std::vector<uint8_t> before(16), bgra(16);
                YuvToBgra(p.View(), m, 0, 0, 2, 2, before.data(), 8);
                for (int i = 0; i < 4; ++i) {
                    bgra[4 * i] = uint8_t(c[2]);
                    bgra[4 * i + 1] = uint8_t(c[1]);
                    bgra[4 * i + 2] = uint8_t(c[0]);
                    bgra[4 * i + 3] = 255;
                }
                BgraToYuvChanged(p.View(), m, 0, 0, 2, 2, bgra.data(), 8, before.data(), 8);
                const Yuv want = Reference(c[0], c[1], c[2], weights, full);
                EXPECT_NEAR(p.planes[0][0], want.y, 1.0) << c[0] << "," << c[1] << "," << c[2];
                EXPECT_NEAR(p.planes[1][0], std::clamp(want.u, 0.0, 255.0), 1.0);
                EXPECT_NEAR(p.planes[2][0], std::clamp(want.v, 0.0, 255.0), 1.0);
                // And out again to nearly the same colour.
                std::vector<uint8_t> back(16);
                YuvToBgra(p.View(), m, 0, 0, 2, 2, back.data(), 8);
                EXPECT_NEAR(back[2], c[0], 3);
                EXPECT_NEAR(back[1], c[1], 3);
                EXPECT_NEAR(back[0], c[2], 3);
            }
        }
    }
}

TEST(RegionConvert, OnlyDrawnBlocksAreWrittenBack) {
    struct Case {
        int cw, ch;      // chroma block
        int x, y, w, h;  // the region; odd sizes leave part blocks at the edges
    };
    const Case cases[] = {
        {2, 2, 4, 2, 9, 7}, {2, 1, 2, 3, 5, 4}, {1, 1, 3, 3, 4, 5}, {2, 2, 0, 0, 16, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch << " at " << c.x << "," << c.y);
        Picture p(16, 12, c.cw, c.ch, 42);
        const Picture original = p;
        const auto m = MakeYuvMatrix(kBt601.kr, kBt601.kb, false);
        const int stride = c.w * 4;
        std::vector<uint8_t> bgra(size_t(stride) * c.h), before;
        YuvToBgra(p.View(), m, c.x, c.y, c.w, c.h, bgra.data(), stride);
        before = bgra;

        // Nothing drawn: nothing written.
        BgraToYuvChanged(p.View(), m, c.x, c.y, c.w, c.h, bgra.data(), stride, before.data(),
                         stride);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p.planes[i], original.planes[i]);

        // One pixel at the far corner of the region turns white.
        const int dx = c.w - 1, dy = c.h - 1;
        uint8_t* px = bgra.data() + dy * stride + dx * 4;
        px[0] = px[1] = px[2] = 255;
        BgraToYuvChanged(p.View(), m, c.x, c.y, c.w, c.h, bgra.data(), stride, before.data(),
                         stride);
        const int fx = c.x + dx, fy = c.y + dy;
        const int bx = fx / c.cw, by = fy / c.ch;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                const uint8_t now = p.planes[0][size_t(y) * 16 + x];
                const uint8_t was = original.planes[0][size_t(y) * 16 + x];
                if (x == fx && y == fy) {
                    EXPECT_EQ(now, 235);
                } else if (x / c.cw != bx || y / c.ch != by) {
                    EXPECT_EQ(now, was) << x << "," << y;  // other blocks untouched
                } else {
                    EXPECT_NEAR(now, was, 2) << x << "," << y;  // same block, same colour
                }
            }
        }
        const int cstride = (16 + c.cw - 1) / c.cw;
        for (int i = 1; i < 3; ++i) {
            for (size_t k = 0; k < p.planes[i].size(); ++k) {
                if (int(k) == by * cstride + bx) continue;
                EXPECT_EQ(p.planes[i][k], original.planes[i][k]) << "plane " << i << " " << k;
            }
        }
    }
}

// The vector loops give the very bytes of the plain ones, for regions of any width, height
// and place, with a mix of drawn and untouched blocks. The picture is noise of any colour, so
// a block written back that nobody drew on would show.
TEST(RegionConvert, VectorLoopsMatchThePlainOnes) {
    struct Case {
        int cw, ch, x, y, w, h;
    };
    const Case cases[] = {{2, 2, 0, 0, 64, 32}, {2, 2, 6, 4, 37, 21}, {2, 2, 2, 2, 8, 2},
                          {2, 2, 10, 0, 7, 9},  {2, 1, 4, 3, 29, 11}, {1, 1, 3, 5, 20, 7}};
    std::mt19937 random(5);
    for (bool full : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch << " " << c.w << "x" << c.h
                                            << " at " << c.x << "," << c.y);
            const auto m = MakeYuvMatrix(kBt709.kr, kBt709.kb, full);
            Picture a(80, 40, c.cw, c.ch, 11, true);
            Picture b = a;
            const int stride = c.w * 4 + 8;  // lines with a gap after them
            std::vector<uint8_t> wide(size_t(stride) * c.h), plain(wide.size());
            // The copy made in the same pass, in lines of their own length.
            const int copyStride = c.w * 4;
            std::vector<uint8_t> before(size_t(copyStride) * c.h), plainCopy(before.size());
            SetRegionConvertWide(true);
            YuvToBgra(a.View(), m, c.x, c.y, c.w, c.h, wide.data(), stride, before.data(),
                      copyStride);
            SetRegionConvertWide(false);
            YuvToBgra(b.View(), m, c.x, c.y, c.w, c.h, plain.data(), stride, plainCopy.data(),
                      copyStride);
            for (int j = 0; j < c.h; ++j) {
                const size_t row = size_t(c.w) * 4;
                ASSERT_EQ(0, memcmp(&wide[size_t(j) * stride], &plain[size_t(j) * stride], row))
                    << "row " << j;
                ASSERT_EQ(0, memcmp(&wide[size_t(j) * stride], &before[j * row], row))
                    << "copy, row " << j;
                ASSERT_EQ(0, memcmp(&plain[size_t(j) * stride], &plainCopy[j * row], row))
                    << "plain copy, row " << j;
            }
            // Draw on every pixel of the left half and a third of the rest, some of them out
            // of gamut.
            for (int j = 0; j < c.h; ++j) {
                for (int i = 0; i < c.w; ++i) {
                    if (i >= c.w / 2 && random() % 3) continue;  // the left half all drawn
                    uint8_t* p = &wide[size_t(j) * stride + size_t(i) * 4];
                    p[0] = uint8_t(random());
                    p[1] = uint8_t(random());
                    p[2] = uint8_t(random());
                }
            }
            SetRegionConvertWide(true);
            BgraToYuvChanged(a.View(), m, c.x, c.y, c.w, c.h, wide.data(), stride, before.data(),
                             copyStride);
            SetRegionConvertWide(false);
            BgraToYuvChanged(b.View(), m, c.x, c.y, c.w, c.h, wide.data(), stride, before.data(),
                             copyStride);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(a.planes[i], b.planes[i]) << "plane " << i;
        }
    }
    SetRegionConvertWide(true);
}

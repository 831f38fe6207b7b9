// Pixel operations: mode values, the product table's rounding, masked and turned blending,
// clipping, tiling and the bilinear resize.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>

#include "layers/blend.h"

namespace {

// The colour goes in as a raw 32-bit pixel; qRgb sets the top byte to 255, so the fourth byte is
// as RGB32 expects it.
QImage Solid32(int w, int h, QRgb c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}
// Format_Grayscale8 keeps one byte per pixel, so k is stored as it stands: 0 is no coverage and
// 255 is full coverage when the image serves as a mask.
QImage Gray(int w, int h, int k) {
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(k);
    return image;
}
// Reads the first byte of a four-byte pixel, so it needs a 32-bit image. The tests give it grey
// colours, where the three colour bytes are equal and one of them speaks for the pixel.
int B(const QImage& image, int x, int y) { return image.constScanLine(y)[4 * x]; }

// One pixel blended at full coverage and opacity through a mode.
int BlendOne(int mode, int s, int d, int k = 255, int opacity = 255) {
    // A grey source over a grey frame makes the three channels go through the same arithmetic, so
    // the one byte returned is the whole result.
    QImage frame = Solid32(1, 1, qRgb(d, d, d));
    BlendMaskedMode(Solid32(1, 1, qRgb(s, s, s)), Gray(1, 1, k), frame, mode, opacity, 0, 0);
    return B(frame, 0, 0);
}

TEST(BlendModes, NewValueOfEachMode) {
    struct Case {
        int s, d;
        // The index is the mode number, so the order of the values in a row must follow the
        // numbering of the modes.
        int expected[kBlendModeCount];
    };
    // Normal, Linear Dodge, Linear Burn, Multiply, Screen, Lighten, Darken, Exclusion,
    // Difference.
    const Case cases[] = {
        {200, 100, {200, 255, 45, 78, 222, 200, 100, 144, 100}},
        {50, 180, {50, 230, 0, 35, 195, 180, 50, 160, 130}},
        {255, 255, {255, 255, 255, 255, 255, 255, 255, 2, 0}},
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {255, 0, {255, 255, 0, 0, 255, 255, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            SCOPED_TRACE(testing::Message() << "s=" << c.s << " d=" << c.d << " mode=" << mode);
            // Exclusion shows which rounding is used: for 255 over 255 the product is 255 * 255 >>
            // 8 = 254, and 255 + 255 - 2 * 254 leaves 2, not 0. Multiply of the same pair must
            // still give 255.
            EXPECT_EQ(BlendModeValue(mode, c.s, c.d), c.expected[mode]);
            // Through the whole blend: d + ((255 * (new s - d)) >> 8).
            const int blended = c.d + ((255 * (c.expected[mode] - c.d)) >> 8);
            // The shift rounds down, so a rise falls one short while a drop arrives exactly. For
            // 200 over 100, Linear Dodge asks for 255 and gets 100 + (39525 >> 8) = 254; Linear
            // Burn asks for 45 and gets 100 + (-14025 >> 8) = 45.
            EXPECT_EQ(BlendOne(mode, c.s, c.d), blended);
        }
    }
    EXPECT_STREQ(BlendModeCaption(0), "Normal");
    EXPECT_STREQ(BlendModeCaption(8), "Difference");
    // One past the last mode must give an empty string and not a null pointer, since EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ(BlendModeCaption(9), "");
}

TEST(BlendModes, MultiplyOfWhiteKeepsTheFrame) {
    // With the shifted product, 255 * d >> 8 is d - 1 for every d above 0, and a white layer would
    // darken the frame by one level at each blend. Multiply therefore has to return d itself here.
    for (int d = 0; d <= 255; ++d) EXPECT_EQ(BlendOne(bmMultiply, 255, d), d) << d;
}

TEST(ProductTable, ShiftKeepsTheSign) {
    // Runs over every coverage and every difference of two bytes. Dividing by 256.0 is exact in a
    // double, so floor gives the true rounded-down value to compare with.
    for (int a = 0; a <= 255; ++a)
        for (int x = -255; x <= 255; ++x)
            ASSERT_EQ(BlendProduct(a, x), int(std::floor(a * x / 256.0))) << a << " " << x;
    EXPECT_EQ(BlendProduct(255, -1), -1);  // not 0: the shift rounds down
    // -384 / 256 is -1.5, which goes down to -2; rounding toward zero would give -1.
    EXPECT_EQ(BlendProduct(128, -3), -2);
    EXPECT_EQ(BlendProduct(255, 255), 254);
}

TEST(BlendMasked, CoverageAndOpacity) {
    struct Case {
        int s, d, k, opacity, expected;
    };
    // Coverage and opacity add up as a = k + opacity - 255; they are not multiplied. A mask of 128
    // at opacity 127 therefore draws nothing, and a sum below zero, such as -255 for 0 and 0, has
    // to be skipped, not blended with a negative weight.
    const Case cases[] = {
        {200, 100, 0, 255, 100},    // no coverage: untouched at any opacity
        {200, 100, 0, 0, 100},      //
        {200, 100, 255, 255, 199},  // full: d + (255 * (s - d)) >> 8, not exactly s
        {0, 255, 255, 255, 0},      // negative difference rounds down
        {255, 0, 255, 255, 254},    //
        {200, 100, 128, 200, 128},  // a = 73: 100 + (7300 >> 8)
        {200, 100, 100, 155, 100},  // a = 0
        {10, 200, 255, 128, 105},   // a = 128: 200 + (-24320 >> 8) = 200 - 95
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.d << " " << c.k << " " << c.opacity);
        EXPECT_EQ(BlendOne(bmNormal, c.s, c.d, c.k, c.opacity), c.expected);
    }
}

TEST(BlendMasked, PerChannelMaskAndUntouchedFourthByte) {
    // ARGB32 lets pixel() return the fourth byte as stored; an RGB32 image would report 255
    // whatever the blend had written there.
    QImage frame(1, 1, QImage::Format_ARGB32);
    frame.fill(qRgba(100, 100, 100, 77));
    // Each channel takes its own coverage from the mask: red is blended fully to 199, green stays
    // at 100, and blue moves halfway to 100 + (12800 >> 8) = 150.
    QImage mask = Solid32(1, 1, qRgb(255, 0, 128));  // R, G, B coverage
    BlendMasked(Solid32(1, 1, qRgb(200, 200, 200)), mask, frame, 255, 0, 0);
    const QRgb p = frame.pixel(0, 0);
    EXPECT_EQ(qRed(p), 199);
    EXPECT_EQ(qGreen(p), 100);
    EXPECT_EQ(qBlue(p), 100 + ((128 * 100) >> 8));
    EXPECT_EQ(qAlpha(p), 77);
}

// Whole rows of pixels (four at a time where the processor allows) give the bytes of the
// per-pixel arithmetic, for grey and per-channel masks, low opacities (coverage that drops
// to nothing) and rows whose length leaves a remainder; the fourth byte is never touched.
TEST(BlendMasked, RowsMatchThePerPixelArithmetic) {
    struct Case {
        int w, h, x, y, opacity;
        bool greyMask;
    };
    // The visible widths cover the splits into fours: 37 pixels leave one over, 37 pixels at x =
    // -4 lose four on the left, 16 divide evenly, and 64 pixels at x = 1 are cut to 47 by the
    // 48-pixel frame. At opacity 0 no pixel can have a weight above zero.
    const Case cases[] = {{37, 5, 3, 2, 255, true},  {37, 5, -4, 1, 90, true},
                          {16, 3, 0, 0, 200, false}, {23, 4, 5, -1, 255, false},
                          {9, 2, 40, 10, 0, true},   {64, 3, 1, 1, 180, false}};
    for (const bool wide : {true, false}) {
        // This switch outlives the call, so it selects the row loop for every blend that follows
        // until it is set again.
        SetBlendWide(wide);
        // Seeded anew for each setting, so the wide and the plain loops are tested on the same
        // bytes.
        QRandomGenerator random(21);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.w << "x" << c.h << " at " << c.x << "," << c.y << " opacity "
                         << c.opacity << " grey " << c.greyMask << " wide " << wide);
            // The frame is ARGB32 because QImage's comparison ignores the fourth byte of RGB32
            // images; this way a blend that touches that byte fails the test.
            QImage picture(c.w, c.h, QImage::Format_RGB32), frame(48, 12, QImage::Format_ARGB32);
            QImage mask(c.w, c.h, c.greyMask ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            for (QImage* image : {&picture, &frame, &mask}) {
                for (int y = 0; y < image->height(); ++y) {
                    uchar* line = image->scanLine(y);
                    // Fills whole rows, the fourth bytes and any padding included, so a loop that
                    // reads or writes a byte too many has something to disturb.
                    for (qsizetype i = 0; i < image->bytesPerLine(); ++i)
                        line[i] = uchar(random.bounded(256));
                }
            }
            // Must be copied before the blend, as both results have to start from the same random
            // frame.
            QImage expected = frame.copy();
            for (int j = 0; j < c.h; ++j) {
                for (int i = 0; i < c.w; ++i) {
                    const int fx = i + c.x, fy = j + c.y;
                    if (fx < 0 || fy < 0 || fx >= frame.width() || fy >= frame.height()) continue;
                    uchar* d = expected.scanLine(fy) + 4 * fx;
                    const uchar* s = picture.constScanLine(j) + 4 * i;
                    for (int ch = 0; ch < 3; ++ch) {
                        const int k = c.greyMask ? mask.constScanLine(j)[i]
                                                 : mask.constScanLine(j)[4 * i + ch];
                        // A weight of zero or less leaves the byte alone. Above zero it is at most
                        // 255, so the new value stays between the old byte and the source byte and
                        // the cast to uchar cannot wrap.
                        const int a = k + c.opacity - 255;
                        if (a > 0) d[ch] = uchar(d[ch] + ((a * (s[ch] - d[ch])) >> 8));
                    }
                }
            }
            BlendMasked(picture, mask, frame, c.opacity, c.x, c.y);
            EXPECT_EQ(frame, expected);
        }
    }
    // Puts the wide loops back for the tests that run after this one in the same process.
    SetBlendWide(true);
}

TEST(BlendMasked, ClippedOnEveryEdgeNeverWrapped) {
    const int fw = 9, fh = 7;
    struct Case {
        int x, y;
    };
    // The first four overlap a corner and the next two an edge; (8, 3) leaves one column and (3,
    // 6) one row. The last four lie wholly outside the 9 x 7 frame, so there nothing may change.
    const Case cases[] = {{-2, -2}, {7, -2}, {-2, 5},  {7, 5}, {-3, 2}, {4, -3},
                          {8, 3},   {3, 6},  {-4, -4}, {9, 0}, {0, 7},  {-100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        QImage frame = Solid32(fw, fh, qRgb(0, 0, 0));
        BlendMasked(Solid32(4, 4, qRgb(255, 255, 255)), Gray(4, 4, 255), frame, 255, c.x, c.y);
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const bool inside = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 4;
                // Every frame pixel is checked, so a row that ran past the right edge would show
                // up as 254 at the start of the next one. Full coverage of white over black gives
                // 255 * 255 >> 8 = 254.
                ASSERT_EQ(B(frame, x, y), inside ? 254 : 0) << x << "," << y;
            }
    }
}

TEST(BlendMasked, DifferentPictureAndMaskFormats) {
    QImage frame = Solid32(2, 1, qRgb(0, 0, 0));
    // RGB888 has three bytes per pixel, so neither picture nor mask can be stepped through like
    // the 32-bit frame. The second pixel is the one checked, because a wrong step shows there and
    // not at the first.
    QImage picture(2, 1, QImage::Format_RGB888);
    picture.fill(qRgb(255, 255, 255));
    QImage mask(2, 1, QImage::Format_RGB888);
    mask.fill(qRgb(255, 255, 255));
    BlendMasked(picture, mask, frame, 255, 0, 0);
    EXPECT_EQ(B(frame, 1, 0), 254);
    QImage empty;
    BlendMasked(QImage(), Gray(1, 1, 255), frame, 255, 0, 0);  // nothing happens
    // A null frame must stay null: the blend may not allocate one.
    BlendMasked(picture, mask, empty, 255, 0, 0);
    EXPECT_TRUE(empty.isNull());
}

// The turned blend written out pixel by pixel, straight from its description.
QImage ReferenceRotated(const QImage& pic, const QImage& mask, QImage frame, bool centred,
                        double turn, int opacity, int cx, int cy) {
    const int pw = pic.width(), ph = pic.height(), fw = frame.width(), fh = frame.height();
    const double t = turn * M_PI / 180;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            // u and v are twice the distance from the turning point to the pixel's centre, 2 * (x
            // + 0.5 - cx). Turning the centres and then taking off the 1 leads back to pixel
            // indexes; at turn 0, sx is simply x - cx.
            const double u = 2.0 * (x - cx) + 1, v = 2.0 * (y - cy) + 1;
            double sx = (u * std::cos(t) - v * std::sin(t) - 1) / 2;
            double sy = (u * std::sin(t) + v * std::cos(t) - 1) / 2;
            // Shifts the turning point to its place in a picture that sits in the middle of the
            // frame, which fits a turning point at fw / 2, fh / 2. With pw 7, fw 24 and cx 12 it
            // adds 12 - 8 = 4, so at turn 0 frame column 8 samples picture column 0.
            if (centred) {
                sx += cx - (fw - pw) / 2;
                sy += cy - (fh - ph) / 2;
            }
            // Rounds to the nearest pixel, not down, so a position up to half a pixel outside the
            // picture, such as -0.4, still counts as column 0.
            const int i = int(std::nearbyint(sx)), j = int(std::nearbyint(sy));
            if (i < 0 || j < 0 || i >= pw || j >= ph) continue;
            // Because of that rounding, the fractions run from -0.5 to 0.5 and can be negative.
            const double fx = sx - i, fy = sy - j;
            // The last column and row serve as their own neighbour, so nothing is read beyond the
            // picture.
            const int i1 = std::min(i + 1, pw - 1), j1 = std::min(j + 1, ph - 1);
            auto lerp = [&](const QImage& im, int c, bool gray) {
                auto at = [&](int a, int b) {
                    return gray ? im.constScanLine(b)[a] : im.constScanLine(b)[4 * a + c];
                };
                const double r = at(i, j) * (1 - fx) * (1 - fy) + at(i1, j) * fx * (1 - fy) +
                                 at(i, j1) * (1 - fx) * fy + at(i1, j1) * fx * fy;
                // Negative fractions extrapolate: with fx = -0.5 and neighbours 200 and 0 the sum
                // is 200 * 1.5 = 300, which has to be clamped to 255.
                return std::clamp(int(std::nearbyint(r)), 0, 255);
            };
            // The frame came in by value, and scanLine detaches it on the first write, so the
            // caller's picture keeps its pixels.
            uchar* d = frame.scanLine(y) + 4 * x;
            for (int c = 0; c < 3; ++c) {
                const int s = lerp(pic, c, false);
                // The mask is read as one byte per pixel for every channel, so this reference
                // needs a Grayscale8 mask.
                const int a = lerp(mask, c, true) + opacity - 255;
                if (a > 0) d[c] = uchar(d[c] + ((a * (s - d[c])) >> 8));
            }
        }
    return frame;
}

// The same seed gives the same picture on each call, so a failure can be repeated. The top byte is
// forced to 255, as RGB32 expects.
QImage RandomPicture(int w, int h, quint32 seed) {
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}
QImage RandomMask(int w, int h, quint32 seed) {
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.scanLine(y)[x] = uchar(random.bounded(256));
    return image;
}

// The turned blend steps its source position in fixed point and mixes the four neighbours
// with 11-bit weights: a channel may come out one level off the same arithmetic in doubles,
// where the exact value lies within a few hundredths of a level of a rounding edge. One level
// in 255 is below what 8-bit video shows. Everything else is the reference's: which pixels are
// touched, where each one samples, the clamping and the blend. The vector loop and the plain
// loop give the same bytes.
TEST(BlendRotated, MatchesTheHalfPixelMappingEverywhere) {
    struct Case {
        bool centred;
        double turn;
        int opacity, cx, cy;
    };
    // The turning points are given for a 24 x 20 frame. One of them, (-2, -1), lies outside it,
    // and one centred case has no turn at all.
    const Case cases[] = {{false, 37, 255, 10, 8},  {false, -120, 200, 12, 11},
                          {true, 37, 255, 12, 10},  {true, 200, 230, 12, 10},
                          {false, 90, 255, 3, 3},   {true, 0, 255, 12, 10},
                          {false, 15, 255, -2, -1}, {true, 73, 255, 12, 10}};
    struct Size {
        int pw, ph, fw, fh;
    };
    for (const Size z : {Size{7, 5, 24, 20}, Size{90, 70, 160, 130}}) {
        const QImage pic = RandomPicture(z.pw, z.ph, 1);
        const QImage mask = RandomMask(z.pw, z.ph, 2);
        const QImage start = RandomPicture(z.fw, z.fh, 3);
        for (const Case& c : cases) {
            // Centred cases turn about the middle of the frame, which the reference's offset
            // relies on. The others scale their point with the frame: 10 becomes 10 * 160 / 24 =
            // 66 in the wider one.
            const int cx = c.centred ? z.fw / 2 : c.cx * z.fw / 24;
            const int cy = c.centred ? z.fh / 2 : c.cy * z.fh / 20;
            SCOPED_TRACE(testing::Message() << z.pw << " " << c.centred << " " << c.turn);
            const QImage expected =
                ReferenceRotated(pic, mask, start, c.centred, c.turn, c.opacity, cx, cy);
            QImage plain = start;
            SetBlendWide(false);
            BlendRotated(pic, mask, plain, c.centred, c.turn, c.opacity, cx, cy);
            SetBlendWide(true);
            QImage frame = start;
            BlendRotated(pic, mask, frame, c.centred, c.turn, c.opacity, cx, cy);
            EXPECT_EQ(frame, plain);
            int worst = 0, differing = 0, touched = 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const QRgb a = frame.pixel(x, y), b = expected.pixel(x, y);
                    // Counts the pixels the reference changed; a blend that happens to give the
                    // old colour is not counted.
                    touched += b != start.pixel(x, y);
                    differing += a != b;
                    worst =
                        std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(worst, 1);
            // Off-by-one pixels may make up at most a tenth of the changed ones, which keeps a
            // steady bias of one level from passing.
            EXPECT_LE(differing * 10, touched) << differing << " of " << touched;
            // Without this, a case that draws nothing would pass both checks above with zeros.
            EXPECT_GT(touched, 0);
        }
    }
}

// A turned blend that keeps its work gives the pixels of a fresh turned blend, for modes,
// grey and per-channel masks, tiled or not. The turned picture is made when a turn comes a
// second time and then only blended; a new turn or a changed picture starts over.
TEST(TurnedBlend, KeptPictureBlendsTheSamePixels) {
    QImage pic = RandomPicture(40, 30, 7);
    const QImage grey = RandomMask(40, 30, 8);
    const QImage perChannel = RandomPicture(40, 30, 9);
    const QImage start = RandomPicture(96, 80, 10);
    for (const int mode : {int(bmNormal), int(bmScreen), int(bmDifference)}) {
        for (const QImage* mask : {&grey, &perChannel}) {
            for (const bool tiled : {false, true}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " grey " << (mask == &grey)
                                                << " tiled " << tiled);
                // A fresh object for each combination, so that the build counts below start from
                // 0.
                TurnedBlend kept;
                // Draws the same blend through the kept object and afresh, each into its own copy
                // of the start picture, and expects equal pixels.
                auto both = [&](double turn) {
                    QImage a = start, b = start;
                    if (tiled) {
                        kept.BlendTiled(pic, *mask, 150, 120, a, true, turn, mode, 200, 48, 40);
                        BlendRotatedTiledMode(pic, *mask, 150, 120, b, true, turn, mode, 200, 48,
                                              40);
                    } else {
                        kept.Blend(pic, *mask, a, false, turn, mode, 200, 30, 20);
                        BlendRotatedMode(pic, *mask, b, false, turn, mode, 200, 30, 20);
                    }
                    EXPECT_EQ(a, b) << "turn " << turn;
                    // Guards against both ways agreeing because neither drew anything.
                    EXPECT_NE(a, start);
                    // The plain loops give the same bytes.
                    QImage c = start;
                    // Only the fresh blend is repeated with the plain loops; the kept object is
                    // not called again, since another call would count as a repeat of the turn.
                    SetBlendWide(false);
                    if (tiled)
                        BlendRotatedTiledMode(pic, *mask, 150, 120, c, true, turn, mode, 200, 48,
                                              40);
                    else
                        BlendRotatedMode(pic, *mask, c, false, turn, mode, 200, 30, 20);
                    SetBlendWide(true);
                    EXPECT_EQ(c, b) << "turn " << turn;
                };
                both(33);
                EXPECT_EQ(kept.Builds(), 0);  // once: blended straight away
                both(33);
                // The third call with the same turn must use the picture made by the second, so
                // the count stays at 1.
                both(33);
                EXPECT_EQ(kept.Builds(), 1);
                // A new turn is again blended directly the first time; its repeat makes the second
                // build.
                both(34);
                both(34);
                EXPECT_EQ(kept.Builds(), 2);
            }
        }
    }
    // Drawing into the picture changes it: the next repeat makes a new turned picture.
    TurnedBlend kept;
    QImage a = start;
    kept.Blend(pic, grey, a, true, 20, bmNormal, 255, 48, 40);
    kept.Blend(pic, grey, a, true, 20, bmNormal, 255, 48, 40);
    // Everything but this one pixel stays the same between the calls, so the change in the picture
    // alone has to make the kept one outdated.
    pic.setPixel(20, 15, qRgb(1, 2, 3));
    QImage b = start, c = start;
    kept.Blend(pic, grey, b, true, 20, bmNormal, 255, 48, 40);
    // After the change the first call blends directly and the second builds again, which brings
    // the count to 2. A stale turned picture would show in b.
    kept.Blend(pic, grey, b, true, 20, bmNormal, 255, 48, 40);
    // Blended twice because b was: each blend starts from the result of the one before, so a
    // single one would not match.
    BlendRotated(pic, grey, c, true, 20, 255, 48, 40);
    BlendRotated(pic, grey, c, true, 20, 255, 48, 40);
    EXPECT_EQ(b, c);
    EXPECT_EQ(kept.Builds(), 2);
}

// Noted into a recording, kept or not, a turned blend replays the pixels it would have drawn.
TEST(TurnedBlend, RecordedAndReplayed) {
    const QImage pic = RandomPicture(40, 30, 11);
    const QImage mask = RandomMask(40, 30, 12);
    const QImage start = RandomPicture(96, 80, 13);
    TurnedBlend kept;
    // The three rounds record the three states of the kept object: blended directly, turned
    // picture just made, and turned picture reused. That is why a single build is expected at the
    // end.
    for (int round = 0; round < 3; ++round) {
        BlendRecording recording;
        // Its pixels are left unset, because the test takes its result from the replay and not
        // from this image.
        QImage stand(96, 80, QImage::Format_RGB32);
        {
            // Blends are noted while the scope lives; the inner block ends it before Replay, so
            // that the replay draws into the real picture.
            BlendRecording::Scope scope(recording);
            kept.Blend(pic, mask, stand, true, 50, bmLighten, 180, 48, 40);
        }
        QImage replayed = start, expected = start;
        recording.Replay(replayed);
        BlendRotatedMode(pic, mask, expected, true, 50, bmLighten, 180, 48, 40);
        EXPECT_EQ(replayed, expected) << round;
        // The rectangle is centred on (48, 40) and smaller than the turned picture, which spans
        // about 48 x 49 pixels, so this is a lower bound on the area reported and not its exact
        // size.
        EXPECT_TRUE(recording.Reach().boundingRect().contains(QRect(30, 25, 36, 30))) << round;
    }
    EXPECT_EQ(kept.Builds(), 1);
}

TEST(BlendRotated, QuarterTurnAboutTheCorner) {
    // A row of three pixels turned counter-clockwise about (5, 5) stands upwards from it.
    QImage pic(3, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(10, 10, 10));
    pic.setPixel(1, 0, qRgb(20, 20, 20));
    pic.setPixel(2, 0, qRgb(30, 30, 30));
    QImage frame = Solid32(10, 10, qRgb(0, 0, 0));
    // Not centred, so the picture's top left corner is the turning point. For frame pixel (5, 4),
    // u = 1 and v = -1 give sx = 0 and sy = 0, the first pixel; at (5, 3), v = -3 gives sx = 1,
    // the second.
    BlendRotated(pic, Gray(3, 1, 255), frame, false, 90, 255, 5, 5);
    EXPECT_EQ(B(frame, 5, 4), (255 * 10) >> 8);
    EXPECT_EQ(B(frame, 5, 3), (255 * 20) >> 8);
    EXPECT_EQ(B(frame, 5, 2), (255 * 30) >> 8);
    int touched = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) touched += B(frame, x, y) != 0;
    // Exactly three: a quarter turn may neither drop a pixel nor spread one over two places.
    EXPECT_EQ(touched, 3);
}

TEST(BlendRotated, CentredUnturnedSitsInTheMiddleWithModes) {
    // With an 11 x 9 frame and a 3 x 3 picture, all the sizes are odd and the middle pixel (5, 4)
    // is exact; the picture covers columns 4 to 6 and rows 3 to 5.
    QImage frame = Solid32(11, 9, qRgb(100, 100, 100));
    BlendRotatedMode(Solid32(3, 3, qRgb(255, 255, 255)), Gray(3, 3, 255), frame, true, 0,
                     bmMultiply, 255, 5, 4);
    // Multiply of white leaves the frame as it was.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) ASSERT_EQ(B(frame, x, y), 100);
    // Black is neutral for Screen as white is for Multiply, so this too must leave the frame at
    // 100.
    BlendRotatedMode(Solid32(3, 3, qRgb(0, 0, 0)), Gray(3, 3, 255), frame, true, 0, bmScreen, 255,
                     5, 4);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) ASSERT_EQ(B(frame, x, y), 100);
    // The same placement in normal mode, where black does show: 100 + (-25500 >> 8) = 0. It proves
    // that the two blends above had pixels to work on.
    BlendRotated(Solid32(3, 3, qRgb(0, 0, 0)), Gray(3, 3, 255), frame, true, 0, 255, 5, 4);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 3 && y < 6;
            ASSERT_EQ(B(frame, x, y), inside ? 0 : 100) << x << "," << y;
        }
    // Centred on another point: the picture's middle pixel lands on it.
    frame = Solid32(11, 9, qRgb(100, 100, 100));
    BlendRotated(Solid32(3, 3, qRgb(0, 0, 0)), Gray(3, 3, 255), frame, true, 0, 255, 2, 6);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 5 && y < 8;
            ASSERT_EQ(B(frame, x, y), inside ? 0 : 100) << x << "," << y;
        }
}

TEST(TilePicture, CopiesAtCellStartsAndGapsKeepEarlierContent) {
    const QImage source = RandomPicture(10, 10, 5);
    QImage destination = Solid32(100, 100, qRgb(1, 2, 3));
    // The gap is added to the source size, so copies start every 10 + 5 = 15 pixels, at 0, 15 and
    // so on up to 90.
    TilePicture(source, destination, 5);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inCell = x % 15 < 10 && y % 15 < 10;
            const QRgb expected = inCell ? source.pixel(x % 15, y % 15) : qRgb(1, 2, 3);
            ASSERT_EQ(destination.pixel(x, y), expected) << x << "," << y;
        }
    // Masks tile the same way; a gap of 0 packs the copies.
    QImage mask = Gray(23, 7, 0);
    // The size is no multiple of 4 x 3: five copies and three columns of a sixth fill the width,
    // two copies and one row of a third the height. The cut copies must be drawn too.
    TilePicture(Gray(4, 3, 200), mask, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 23; ++x) ASSERT_EQ(mask.constScanLine(y)[x], 200);
    // A source larger than the destination is clipped.
    QImage small = Solid32(3, 2, qRgb(0, 0, 0));
    TilePicture(source, small, 5);
    EXPECT_EQ(small.pixel(2, 1), source.pixel(2, 1));
}

TEST(ResizeBilinear, SamplesPixelCentres) {
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage four = ResizeBilinear(two, 4, 1);
    ASSERT_EQ(four.size(), QSize(4, 1));
    // Pixel x samples the source at (x + 0.5) * 2 / 4 - 0.5, that is -0.25, 0.25, 0.75 and 1.25.
    // The outer two are held at the edge pixels; the inner two give 63.75 and 191.25, rounded to
    // 64 and 191.
    EXPECT_EQ(B(four, 0, 0), 0);
    EXPECT_EQ(B(four, 1, 0), 64);
    EXPECT_EQ(B(four, 2, 0), 191);
    EXPECT_EQ(B(four, 3, 0), 255);

    const QImage pic = RandomPicture(9, 6, 7);
    // At the same size each sample falls on a pixel centre, so the picture must come back
    // unchanged.
    EXPECT_EQ(ResizeBilinear(pic, 9, 6), pic);
    // Shrinks one way and stretches the other; the weights must add up to one, or a flat colour
    // would drift.
    const QImage flat = ResizeBilinear(Solid32(7, 5, qRgb(9, 99, 199)), 3, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(flat.pixel(x, y), qRgb(9, 99, 199));
    // Sizes below 1 are raised to 1, so the result is a valid image and not a null one. The grey
    // format is kept, which masks depend on.
    const QImage grey = ResizeBilinear(Gray(5, 5, 77), 0, -3);
    EXPECT_EQ(grey.size(), QSize(1, 1));
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.constScanLine(0)[0], 77);

    // A part equals the same area of the whole.
    const QImage whole = ResizeBilinear(pic, 31, 17);
    // The rectangle is in the coordinates of the resized 31 x 17 picture, not of the source.
    const QRect part(5, 3, 10, 9);
    // The part has to sample with the scale of the whole; scaling it as a picture of its own would
    // shift the samples and show seams where parts meet.
    EXPECT_EQ(ResizeBilinearPart(pic, 31, 17, part), whole.copy(part));
}

}  // namespace

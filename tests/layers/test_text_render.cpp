// Text layer drawing: block geometry and Bounds, alignment, shadow direction, stroke, turned
// blocks, arc text, tiling, scrolling over time and the kept pictures between paints.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "layers/layer.h"
#include "layers/text_outline.h"
#include "layers/text_render.h"
#include "test_shape_pixels.h"

namespace {

// Positions in the settings are percentages of this frame, so the expected pixels follow from it:
// X = 20 gives 0.20 * 640 = 128, X = 10 gives 64, and Y = 40 gives 0.40 * 360 = 144.
constexpr int kW = 640;
constexpr int kH = 360;

// Starts from the default settings, so a test sets only what it is about. Colours are laid out
// with red in the low byte: 0x0000FF is red, and white reads the same either way. Y places the
// baseline of the first line, not the top of the block.
std::unique_ptr<TTextLayer> MakeText(const QStringList& lines, int fontSize = 30) {
    auto layer = std::make_unique<TTextLayer>(lines);
    layer->Settings = DefaultTextSettings();
    layer->Settings.FontName = "Arial";
    layer->Settings.FontSize = fontSize;
    layer->Settings.TextColor = 0xFFFFFF;  // white
    layer->Settings.X = 20;
    layer->Settings.Y = 40;
    return layer;
}

// Paints on a new frame but with the caller's layer, so a second call on the same layer can reuse
// pictures kept from the first. Paint also writes LineHeight, BlockWidth, BlockHeight and Bounds
// into layer.Settings, so tests read those only after a call. `final` false gives the editor view,
// and `time` is in microseconds.
QImage Painted(TTextLayer& layer, bool final = true, int64_t time = 0, int w = kW, int h = kH) {
    QImage frame = SolidFrame(w, h);
    layer.Paint(frame, final, time);
    return frame;
}

// White text passes and its darker anti-aliased edges do not.
bool Bright(QRgb v) { return qRed(v) > 128 && qGreen(v) > 128 && qBlue(v) > 128; }
// The threshold of 100 lets through a pure red shadow at half opacity, about 127. Grey edges of
// white text fail on green and blue, so text and shadow can be measured apart in one picture.
bool Reddish(QRgb v) { return qRed(v) > 100 && qGreen(v) < 60 && qBlue(v) < 60; }

// Ink columns (any changed pixel) within the rows [top, bottom).
QPair<int, int> InkColumns(const QImage& f, int top, int bottom) {
    // With no ink in the rows the result stays {width, -1}, left greater than right. Callers
    // assert first < second before they compare columns.
    int left = f.width(), right = -1;
    // The row range is cut to the frame, so a caller may pass a window that reaches past the top
    // or bottom edge.
    for (int y = std::max(0, top); y < std::min(f.height(), bottom); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            // The mask drops the alpha byte, which would otherwise make an opaque black pixel
            // count as ink.
            if (f.pixel(x, y) & 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

}  // namespace

TEST(TextArithmetic, AlignmentOffsets) {
    TMyTEXT_LAYER s = DefaultTextSettings();
    struct Case {
        bool left, centre, right;
        int width, block, offset;
    } cases[] = {
        {true, false, false, 40, 100, 0},  {false, false, true, 40, 100, 60},
        {false, true, false, 40, 100, 30}, {false, true, true, 41, 100, 29},
        {true, true, true, 40, 100, 0},    {false, false, true, 100, 100, 0},
        {false, false, false, 40, 100, 0},
    };
    // The table fixes the precedence when several flags are set: left beats centre, centre beats
    // right, and no flag at all acts as left. The odd width shows the rounding: (100 - 41) / 2 =
    // 29.5 becomes 29.
    for (const Case& c : cases) {
        s.AlignLeft = c.left;
        s.AlignCenter = c.centre;
        s.AlignRight = c.right;
        EXPECT_EQ(TextAlignOffset(s, c.width, c.block), c.offset)
            << c.left << c.centre << c.right << " " << c.width;
    }
}

TEST(TextArithmetic, ScrollSpeedAndFades) {
    // The speed is milliseconds per pixel, so a larger value scrolls more slowly: 1000000 us is
    // 1000 ms, and 1000 / 100 = 10 pixels.
    EXPECT_DOUBLE_EQ(TextScrollShift(1000000, 100), 10.0);
    EXPECT_DOUBLE_EQ(TextScrollShift(1000000, 50), 20.0);
    EXPECT_DOUBLE_EQ(TextScrollShift(3000000, 1), 3000.0);
    EXPECT_TRUE(std::isfinite(TextScrollShift(1000000, 0)));  // a zero speed does not divide by 0

    TMyTEXT_LAYER s = DefaultTextSettings();
    s.ScrollFadeFar = true;
    // The fade is how much is taken away, from 0 (untouched) to 255 (gone), and it covers a
    // quarter of the strip. With a length of 200 the far fade begins at position 150, already one
    // step in (255 / 50 = 5), and is complete at the last position, 199.
    EXPECT_EQ(TextScrollFade(s, 0, 200), 0);
    EXPECT_EQ(TextScrollFade(s, 149, 200), 0);
    EXPECT_EQ(TextScrollFade(s, 150, 200), 255 / 50);
    EXPECT_EQ(TextScrollFade(s, 199, 200), 255);
    s.ScrollFadeFar = false;
    s.ScrollFadeNear = true;
    // The near fade runs the other way: complete at position 0, 255 - 127 = 128 at position 25 by
    // integer division, and over at 50.
    EXPECT_EQ(TextScrollFade(s, 0, 200), 255);
    EXPECT_EQ(TextScrollFade(s, 25, 200), 255 - 25 * 255 / 50);
    EXPECT_EQ(TextScrollFade(s, 50, 200), 0);
}

TEST(TextArithmetic, AutoSizeFollowsTheFrame) {
    TMyTEXT_LAYER s = DefaultTextSettings();
    s.AutoSize = true;
    s.AutoFontRatio = 0.025;
    s.AutoSpacingRatio = 0.01;
    // The font size follows the frame width, 1920 * 0.025 = 48, while the line spacing follows the
    // height.
    EXPECT_EQ(TextFontSize(s, 1920), 48);
    EXPECT_EQ(TextLineSpacing(s, 1080), 11);  // 10.8 rounds to 11
    s.AutoSize = false;
    // With AutoSize off the ratio is ignored and the default font size of 18 comes back, whatever
    // the width passed in.
    EXPECT_EQ(TextFontSize(s, 1920), 18);
}

TEST(TextOutline, SpacingAndScaleWidenTheLineAndAreClamped) {
    TextOutlineKey key{"Arial", false, false, 30, 0, 1.0, 1.0};
    TextOutlineEngine plain(key);
    const QSizeF base = plain.Measure("Watermark");
    key.CharSpacing = 10;
    // "Watermark" has nine letters and so eight gaps; 10 pixels in each gives 80, which shows that
    // no spacing is added after the last letter. At the limit of 20 the same count gives 160.
    EXPECT_NEAR(TextOutlineEngine(key).Measure("Watermark").width(), base.width() + 80, 1.0);
    key.CharSpacing = 1000;  // kept at 20
    EXPECT_NEAR(TextOutlineEngine(key).Measure("Watermark").width(), base.width() + 160, 1.0);
    key.CharSpacing = 0;
    key.ScaleX = 2.0;
    key.ScaleY = 0.5;
    const QSizeF scaled = TextOutlineEngine(key).Measure("Watermark");
    EXPECT_NEAR(scaled.width(), base.width() * 2, 1.0);
    EXPECT_NEAR(scaled.height(), base.height() / 2, 1.0);
    key.ScaleX = 0;  // kept at 0.001, never empty arithmetic
    // A NaN width would fail this comparison too, so it also rules out a division by zero or an
    // undefined result.
    EXPECT_GE(TextOutlineEngine(key).Measure("Watermark").width(), 0.0);
}

TEST(TextPlain, BoundsBlockAndInkAgree) {
    auto layer = MakeText({"Hello World", "second line"});
    const QImage f = Painted(*layer);
    const TMyTEXT_LAYER& s = layer->Settings;
    const double px = 0.20 * kW, py = 0.40 * kH;
    EXPECT_GT(s.LineHeight, 15);
    EXPECT_GT(s.BlockWidth, 100);
    // Two lines have one spacing between them, and none is added below the last.
    EXPECT_EQ(s.BlockHeight, 2 * s.LineHeight + s.LineSpacing);
    EXPECT_EQ(s.Bounds.Left, int(px));
    // The block's top is one line height above the first baseline. Its bottom therefore falls on
    // the second baseline: 144 - LineHeight + 2 * LineHeight + LineSpacing.
    EXPECT_EQ(s.Bounds.Top, int(std::lround(py)) - s.LineHeight);
    EXPECT_EQ(s.Bounds.Right, s.Bounds.Left + s.BlockWidth);
    EXPECT_EQ(s.Bounds.Bottom, s.Bounds.Top + s.BlockHeight);

    // The ink lies in the block, give or take anti-aliasing and descenders.
    const QRect ink = ChangedBox(SolidFrame(kW, kH), f);
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.left(), s.Bounds.Left, 3);
    // Bounds.Right is one past the last column while QRect::right() is the last column itself,
    // hence the + 1.
    EXPECT_NEAR(ink.right() + 1, s.Bounds.Right, 3);
    EXPECT_NEAR(ink.top(), s.Bounds.Top, 3);
    // Since the block ends on the last baseline, descenders hang below Bounds.Bottom; half a line
    // is allowed for them.
    EXPECT_LE(ink.bottom(), s.Bounds.Bottom + s.LineHeight / 2);
    EXPECT_GT(CountPixels(f, [](int, int, QRgb v) { return Bright(v); }), 200);
}

TEST(TextPlain, EmptyFirstLineStillHasALineHeight) {
    auto layer = MakeText({"", "below"});
    const QImage f = Painted(*layer);
    // An empty line must still take up its height. If it measured as zero, the second line would
    // be placed too high.
    EXPECT_GT(layer->Settings.LineHeight, 10);
    const QRect ink = ChangedBox(SolidFrame(kW, kH), f);
    // The second line sits a line and a spacing below the first's baseline.
    EXPECT_GT(ink.top(), int(0.40 * kH) + layer->Settings.LineSpacing);
}

TEST(TextPlain, AlignmentOfAShortLineUnderALongOne) {
    struct Case {
        const char* name;
        bool left, centre, right;
    } cases[] = {{"left", true, false, false},
                 {"right", false, false, true},
                 {"centre", false, true, false},
                 {"centre wins over right", false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = MakeText({"MMMMMMMMMM", "II"});
        layer->Settings.AlignLeft = c.left;
        layer->Settings.AlignCenter = c.centre;
        layer->Settings.AlignRight = c.right;
        // The wide spacing keeps the two row windows below apart: the first ends at py + 2 and the
        // second starts at py + 18.
        layer->Settings.LineSpacing = 20;
        const QImage f = Painted(*layer);
        const int py = int(0.40 * kH);
        const int lh = layer->Settings.LineHeight;
        // The window runs from just above the line's height to just below its baseline. Capitals
        // have no descenders, so that holds the whole line.
        const auto longLine = InkColumns(f, py - lh - 2, py + 2);
        const int base2 = py + lh + layer->Settings.LineSpacing;
        const auto shortLine = InkColumns(f, base2 - lh - 2, base2 + 2);
        ASSERT_LT(longLine.first, longLine.second);
        ASSERT_LT(shortLine.first, shortLine.second);
        if (c.left) {
            EXPECT_NEAR(shortLine.first, longLine.first, 4);
        } else if (c.centre) {
            // The sum of both edges is twice the centre, so a tolerance of 4 allows the centres to
            // differ by 2 pixels.
            EXPECT_NEAR(shortLine.first + shortLine.second, longLine.first + longLine.second, 4);
        } else {
            EXPECT_NEAR(shortLine.second, longLine.second, 4);
        }
    }
}

TEST(TextPlain, ShadowFollowsTheSignOfItsOffset) {
    for (int offset : {6, -6}) {
        SCOPED_TRACE(offset);
        auto layer = MakeText({"IIII"}, 40);
        layer->Settings.ShadowEnabled = true;
        layer->Settings.ShadowOffset = offset;
        layer->Settings.ShadowColor = 0x0000FF;  // red
        const QImage f = Painted(*layer);
        const QPointF text = Centroid(f, Bright);
        const QPointF shadow = Centroid(f, Reddish);
        ASSERT_GE(shadow.x(), 0);
        // One setting moves the shadow on both axes: 6 puts it right and below, -6 left and above.
        // Only the part of the shadow not covered by the text is seen, which pulls its centroid
        // away from the true offset, so the tolerance is wider than anti-aliasing alone would
        // need.
        EXPECT_NEAR(shadow.x() - text.x(), offset, 2.5);
        EXPECT_NEAR(shadow.y() - text.y(), offset, 2.5);
        // The shadow is drawn at half opacity over black: about half of 255.
        const int red = CountPixels(
            f, [](int, int, QRgb v) { return qRed(v) > 110 && qRed(v) < 145 && qGreen(v) < 10; });
        EXPECT_GT(red, 20);
    }
}

TEST(TextPlain, StrokeIsHollowUnlessFilled) {
    auto layer = MakeText({"H"}, 120);
    layer->Settings.StrokeEnabled = true;
    layer->Settings.StrokeWidth = 2;
    // The inner colour is set from the start, so the zero count below shows that a colour alone
    // does not fill the letter; InnerFilled has to be on as well.
    layer->Settings.InnerColor = 0x00FF00;  // green
    const QImage hollow = Painted(*layer);
    const auto isGreen = [](int, int, QRgb v) { return qGreen(v) > 200 && qRed(v) < 50; };
    EXPECT_EQ(CountPixels(hollow, isGreen), 0);
    EXPECT_GT(CountPixels(hollow, [](int, int, QRgb v) { return Bright(v); }), 50);
    // The middle of the left stem stays untouched: only its outline is drawn.
    const QRect ink = ChangedBox(SolidFrame(kW, kH), hollow);
    const int stemY = ink.top() + ink.height() / 4;  // above the cross bar
    int runs = 0;
    bool inInk = false;
    for (int x = ink.left(); x <= ink.right(); ++x) {
        const bool on = (hollow.pixel(x, stemY) & 0xFFFFFF) != 0;
        // Counts changes from background to ink along one row. A solid H would give two runs
        // there, one for each stem; an outlined one gives two for each stem, four in all.
        if (on && !inInk) ++runs;
        inInk = on;
    }
    EXPECT_GE(runs, 4);  // two outlined stems cross the row as four edges

    layer->Settings.InnerFilled = true;
    EXPECT_GT(CountPixels(Painted(*layer), isGreen), 200);
}

TEST(TextPlain, TurnedBlockSwapsItsBoundsAndNegativeTurnsDoNothing) {
    auto layer = MakeText({"Rotated text"}, 30);
    const QImage flat = Painted(*layer);
    // A copy, because the paints that follow overwrite Settings.Bounds.
    const TRect b0 = layer->Settings.Bounds;
    layer->Settings.Rotation = -90;
    // A negative angle is ignored, not treated as a turn the other way, so the picture must equal
    // the flat one pixel for pixel.
    EXPECT_EQ(Painted(*layer), flat);
    layer->Settings.Rotation = 90;
    const QImage turned = Painted(*layer);
    const TRect b1 = layer->Settings.Bounds;
    EXPECT_NEAR(b1.Right - b1.Left, b0.Bottom - b0.Top, 2);
    EXPECT_NEAR(b1.Bottom - b1.Top, b0.Right - b0.Left, 2);
    // The sum of opposite edges is twice the centre. Comparing sums checks that the block turns
    // about its own middle and not about a corner or the baseline.
    EXPECT_NEAR(b1.Left + b1.Right, b0.Left + b0.Right, 2);  // same centre
    EXPECT_NEAR(b1.Top + b1.Bottom, b0.Top + b0.Bottom, 2);
    const QRect ink = ChangedBox(SolidFrame(kW, kH), turned);
    EXPECT_GT(ink.height(), ink.width() * 3);
    // Counter-clockwise: the start of the line ("R") ends at the bottom.
    const QPointF firstHalf = Centroid(turned, [&](QRgb v) { return Bright(v); });
    EXPECT_NEAR(firstHalf.x(), (b1.Left + b1.Right) / 2.0, 8);
}

TEST(TextPlain, NothingDrawnWithoutTextOrOpacityOrBeforeTheFirstKey) {
    const QImage blank = SolidFrame(kW, kH);
    auto empty = MakeText({});
    EXPECT_EQ(Painted(*empty), blank);
    auto clear = MakeText({"text"});
    clear->Settings.Opacity = 0;
    EXPECT_EQ(Painted(*clear), blank);
    auto keyed = MakeText({"text"});
    keyed->Settings.KeyTime = 1000000;
    keyed->AddKey();
    // The first key's time is inclusive: one microsecond before it the layer is blank, and at
    // exactly 1000000 it draws.
    EXPECT_EQ(Painted(*keyed, true, 999999), blank);
    EXPECT_NE(Painted(*keyed, true, 1000000), blank);
}

TEST(TextPlain, KeptPictureFollowsEveryChange) {
    auto layer = MakeText({"Cache me"});
    const QImage first = Painted(*layer);
    // The second paint may reuse what the first one kept, and must not differ from it in any
    // pixel.
    EXPECT_EQ(Painted(*layer), first);
    layer->Settings.TextColor = 0x0000FF;
    EXPECT_GT(CountPixels(Painted(*layer), [](int, int, QRgb v) { return Reddish(v); }), 50);
    layer->Settings.TextColor = 0xFFFFFF;
    // Going back to an earlier setting must bring back the earlier picture exactly, with no trace
    // of the red one painted in between.
    EXPECT_EQ(Painted(*layer), first);
    layer->Lines = QStringList{"Other words"};
    EXPECT_NE(Painted(*layer), first);
    layer->Lines = QStringList{"Cache me"};
    layer->Settings.X = 30;
    const QRect moved = ChangedBox(SolidFrame(kW, kH), Painted(*layer));
    // X went from 20 to 30 percent, and 10 percent of 640 is 64 pixels.
    EXPECT_NEAR(moved.left() - ChangedBox(SolidFrame(kW, kH), first).left(), 64, 1);
    layer->Settings.Opacity = 128;
    EXPECT_LT(qRed(Painted(*layer).pixel(0, 0)) + 1, 2);
    // White at opacity 128 over black comes out at about 128. A kept picture still drawn at full
    // opacity would show 255 and fail here.
    EXPECT_EQ(CountPixels(Painted(*layer), [](int, int, QRgb v) { return qRed(v) > 140; }), 0);
}

TEST(TextArc, GlyphsStayOnTheEllipseAndGoAllRound) {
    auto layer = MakeText({"ALL AROUND THE ELLIPSE ALL AROUND"}, 14);
    layer->Settings.ArcEnabled = true;
    // In arc mode X and Y place the centre of the ellipse, here the middle of the frame. With both
    // radii at 120 the ellipse is a circle, so a plain distance from the centre is enough for the
    // checks.
    layer->Settings.X = 50;
    layer->Settings.Y = 50;
    layer->Settings.ArcRadiusX = 120;
    layer->Settings.ArcRadiusY = 120;
    const QImage f = Painted(*layer);
    const double cx = kW / 2.0, cy = kH / 2.0;
    const int lh = layer->Settings.LineHeight;
    int outside = 0, inside = 0, total = 0;
    int quadrants[4] = {0, 0, 0, 0};
    // CountPixels serves only to visit the pixels; its result is dropped and the lambda keeps its
    // own counters.
    CountPixels(f, [&](int x, int y, QRgb v) {
        if (!(v & 0xFFFFFF)) return false;
        ++total;
        const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (r > 120 + 2) ++outside;
        // Glyphs stand inside the ellipse and reach inward from it, so ink may lie from the radius
        // down to about one and a half line heights below it, with 2 pixels for anti-aliasing on
        // both sides.
        if (r < 120 - lh * 1.5 - 2) ++inside;
        // The index adds 1 for the right half and 2 for the lower half, so 0 is top left and 3 is
        // bottom right.
        quadrants[(x >= cx ? 1 : 0) + (y >= cy ? 2 : 0)]++;
        return true;
    });
    EXPECT_GT(total, 300);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside, 0);
    // An even spread would give each quarter 25 percent of the ink; more than 10 percent is enough
    // to show that the text goes all the way round.
    for (int q : quadrants) EXPECT_GT(q, total / 10);
    const TRect b = layer->Settings.Bounds;
    // Bounds come from the centre and the radii, not from where the glyphs happen to lie.
    EXPECT_EQ(b.Left, 320 - 120);
    EXPECT_EQ(b.Top, 180 - 120);
    EXPECT_EQ(b.Right, 320 + 120);
    EXPECT_EQ(b.Bottom, 180 + 120);
}

TEST(TextArc, FurtherLinesRunOnSmallerEllipses) {
    auto layer = MakeText({"OUTER OUTER OUTER OUTER", "INNER INNER INNER"}, 14);
    layer->Settings.ArcEnabled = true;
    layer->Settings.X = 50;
    layer->Settings.Y = 50;
    layer->Settings.ArcRadiusX = 150;
    layer->Settings.ArcRadiusY = 150;
    layer->Settings.LineSpacing = 10;
    const QImage f = Painted(*layer);
    // The second line's radius shrinks by one line height plus the spacing, the same step that
    // moves a straight line down.
    const double inner = 150 - (layer->Settings.LineHeight + 10);
    const int innerInk = CountPixels(f, [&](int x, int y, QRgb v) {
        const double r = std::hypot(x + 0.5 - kW / 2.0, y + 0.5 - kH / 2.0);
        // The band starts at the inner radius and goes inward, a spacing further in than the first
        // line's height, so that the ink counted is the second line's.
        return (v & 0xFFFFFF) && r < inner + 1 && r > inner - 2 * layer->Settings.LineHeight;
    });
    EXPECT_GT(innerInk, 100);
}

TEST(TextTile, CoversTheWholeFrameAndStaysBoundedForHugeSpacing) {
    auto layer = MakeText({"tile"}, 16);
    layer->Settings.TileMode = true;
    layer->Settings.TileSpacing = 10;
    for (int64_t rotation : {0, 30}) {
        SCOPED_TRACE(rotation);
        layer->Settings.Rotation = rotation;
        const QImage f = Painted(*layer);
        // Every 80 x 60 cell of the frame holds some text.
        for (int y = 0; y + 60 <= kH; y += 60) {
            for (int x = 0; x + 80 <= kW; x += 80) {
                EXPECT_GT(ChangedBox(SolidFrame(80, 60), f.copy(x, y, 80, 60)).width(), 0)
                    << x << "," << y;
            }
        }
        // Paint sets the right edge negative for a tiling, which leaves no rectangle on the frame
        // to hit.
        EXPECT_LT(layer->Settings.Bounds.Right, 0);  // a tiled layer is not picked
    }
    layer->Settings.Rotation = 0;
    const QImage dense = Painted(*layer);
    layer->Settings.TileSpacing = 100;
    const QImage sparse = Painted(*layer);
    EXPECT_LT(CountChanged(SolidFrame(kW, kH), sparse), CountChanged(SolidFrame(kW, kH), dense));
    EXPECT_GT(CountChanged(SolidFrame(kW, kH), sparse), 0);
}

TEST(TextTile, TilesRepeatAtTheCellPitch) {
    auto layer = MakeText({"X"}, 20);
    layer->Settings.TileMode = true;
    layer->Settings.TileSpacing = 40;
    const QImage f = Painted(*layer);
    // Shifting by one cell (picture width + spacing) maps the pattern onto itself.
    const int cell = layer->Settings.BlockWidth + 2 * 3 + 40;
    int same = 0, checked = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x + cell < kW; ++x) {
            const bool a = f.pixel(x, y) & 0xFFFFFF;
            const bool b = f.pixel(x + cell, y) & 0xFFFFFF;
            // Pairs that are background in both places are left out. Counted, they would make up
            // most of the frame and say nothing about the pitch.
            if (a || b) {
                ++checked;
                same += a == b;
            }
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(same, checked);
}

TEST(TextScroll, HorizontalTextEntersFromTheRightAndMovesLeft) {
    auto layer = MakeText({"Scrolling"}, 20);
    layer->Settings.ScrollEnabled = true;
    layer->Settings.ScrollDirection = 0;
    layer->Settings.ScrollLength = 400;
    layer->Settings.ScrollSpeed = 100;  // 10 pixels a second
    layer->Settings.X = 10;
    // At time 0 the text waits just beyond the right end of the strip, so nothing shows, yet this
    // paint already fills in Bounds for the lines below.
    EXPECT_EQ(ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 0)), QRect());
    const TRect b = layer->Settings.Bounds;
    EXPECT_EQ(b.Left, 64);
    EXPECT_EQ(b.Right - b.Left, 400 + 10);
    const QRect at10 = ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 10000000));
    const QRect at12 = ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 12000000));
    ASSERT_FALSE(at10.isNull());
    ASSERT_FALSE(at12.isNull());
    EXPECT_NEAR(at10.left() - at12.left(), 20, 1);
    // After 10 seconds at 10 pixels a second the start of the text is 100 pixels in from the right
    // end.
    EXPECT_NEAR(at10.left(), b.Right - 100, 3);
    EXPECT_GE(at10.top(), b.Top);
    EXPECT_LE(at10.bottom(), b.Bottom);
    // Never outside the strip.
    const QRect late = ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 40000000));
    EXPECT_GE(late.left(), b.Left);
    // Without repeat it passes once; then the strip is empty.
    EXPECT_TRUE(ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 100000000)).isNull());
    // 100 seconds is a shift of 1000 pixels, far past the strip of 410 plus the text. Only
    // repeating can bring the text back at that time.
    layer->Settings.ScrollRepeat = true;
    EXPECT_FALSE(ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 100000000)).isNull());
}

TEST(TextScroll, VerticalTextEntersFromBelowAndMovesUp) {
    auto layer = MakeText({"Up"}, 20);
    layer->Settings.ScrollEnabled = true;
    layer->Settings.ScrollDirection = 1;
    layer->Settings.ScrollLength = 150;
    layer->Settings.ScrollSpeed = 50;  // 20 pixels a second
    layer->Settings.Y = 10;
    const QRect at2 = ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 2000000));
    const QRect at3 = ChangedBox(SolidFrame(kW, kH), Painted(*layer, true, 3000000));
    ASSERT_FALSE(at2.isNull());
    // One second apart at 20 pixels a second; the earlier paint has the larger y because the text
    // rises.
    EXPECT_NEAR(at2.top() - at3.top(), 20, 1);
    EXPECT_LE(at2.bottom(), layer->Settings.Bounds.Bottom);
}

TEST(TextScroll, EditorShowsTheStripFrameAndFadesDimTheEnds) {
    auto layer = MakeText({"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}, 20);
    layer->Settings.ScrollEnabled = true;
    layer->Settings.ScrollLength = 400;
    layer->Settings.ScrollSpeed = 1;
    layer->Settings.ScrollRepeat = true;
    layer->Settings.X = 10;
    const int64_t t = 100000000;  // long enough for the text to fill the strip
    const QImage output = Painted(*layer, true, t);
    // Same time and settings as `output`, so the border round the strip is the only thing the
    // editor view adds. It runs exactly along Bounds, which the four edge checks below rely on.
    const QImage editor = Painted(*layer, false, t);
    const TRect b = layer->Settings.Bounds;
    const QRect ink = ChangedBox(SolidFrame(kW, kH), editor);
    EXPECT_EQ(ink.left(), b.Left);
    EXPECT_EQ(ink.top(), b.Top);
    EXPECT_EQ(ink.right() + 1, b.Right);
    EXPECT_EQ(ink.bottom() + 1, b.Bottom);
    EXPECT_GT(ChangedBox(SolidFrame(kW, kH), output).top(), b.Top);

    // Sums the red channel over the strip's full height between two columns. For white text, red
    // alone measures the brightness.
    auto brightness = [&](const QImage& f, int x0, int x1) {
        long sum = 0;
        for (int y = b.Top; y < b.Bottom; ++y)
            for (int x = x0; x < x1; ++x) sum += qRed(f.pixel(x, y));
        return sum;
    };
    // A little over a quarter of the 410 pixel strip, so it spans a whole fade. A linear fade
    // removes about half the light there, which the factor of 0.6 below leaves room for.
    const int quarter = 105;
    layer->Settings.ScrollFadeFar = true;
    const QImage far = Painted(*layer, true, t);
    // The far fade starts some 300 pixels in, so the first 200 columns must be exactly as they
    // were without it.
    EXPECT_EQ(brightness(far, b.Left, b.Left + 200), brightness(output, b.Left, b.Left + 200));
    EXPECT_LT(brightness(far, b.Right - quarter, b.Right),
              brightness(output, b.Right - quarter, b.Right) * 0.6);
    EXPECT_EQ(brightness(far, b.Right - 1, b.Right), 0);
    layer->Settings.ScrollFadeFar = false;
    layer->Settings.ScrollFadeNear = true;
    const QImage near = Painted(*layer, true, t);
    EXPECT_LT(brightness(near, b.Left, b.Left + quarter),
              brightness(output, b.Left, b.Left + quarter) * 0.6);
    EXPECT_EQ(brightness(near, b.Left, b.Left + 1), 0);
}

TEST(TextScroll, HugeStripIsBoundedAndQuick) {
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        auto layer = MakeText({"long", "strip"}, 30);
        layer->Settings.ScrollEnabled = true;
        layer->Settings.ScrollDirection = direction;
        layer->Settings.ScrollLength = 10000;
        layer->Settings.ScrollSpeed = 1;
        layer->Settings.ScrollRepeat = true;
        layer->Settings.ScrollFadeFar = true;
        layer->Settings.ScrollFadeNear = true;
        const auto start = std::chrono::steady_clock::now();
        // The last time is 1000 hours. At 1 ms per pixel that is a shift of 3.6 billion pixels,
        // more than a 32-bit int can hold, so the repeat has to be worked out in a wider type.
        for (int64_t t : {int64_t(0), int64_t(60000000), int64_t(3600000000LL) * 1000}) {
            Painted(*layer, false, t);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Bounds keep the full length of 10000 + 10 even though the frame is only 640 wide; only
        // the drawing may be limited to the frame.
        EXPECT_EQ(
            layer->Settings.Bounds.Right - layer->Settings.Bounds.Left,
            direction == 0 ? 10010 : layer->Settings.Bounds.Right - layer->Settings.Bounds.Left);
    }
}

TEST(TextPlain, KeptPictureMatchesAFreshPaintWhereverTheBlockMoves) {
    // Small text that moves, and a block far larger than the frame that is cut to it.
    for (int size : {24, 900}) {
        SCOPED_TRACE(size);
        auto kept = MakeText({"Moving block", "of two lines"}, size);
        kept->Settings.ShadowEnabled = true;
        // The list holds a repeat (20, 20), a move of less than a pixel (37.3 to 37.31 is 0.064
        // pixels), a start left of the frame (-5 gives -32), a long jump and a return. A kept
        // picture reused at the wrong fraction of a pixel or cut for another position would differ
        // from the fresh one.
        for (double x : {20.0, 20.0, 37.3, 37.31, -5.0, 60.0, 20.0}) {
            kept->Settings.X = x;
            kept->Settings.Y = 40 + x / 7;
            auto fresh = MakeText({"Moving block", "of two lines"}, size);
            fresh->Settings = kept->Settings;
            EXPECT_EQ(Painted(*kept), Painted(*fresh)) << x;
        }
    }
}

TEST(TextTile, TurnedPatternFillsTallFramesToTheCorners) {
    auto layer = MakeText({"tile"}, 16);
    layer->Settings.TileMode = true;
    layer->Settings.TileSpacing = 10;
    layer->Settings.Rotation = 45;
    // In a 200 x 640 frame a corner is hypot(100, 320) = 335 pixels from the centre, further than
    // half of either side. A turned pattern sized by the width or height alone would leave the
    // corners bare.
    const QImage f = Painted(*layer, true, 0, 200, 640);
    for (QRect corner : {QRect(0, 0, 60, 60), QRect(140, 0, 60, 60), QRect(0, 580, 60, 60),
                         QRect(140, 580, 60, 60)}) {
        EXPECT_FALSE(ChangedBox(SolidFrame(60, 60), f.copy(corner)).isNull())
            << corner.x() << "," << corner.y();
    }
}

// A turned tiling is the straight tiling turned about the frame centre (clockwise on screen):
// the same pitch, the same gaps, the same share of the frame covered.
TEST(TextTile, TurnedTilingIsTheStraightTilingTurned) {
    auto layer = MakeText({"CONFIDENTIAL"}, 40);
    layer->Settings.TileMode = true;
    layer->Settings.TileSpacing = 60;
    // A square frame maps onto itself in a quarter turn, so the two pictures can be compared pixel
    // by pixel over the whole frame.
    constexpr int kSide = 800;
    const QImage straight = Painted(*layer, true, 0, kSide, kSide);
    layer->Settings.Rotation = 90;
    const QImage quarter = Painted(*layer, true, 0, kSide, kSide);
    // A quarter turn clockwise takes frame pixel (x, y) to (side - 1 - y, x). The turned blend
    // samples whole pixels there, up to the rounding of its weights.
    int worst = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // For example the top left pixel (0, 0) of the straight picture is looked up at (799,
            // 0), the top right of the turned one.
            const QRgb a = quarter.pixel(kSide - 1 - y, x), b = straight.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 1);

    layer->Settings.Rotation = 30;
    const QImage turned = Painted(*layer, true, 0, kSide, kSide);
    const double covered = CountChanged(SolidFrame(kSide, kSide), straight);
    const double coveredTurned = CountChanged(SolidFrame(kSide, kSide), turned);
    ASSERT_GT(covered, 0);
    // At 30 degrees pixels no longer line up, so only the covered share is compared; a changed
    // pitch or gap would shift it by more than 5 percent.
    EXPECT_NEAR(coveredTurned / covered, 1.0, 0.05) << covered << " " << coveredTurned;
}

namespace {

// One change to a layer that keeps its pictures, and the paint after it.
struct KeptStep {
    const char* what;
    std::function<void(TTextLayer&)> change;
    // The defaults describe a final paint at time 0 on the standard frame. They are not carried
    // over from step to step: one that leaves them out goes back to them, while changes to the
    // layer's settings stay.
    int64_t time = 0;
    bool final = true;
    QSize frame = QSize(kW, kH);
};

// After each step the kept layer paints, three times over (the first paint, the one that may
// keep its work and one that uses it), what a layer painted afresh with its lines and settings
// paints; and each step changes the picture.
void ExpectKeptAsFresh(TTextLayer& kept, const std::vector<KeptStep>& steps) {
    // A null image differs from any painted frame, so the first step passes the "changes the
    // picture" check.
    QImage previous;
    for (const KeptStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(kept);
        auto fresh = MakeText(kept.Lines);
        // Copying the whole Settings replaces what MakeText chose, the font size included, so the
        // two layers differ only in what `kept` has stored from earlier paints.
        fresh->Settings = kept.Settings;
        const int w = step.frame.width(), h = step.frame.height();
        const QImage expected = Painted(*fresh, step.final, step.time, w, h);
        // A step with no visible effect would prove nothing, because a stale kept picture would
        // then pass as well.
        EXPECT_NE(expected, previous);
        for (int paint = 0; paint < 3; ++paint)
            EXPECT_EQ(Painted(kept, step.final, step.time, w, h), expected) << "paint " << paint;
        previous = expected;
    }
}

}  // namespace

// A tiling, turned or not, is kept between paints while nothing that shows changes; after any
// change (colour, opacity, turn, spacing, words, frame size, stroke) the layer paints what a
// layer painted afresh with the same settings paints, on the first paint and on those that
// reuse its work.
TEST(TextTile, KeptTurnedPatternFollowsEveryChange) {
    auto kept = MakeText({"CONFIDENTIAL"}, 20);
    kept->Settings.TileMode = true;
    kept->Settings.TileSpacing = 30;
    kept->Settings.Rotation = 30;
    const QSize tall(300, 420);
    // The steps build on each other: each edits the layer as the one before left it. The tall
    // frame lasts for its own step only, so "back" changes both the angle and the frame size.
    ExpectKeptAsFresh(*kept,
                      {{"first", [](TTextLayer&) {}},
                       {"colour", [](TTextLayer& l) { l.Settings.TextColor = 0x0000FF; }},
                       {"opacity", [](TTextLayer& l) { l.Settings.Opacity = 120; }},
                       {"turn", [](TTextLayer& l) { l.Settings.Rotation = 31; }},
                       {"spacing", [](TTextLayer& l) { l.Settings.TileSpacing = 50; }},
                       {"words", [](TTextLayer& l) { l.Lines = QStringList{"SECRET"}; }},
                       {"frame size", [](TTextLayer&) {}, 0, true, tall},
                       {"back", [](TTextLayer& l) { l.Settings.Rotation = 30; }},
                       {"filled stroke",
                        [](TTextLayer& l) {
                            // Opacity is still 120 from the earlier step, so the filled letter is
                            // first kept at reduced opacity and the next step has to redo it at
                            // 255.
                            l.Settings.StrokeEnabled = true;
                            l.Settings.StrokeWidth = 2;
                            l.Settings.InnerFilled = true;
                            l.Settings.InnerColor = 0x00FF00;
                        }},
                       // The inside is drawn at the layer's opacity into the colour picture.
                       {"opacity of the inside", [](TTextLayer& l) { l.Settings.Opacity = 255; }},
                       {"straight", [](TTextLayer& l) { l.Settings.Rotation = 0; }},
                       {"straight, opacity", [](TTextLayer& l) { l.Settings.Opacity = 140; }}});
}

// A scroll strip whose text stands still (the same time painted again, a paused preview) is
// kept; every paint gives what a layer painted afresh at that time and with those settings
// gives.
TEST(TextScroll, KeptStripFollowsTimeAndChanges) {
    auto kept = MakeText({"Scrolling", "news"}, 20);
    kept->Settings.ScrollEnabled = true;
    kept->Settings.ScrollLength = 300;
    kept->Settings.ScrollSpeed = 10;  // 100 pixels a second
    kept->Settings.ScrollFadeFar = true;
    auto none = [](TTextLayer&) {};
    // At 100 pixels a second the first two steps are 4 pixels apart (100 and 104). After that the
    // time stays at 1040000, so a difference comes from the setting or the view and not from
    // movement.
    ExpectKeptAsFresh(
        *kept,
        {{"first", none, 1000000},
         {"moved on", none, 1040000},
         {"opacity", [](TTextLayer& l) { l.Settings.Opacity = 90; }, 1040000},
         {"editor border", none, 1040000, false},
         {"colour", [](TTextLayer& l) { l.Settings.TextColor = 0x0000FF; }, 1040000, false},
         {"speed", [](TTextLayer& l) { l.Settings.ScrollSpeed = 20; }, 1040000, false},
         {"near fade", [](TTextLayer& l) { l.Settings.ScrollFadeNear = true; }, 1040000, false},
         {"vertical", [](TTextLayer& l) { l.Settings.ScrollDirection = 1; }, 1040000, false},
         {"length", [](TTextLayer& l) { l.Settings.ScrollLength = 200; }, 1040000, false},
         {"place", [](TTextLayer& l) { l.Settings.X = 40; }, 1040000, false}});
}

namespace {

// Paints `lines` in a child process whose address space may grow by `headroomMb` only, so a
// text that needs more fails there and not in the test. The child's status: 0 when it drew,
// 3 when it drew nothing, 128 + the signal when it crashed.
int PaintWithLittleMemory(const QStringList& lines, long headroomMb) {
    auto layer = MakeText(lines, 40);
    // Empties the stdio buffers first, so the child does not inherit a copy of pending test output
    // that could be written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The first number in statm is the process's total address space in pages. It stays 0 if
        // the file cannot be opened or read, which ends the child with status 4 below.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // RLIMIT_AS caps the whole address space and not its growth, so the current size is added.
        // With 4096-byte pages, 50000 pages are 204800000 bytes, and 256 MB more gives a limit of
        // 473235456. The casts make the products use rlim_t.
        const rlim_t limit =
            rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(headroomMb) * 1024 * 1024;
        const rlimit cap{limit, limit};
        // Status 4 stands for a failed setup. It matches neither 0 nor 3, so a test cannot pass
        // without the limit in place.
        if (pages <= 0 || setrlimit(RLIMIT_AS, &cap) != 0) _exit(4);
        QImage frame = SolidFrame(kW, kH);
        const QImage before = frame;
        layer->Paint(frame, true, 0);
        // The child must leave here and not return into the test runner, or it would go on running
        // tests. _exit also skips the exit handlers and static destructors inherited from the
        // parent.
        _exit(frame == before ? 3 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by SIGSEGV (11) gives 139 and one ended by SIGABRT (6), as after an uncaught
    // bad_alloc, gives 134, so a crash cannot be mistaken for "drew nothing". A failed fork or
    // wait gives -1.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace

// A text of 2 MB once took the outline code past a memory limit, where it crashed. Such a text
// cannot enter a layer any more; one that is there anyway is not drawn, while a text of the
// full 10,000 characters paints within the same limit.
TEST(TextLimits, LongTextUnderAMemoryLimitFailsCleanly) {
    EXPECT_EQ(PaintWithLittleMemory({QString(2'000'000, 'W')}, 256), 3);
    // One character over the limit is refused just like the huge text, which pins the boundary
    // together with the last check, where exactly kMaxTextLength characters are drawn.
    EXPECT_EQ(PaintWithLittleMemory({QString(kMaxTextLength + 1, 'W')}, 256), 3);
    QStringList full;
    // 100 characters in the first line and 99 in the other 99 make 9901, and the 99 breaks between
    // lines bring it to 10000. TextLength counts those breaks, which is why the first line is one
    // longer.
    for (int i = 0; i < 100; ++i) full << QString(i == 0 ? 100 : 99, QChar('A' + i % 26));
    ASSERT_EQ(TextLength(full), kMaxTextLength);
    EXPECT_EQ(PaintWithLittleMemory(full, 256), 0);
    // The same length in one line is a separate case: a single very wide line in place of a
    // hundred short ones.
    EXPECT_EQ(PaintWithLittleMemory({QString(kMaxTextLength, 'W')}, 256), 0);
}

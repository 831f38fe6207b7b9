// The editors' arithmetic: time line, knobs, position slider, the display's mapping and the
// text position buttons, against the numbers the editors are known by.
#include <gtest/gtest.h>

#include "editors/editor_math.h"

using namespace editor_math;

namespace {
constexpr int64_t kSec = 1000000;
}

TEST(EditorMath, TimeLine) {
    const int64_t twoMinutes = 120 * kSec;
    // Widths: 50 pixels a minute or a second, plus the two empty margins.
    EXPECT_EQ(TimeLineWidth(twoMinutes, true), 120);
    EXPECT_EQ(TimeLineWidth(twoMinutes, false), 6020);
    EXPECT_EQ(TimeLineWidth(0, true), 20);
    EXPECT_EQ(TimeLineWidth(-1, false), 20);

    struct Case {
        int64_t time;
        int64_t duration;
        bool minutes;
        int pixel;
    } cases[] = {
        {0, twoMinutes, true, 10},
        {60 * kSec, twoMinutes, true, 60},
        {twoMinutes, twoMinutes, true, 110},
        {twoMinutes, twoMinutes, false, 6010},
        {kSec / 50, twoMinutes, false, 11},            // one tick of 1/50 second is one pixel
        {36000 * kSec, 36000 * kSec, false, 1800010},  // ten hours: no 32-bit overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelOfTime(c.time, c.duration, c.minutes), c.pixel) << c.time;
        EXPECT_EQ(TimeOfPixel(c.pixel, c.duration, c.minutes), c.time) << c.pixel;
    }
    // A video of no length: everything maps to the start and nothing divides by zero.
    EXPECT_EQ(PixelOfTime(5 * kSec, 0, false), 10);
    EXPECT_EQ(TimeOfPixel(300, 0, true), 0);
    EXPECT_EQ(TimeOfTicks(50, 0), 0);
    EXPECT_EQ(CursorOfFrame(kSec, 0, false), 10);

    // Ticks of 1/50 second, the time a layer is drawn at, and key times set from a pixel.
    EXPECT_EQ(TicksOfPixel(110, true), 6000);
    EXPECT_EQ(TicksOfPixel(110, false), 100);
    EXPECT_EQ(TimeOfTicks(6000, twoMinutes), twoMinutes);
    EXPECT_EQ(TimeOfTicks(TicksOfFrame(3 * kSec), 7 * kSec), 3 * kSec);
    EXPECT_EQ(KeyTimeOfOffset(5, false), 100000);
    EXPECT_EQ(KeyTimeOfOffset(5, true), 6000000);

    // Switching the scale keeps the time: 2 minutes is 110 in minutes and 6010 in seconds.
    EXPECT_EQ(CursorAfterScaleSwitch(110, false), 6010);
    EXPECT_EQ(CursorAfterScaleSwitch(6010, true), 110);
    EXPECT_EQ(CursorAfterScaleSwitch(10, true), 10);

    // Playback places the cursor from a frame's time stamp.
    EXPECT_EQ(CursorOfFrame(60 * kSec, twoMinutes, false), 3010);
}

// The cursor, the keys and the seek agree on every pixel: a key made at the cursor's time is
// drawn under the cursor, a click on its mark seeks to its time, and playback at a key's time
// puts the cursor on its mark, whatever the video's length. Before, the pixels were stretched
// over the rounded width while the cursor's time went by ticks: a 10-second video on the
// minutes scale drew the line 8 pixels long for 8.33, so the cursor on a key's mark stood at
// 4.8 s while the click sought 5 s.
TEST(EditorMath, CursorKeysAndSeekAgreeOnEveryPixel) {
    const struct {
        int64_t duration;
        bool minutes;
    } lines[] = {{10 * kSec, false}, {10 * kSec, true},         {60 * kSec, false},
                 {60 * kSec, true},  {10030000, false},         {10030000, true},
                 {61700000, true},   {3 * 60 * kSec + 7, true}, {4 * kSec + 10000, false}};
    for (const auto& l : lines) {
        SCOPED_TRACE(std::to_string(l.duration) + (l.minutes ? " minutes" : " seconds"));
        const int w = TimeLineWidth(l.duration, l.minutes);
        for (int x = kTimeLineMargin; x <= w - kTimeLineMargin; ++x) {
            const int64_t keyTime = TimeOfTicks(TicksOfPixel(x, l.minutes), l.duration);
            if (keyTime > l.duration) break;  // the half pixel past the end
            ASSERT_EQ(PixelOfTime(keyTime, l.duration, l.minutes), x) << x;
            ASSERT_EQ(TimeOfPixel(x, l.duration, l.minutes), keyTime) << x;
            ASSERT_EQ(CursorOfFrame(keyTime, l.duration, l.minutes), x) << x;
            ASSERT_EQ(KeyTimeOfOffset(x - kTimeLineMargin, l.minutes), keyTime) << x;
        }
        // A key at any time (5.03 s, made on the other scale) is drawn at the pixel nearest to
        // it, and the ruler's second or minute marks stand 50 pixels apart from the margin.
        const int64_t unit = l.minutes ? 60 * kSec : kSec;
        EXPECT_EQ(PixelOfTime(unit, l.duration, l.minutes), kTimeLineMargin + kPixelsPerUnit);
        if (l.duration > 5030000) {
            const int at = PixelOfTime(5030000, l.duration, l.minutes);
            const int64_t there = TimeOfPixel(at, l.duration, l.minutes);
            EXPECT_LE(std::abs(there - 5030000), (l.minutes ? 1200000 : 20000) / 2);
        }
        // The end of the video is on the line, and a click past it seeks no further.
        EXPECT_LE(PixelOfTime(l.duration, l.duration, l.minutes), w - kTimeLineMargin);
        EXPECT_EQ(TimeOfPixel(w + 100, l.duration, l.minutes), l.duration);
        EXPECT_EQ(TimeOfPixel(0, l.duration, l.minutes), 0);
    }
}

TEST(EditorMath, TimeLineHitsAndLimits) {
    const int w = 6020;
    // The timed part of the line, and where the cursor may be dragged.
    EXPECT_FALSE(OnTimedPart(9, w));
    EXPECT_TRUE(OnTimedPart(10, w));
    EXPECT_TRUE(OnTimedPart(w - 10, w));
    EXPECT_FALSE(OnTimedPart(w - 9, w));
    EXPECT_FALSE(CursorMayMoveTo(9, w));
    EXPECT_TRUE(CursorMayMoveTo(w - 11, w));
    EXPECT_FALSE(CursorMayMoveTo(w - 10, w));
    // The cursor's grip, edges included.
    EXPECT_TRUE(InCursorHead(50, {45, 0}));
    EXPECT_TRUE(InCursorHead(50, {55, 13}));
    EXPECT_FALSE(InCursorHead(50, {56, 5}));
    EXPECT_FALSE(InCursorHead(50, {50, 14}));
    // A key's diamond box at offset 100: x 102..118, y 38..54.
    EXPECT_TRUE(OverKey(100, {102, 38}));
    EXPECT_TRUE(OverKey(100, {118, 54}));
    EXPECT_FALSE(OverKey(100, {101, 46}));
    EXPECT_FALSE(OverKey(100, {119, 46}));
    EXPECT_FALSE(OverKey(100, {110, 37}));
    // A dragged key stays between the margins.
    EXPECT_FALSE(KeyMayMoveBy(0, -1, w));
    EXPECT_TRUE(KeyMayMoveBy(w - 21, 1, w));
    EXPECT_FALSE(KeyMayMoveBy(w - 20, 1, w));
    // The ruler's first segment, and the scroll rule that keeps the cursor in sight.
    EXPECT_EQ(RulerFirst(0), 0);
    EXPECT_EQ(RulerFirst(49), 0);
    EXPECT_EQ(RulerFirst(50), 0);
    EXPECT_EQ(RulerFirst(120), 1);
    EXPECT_EQ(ScrollForCursor(0, 896, 500), 0);
    EXPECT_EQ(ScrollForCursor(0, 896, 1000), 970);
    EXPECT_EQ(ScrollForCursor(500, 896, 400), 370);
    EXPECT_EQ(ScrollForCursor(100, 896, 20), 0);
}

TEST(EditorMath, KnobsAndPositionSlider) {
    struct Case {
        const char* what;
        int got;
        int want;
    } cases[] = {
        {"opacity at the right end", OpacityOfKnob(711), 255},
        {"opacity at the left end", OpacityOfKnob(551), 0},
        {"opacity percent full", OpacityPercent(255), 100},
        {"opacity percent none", OpacityPercent(0), 0},
        {"opacity knob full", OpacityKnob(255), 711},
        {"opacity knob half", OpacityKnob(128), 631},
        {"angle at the right end", AngleOfKnob(711), 360},
        {"angle in the middle", AngleOfKnob(631), 180},
        {"rotation of three turns", int(RotationOfKnob(711, 3)), 1080},
        {"rotate knob 360", RotateKnob(360), 711},
        {"rotate knob 90", RotateKnob(90), 591},
        {"turns from rotation", TurnsOf(1080, 360), 3},
        {"turns without an angle", TurnsOf(0, 0), 1},
        {"turns kept in the box", TurnsOf(5, 360), 1},
        {"tile spacing at the right end", TileSpacingOfKnob(711), 100},
        {"tile spacing at the left end", TileSpacingOfKnob(639), 0},
        {"tile knob 100", TileKnob(100), 711},
        {"tile knob 50", TileKnob(50), 675},
        {"knob kept inside on a fast drag", DragKnob(700, 80, 551, 711), 711},
        {"knob kept inside to the left", DragKnob(560, -80, 551, 711), 551},
        {"position knob at the start", PositionKnobOfTime(0, 10 * kSec), 27},
        {"position knob at the end", PositionKnobOfTime(10 * kSec, 10 * kSec), 460},
        {"position knob without a length", PositionKnobOfTime(5, 0), 26},
        {"speed 30 fps", PlayInterval(0), 33},
        {"speed 4 fps", PlayInterval(5), 250},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    EXPECT_EQ(PositionTimeOfKnob(27, 10 * kSec), 0);
    EXPECT_EQ(PositionTimeOfKnob(460, 4330000), 4330000);
    EXPECT_EQ(PositionTimeOfKnob(26, 10 * kSec), 0);  // never before the start
    EXPECT_FALSE(PositionKnobMayMoveTo(26));
    EXPECT_TRUE(PositionKnobMayMoveTo(459));
    EXPECT_FALSE(PositionKnobMayMoveTo(460));
}

TEST(EditorMath, DisplayMapping) {
    const QSize display(481, 361);
    struct Case {
        QSize frame;
        QRect shown;
        QPointF at;
        QPoint pixel;
    } cases[] = {
        // 4:3 fills the display; 16:9 gets bars above and below; portrait at the sides.
        {{320, 240}, {0, 0, 481, 361}, {240.5, 180.5}, {160, 120}},
        {{640, 360}, {0, 45, 481, 271}, {0, 45}, {0, 0}},
        {{640, 360}, {0, 45, 481, 271}, {481, 316}, {640, 360}},
        {{240, 320}, {105, 0, 271, 361}, {105, 0}, {0, 0}},
        {{1920, 1080}, {0, 45, 481, 271}, {240.5, 180.5}, {960, 540}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameRectInDisplay(display, c.frame), c.shown) << c.frame.width();
        EXPECT_EQ(DisplayToFrame(c.at, display, c.frame), c.pixel) << c.frame.width();
    }
    EXPECT_EQ(DisplayToFrame({10, 10}, display, QSize()), QPoint());

    // A layer is picked on its edges too.
    const TRect b{10, 20, 110, 60};
    EXPECT_TRUE(BoundsContain(b, {10, 20}));
    EXPECT_TRUE(BoundsContain(b, {110, 60}));
    EXPECT_FALSE(BoundsContain(b, {111, 40}));
    EXPECT_FALSE(BoundsContain(b, {50, 19}));

    // A drag moves the anchor pixel by the mouse's movement and goes back to percent.
    EXPECT_DOUBLE_EQ(DraggedPercent(50, 10, 640), 51.5625);
    EXPECT_DOUBLE_EQ(DraggedPercent(10.1, 0, 640), 10.15625);  // the anchor is a whole pixel
    EXPECT_DOUBLE_EQ(DraggedPercent(42, 5, 0), 42);
}

TEST(EditorMath, TextPositionButtons) {
    TextBlock b{640, 480, 40, 200, 100, 50};
    struct Case {
        int anchor;
        QPointF want;
    } cases[] = {
        {0, {3, 8}},    // half the font size from the left, the font size from the top
        {1, {34, 8}},   // centred across
        {2, {66, 8}},   // half the font size from the right
        {4, {34, 50}},  // the middle row adds one line height
        {8, {66, 84}},
    };
    for (const Case& c : cases) EXPECT_EQ(AnchoredTextPosition(c.anchor, b), c.want) << c.anchor;
    // A layer never drawn has no block size yet: positions from zero sizes.
    EXPECT_EQ(AnchoredTextPosition(4, TextBlock{640, 480, 40, 0, 0, 0}), QPointF(50, 50));
    EXPECT_EQ(AnchoredTextPosition(4, TextBlock{}), QPointF(0, 0));
}

// One entry a family: the foundry the font database adds to a family installed twice goes,
// and the family is listed once; a name with brackets of its own elsewhere stays.
TEST(EditorMath, FontListHasOneEntryAFamily) {
    const QStringList families{"Nimbus Sans", "C059 [urw]",    "DejaVu Sans", "C059 [UKWN]",
                               "c059",        "Font [x] Mono", "arial"};
    EXPECT_EQ(FontFamilyEntries(families),
              (QStringList{"arial", "C059", "DejaVu Sans", "Font [x] Mono", "Nimbus Sans"}));
}

/*
 * Converts between the editors' units: times, time line pixels, cursor ticks, knob lefts, stored
 * layer values and display or frame points. The functions keep no state and mostly come in pairs,
 * one from the control to the value and one back, so a constant changed in one has to change in
 * its partner. Results are rounded to whole units, so a round trip may land slightly off. Guards
 * for zero durations and sizes come before the divisions.
 */
#include "editors/editor_math.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "ui/skin/skin.h"

namespace editor_math {

namespace {

constexpr long double kSecond = 1000000.0L;

// Multiplies before dividing, in long double, so the only rounding to a whole number is the last
// step.
int64_t Scale(int64_t value, int64_t num, int64_t den) {
    return RoundEven(static_cast<long double>(value) * num / den);
}

// The time one pixel of the line stands for.
int64_t MicrosPerPixel(bool minuteScale) { return minuteScale ? 1200000 : 20000; }

}  // namespace

// Ten seconds give 10 x 50 + 20 = 520 pixels, or 8 + 20 = 28 on the minutes scale.
int TimeLineWidth(int64_t duration, bool minuteScale) {
    if (duration <= 0) return 2 * kTimeLineMargin;
    const long double units = duration / kSecond / (minuteScale ? 60.0L : 1.0L);
    return int(RoundEven(units * kPixelsPerUnit)) + 2 * kTimeLineMargin;
}

int OffsetOfTime(int64_t time, int64_t duration, bool minuteScale) {
    if (duration <= 0) return 0;
    return int(Scale(time, 1, MicrosPerPixel(minuteScale)));
}

int PixelOfTime(int64_t time, int64_t duration, bool minuteScale) {
    return kTimeLineMargin + OffsetOfTime(time, duration, minuteScale);
}

int64_t TimeOfPixel(int x, int64_t duration, bool minuteScale) {
    if (duration <= 0) return 0;
    return std::clamp<int64_t>(KeyTimeOfOffset(x - kTimeLineMargin, minuteScale), 0, duration);
}

// A minutes-scale pixel is 60 ticks: pixel 14 gives 4 x 60 = 240 ticks, which TimeOfTicks turns
// into 4.8 s.
double TicksOfPixel(int x, bool minuteScale) {
    return double(x - kTimeLineMargin) * (minuteScale ? 60 : 1);
}

// The duration cancels out, leaving 20000 microseconds a tick; it matters only for the guard, and
// the result is not held to the video's end.
int64_t TimeOfTicks(double ticks, int64_t duration) {
    if (duration <= 0) return 0;
    const long double d = duration;
    return RoundEven(d / (d / kSecond * kPixelsPerUnit) * ticks);
}

int64_t KeyTimeOfOffset(int offset, bool minuteScale) {
    return int64_t(offset) * MicrosPerPixel(minuteScale);
}

// Going to minutes loses the remainder: 330 becomes 320 / 60 = 5, so 15, and switching back gives
// 310.
int CursorAfterScaleSwitch(int cursorX, bool toMinuteScale) {
    const long double h = cursorX - kTimeLineMargin;
    return int(RoundEven(toMinuteScale ? h / 60 : h * 60)) + kTimeLineMargin;
}

QRect CursorHead(int cursorX) { return QRect(QPoint(cursorX - 5, 0), QPoint(cursorX + 5, 13)); }

bool InCursorHead(int cursorX, QPoint p) { return CursorHead(cursorX).contains(p); }

// The offset leaves out the margin, so the box from +2 to +18 is centred on offset + 10, the key's
// own pixel.
bool OverKey(int offset, QPoint p) {
    return offset + 2 <= p.x() && p.x() <= offset + 18 && 38 <= p.y() && p.y() <= 54;
}

bool OnTimedPart(int x, int width) { return kTimeLineMargin <= x && x <= width - kTimeLineMargin; }

// Unlike OnTimedPart, the right edge is excluded: at width 520 a click at 510 counts, but a drag
// ends at 509.
bool CursorMayMoveTo(int x, int width) {
    return kTimeLineMargin <= x && x < width - kTimeLineMargin;
}

bool KeyMayMoveBy(int offset, int dx, int width) {
    return 0 <= offset + dx && offset + dx <= width - 2 * kTimeLineMargin;
}

int ScrollForCursor(int scroll, int boxWidth, int cursorX) {
    if (scroll + boxWidth < cursorX || cursorX < scroll) return std::max(0, cursorX - 30);
    return scroll;
}

// Starts one segment early, so the one cut by the left edge is covered: scroll 120 gives 2, then
// 1.
int RulerFirst(int scroll) {
    const int first = scroll / kPixelsPerUnit;
    return first > 0 ? first - 1 : first;
}

int CursorOfFrame(int64_t time, int64_t duration, bool minuteScale) {
    return PixelOfTime(time, duration, minuteScale);
}

double TicksOfFrame(int64_t time) { return kPixelsPerUnit * double(time) / 1000000.0; }

// Half of any duration gives 27 + 216 = 243, as the integer division drops the fraction.
int PositionKnobOfTime(int64_t time, int64_t duration) {
    if (duration <= 0) return kPositionKnobStart;
    return int(std::clamp<int64_t>(27 + 433 * time / duration, kPositionKnobStart, 460));
}

// The step is rounded first: for 10 s it is 23095, so knob 243 seeks to 216 x 23095 = 4988520.
// Knob 26 would come out negative, hence the max.
int64_t PositionTimeOfKnob(int left, int64_t duration) {
    if (duration <= 0) return 0;
    return std::max<int64_t>(0, int64_t(left - 27) * RoundEven(duration / 433.0L));
}

int DragKnob(int left, int dx, int minLeft, int maxLeft) {
    return std::clamp(left + dx, minLeft, maxLeft);
}

// 1.59375 is 255 / 160, the opacity range over the track: left 591 gives 63.75, so 64, and
// OpacityKnob(64) returns to 591.
int OpacityOfKnob(int left) { return int(RoundEven((left - kKnobMin) * 1.59375L)); }
int OpacityKnob(int opacity) { return int(Scale(opacity, 160, 255)) + kKnobMin; }
int OpacityPercent(int opacity) { return int(Scale(opacity, 100, 255)); }
int OpacityOfPercent(int percent) { return int(Scale(percent, 255, 100)); }

int AngleOfKnob(int left) { return int(RoundEven((left - kKnobMin) * 2.25L)); }
// Turns are multiplied in before rounding: left 552 with 3 turns stores 7, not 3 x 2. TurnsOf(7,
// 2) still finds 3, because its division drops the remainder.
int64_t RotationOfKnob(int left, int turns) { return RoundEven((left - kKnobMin) * 2.25L * turns); }
int RotateKnob(int angle) { return int(Scale(angle, 160, 360)) + kKnobMin; }

int TurnsOf(int64_t rotation, int angle) {
    if (angle == 0) return 1;
    return int(std::clamp<int64_t>(rotation / angle, 1, 10000));
}

int TileSpacingOfKnob(int left) { return int(Scale(left - kTileKnobMin, 100, 72)); }
int TileKnob(int spacing) { return int(RoundEven(spacing * 0.72L)) + kTileKnobMin; }

int PlayInterval(int speedIndex) {
    static constexpr int kIntervals[] = {33, 40, 42, 66, 125, 250};
    return kIntervals[std::clamp(speedIndex, 0, 5)];
}

QRect FrameRectInDisplay(const QSize& display, const QSize& frame) {
    if (frame.isEmpty()) return QRect(QPoint(0, 0), display);
    return skin::FitPicture(QRect(QPoint(0, 0), display), double(frame.width()) / frame.height());
}

// A point in the bars beside the picture gives a position outside the frame; it is not clamped.
QPoint DisplayToFrame(const QPointF& pos, const QSize& display, const QSize& frame) {
    const QRect r = FrameRectInDisplay(display, frame);
    if (r.isEmpty() || frame.isEmpty()) return QPoint();
    const long double x = (pos.x() - r.x()) * frame.width() / static_cast<long double>(r.width());
    const long double y = (pos.y() - r.y()) * frame.height() / static_cast<long double>(r.height());
    return QPoint(int(RoundEven(x)), int(RoundEven(y)));
}

bool BoundsContain(const TRect& b, QPoint p) {
    return b.Left <= p.x() && p.x() <= b.Right && b.Top <= p.y() && p.y() <= b.Bottom;
}

double DraggedPercent(double percent, int delta, int frameSize) {
    if (frameSize <= 0) return percent;
    const int64_t anchor = RoundEven(percent / 100.0L * frameSize);
    return double(anchor + delta) / frameSize * 100.0;
}

QPointF AnchoredTextPosition(int anchor, const TextBlock& b) {
    if (b.frameWidth <= 0 || b.frameHeight <= 0) return {};
    const long double W = b.frameWidth, H = b.frameHeight, fs = b.fontSize;
    const long double xs[] = {fs / W * 100 / 2, (W - b.blockWidth) / 2 / W * 100,
                              (W - b.blockWidth - fs / 2) / W * 100};
    const long double ys[] = {fs / H * 100, ((H - b.blockHeight) / 2 + b.lineHeight) / H * 100,
                              (H - b.blockHeight + b.lineHeight / 2.0L) / H * 100};
    // The anchor splits into column and row: 5 is column 2, row 1, the right end of the middle
    // row.
    const int col = std::clamp(anchor, 0, 8) % 3;
    const int row = std::clamp(anchor, 0, 8) / 3;
    return QPointF(double(RoundEven(xs[col])), double(RoundEven(ys[row])));
}

QStringList FontFamilyEntries(const QStringList& families) {
    static const QRegularExpression foundry(QStringLiteral(" \\[[^\\]]*\\]$"));
    QStringList out;
    QSet<QString> seen;
    for (QString name : families) {
        name.remove(foundry);
        // Names are compared after the suffix is cut, without regard to case, and the first
        // spelling met is kept.
        if (name.isEmpty() || seen.contains(name.toCaseFolded())) continue;
        seen.insert(name.toCaseFolded());
        out.append(name);
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

}  // namespace editor_math

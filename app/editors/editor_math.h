// The arithmetic of the watermark editors' controls: time line, knobs, the position slider,
// the display's mapping onto the frame and the text position buttons. Plain functions, so
// they can be checked without building a window.
//
// Times are microseconds; `duration` is the length of the video open in the editor, and a
// duration of 0 (or an unknown, negative one) never divides: every mapping then answers the
// start.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <cstdint>

#include "layers/layer.h"

namespace editor_math {

// ---- time line -----------------------------------------------------------------------------

// The ten pixels at each end of the time line carry no time.
inline constexpr int kTimeLineMargin = 10;
// Pixels per second (seconds scale) or per minute (minutes scale).
inline constexpr int kPixelsPerUnit = 50;
// The ruler is drawn only in a window this wide around the scroll position.
inline constexpr int kRulerWindow = 1100;
inline constexpr int kRulerSegments = 23;

// Width of the whole time line for a video `duration` long.
int TimeLineWidth(int64_t duration, bool minuteScale);
// Every pixel of the line stands for the same time as a tick of the cursor (1/50 second, or
// 1.2 seconds on the minutes scale), so a key made at the cursor is drawn under it and a click
// seeks to the time a key made there takes. The line's width is rounded to whole pixels; had
// the pixels been stretched over it instead (width - 20 pixels for the whole duration), a
// 10-second video on the minutes scale would put the cursor at 4.8 s on the mark of a key at
// 5 s and seek to 5 s.
//
// Pixel of a time.
int PixelOfTime(int64_t time, int64_t duration, bool minuteScale);
// Offset of a time from the left margin: the time in the scale's ticks, rounded.
int OffsetOfTime(int64_t time, int64_t duration, bool minuteScale);
// Time under pixel `x`, within the video.
int64_t TimeOfPixel(int x, int64_t duration, bool minuteScale);
// The cursor's time in ticks of 1/50 second for pixel `x`.
double TicksOfPixel(int x, bool minuteScale);
// The time a layer is drawn at, and a new key gets, for the cursor at `ticks`.
int64_t TimeOfTicks(double ticks, int64_t duration);
// The time a key snaps to when it is clicked at offset `h` from the left margin.
int64_t KeyTimeOfOffset(int offset, bool minuteScale);
// The cursor pixel that shows the same time after the scale is switched.
int CursorAfterScaleSwitch(int cursorX, bool toMinuteScale);

// The grip on top of the time cursor (edges included in hit tests).
QRect CursorHead(int cursorX);
bool InCursorHead(int cursorX, QPoint p);
// Whether a key at `offset` is under the mouse at `p` (its diamond's box, edges included).
bool OverKey(int offset, QPoint p);
// Whether a click at `x` lies on the timed part of the line.
bool OnTimedPart(int x, int width);
// Whether the time cursor may be dragged to `x`.
bool CursorMayMoveTo(int x, int width);
// Whether a key at `offset` dragged by `dx` stays on the line.
bool KeyMayMoveBy(int offset, int dx, int width);

// The scroll position that keeps the cursor in sight: unchanged while it is visible in a box
// `boxWidth` wide, otherwise the cursor ends 30 pixels inside the left edge.
int ScrollForCursor(int scroll, int boxWidth, int cursorX);
// The ruler number of the first segment drawn for a scroll position.
int RulerFirst(int scroll);

// The playback cursor from a frame's time stamp: the pixel of that time.
int CursorOfFrame(int64_t time, int64_t duration, bool minuteScale);
// Ticks from a frame's time stamp.
double TicksOfFrame(int64_t time);

// ---- position slider -------------------------------------------------------------------------

inline constexpr int kPositionKnobStart = 26;
inline constexpr int kPositionBarLeft = 28;
// A dragged knob moves only strictly between 26 and 460.
inline bool PositionKnobMayMoveTo(int left) { return 26 < left && left < 460; }
// Knob left for a frame at `time`: 27 + 433 x time / duration.
int PositionKnobOfTime(int64_t time, int64_t duration);
// The time the knob at `left` seeks to: (left - 27) x round(duration / 433).
int64_t PositionTimeOfKnob(int left, int64_t duration);

// ---- knobs -----------------------------------------------------------------------------------

// The opacity and rotation knobs share one track: lefts 551..711.
inline constexpr int kKnobMin = 551;
inline constexpr int kKnobMax = 711;
// The tile spacing knob: lefts 639..711.
inline constexpr int kTileKnobMin = 639;
inline constexpr int kTileKnobMax = 711;

// A knob dragged from `left` by `dx` within [minLeft, maxLeft]: the new left, kept inside.
int DragKnob(int left, int dx, int minLeft, int maxLeft);

int OpacityOfKnob(int left);
int OpacityKnob(int opacity);
int OpacityPercent(int opacity);
// The opacity 0..255 a percentage stands for.
int OpacityOfPercent(int percent);

// Angle in whole degrees for the rotation knob.
int AngleOfKnob(int left);
// The rotation stored for the knob and a number of turns.
int64_t RotationOfKnob(int left, int turns);
int RotateKnob(int angle);
// The number of turns a rotation stands for: rotation / angle, 1 without an angle, kept to
// the turns box's 1..10000.
int TurnsOf(int64_t rotation, int angle);

int TileSpacingOfKnob(int left);
int TileKnob(int spacing);

// Timer interval of the "Preview Speed" items "30 fps/s" .. "4 fps/s".
int PlayInterval(int speedIndex);

// ---- display ---------------------------------------------------------------------------------

// Where a frame of `frame` size is shown inside a display of `display` size: fitted with its
// proportions kept and centred.
QRect FrameRectInDisplay(const QSize& display, const QSize& frame);
// The frame pixel under a display point (rounded).
QPoint DisplayToFrame(const QPointF& pos, const QSize& display, const QSize& frame);
// Whether a layer drawn into `bounds` is under the frame point `p`, edges included.
bool BoundsContain(const TRect& bounds, QPoint p);
// A position in percent moved by a drag: the anchor in pixels plus `delta`, back to percent.
double DraggedPercent(double percent, int delta, int frameSize);

// ---- text position buttons ----------------------------------------------------------------

// Anchor 0..8, row by row from the top left. Results in whole percent.
struct TextBlock {
    int frameWidth = 0;
    int frameHeight = 0;
    int fontSize = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    int lineHeight = 0;
};
QPointF AnchoredTextPosition(int anchor, const TextBlock& block);

// The font list's entries, one a family, sorted without regard to case. The font database
// names a family installed from more than one foundry once a foundry ("C059 [UKWN]",
// "C059 [urw]"); the family's own name draws it as well, so it is listed once by that name.
QStringList FontFamilyEntries(const QStringList& families);

}  // namespace editor_math

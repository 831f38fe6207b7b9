// The shape editor's display rules and option controls, free of widgets.
#include "editors/shape_editing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "layers/shape_geometry.h"
#include "layers/sign_render.h"

namespace {

// Turns a frame pixel into the fixed-point form that Settings.Points holds, so a mouse position
// can be stored or compared as a point directly.
TFixedPoint FixedAt(QPoint pos) { return TFixedPoint{ToFixed(pos.x()), ToFixed(pos.y())}; }

// 16.16 coordinates hold about +-32767 pixels; a shape pushed against that edge stops there
// instead of wrapping round to the other side.
int32_t AddFixed(int32_t v, int32_t delta) {
    // The sum is taken in 64 bits because a signed 32-bit overflow is undefined. 32767 pixels is
    // 2147418112; adding 2 pixels (131072) gives 2147549184, which is clamped to 2147483647.
    const int64_t sum = int64_t(v) + delta;
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Each axis is clamped on its own, so X can stand at its limit while Y still moves.
void MovePoint(TFixedPoint& p, int32_t dx, int32_t dy) {
    p.X = AddFixed(p.X, dx);
    p.Y = AddFixed(p.Y, dy);
}

// The key frame the editor has selected on the time line, if any.
TMySign_LAYER* SelectedKey(TSignLayer& layer) {
    // KeyIndex is -1 with no key selected and may lie past the end of Keys, so both ends are
    // checked. The layer keeps ownership of the key returned.
    const int32_t k = layer.Settings.KeyIndex;
    if (k < 0 || k >= int32_t(layer.Keys.size())) return nullptr;
    return layer.Keys[size_t(k)].get();
}

// Accepts null. Callers rely on this test before they static_cast a layer to TSignLayer.
bool IsShape(const TLayer* layer) { return layer && layer->Kind == lkShape; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Option controls

void ChooseShapeKind(ShapeControls& c, int32_t kind) {
    // An out-of-range kind falls to the nearest end, which needs skLine to stay the lowest and
    // skCircle the highest of the kinds.
    c.Kind = std::clamp<int32_t>(kind, skLine, skCircle);
    const bool line = c.Kind == skLine;
    // All of the line's options come on here, even those that an arrow or a closing rules out; the
    // stored values are not touched. LoadShapeControls therefore runs the two Check functions
    // afterwards to narrow the set.
    c.LineArrowEnabled = c.LineArrowSizeEnabled = c.LineCloseEnabled = line;
    c.LineFillEnabled = c.LineFillColorEnabled = line;
    c.CurveOptionsEnabled = c.Kind == skCurve;
    c.RectOptionsEnabled = c.Kind == skRectangle;
    c.CircleOptionsEnabled = c.Kind == skCircle;
}

void CheckLineArrow(ShapeControls& c, bool checked) {
    c.LineArrow = checked;
    if (!checked) return;
    c.LineClose = false;
    c.LineArrowSizeEnabled = true;
    // Only the enabling goes; LineFill keeps its value, so the user's choice is back when closing
    // is checked. LineCloseEnabled stays as it is, which leaves the way to switch over open.
    c.LineFillEnabled = c.LineFillColorEnabled = false;
}

void CheckLineClose(ShapeControls& c, bool checked) {
    c.LineClose = checked;
    if (!checked) return;
    c.LineArrow = false;
    c.LineArrowSizeEnabled = false;
    c.LineFillEnabled = c.LineFillColorEnabled = true;
}

// Options that the kind lacks keep the defaults of TShapeDefaults: a curve takes neither Closed
// nor Filled from the controls. Values are copied whether or not their control is enabled.
TShapeDefaults ShapeDefaultsFrom(const ShapeControls& c) {
    TShapeDefaults d;
    d.LineColor = c.DrawColor;
    d.LineWidth = c.LineWidth;
    switch (c.Kind) {
        case skLine:
            d.Arrow = c.LineArrow;
            d.ArrowSize = c.LineArrowSize;
            d.Closed = c.LineClose;
            d.Filled = c.LineFill;
            d.FillColor = c.LineFillColor;
            break;
        case skCurve:
            d.Arrow = c.CurveArrow;
            d.ArrowSize = c.CurveArrowSize;
            break;
        case skRectangle:
            d.Filled = c.RectFill;
            d.FillColor = c.RectFillColor;
            break;
        default:
            d.Filled = c.CircleFill;
            d.FillColor = c.CircleFillColor;
            break;
    }
    return d;
}

void LoadShapeControls(ShapeControls& c, int32_t shapeKind, const TMySign_LAYER& s) {
    c.DrawColor = s.LineColor;
    c.LineWidth = s.LineWidth;
    // Must come before the loading below: it resets the enabling, and the switch runs on the
    // clamped c.Kind, not on the raw argument.
    ChooseShapeKind(c, shapeKind);
    switch (c.Kind) {
        case skLine:
            c.LineArrowSize = s.ArrowSize;
            c.LineFill = s.Filled;
            c.LineFillColor = s.FillColor;
            // Loading goes through the same rules as a click, so the enabling matches.
            CheckLineArrow(c, s.Arrow);
            // Runs after the arrow, so a record with both set ends up closed without an arrow.
            // With Closed false it changes no enabling, and what the arrow set stands.
            CheckLineClose(c, s.Closed);
            break;
        case skCurve:
            c.CurveArrow = s.Arrow;
            c.CurveArrowSize = s.ArrowSize;
            break;
        case skRectangle:
            c.RectFill = s.Filled;
            c.RectFillColor = s.FillColor;
            break;
        default:
            c.CircleFill = s.Filled;
            c.CircleFillColor = s.FillColor;
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Placing, picking and dragging

int HandleRadius(int frameWidth) { return int(RoundEven(frameWidth / 320.0L)) + 7; }

// Counts real points only. While a shape is being placed its list also holds the floating point,
// so the placing code compares size() - 1 with this.
int MinimumPoints(int32_t shapeKind) { return shapeKind == skCurve ? 3 : 2; }

std::unique_ptr<TSignLayer> NewShapeToPlace(int32_t shapeKind, const TShapeDefaults& controls) {
    auto layer = std::make_unique<TSignLayer>(shapeKind);
    layer->Settings = DefaultSignSettings(shapeKind, controls);
    // No key selected makes SelectedKey return null, so edits go to the layer's own record.
    // Drawing, set next, keeps ShapeAt from picking the unfinished shape.
    layer->Settings.KeyIndex = -1;
    layer->Drawing = true;
    layer->Selected = false;
    layer->SelectedPoint = -1;
    return layer;
}

int ShapeAt(const TLayerList& layers, QPointF pos, int onlyIndex) {
    for (size_t i = 0; i < layers.size(); ++i) {
        const TLayer* l = layers[i].get();
        if (!IsShape(l) || !l->Visible) continue;
        // Skips instead of looking up onlyIndex directly, so the tests for kind, visibility and
        // Drawing still apply to that one layer.
        if (onlyIndex >= 0 && int(i) != onlyIndex) continue;
        const auto* shape = static_cast<const TSignLayer*>(l);
        if (shape->Drawing) continue;
        if (HitTest(*shape, pos.x(), pos.y())) return int(i);
    }
    return -1;
}

// The list is const but the layers it points to are not: this changes them.
void ClearShapeSelection(const TLayerList& layers) {
    for (const auto& l : layers) {
        if (!IsShape(l.get())) continue;
        auto* shape = static_cast<TSignLayer*>(l.get());
        shape->Selected = false;
        shape->SelectedPoint = -1;
    }
}

int PointHandleAt(const TSignLayer& layer, QPointF pos, int radius) {
    if (!layer.Selected || layer.Settings.Rotation != 0) return -1;
    const TArrayOfFixedPoint& pts = layer.Settings.Points;
    // The reach is a square, not a circle, and the lowest index wins where handles overlap. In a
    // frame 1280 wide the radius is 4 + 7 = 11, so a point at (100, 50) is hit from (110, 58) but
    // not from (112, 50).
    for (size_t i = 0; i < pts.size(); ++i) {
        if (std::abs(pos.x() - FromFixed(pts[i].X)) <= radius &&
            std::abs(pos.y() - FromFixed(pts[i].Y)) <= radius)
            return int(i);
    }
    return -1;
}

QPoint IntoFrame(QPoint pos, QSize frame) {
    // The inner max keeps the upper bound from dropping below 0 for an empty frame, since
    // std::clamp is undefined when its bounds are reversed. A width of 800 allows 0 to 799.
    return QPoint(std::clamp(pos.x(), 0, std::max(0, frame.width() - 1)),
                  std::clamp(pos.y(), 0, std::max(0, frame.height() - 1)));
}

void MoveShapeBy(TSignLayer& layer, int dx, int dy, QSize frame) {
    // An empty frame must be turned away here, as the width and height are divisors below.
    if (frame.isEmpty() || (dx == 0 && dy == 0)) return;
    TMySign_LAYER& s = layer.Settings;
    TMySign_LAYER* key = SelectedKey(layer);
    const double w = frame.width(), h = frame.height();
    // X and Y are percentages of the frame, so the move is made in whole pixels and converted
    // back. With X = 10 in a frame 640 wide, 64 + 5 = 69 pixels gives 10.78125.
    s.X = (RoundEven(s.X / 100.0L * w) + dx) / w * 100.0;
    s.Y = (RoundEven(s.Y / 100.0L * h) + dy) / h * 100.0;
    // With a key selected, the key's points are what is drawn at its time, so they move; the
    // layer's own points are resolved from the keys on the next paint.
    if (key) {
        key->X = s.X;
        key->Y = s.Y;
    }
    const int32_t fx = ToFixed(dx), fy = ToFixed(dy);
    for (TFixedPoint& p : key ? key->Points : s.Points) MovePoint(p, fx, fy);
}

TArrayOfFixedPoint PointsForKind(const TArrayOfFixedPoint& points, int32_t from, int32_t to) {
    if (points.empty()) return points;
    const auto byCorners = [](int32_t k) { return k == skRectangle || k == skCircle; };
    const auto halfWay = [](const TFixedPoint& a, const TFixedPoint& b) {
        // Adding in 64 bits keeps two large coordinates of the same sign from overflowing before
        // the halving.
        return TFixedPoint{int32_t((int64_t(a.X) + b.X) / 2), int32_t((int64_t(a.Y) + b.Y) / 2)};
    };
    if (byCorners(to)) {
        // Corners pass through in their own order; they are not sorted into top-left and
        // bottom-right.
        if (byCorners(from)) return points;
        // Grows a box over all points: (5, 40), (30, 10), (20, 60) become the corners (5, 10) and
        // (30, 60), neither of which need be a point of the old shape.
        TFixedPoint low = points.front(), high = points.front();
        for (const TFixedPoint& p : points) {
            low = {std::min(low.X, p.X), std::min(low.Y, p.Y)};
            high = {std::max(high.X, p.X), std::max(high.Y, p.Y)};
        }
        return {low, high};
    }
    TArrayOfFixedPoint out = points;
    if (byCorners(from) && out.size() > 2) out.resize(2);
    // A curve needs three points, see MinimumPoints. From (0, 0) and (100, 40) the point (50, 20)
    // goes in between, so the ends stay where they were.
    if (to == skCurve && out.size() == 2) out.insert(out.begin() + 1, halfWay(out[0], out[1]));
    return out;
}

namespace {

// The kind's own options from `o` into a shape's record.
void TakeKindOptions(TMySign_LAYER& s, int32_t kind, const TShapeDefaults& o) {
    // Goes through DefaultSignSettings, as NewShapeToPlace does, so a converted shape gets its
    // options the same way as a new one. Only the five fields below are taken; points, position
    // and colour of the line in `s` stay.
    const TMySign_LAYER d = DefaultSignSettings(kind, o);
    s.Arrow = d.Arrow;
    s.ArrowSize = d.ArrowSize;
    s.Closed = d.Closed;
    s.Filled = d.Filled;
    s.FillColor = d.FillColor;
}

}  // namespace

void ConvertShape(TSignLayer& layer, int32_t kind, const TShapeDefaults& options) {
    kind = std::clamp<int32_t>(kind, skLine, skCircle);
    const int32_t from = layer.ShapeKind;
    // The same kind leaves everything alone, `options` included.
    if (kind == from) return;
    const auto turnedPoints = [](int32_t k) { return k == skLine || k == skCurve; };
    TMySign_LAYER& s = layer.Settings;
    // A line's own points carry the turn its paints applied; a rectangle is turned when it is
    // drawn, so the points lose that turn first (key frames hold theirs without it).
    if (turnedPoints(from) && !turnedPoints(kind) && s.PrevRotation != 0 && !s.Points.empty()) {
        // A copy, not a reference: the turn rewrites the very vector this point comes from.
        const TFixedPoint origin = s.Points.front();
        TurnFixedPoints(s.Points, origin, -double(s.PrevRotation));
    }
    s.PrevRotation = 0;
    s.Points = PointsForKind(s.Points, from, kind);
    TakeKindOptions(s, kind, options);
    // The keys must change with the record, because paints resolve the record's values from them.
    for (auto& key : layer.Keys) {
        key->Points = PointsForKind(key->Points, from, kind);
        key->PrevRotation = 0;
        TakeKindOptions(*key, kind, options);
    }
    layer.ShapeKind = kind;
    // The number of points may have changed, so the old index could name another point or none.
    layer.SelectedPoint = -1;
    layer.RenderCache.reset();
}

void ChangePlacingKind(TSignLayer& layer, int32_t kind, const TShapeDefaults& options) {
    kind = std::clamp<int32_t>(kind, skLine, skCircle);
    TMySign_LAYER& s = layer.Settings;
    const bool byCorners = kind == skRectangle || kind == skCircle;
    // The last point is the one at the mouse; a box is placed by two corners.
    if (byCorners && s.Points.size() > 2) s.Points = {s.Points.front(), s.Points.back()};
    TakeKindOptions(s, kind, options);
    s.LineColor = options.LineColor;
    s.LineWidth = options.LineWidth;
    layer.ShapeKind = kind;
    layer.RenderCache.reset();
}

bool ShapeEditing::followMouse(TSignLayer& layer, QPoint pos, QSize frame) const {
    TArrayOfFixedPoint& pts = layer.Settings.Points;
    if (!placingPoint_ || pts.empty()) return false;
    const TFixedPoint p = FixedAt(IntoFrame(pos, frame));
    // False for an unmoved point lets the caller tell that nothing changed.
    if (pts.back() == p) return false;
    pts.back() = p;
    return true;
}

// The last entry is the floating point: a click fixes it and appends a copy as the next one. A
// rectangle goes from one point to two on its first click and finishes on the second. A line or
// curve does not finish here; finishPlacing ends it.
bool ShapeEditing::placePoint(TSignLayer& layer, QPoint pos, QSize frame) {
    TArrayOfFixedPoint& pts = layer.Settings.Points;
    placingPoint_ = true;
    if (pts.empty()) pts.push_back({});
    pts.back() = FixedAt(IntoFrame(pos, frame));
    const bool byCorners = layer.ShapeKind == skRectangle || layer.ShapeKind == skCircle;
    if (byCorners && pts.size() >= 2) {
        placingPoint_ = false;
        cornerPressed_.reset();
        layer.Drawing = false;
        return true;
    }
    if (byCorners) cornerPressed_ = IntoFrame(pos, frame);
    // The new floating point starts on top of the placed one. keepsOnFinish relies on this to tell
    // that the mouse has not moved since the click.
    pts.push_back(pts.back());
    return false;
}

// Two points mean one placed corner and the floating one. Both positions are brought into the
// frame before the distance is taken as |dx| + |dy|: (1, 1) makes 2 and is still a click, (2, 1)
// makes 3 and is a drag.
bool ShapeEditing::cornerDraggedTo(const TSignLayer& layer, QPoint pos, QSize frame) const {
    const bool byCorners = layer.ShapeKind == skRectangle || layer.ShapeKind == skCircle;
    if (!cornerPressed_ || !byCorners || !placingPoint_ || layer.Settings.Points.size() != 2)
        return false;
    // A hand's tremble during a click is no drag.
    return (IntoFrame(pos, frame) - *cornerPressed_).manhattanLength() > 2;
}

bool ShapeEditing::releasePoint(TSignLayer& layer, QPoint pos, QSize frame) {
    if (!cornerDraggedTo(layer, pos, frame)) return false;
    return placePoint(layer, pos, frame);
}

bool ShapeEditing::removeLastPlaced(TSignLayer& layer) {
    TArrayOfFixedPoint& pts = layer.Settings.Points;
    if (pts.size() < 2) return false;
    // The last entry floats, so the one before it was placed last: A, B, floating becomes A,
    // floating.
    pts.erase(pts.end() - 2);
    return true;
}

bool ShapeEditing::keepsOnFinish(const TSignLayer& layer, bool keepDrawn) const {
    const TArrayOfFixedPoint& pts = layer.Settings.Points;
    const int need = MinimumPoints(layer.ShapeKind);
    // The size is cast before the subtraction, so an empty list gives -1 and not a huge unsigned
    // number. A line with A placed and the mouse at C has 2 - 1 = 1 point, too few, and is kept
    // only by the test below.
    if (int(pts.size()) - 1 >= need) return true;
    // Before the first click the one point is no point of the shape.
    return keepDrawn && placingPoint_ && int(pts.size()) >= need &&
           pts.back() != pts[pts.size() - 2];
}

bool ShapeEditing::finishPlacing(TSignLayer& layer, QSize frame, bool keepDrawn) {
    TArrayOfFixedPoint& pts = layer.Settings.Points;
    // Has to be worked out before placingPoint_ is cleared, since keepsOnFinish reads it. It is
    // true only when the shape would otherwise fall short: a line with two placed points drops its
    // floating point even with keepDrawn.
    const bool floatingStays =
        int(pts.size()) - 1 < MinimumPoints(layer.ShapeKind) && keepsOnFinish(layer, keepDrawn);
    placingPoint_ = false;
    cornerPressed_.reset();
    if (!pts.empty() && !floatingStays) pts.pop_back();
    layer.Drawing = false;
    // By now Drawing is cleared and the floating point may be gone, so after false the placing
    // cannot simply go on.
    if (int(pts.size()) < MinimumPoints(layer.ShapeKind)) return false;
    if ((layer.ShapeKind == skLine || layer.ShapeKind == skCurve) && !frame.isEmpty()) {
        int32_t left = pts.front().X, top = pts.front().Y;
        for (const TFixedPoint& p : pts) {
            left = std::min(left, p.X);
            top = std::min(top, p.Y);
        }
        // Stored as a percentage of the frame, the unit MoveShapeBy reads: a left edge at 64 of
        // 640 pixels gives 10.
        layer.Settings.X = FromFixed(left) / frame.width() * 100.0;
        layer.Settings.Y = FromFixed(top) / frame.height() * 100.0;
    }
    return true;
}

int ShapeEditing::press(const TLayerList& layers, TSignLayer* selected, QPointF pos, QSize frame,
                        int onlyIndex, bool canDrag) {
    grab_ = ShapeGrab::None;
    axisStart_.reset();
    lastMouse_ = QPoint(int(RoundEven(pos.x())), int(RoundEven(pos.y())));
    // Handles are tried before shapes, so a point can be grabbed even where another shape lies on
    // top. Returning early also skips the clearing below, which keeps this shape selected.
    if (selected) {
        const int point = PointHandleAt(*selected, pos, HandleRadius(frame.width()));
        if (point >= 0) {
            selected->SelectedPoint = point;
            if (canDrag) grab_ = ShapeGrab::Point;
            return -1;
        }
    }
    ClearShapeSelection(layers);
    const int hit = ShapeAt(layers, pos, onlyIndex);
    if (hit >= 0) {
        static_cast<TSignLayer*>(layers[size_t(hit)].get())->Selected = true;
        if (canDrag) grab_ = ShapeGrab::Shape;
    }
    return hit;
}

bool ShapeEditing::dragMove(TSignLayer& layer, QPoint pos, bool shift, QSize frame) {
    if (grab_ == ShapeGrab::None || !layer.Selected || frame.isEmpty()) return false;
    pos = IntoFrame(pos, frame);
    int dx = pos.x() - lastMouse_.x();
    int dy = pos.y() - lastMouse_.y();
    if (shift) {
        // The axis is decided by the whole way since the Shift drag began, so a wobble across
        // it does not make the shape jump sideways.
        if (!axisStart_) axisStart_ = lastMouse_;
        // From (100, 100) to (110, 103) the way is 10 across and 3 down, so only X moves; a tie
        // moves Y. The starting point holds until the drag ends.
        if (std::abs(pos.x() - axisStart_->x()) > std::abs(pos.y() - axisStart_->y()))
            dy = 0;
        else
            dx = 0;
    }
    // Advances by the whole movement, including the part Shift dropped, so that part is not caught
    // up later.
    lastMouse_ = pos;
    if (dx == 0 && dy == 0) return false;
    if (grab_ == ShapeGrab::Point) {
        TMySign_LAYER& s = layer.Settings;
        TMySign_LAYER* key = SelectedKey(layer);
        const int32_t i = layer.SelectedPoint;
        if (s.Rotation != 0 || i < 0 || i >= int32_t(s.Points.size())) return false;
        MovePoint(s.Points[size_t(i)], ToFixed(dx), ToFixed(dy));
        // The key takes the record's moved point as a whole, not the same step, so the two agree
        // afterwards. Its size is checked apart because it may hold fewer points.
        if (key && i < int32_t(key->Points.size())) key->Points[size_t(i)] = s.Points[size_t(i)];
        return true;
    }
    MoveShapeBy(layer, dx, dy, frame);
    return true;
}

// Ends the drag only; Selected and SelectedPoint on the layer stay.
void ShapeEditing::release() {
    grab_ = ShapeGrab::None;
    axisStart_.reset();
}

ShapeCursor ShapeEditing::hoverCursor(const TLayerList& layers, const TSignLayer* selected,
                                      QPointF pos, int frameWidth, int onlyIndex) {
    // The same tests in the same order as press, so the cursor tells what a press there would
    // grab.
    if (selected && PointHandleAt(*selected, pos, HandleRadius(frameWidth)) >= 0)
        return ShapeCursor::Hand;
    return ShapeAt(layers, pos, onlyIndex) >= 0 ? ShapeCursor::SizeAll : ShapeCursor::Default;
}

// Touches no layer: an unfinished shape keeps its Drawing flag and points, and the caller deals
// with it. lastMouse_ can stay, because dragMove does nothing until press sets it again.
void ShapeEditing::reset() {
    placingPoint_ = false;
    cornerPressed_.reset();
    release();
}

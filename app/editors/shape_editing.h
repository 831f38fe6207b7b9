// What the shape editor does with the mouse and the keyboard on its display, without widgets:
// placing a shape point by point, finishing it, picking a shape, and dragging a whole shape
// or one of its points. Positions are frame pixels; the window maps the display's mouse into
// the frame and sends every change of a layer's content through the watermark document.
//
// The option controls of the panel are modelled here too (`ShapeControls`): which kind the
// next shape is, the values each kind's options hold, which of them are enabled, and how a
// shape's settings are loaded into them.
#pragma once

#include <QPoint>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>

#include "layers/layer.h"

// ---------------------------------------------------------------------------------------
// The panel's option controls

struct ShapeControls {
    int32_t Kind = skLine;  // the checked kind radio

    bool LineArrow = false;
    int32_t LineArrowSize = 8;
    bool LineClose = false;
    bool LineFill = false;
    TColor LineFillColor = 0x0000FFFF;  // yellow
    bool CurveArrow = false;
    int32_t CurveArrowSize = 8;
    bool RectFill = false;
    TColor RectFillColor = 0x0000FFFF;
    bool CircleFill = false;
    TColor CircleFillColor = 0x0000FFFF;
    TColor DrawColor = 0x000000FF;  // red
    int32_t LineWidth = 2;

    // Enabled state of each kind's options. It depends on what the user did last (checking
    // an arrow disables the fill, clearing it enables nothing), so it is kept, not derived.
    bool LineArrowEnabled = true;
    bool LineArrowSizeEnabled = true;
    bool LineCloseEnabled = true;
    bool LineFillEnabled = true;
    bool LineFillColorEnabled = true;
    bool CurveOptionsEnabled = false;
    bool RectOptionsEnabled = false;
    bool CircleOptionsEnabled = false;
};

// Choosing a kind radio: that kind's options are enabled, the others' disabled.
void ChooseShapeKind(ShapeControls& c, int32_t kind);
// Arrow and closing of a line exclude each other; checking one clears the other and sets
// which of the line's options apply. Clearing either changes no enabling.
void CheckLineArrow(ShapeControls& c, bool checked);
void CheckLineClose(ShapeControls& c, bool checked);

// The settings a new shape of the checked kind takes from the controls.
TShapeDefaults ShapeDefaultsFrom(const ShapeControls& c);
// Loads a shape's settings (or one of its key records) into the controls of its kind.
void LoadShapeControls(ShapeControls& c, int32_t shapeKind, const TMySign_LAYER& s);

// ---------------------------------------------------------------------------------------
// Placing, picking and dragging

// Half-size of a point handle, and how close the mouse must come to a point to grab it:
// it grows with the frame so the handle stays the same size on the display.
int HandleRadius(int frameWidth);

// The points a shape of `shapeKind` needs to be kept when it is finished.
int MinimumPoints(int32_t shapeKind);

// Add: a new shape of `shapeKind` with the controls' settings, about to be placed (one
// floating point, `Drawing` set, no key selected).
std::unique_ptr<TSignLayer> NewShapeToPlace(int32_t shapeKind, const TShapeDefaults& controls);

// The first shape at `pos`, walking from index 0 (on top) down: hidden layers, other kinds,
// shapes still being placed and, with `onlyIndex` >= 0 (freeze), every other layer are
// passed over. -1 when none is hit.
int ShapeAt(const TLayerList& layers, QPointF pos, int onlyIndex = -1);

// Clears every shape's selection marks so that no handles are drawn.
void ClearShapeSelection(const TLayerList& layers);

// The index of the first point of `layer` within `radius` pixels of `pos` on both axes, or
// -1. A turned shape offers no points: its handles would not be where its points are drawn.
int PointHandleAt(const TSignLayer& layer, QPointF pos, int radius);

// A shape of `from` as a shape of `to`, point for point as far as they go: a rectangle's or an
// ellipse's corners become the ends of a line; a line or curve becomes the box around its
// points; a curve from two points gets a third half way.
TArrayOfFixedPoint PointsForKind(const TArrayOfFixedPoint& points, int32_t from, int32_t to);
// A finished shape (its keys too) made a shape of `kind` with that kind's options from
// `options`; its colour, width, opacity, place and turn stay.
void ConvertShape(TSignLayer& layer, int32_t kind, const TShapeDefaults& options);
// The shape being placed becomes a shape of `kind` with `options`; the points placed so far
// stay (a rectangle or an ellipse keeps its first corner and the point at the mouse).
void ChangePlacingKind(TSignLayer& layer, int32_t kind, const TShapeDefaults& options);

// Moves a whole shape by (dx, dy) frame pixels, with its X and Y; when a key frame is
// selected, the key's points move instead of the layer's own (they are what is drawn then).
void MoveShapeBy(TSignLayer& layer, int dx, int dy, QSize frame);

// `pos` moved to the nearest pixel of a frame of `frame` size.
QPoint IntoFrame(QPoint pos, QSize frame);

// The cursor the display shows.
enum class ShapeCursor { Default, Cross, SizeAll, Hand };

// What the last press on the display grabbed.
enum class ShapeGrab { None, Shape, Point };

class ShapeEditing {
  public:
    // A shape is being placed and its last point follows the mouse.
    bool placingPoint() const { return placingPoint_; }
    ShapeGrab grab() const { return grab_; }

    // --- placing; `layer` is the shape being placed (`Drawing` set)

    // Points are placed within the frame: a click on the display's margin beside the picture
    // means the picture's edge.

    // The floating point follows the mouse. False when nothing changed (no point placed yet).
    bool followMouse(TSignLayer& layer, QPoint pos, QSize frame) const;
    // A left click places the floating point. True when that finished the shape (the second
    // corner of a rectangle or an ellipse); otherwise a new floating point follows the mouse.
    bool placePoint(TSignLayer& layer, QPoint pos, QSize frame);
    // The button went up at `pos`. A rectangle or an ellipse dragged from its first corner
    // gets its second corner there, as a second click would; true when that finished it.
    bool releasePoint(TSignLayer& layer, QPoint pos, QSize frame);
    // Whether a release at `pos` is the end of such a drag (releasePoint would place).
    bool cornerDraggedTo(const TSignLayer& layer, QPoint pos, QSize frame) const;
    // Removes the point placed last; the floating point stays with the mouse. False when no
    // point was placed.
    static bool removeLastPlaced(TSignLayer& layer);
    // Whether finishing now keeps the shape: with the floating point dropped it still has
    // its points, or, with `keepDrawn`, the floating point where the mouse left it makes them.
    bool keepsOnFinish(const TSignLayer& layer, bool keepDrawn) const;
    // Ends placing: the floating point is dropped and `Drawing` cleared; a line or curve
    // takes its position from its points' top-left. A right click or Esc ends so. With
    // `keepDrawn` (Add pressed again, the editor closed: the user did not say the shape was
    // done) the floating point stays when the shape needs it, so what the display showed is
    // kept. False when the shape has too few points to keep, and the caller removes it.
    bool finishPlacing(TSignLayer& layer, QSize frame, bool keepDrawn = false);

    // --- selecting and dragging, when no shape is being placed

    // A press at `pos`. `selected` is the shape at the selected layer (null if none): a press
    // on one of its handles grabs that point. Otherwise every shape is deselected and the
    // first one hit (see ShapeAt) is selected and grabbed; its index is returned, -1 when the
    // press hit a handle or nothing. `canDrag` false (another button than the left) selects
    // without grabbing.
    int press(const TLayerList& layers, TSignLayer* selected, QPointF pos, QSize frame,
              int onlyIndex, bool canDrag);
    // A move while the mouse is held: moves the grabbed shape or point of `layer` by the
    // mouse's movement; with `shift`, only along the axis that has moved more since the drag
    // began. The mouse is kept within the frame so that a dragged shape can always be picked
    // again. False when nothing moved.
    bool dragMove(TSignLayer& layer, QPoint pos, bool shift, QSize frame);
    // The mouse went up: the drag and the Shift latch end.
    void release();

    // The cursor over `pos` when no button is held.
    static ShapeCursor hoverCursor(const TLayerList& layers, const TSignLayer* selected,
                                   QPointF pos, int frameWidth, int onlyIndex);

    // Placing and any drag abandoned (closing the editor, or the shape went away).
    void reset();

  private:
    bool placingPoint_ = false;
    std::optional<QPoint> cornerPressed_;  // the press that placed a first corner, until release
    ShapeGrab grab_ = ShapeGrab::None;
    QPoint lastMouse_;
    std::optional<QPoint> axisStart_;  // where the Shift drag began
};

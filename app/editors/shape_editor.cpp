/*
 * Turns panel, mouse and key events into edits of shape layers. `controls_` holds the option
 * values: `showControls()` copies them into the widgets, and the widget handlers store the user's
 * changes there and pass them to a shape they apply to. Display events are converted to design
 * pixels and then split by `placingIndex()`, going to placing while some layer has `Drawing` set
 * and to picking and dragging otherwise. Shape settings are changed through the document under
 * merge keys, and `closeMerge()` marks the end of a gesture. `afterDocumentChange()` then brings
 * the cursor, the hint and the placing state back in line with the layers.
 */
#include "editors/shape_editor.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "core/watermark_document.h"
#include "editors/editor_look.h"
#include "platform/dialogs.h"

using editor_look::ColourOf;
using editor_look::TColorOf;

namespace {

// Indexed by the kind's value, so the order has to stay line, curve, rectangle, circle, like the
// radio arrays in `showControls()` and `chooseKind()`.
const char* const kKindNames[] = {"Line segment", "Curve", "Rectangle", "Circle"};

// A small picture of each kind beside its radio button.
QIcon KindIcon(int32_t kind) {
    QPixmap pm(28, 16);
    // A new QPixmap has undefined contents, so it is cleared before the strokes go on; the
    // transparent fill lets the panel show through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(skin::kText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
        case skLine:
            p.drawPolyline(
                QPolygonF({QPointF(3, 13), QPointF(11, 4), QPointF(18, 11), QPointF(25, 3)}));
            break;
        case skCurve: {
            QPainterPath path(QPointF(3, 12));
            path.cubicTo(QPointF(9, -2), QPointF(17, 18), QPointF(25, 4));
            p.drawPath(path);
            break;
        }
        case skRectangle:
            p.drawRect(QRectF(4.5, 2.5, 19, 11));
            break;
        default:
            p.drawEllipse(QRectF(3.5, 2.5, 21, 11));
            break;
    }
    return QIcon(pm);
}

QCheckBox* MakeCheck(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* c = new QCheckBox(text, parent);
    c->setGeometry(x, y, w, 18);
    return c;
}

QSpinBox* MakeSpin(QWidget* parent, int x, int y, int w, int value, const QString& tip) {
    auto* s = new QSpinBox(parent);
    // The range comes before the value because a QSpinBox starts with 0 to 99 and clamps what it
    // is given: a width of 150 set first would become 99. With this range a value of 0 shows as 1.
    s->setRange(1, 1000);
    s->setValue(value);
    s->setGeometry(x, y, w, 20);
    s->setToolTip(tip);
    return s;
}

ColourSwatch* MakeSwatch(QWidget* parent, TColor colour, int x, int y) {
    auto* s = new ColourSwatch(ColourOf(colour), parent);
    s->setGeometry(x, y, 40, 18);
    return s;
}

// `Default` and any cursor not listed become the plain arrow.
QCursor CursorOf(ShapeCursor c) {
    switch (c) {
        case ShapeCursor::Cross:
            return Qt::CrossCursor;
        case ShapeCursor::SizeAll:
            return Qt::SizeAllCursor;
        case ShapeCursor::Hand:
            return Qt::PointingHandCursor;
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace

// Builds the widgets first, then connects them, and fills them last. The starting values are set
// before the connections exist, so they reach no handler.
TADD_SIGN_FORM::TADD_SIGN_FORM(const EditorContext& context, QWidget* parent)
    : EditorFrameForm(context, lkShape, QStringLiteral("Shape"),
                      FramePlaces{1, 54, 326, 373, QPoint(679, 350)}, parent) {
    using skin::Glyph;
    using skin::ImageButton;

    // `radio` is a reference to the member pointer, so the `new` in the loop fills the member
    // itself. The tables further down copy pointers instead and therefore have to come after their
    // widgets are created.
    const struct {
        QRadioButton*& radio;
        int32_t kind;
        int top;
    } radios[] = {{line_radio, skLine, 59},
                  {BZ_RADIO, skCurve, 141},
                  {R_RADIO, skRectangle, 180},
                  {CIR_RADIO, skCircle, 218}};
    for (const auto& r : radios) {
        r.radio = new QRadioButton(this);
        r.radio->setIcon(KindIcon(r.kind));
        r.radio->setIconSize(QSize(28, 16));
        r.radio->setGeometry(496, r.top, 46, 22);
        r.radio->setToolTip(QString::fromLatin1(kKindNames[r.kind]));
        r.radio->setAccessibleName(r.radio->toolTip());  // it shows a picture only
        // A change of radio button emits `toggled` twice, once for the button going off and once
        // for the one going on. Acting on the second alone keeps the old kind from being chosen
        // again. The kind is captured by value because the table is gone when the constructor
        // returns.
        connect(r.radio, &QRadioButton::toggled, this, [this, kind = r.kind](bool on) {
            if (on) kindChosen(kind);
        });
    }

    // Line: arrow head or closed (with its fill), not both.
    line_arrow = MakeCheck(this, QStringLiteral("Arrow"), 544, 61, 56);
    // The 8 is a starting value; the `showControls()` call at the end of the constructor replaces
    // it with the size in `controls_`.
    line_arrow_size = MakeSpin(this, 601, 60, 52, 8, QStringLiteral("Size of the arrow head"));
    line_close = MakeCheck(this, QStringLiteral("Closed"), 544, 86, 70);
    line_close->setToolTip(QStringLiteral("Join the last point to the first"));
    line_fill = MakeCheck(this, QStringLiteral("Fill"), 600, 109, 42);
    line_color = MakeSwatch(this, controls_.LineFillColor, 644, 109);
    // Curve.
    curve_arrow = MakeCheck(this, QStringLiteral("Arrow"), 544, 143, 56);
    curve_arrow_size = MakeSpin(this, 601, 142, 52, 8, QStringLiteral("Size of the arrow head"));
    // Rectangle and ellipse.
    R_FILL = MakeCheck(this, QStringLiteral("Fill"), 544, 182, 52);
    R_FILLCOLOR = MakeSwatch(this, controls_.RectFillColor, 603, 182);
    CIR_FILL = MakeCheck(this, QStringLiteral("Fill"), 544, 220, 52);
    CIR_FILLCOLOR = MakeSwatch(this, controls_.CircleFillColor, 603, 220);
    // Outline of every kind.
    editor_look::Caption(QStringLiteral("Colour"), this, QRect(497, 274, 60, 18));
    DRAW_COLOR = MakeSwatch(this, controls_.DrawColor, 563, 274);
    editor_look::Caption(QStringLiteral("Width"), this, QRect(612, 274, 46, 18), Qt::AlignRight);
    LINE_WIDTH = MakeSpin(this, 664, 273, 60, controls_.LineWidth, QStringLiteral("Line width"));

    const struct {
        QCheckBox* box;
        Check which;
    } checks[] = {{line_arrow, Check::LineArrow}, {line_close, Check::LineClose},
                  {line_fill, Check::LineFill},   {curve_arrow, Check::CurveArrow},
                  {R_FILL, Check::RectFill},      {CIR_FILL, Check::CircleFill}};
    // `which` is copied into the lambda, since `c` refers to a local table that does not outlive
    // the constructor.
    for (const auto& c : checks) {
        connect(c.box, &QCheckBox::toggled, this,
                [this, which = c.which](bool on) { checkToggled(which, on); });
    }
    const struct {
        QSpinBox* box;
        Spin which;
    } spins[] = {{line_arrow_size, Spin::LineArrowSize},
                 {curve_arrow_size, Spin::CurveArrowSize},
                 {LINE_WIDTH, Spin::LineWidth}};
    for (const auto& s : spins) {
        connect(s.box, &QSpinBox::valueChanged, this,
                [this, which = s.which](int v) { spinChanged(which, v); });
    }
    // `clicked` is an assigned callable and not a Qt signal, so a later assignment would replace
    // the handler instead of adding one.
    line_color->clicked = [this] { pickColour(Swatch::LineFill); };
    R_FILLCOLOR->clicked = [this] { pickColour(Swatch::RectFill); };
    CIR_FILLCOLOR->clicked = [this] { pickColour(Swatch::CircleFill); };
    DRAW_COLOR->clicked = [this] { pickColour(Swatch::Draw); };

    auto* add = new ImageButton(Glyph::Add, QStringLiteral("Add"), this, true);
    add->setGeometry(647, 409, 64, 29);
    add->setToolTip(QStringLiteral("Draw a new shape on the picture"));
    connect(add, &QAbstractButton::clicked, this, [this] { ADD_Sign_BUTTONClick(); });

    // Undo and edits made elsewhere arrive here too, not just this window's own. With `this` as
    // the context object, Qt drops the connection when the form is destroyed.
    connect(&context.document, &WatermarkDocument::changed, this,
            [this] { afterDocumentChange(); });
    // Needs all the widgets to exist. It also applies the enabled states, which the creation code
    // above leaves alone.
    showControls();
}

TADD_SIGN_FORM::~TADD_SIGN_FORM() = default;

// The frame's own painting comes first so that the section headings lie on top of it.
void TADD_SIGN_FORM::paintPanel(QPainter& p) {
    EditorFrameForm::paintPanel(p);
    editor_look::PaintSection(p, QRect(497, 30, 238, 18), QStringLiteral("Shape"));
    editor_look::PaintSection(p, QRect(497, 250, 238, 16), QStringLiteral("Outline"));
    editor_look::PaintSection(p, QRect(497, 298, 238, 8), QString());
}

// ---- the option controls ----------------------------------------------------------------------

void TADD_SIGN_FORM::showControls() {
    const ShapeControls& c = controls_;
    // `setChecked()` and `setValue()` emit their signals at once when the value changes. While
    // this flag is set, `kindChosen()`, `checkToggled()` and `spinChanged()` return immediately;
    // without it, showing a shape's values would write them back as new edits.
    syncing_ = true;
    QRadioButton* radio[] = {line_radio, BZ_RADIO, R_RADIO, CIR_RADIO};
    // The kind is clamped because it is used as an array index: a value above `skCircle` checks
    // the circle's button, one below `skLine` the line's.
    radio[std::clamp<int32_t>(c.Kind, skLine, skCircle)]->setChecked(true);
    line_arrow->setChecked(c.LineArrow);
    line_arrow_size->setValue(c.LineArrowSize);
    line_close->setChecked(c.LineClose);
    line_fill->setChecked(c.LineFill);
    line_color->setColour(ColourOf(c.LineFillColor));
    curve_arrow->setChecked(c.CurveArrow);
    curve_arrow_size->setValue(c.CurveArrowSize);
    R_FILL->setChecked(c.RectFill);
    R_FILLCOLOR->setColour(ColourOf(c.RectFillColor));
    CIR_FILL->setChecked(c.CircleFill);
    CIR_FILLCOLOR->setColour(ColourOf(c.CircleFillColor));
    DRAW_COLOR->setColour(ColourOf(c.DrawColor));
    LINE_WIDTH->setValue(c.LineWidth);

    // The enabled states are taken from `controls_` as they are and not worked out from the kind
    // here, so whatever changes the kind or a box must update those flags before calling this
    // method.
    line_arrow->setEnabled(c.LineArrowEnabled);
    line_arrow_size->setEnabled(c.LineArrowSizeEnabled);
    line_close->setEnabled(c.LineCloseEnabled);
    line_fill->setEnabled(c.LineFillEnabled);
    line_color->setEnabled(c.LineFillColorEnabled);
    for (QWidget* w : {static_cast<QWidget*>(curve_arrow), static_cast<QWidget*>(curve_arrow_size)})
        w->setEnabled(c.CurveOptionsEnabled);
    for (QWidget* w : {static_cast<QWidget*>(R_FILL), static_cast<QWidget*>(R_FILLCOLOR)})
        w->setEnabled(c.RectOptionsEnabled);
    for (QWidget* w : {static_cast<QWidget*>(CIR_FILL), static_cast<QWidget*>(CIR_FILLCOLOR)})
        w->setEnabled(c.CircleOptionsEnabled);
    // A return added above this line would leave the flag set and silence the handlers for good.
    syncing_ = false;
}

// Reads the widgets and not `controls_`, so a test sees what the user sees. `isEnabled()` is also
// false while a parent widget is disabled, and a paired option counts as enabled only when both of
// its widgets are.
ShapeControls TADD_SIGN_FORM::shownControls() const {
    ShapeControls c;
    c.Kind = CIR_RADIO->isChecked()  ? skCircle
             : R_RADIO->isChecked()  ? skRectangle
             : BZ_RADIO->isChecked() ? skCurve
                                     : skLine;
    c.LineArrow = line_arrow->isChecked();
    c.LineArrowSize = line_arrow_size->value();
    c.LineClose = line_close->isChecked();
    c.LineFill = line_fill->isChecked();
    c.LineFillColor = TColorOf(line_color->colour());
    c.CurveArrow = curve_arrow->isChecked();
    c.CurveArrowSize = curve_arrow_size->value();
    c.RectFill = R_FILL->isChecked();
    c.RectFillColor = TColorOf(R_FILLCOLOR->colour());
    c.CircleFill = CIR_FILL->isChecked();
    c.CircleFillColor = TColorOf(CIR_FILLCOLOR->colour());
    c.DrawColor = TColorOf(DRAW_COLOR->colour());
    c.LineWidth = LINE_WIDTH->value();
    c.LineArrowEnabled = line_arrow->isEnabled();
    c.LineArrowSizeEnabled = line_arrow_size->isEnabled();
    c.LineCloseEnabled = line_close->isEnabled();
    c.LineFillEnabled = line_fill->isEnabled();
    c.LineFillColorEnabled = line_color->isEnabled();
    c.CurveOptionsEnabled = curve_arrow->isEnabled() && curve_arrow_size->isEnabled();
    c.RectOptionsEnabled = R_FILL->isEnabled() && R_FILLCOLOR->isEnabled();
    c.CircleOptionsEnabled = CIR_FILL->isEnabled() && CIR_FILLCOLOR->isEnabled();
    return c;
}

// Works through the radio button, so it takes the same path as a click. If that kind is already
// checked, no signal is emitted and nothing happens.
void TADD_SIGN_FORM::chooseKind(int32_t shapeKind) {
    QRadioButton* radio[] = {line_radio, BZ_RADIO, R_RADIO, CIR_RADIO};
    radio[std::clamp<int32_t>(shapeKind, skLine, skCircle)]->setChecked(true);
}

// Updates `controls_` and the widgets first, because the options handed to the shape are built
// from `controls_` after the new kind has been applied.
void TADD_SIGN_FORM::kindChosen(int32_t kind) {
    if (syncing_) return;
    ChooseShapeKind(controls_, kind);
    showControls();
    // The kind goes to the shape being placed, or else to the selected shape: what the panel
    // shows is what that shape is.
    const TShapeDefaults options = ShapeDefaultsFrom(controls_);
    // A shape being placed takes precedence over the selected one. The change uses `kPlaceKey`, so
    // it belongs to the same run of merged edits as the points around it.
    if (const int at = placingIndex(); at >= 0) {
        editShape(
            at, QStringLiteral("Shape kind"),
            [&](TSignLayer& l) { ChangePlacingKind(l, controls_.Kind, options); }, kPlaceKey);
        return;
    }
    const TSignLayer* shape = dynamic_cast<const TSignLayer*>(ownLayer());
    // A shape that already has this kind is left alone, which avoids a document edit that changes
    // nothing.
    if (!shape || shape->ShapeKind == controls_.Kind) return;
    editShape(selectedOwnLayer(), QStringLiteral("Shape kind"),
              [&](TSignLayer& l) { ConvertShape(l, controls_.Kind, options); });
}

// The array order must follow the `Check` enum. Setting the box emits `toggled` only if its state
// changes, and `checkToggled()` does the rest.
void TADD_SIGN_FORM::setCheck(Check which, bool on) {
    QCheckBox* box[] = {line_arrow, line_close, line_fill, curve_arrow, R_FILL, CIR_FILL};
    box[int(which)]->setChecked(on);
}

// The array order must follow the `Spin` enum. The box clamps the value to 1..1000 before
// `spinChanged()` receives it.
void TADD_SIGN_FORM::setSpin(Spin which, int value) {
    QSpinBox* box[] = {line_arrow_size, curve_arrow_size, LINE_WIDTH};
    box[int(which)]->setValue(value);
}

// The new state is kept in `controls_` whether or not a shape takes it, so that it serves for the
// next shape added. `editSelectedShape()` then decides whether the selected shape changes as well.
void TADD_SIGN_FORM::checkToggled(Check which, bool on) {
    if (syncing_) return;
    ShapeControls& c = controls_;
    switch (which) {
        case Check::LineArrow:
        case Check::LineClose: {
            // Arrow and closing exclude each other, on the boxes and on the line.
            if (which == Check::LineArrow)
                CheckLineArrow(c, on);
            else
                CheckLineClose(c, on);
            // Ticking one box can clear the other and change what is enabled, so all widgets are
            // refreshed. `syncing_` keeps the second box's signal from coming back in here.
            showControls();
            // Both flags are written in one edit. If Closed is ticked on a line with an arrow
            // head, the shape gets `Arrow` false and `Closed` true together, never a state between
            // the two.
            const bool arrow = c.LineArrow, closed = c.LineClose;
            editSelectedShape(
                skLine,
                which == Check::LineArrow ? QStringLiteral("Arrow") : QStringLiteral("Closed"),
                [arrow, closed](TMySign_LAYER& s) {
                    s.Arrow = arrow;
                    s.Closed = closed;
                });
            return;
        }
        // No `showControls()` is needed for the fill boxes or the curve's arrow: no other value in
        // `controls_` changes, and the box already shows its own.
        case Check::LineFill:
            c.LineFill = on;
            editSelectedShape(skLine, QStringLiteral("Fill"),
                              [on](TMySign_LAYER& s) { s.Filled = on; });
            return;
        case Check::CurveArrow:
            c.CurveArrow = on;
            editSelectedShape(skCurve, QStringLiteral("Arrow"),
                              [on](TMySign_LAYER& s) { s.Arrow = on; });
            return;
        case Check::RectFill:
        case Check::CircleFill:
            (which == Check::RectFill ? c.RectFill : c.CircleFill) = on;
            // The kind filter matters here: ticking the rectangle's Fill while a circle is
            // selected changes `controls_` but not the circle.
            editSelectedShape(which == Check::RectFill ? skRectangle : skCircle,
                              QStringLiteral("Fill"), [on](TMySign_LAYER& s) { s.Filled = on; });
            return;
    }
}

// The merge keys let successive steps of one box join into a single change. Line and curve arrow
// sizes have separate keys, so that steps of one do not join with steps of the other.
void TADD_SIGN_FORM::spinChanged(Spin which, int value) {
    if (syncing_) return;
    switch (which) {
        case Spin::LineArrowSize:
        case Spin::CurveArrowSize: {
            const bool line = which == Spin::LineArrowSize;
            (line ? controls_.LineArrowSize : controls_.CurveArrowSize) = value;
            editSelectedShape(
                line ? skLine : skCurve, QStringLiteral("Arrow size"),
                [value](TMySign_LAYER& s) { s.ArrowSize = value; },
                line ? kLineArrowSizeKey : kCurveArrowSizeKey);
            return;
        }
        case Spin::LineWidth:
            controls_.LineWidth = value;
            // The -1 accepts a selected shape of any kind, since line width belongs to the outline
            // that all kinds share.
            editSelectedShape(
                -1, QStringLiteral("Line width"),
                [value](TMySign_LAYER& s) { s.LineWidth = value; }, kLineWidthKey);
            return;
    }
}

// A disabled swatch opens no dialog, and a cancelled dialog returns an empty optional and changes
// nothing. A chosen colour goes to the swatch, then to `controls_`, and last to the selected shape
// if the swatch applies to its kind.
void TADD_SIGN_FORM::pickColour(Swatch which) {
    if (updating()) return;
    // The order must follow the `Swatch` enum, whose value is the index.
    ColourSwatch* swatch[] = {line_color, R_FILLCOLOR, CIR_FILLCOLOR, DRAW_COLOR};
    ColourSwatch* s = swatch[int(which)];
    if (!s->isEnabled()) return;
    const std::optional<QColor> chosen = dialogs().color(this, s->colour());
    if (!chosen) return;
    // The swatch keeps the colour for the next shape even when none is selected.
    s->setColour(*chosen);
    const TColor colour = TColorOf(*chosen);
    switch (which) {
        case Swatch::Draw:
            controls_.DrawColor = colour;
            editSelectedShape(-1, QStringLiteral("Line colour"),
                              [colour](TMySign_LAYER& l) { l.LineColor = colour; });
            return;
        case Swatch::LineFill:
        case Swatch::RectFill:
        case Swatch::CircleFill: {
            // Each fill swatch belongs to one kind. The kind picks both the field in `controls_`
            // and the filter for the selected shape, so the two cannot disagree.
            const int32_t kind = which == Swatch::LineFill   ? skLine
                                 : which == Swatch::RectFill ? skRectangle
                                                             : skCircle;
            (kind == skLine        ? controls_.LineFillColor
             : kind == skRectangle ? controls_.RectFillColor
                                   : controls_.CircleFillColor) = colour;
            editSelectedShape(kind, QStringLiteral("Fill colour"),
                              [colour](TMySign_LAYER& l) { l.FillColor = colour; });
            return;
        }
    }
}

// ---- the selected shape into the controls ---------------------------------------------------

void TADD_SIGN_FORM::loadLayerControls(int index) {
    // The shape whose row is selected shows its handles; no other does.
    ClearShapeSelection(document().layers());
    // The handles were cleared before this test, so a row that is not a shape ends up with none,
    // and the controls keep their last values for the next shape.
    TSignLayer* shape = shapeAt(index);
    if (!shape) return;
    // A shape still being placed gets no handles. `Selected` is set directly on the layer and not
    // through `editShape()`, so selecting a row does not count as an edit of the shape.
    if (!shape->Drawing) shape->Selected = true;
    LoadShapeControls(controls_, shape->ShapeKind, shape->Settings);
    showControls();
}

void TADD_SIGN_FORM::rowSelected(int row) {
    // Handles belong to the selected shape only: a row of another kind shows none.
    if (shapeAt(row)) return;
    // Looks for a shape with handles first, so the preview is redrawn only when there is something
    // to take away.
    bool shown = false;
    for (const auto& l : document().layers())
        if (const auto* s = dynamic_cast<const TSignLayer*>(l.get())) shown = shown || s->Selected;
    if (!shown) return;
    ClearShapeSelection(document().layers());
    RefreshPreview();
}

// A key supplies the settings, while the kind comes from the shape itself. An index outside the
// key list, including a negative one, leaves the controls as they are. The selection is not
// touched.
void TADD_SIGN_FORM::loadKeyControls(int index, int key) {
    const TSignLayer* shape = shapeAt(index);
    if (!shape || key < 0 || key >= int(shape->Keys.size())) return;
    LoadShapeControls(controls_, shape->ShapeKind, *shape->Keys[size_t(key)]);
    showControls();
}

// The numbers are just stored for `xValue()` and `yValue()`; moving the shape is done elsewhere,
// before this is called.
void TADD_SIGN_FORM::showPosition(double x, double y) {
    signX_ = x;
    signY_ = y;
}

// ---- changes through the document ---------------------------------------------------------------

TSignLayer* TADD_SIGN_FORM::shapeAt(int index) const {
    // Gives null for a layer of another type. `afterDocumentChange()` also passes the -1 of "none
    // being placed", so `layer()` has to answer null for an index without a layer.
    return dynamic_cast<TSignLayer*>(document().layer(index));
}

// The shape is looked up in the layers each time and its index is not remembered, because undo,
// removal or reordering could make a stored index point at another layer.
int TADD_SIGN_FORM::placingIndex() const {
    for (int i = 0; i < document().count(); ++i) {
        const TSignLayer* s = shapeAt(i);
        if (s && s->Drawing) return i;
    }
    return -1;
}

// Does nothing when the index holds no shape; the `static_cast` below depends on that check.
// `change` is captured by reference and callers read its results straight afterwards, as
// `placingMouse()` does with `finished`, so the edit has to run before `editLayer()` returns.
void TADD_SIGN_FORM::editShape(int index, const QString& what,
                               const std::function<void(TSignLayer&)>& change, int mergeKey) {
    if (!shapeAt(index)) return;
    document().editLayer(
        index, what, [&change](TLayer& l) { change(static_cast<TSignLayer&>(l)); }, mergeKey);
}

// The selected layer is left alone if it is no shape or of another kind. `change` receives the
// shape's `Settings` and cannot reach its kind or its `Drawing` flag.
void TADD_SIGN_FORM::editSelectedShape(int shapeKind, const QString& what,
                                       const std::function<void(TMySign_LAYER&)>& change,
                                       int mergeKey) {
    const TSignLayer* shape = dynamic_cast<const TSignLayer*>(ownLayer());
    if (!shape || (shapeKind >= 0 && shape->ShapeKind != shapeKind)) return;
    editSelected(
        what, [&change](TLayer& l) { change(static_cast<TSignLayer&>(l).Settings); }, mergeKey);
}

void TADD_SIGN_FORM::afterDocumentChange() {
    // Undo can take a shape back into placing, or take away the shape being placed.
    const int at = placingIndex();
    const TSignLayer* placing = shapeAt(at);
    const size_t points = placing ? placing->Settings.Points.size() : 0;
    // The list holds the placed points plus the one that follows the mouse, so one point or none
    // means that no click counts yet. Undoing past the first click leads here, and without the
    // reset the next move would go on dragging a point that is gone.
    if (points <= 1 && editing_.placingPoint()) editing_.reset();
    // The hint is for the click that places the first point.
    if (points != 1) hintOnDisplay_ = false;
    if (placing) {
        setDisplayCursor(ShapeCursor::Cross);
    } else if (cursor_ == ShapeCursor::Cross) {
        // Only the cross is taken back; a cursor set by hovering over a shape stays through
        // unrelated document changes.
        setDisplayCursor(ShapeCursor::Default);
    }
}

// The comparison spares a `setCursor()` call on each mouse move. It holds as long as shape cursors
// are set through here, since a direct call on the widget would leave `cursor_` out of date.
void TADD_SIGN_FORM::setDisplayCursor(ShapeCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    displayWidget()->setCursor(CursorOf(cursor));
}

// ---- adding and placing ---------------------------------------------------------------------

void TADD_SIGN_FORM::ADD_Sign_BUTTONClick() {
    // One shape is placed at a time: a shape still being placed is finished first, as far as
    // the display shows it.
    if (const int at = placingIndex(); at >= 0) finishPlacing(at, true);
    // Finishing the previous shape can select it and give it handles, so the state and the handles
    // are cleared after that and before the new layer is added.
    editing_.reset();
    ClearShapeSelection(document().layers());
    addLayer(NewShapeToPlace(controls_.Kind, ShapeDefaultsFrom(controls_)));
    setDisplayCursor(ShapeCursor::Cross);
}

bool TADD_SIGN_FORM::displayMouse(QMouseEvent* event, QPoint framePoint) {
    // The display is this editor's own: nothing of the frame's picking applies to shapes.
    if (editorFrame().isNull()) return true;
    // Points are design pixels; the display shows the design scaled for the video.
    const QPoint pt = designPointOf(framePoint);
    // Asked again for each event, as undo may start or end placing between two of them. While a
    // shape is being placed, no other shape can be picked.
    if (const int at = placingIndex(); at >= 0)
        placingMouse(event, pt, at);
    else
        pickingMouse(event, pt);
    return true;
}

// `index` must come from `placingIndex()`, because the shape is dereferenced without a test.
// `shape` is read only before an edit; the edits themselves work on the layer passed to the
// lambda.
void TADD_SIGN_FORM::placingMouse(QMouseEvent* event, QPoint pt, int index) {
    const QSize frame = designFrameSize();
    TSignLayer& shape = *shapeAt(index);
    const bool byCorners = shape.ShapeKind == skRectangle || shape.ShapeKind == skCircle;
    switch (event->type()) {
        case QEvent::MouseMove: {
            // The hint is for the first shape of the program's run, in whichever window.
            if (!HintShown && shape.Settings.Points.size() == 1 && index == 0 &&
                selectedLayer() >= 0) {
                // The flag stays set, so the hint appears once. It remains on the display until
                // the number of points is no longer 1, when `afterDocumentChange()` clears it.
                HintShown = true;
                hintOnDisplay_ = true;
                displayWidget()->update();
            }
            // Compares the last point with the mouse position in fixed-point form, so a move that
            // would leave the point where it is makes no edit. Before the first click
            // `placingPoint()` is false, and moves change nothing.
            const TArrayOfFixedPoint& pts = shape.Settings.Points;
            const QPoint at = IntoFrame(pt, frame);
            if (!editing_.placingPoint() || pts.empty() ||
                pts.back() == TFixedPoint{ToFixed(at.x()), ToFixed(at.y())})
                return;
            editShape(
                index, QStringLiteral("Draw"),
                [&](TSignLayer& l) { editing_.followMouse(l, pt, frame); }, kPlaceKey);
            return;
        }
        // Qt sends press, release, double click, release, so the first click has already placed a
        // point when this arrives. For a line clicked at A and B and double-clicked at C, the
        // first press places C and this event ends the line there.
        case QEvent::MouseButtonDblClick:
            // A double click ends a line or a curve where the first of its clicks put the last
            // point; the corners of a rectangle or an ellipse are clicks like any other.
            if (event->button() == Qt::LeftButton && !byCorners && editing_.placingPoint()) {
                finishPlacing(index);
                return;
            }
            // What remains counts as an ordinary press: a quick second corner, the right button,
            // or a double click before any point has been placed.
            [[fallthrough]];
        case QEvent::MouseButtonPress:
            if (event->button() == Qt::RightButton) {
                finishPlacing(index);
            } else if (event->button() == Qt::LeftButton) {
                // Set from inside the edit, because `placePoint()` alone knows whether this click
                // completed the shape.
                bool finished = false;
                editShape(
                    index, QStringLiteral("Draw"),
                    [&](TSignLayer& l) { finished = editing_.placePoint(l, pt, frame); },
                    kPlaceKey);
                if (finished) {
                    // Ends the run of `kPlaceKey` edits, so that the next shape's points do not
                    // merge into this one. The row is selected after that, since
                    // `loadLayerControls()` gives handles only to a shape that is no longer
                    // `Drawing`.
                    document().closeMerge();
                    SelectRow(index);
                    RefreshPreview();
                }
            }
            return;
        case QEvent::MouseButtonRelease:
            // A rectangle or an ellipse may be dragged out from corner to corner.
            if (event->button() == Qt::LeftButton && editing_.cornerDraggedTo(shape, pt, frame)) {
                // Reached when `cornerDraggedTo()` accepts the release as the second corner. After
                // a plain click it does not, and the shape waits for another click.
                editShape(
                    index, QStringLiteral("Draw"),
                    [&](TSignLayer& l) { editing_.releasePoint(l, pt, frame); }, kPlaceKey);
                document().closeMerge();
                SelectRow(index);
                RefreshPreview();
            }
            return;
        default:
            return;
    }
}

// Ends placing in one of two ways: the shape is kept, completed and selected, or its layer is
// removed. Both close the merge run, and the preview is redrawn in either case.
void TADD_SIGN_FORM::finishPlacing(int index, bool keepDrawn) {
    TSignLayer* shape = shapeAt(index);
    if (!shape) return;
    const QSize frame = designFrameSize();
    // The last point follows the mouse and goes unless the shape needs it; what is left must
    // make the shape.
    if (editing_.keepsOnFinish(*shape, keepDrawn)) {
        editShape(
            index, QStringLiteral("Draw"),
            [&](TSignLayer& l) { editing_.finishPlacing(l, frame, keepDrawn); }, kPlaceKey);
        document().closeMerge();
        SelectRow(index);
    } else {
        // The placing state is dropped before the layer it belongs to is removed.
        editing_.reset();
        document().closeMerge();
        document().removeLayer(index);
        // The removed layer was the one being worked on, so the selection moves to the first row,
        // or to -1 when the list is now empty.
        if (document().count() > 0)
            SelectRow(0);
        else
            setSelectedLayer(-1);
    }
    RefreshPreview();
}

// Returns true for a key that was used up here and false for one that others may handle. While a
// shape is being placed, keys act on its points; otherwise the arrows move the selected shape.
bool TADD_SIGN_FORM::editorKey(QKeyEvent* event) {
    const int at = placingIndex();
    const int key = event->key();
    if (at >= 0) {
        switch (key) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Before the first click there is nothing to finish.
                if (editing_.placingPoint()) finishPlacing(at);
                // The key is used up even when there was nothing to finish, so it does not pass on
                // to other handlers.
                return true;
            case Qt::Key_Delete: {
                const TSignLayer* shape = shapeAt(at);
                // Delete takes back the last placed point, not the layer. With fewer than two
                // points none has been placed, so the key is swallowed without an edit.
                if (shape->Settings.Points.size() >= 2) {
                    editShape(
                        at, QStringLiteral("Draw"),
                        [](TSignLayer& l) { ShapeEditing::removeLastPlaced(l); }, kPlaceKey);
                }
                return true;
            }
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                return true;  // the shape has no place yet to be moved from
            default:
                return false;
        }
    }
    // Each press moves the shape by 1 in one direction; y grows downwards, so Up is -1.
    switch (key) {
        case Qt::Key_Left:
            nudgeShape(-1, 0);
            return true;
        case Qt::Key_Right:
            nudgeShape(1, 0);
            return true;
        case Qt::Key_Up:
            nudgeShape(0, -1);
            return true;
        case Qt::Key_Down:
            nudgeShape(0, 1);
            return true;
        default:
            return false;
    }
}

// A key that `editorKey()` declines goes on to the frame's filter, so digits can still be typed
// into a spin box during placing, while Return there finishes the shape.
bool TADD_SIGN_FORM::eventFilter(QObject* watched, QEvent* event) {
    // While a shape is being placed its keys reach the editor from every control.
    if (event->type() == QEvent::KeyPress && placing() && editorKey(static_cast<QKeyEvent*>(event)))
        return true;
    return EditorFrameForm::eventFilter(watched, event);
}

// ---- picking and dragging -----------------------------------------------------------------

void TADD_SIGN_FORM::pickingMouse(QMouseEvent* event, QPoint pt) {
    const QSize frame = designFrameSize();
    // While `frozen()` holds, picking and hovering are limited to the selected layer; -1 means no
    // limit.
    const int only = frozen() ? selectedLayer() : -1;
    TSignLayer* selected = dynamic_cast<TSignLayer*>(ownLayer());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it is handled as one. Otherwise
        // a drag begun on a quick second click would not start.
        case QEvent::MouseButtonDblClick: {
            // Closes any open run first, so that this drag does not merge with an earlier drag or
            // with nudges.
            document().closeMerge();
            const bool left = event->button() == Qt::LeftButton;
            const int hit = editing_.press(document().layers(), selected, pt, frame, only, left);
            if (hit >= 0) SelectRow(hit);
            if (editing_.grab() != ShapeGrab::None) {
                setDragging(true);
                // Records the starting point, so that a first move event at the same place makes
                // no edit.
                LastMouse = IntoFrame(pt, frame);
            }
            RefreshPreview();
            return;
        }
        case QEvent::MouseMove: {
            if (!dragging() || editing_.grab() == ShapeGrab::None) {
                setDisplayCursor(ShapeEditing::hoverCursor(document().layers(), selected, pt,
                                                           frame.width(), only));
                return;
            }
            // Looked up again on each move, because the press may have selected another row. Moves
            // that come down to the same frame position as the last one are dropped.
            const int index = selectedOwnLayer();
            const QPoint at = IntoFrame(pt, frame);
            if (index < 0 || at == LastMouse) return;
            LastMouse = at;
            const bool shift = event->modifiers() & Qt::ShiftModifier;
            const bool point = editing_.grab() == ShapeGrab::Point;
            editShape(
                index, point ? QStringLiteral("Move point") : QStringLiteral("Move"),
                [&](TSignLayer& l) { editing_.dragMove(l, pt, shift, frame); }, kShapeDragKey);
            // The layer is fetched again after the edit so that the values are the moved ones.
            // Dragging a single point does not report a position.
            if (!point) showPosition(shapeAt(index)->Settings.X, shapeAt(index)->Settings.Y);
            return;
        }
        case QEvent::MouseButtonRelease:
            // A release that ends no drag is ignored and leaves an open merge run open.
            if (editing_.grab() == ShapeGrab::None && !dragging()) return;
            editing_.release();
            setDragging(false);
            AxisLock = false;
            document().closeMerge();
            return;
        default:
            return;
    }
}

void TADD_SIGN_FORM::nudgeShape(int dx, int dy) {
    const TSignLayer* shape = dynamic_cast<const TSignLayer*>(ownLayer());
    const QSize frame = designFrameSize();
    // Without a selected shape, with one still being placed, or with an empty frame, there is
    // nothing to move and no edit is made.
    if (!shape || shape->Drawing || frame.isEmpty()) return;
    editSelected(
        QStringLiteral("Move"),
        [=](TLayer& l) { MoveShapeBy(static_cast<TSignLayer&>(l), dx, dy, frame); },
        kShapeNudgeKey);
    showPosition(shape->Settings.X, shape->Settings.Y);
}

// ---- closing and the display's marks ------------------------------------------------------

void TADD_SIGN_FORM::editorClosing() {
    // A shape left half placed would keep its placing border in the main window's preview;
    // it is finished as far as the display showed it.
    if (const int at = placingIndex(); at >= 0) finishPlacing(at, true);
    editing_.reset();
    setDragging(false);
    hintOnDisplay_ = false;
    // Comes after `finishPlacing()`, which may have just selected the shape and given it handles.
    ClearShapeSelection(document().layers());
    setDisplayCursor(ShapeCursor::Default);
}

void TADD_SIGN_FORM::paintDisplay(QPainter& painter) {
    if (!hintOnDisplay_) return;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);  // 12 points
    f.setBold(true);
    painter.setFont(f);
    const QString lines[] = {QStringLiteral("1: Left click to start creating a shape."),
                             QStringLiteral("2: Right click to finish.")};
    // A black shadow one pixel down and right keeps the white text readable on any picture.
    const struct {
        QColor colour;
        int offset;
    } passes[] = {{Qt::black, 1}, {Qt::white, 0}};
    // The shadow pass must come first so that white covers black. The second line, for example, is
    // drawn in black at (101, 181) and then in white at (100, 180).
    for (const auto& pass : passes) {
        painter.setPen(pass.colour);
        for (int i = 0; i < 2; ++i) {
            painter.drawText(QRect(100 + pass.offset, 160 + 20 * i + pass.offset, 380, 20),
                             Qt::AlignLeft | Qt::AlignTop, lines[i]);
        }
    }
}

// The "Shape" editor: places lines, curves, rectangles and ellipses point by point on the
// display of the shared editor frame, picks shapes and drags them or single points, and edits
// their colours, line width, arrow head, closing and fill. What the mouse and the keys do to a
// shape is in shape_editing.h; this window maps its events there and sends every change of a
// layer through the watermark document.
#pragma once

#include <QColor>
#include <functional>

#include "editors/editor_frame.h"
#include "editors/shape_editing.h"

class ColourSwatch;
class QCheckBox;
class QRadioButton;
class TSignLayer;

class TADD_SIGN_FORM : public EditorFrameForm {
    Q_OBJECT
  public:
    // The option controls, for tests that drive them like a user.
    enum class Check { LineArrow, LineClose, LineFill, CurveArrow, RectFill, CircleFill };
    enum class Spin { LineArrowSize, CurveArrowSize, LineWidth };
    enum class Swatch { LineFill, RectFill, CircleFill, Draw };

    explicit TADD_SIGN_FORM(const EditorContext& context, QWidget* parent = nullptr);
    ~TADD_SIGN_FORM() override;

    // The controls' handlers.
    void ADD_Sign_BUTTONClick();
    void chooseKind(int32_t shapeKind);
    void setCheck(Check which, bool on);
    void setSpin(Spin which, int value);
    // Opens the colour dialog for a swatch (a left click on it).
    void pickColour(Swatch which);

    // The option controls as the widgets show them: values, colours and enabled states.
    ShapeControls shownControls() const;
    // A shape is being placed: the display shows the cross cursor.
    bool placing() const { return placingIndex() >= 0; }
    // The two drawing hint lines are on the display.
    bool hintOnDisplay() const { return hintOnDisplay_; }
    // X and Y of the selected shape (the hidden position boxes).
    double xValue() const { return signX_; }
    double yValue() const { return signY_; }

  protected:
    void loadLayerControls(int index) override;
    void loadKeyControls(int index, int key) override;
    void showPosition(double x, double y) override;
    bool displayMouse(QMouseEvent* event, QPoint framePoint) override;
    bool editorKey(QKeyEvent* event) override;
    void editorClosing() override;
    void rowSelected(int row) override;
    void paintDisplay(QPainter& painter) override;
    void paintPanel(QPainter& p) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The drawing hint was shown in this run of the program (the window lives as long).
    bool HintShown = false;
    enum MergeKeys {
        kPlaceKey = kFirstEditorMergeKey,  // placing one shape, from Add to its end
        kShapeDragKey,
        kShapeNudgeKey,
        kLineArrowSizeKey,
        kCurveArrowSizeKey,
        kLineWidthKey
    };

    // Index of the shape being placed (`Drawing` set), -1 when none.
    int placingIndex() const;
    TSignLayer* shapeAt(int index) const;
    // Changes the shape at `index` through the document.
    void editShape(int index, const QString& what, const std::function<void(TSignLayer&)>& change,
                   int mergeKey = 0);
    // Changes the selected shape when it is of `shapeKind` (-1: any kind), not while the
    // controls are being filled.
    void editSelectedShape(int shapeKind, const QString& what,
                           const std::function<void(TMySign_LAYER&)>& change, int mergeKey = 0);

    void placingMouse(QMouseEvent* event, QPoint pt, int index);
    // See ShapeEditing::finishPlacing for `keepDrawn`.
    void finishPlacing(int index, bool keepDrawn = false);
    void pickingMouse(QMouseEvent* event, QPoint pt);
    void nudgeShape(int dx, int dy);
    void afterDocumentChange();
    void setDisplayCursor(ShapeCursor cursor);

    // The widgets show controls_.
    void showControls();
    void kindChosen(int32_t kind);
    void checkToggled(Check which, bool on);
    void spinChanged(Spin which, int value);

    ShapeControls controls_;
    ShapeEditing editing_;
    ShapeCursor cursor_ = ShapeCursor::Default;
    bool syncing_ = false;  // the widgets are being set from controls_
    bool hintOnDisplay_ = false;
    double signX_ = 50;
    double signY_ = 50;

    QRadioButton* line_radio = nullptr;
    QRadioButton* BZ_RADIO = nullptr;
    QRadioButton* R_RADIO = nullptr;
    QRadioButton* CIR_RADIO = nullptr;
    QCheckBox* line_arrow = nullptr;
    QSpinBox* line_arrow_size = nullptr;
    QCheckBox* line_close = nullptr;
    QCheckBox* line_fill = nullptr;
    ColourSwatch* line_color = nullptr;
    QCheckBox* curve_arrow = nullptr;
    QSpinBox* curve_arrow_size = nullptr;
    QCheckBox* R_FILL = nullptr;
    ColourSwatch* R_FILLCOLOR = nullptr;
    QCheckBox* CIR_FILL = nullptr;
    ColourSwatch* CIR_FILLCOLOR = nullptr;
    ColourSwatch* DRAW_COLOR = nullptr;
    QSpinBox* LINE_WIDTH = nullptr;
};

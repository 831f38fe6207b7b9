// The look the editor windows share on the dark skin: the style of the stock controls,
// captions, the time line's scroll bar and the knob grooves the background carries.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <Qt>
#include <functional>

#include "layers/layer.h"

class QLabel;
class QPainter;

namespace editor_look {

QString StyleSheet();
QString HorizontalScrollBarStyle();

// A caption on the background at `r`.
QLabel* Caption(const QString& text, QWidget* parent, const QRect& r,
                Qt::Alignment align = Qt::AlignLeft);

// A groove for a knob or bar; filled in the accent colour up to `filledTo` (window x) when
// it is not negative.
void PaintGroove(QPainter& p, const QRect& track, int filledTo = -1);

// A section heading painted on the background, with a thin rule after it.
void PaintSection(QPainter& p, const QRect& r, const QString& title);

// Colour values of the layers (0x00BBGGRR) and of the colour dialog.
QColor ColourOf(TColor c);
TColor TColorOf(const QColor& c);

}  // namespace editor_look

// A colour sample that opens the colour dialog when clicked; dimmed while disabled.
class ColourSwatch : public QWidget {
  public:
    ColourSwatch(const QColor& colour, QWidget* parent);
    QColor colour() const { return colour_; }
    void setColour(const QColor& c);
    // Runs on the left button's release over the swatch.
    std::function<void()> clicked;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QColor colour_;
};

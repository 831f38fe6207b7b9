// The look the editor windows share on the dark skin: the style of the stock controls,
// captions, the time line's scroll bar and the knob grooves the background carries.
#pragma once

#include <QRect>
#include <QString>
#include <Qt>

class QLabel;
class QPainter;
class QWidget;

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

}  // namespace editor_look

// Style sheet shared by the output, options and about windows.
#include "ui/skin/form_style.h"

#include <QLabel>
#include <QPainter>

#include "ui/skin/skin.h"

namespace form_look {

// Gives stock Qt controls the look of the painted windows. The style sheet does most of the work,
// with its main colours taken from the skin palette and the secondary greys written in place.
// ListBox adds the arrow that the sheet leaves out, and Caption places labels at fixed
// coordinates, which get their text colour from the sheet's QLabel rule once a window has set it.
QString FormStyleSheet() {
    const QString text = skin::kText.name();
    const QString accent = skin::kAccent.name();
    // One arg call fills all four markers: %1 text, %2 accent, %3 the ground of fields, %4 text on
    // the accent. The checked indicator rule wins over the plain one that follows it because a
    // rule with a state is more specific. The spin box arrows are boxes of zero size whose
    // transparent side borders leave a triangle of the third border.
    return QStringLiteral(
               "QLabel, QCheckBox, QRadioButton { color: %1; background: transparent; }"
               "QGroupBox { color: %1; border: 1px solid #4a5260; border-radius: 4px;"
               "  margin-top: 8px; padding-top: 6px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
               "QComboBox, QLineEdit { color: #1f2329; background: %3; border: 1px solid #59616e;"
               "  border-radius: 3px; padding: 1px 4px; min-height: 18px; }"
               "QComboBox { padding: 1px 2px 1px 4px; }"
               "QComboBox::drop-down { width: 18px; border: none; }"
               "QComboBox:disabled, QLineEdit:disabled { color: #3a414c; background: #9aa1ab; }"
               "QComboBox QAbstractItemView { color: #1f2329; background: %3;"
               "  selection-background-color: %2; selection-color: %4; }"
               "QCheckBox::indicator:checked, QRadioButton::indicator:checked {"
               "  background: %2; border: 1px solid %2; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 12px; height: 12px;"
               "  border: 1px solid #8a93a0; background: #e4e6ea; }"
               "QRadioButton::indicator { border-radius: 7px; }"
               "QProgressBar { color: #1f2329; background: #e4e6ea; border: 1px solid #59616e;"
               "  border-radius: 3px; text-align: center; }"
               "QProgressBar::chunk { background: %2; border-radius: 2px; }"
               "QAbstractSpinBox { color: #1f2329; background: %3; border: 1px solid #59616e;"
               "  border-radius: 3px; padding: 0 14px 0 2px;"
               "  selection-background-color: %2; selection-color: %4; }"
               "QAbstractSpinBox:disabled { color: #7d8590; background: #9aa1ab; }"
               "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {"
               "  width: 13px; border-left: 1px solid #8a93a0; background: #cfd3d9; }"
               "QAbstractSpinBox::up-button { subcontrol-position: top right; }"
               "QAbstractSpinBox::down-button { subcontrol-position: bottom right; }"
               "QAbstractSpinBox::up-arrow { image: none; width: 0; height: 0;"
               "  border-left: 3px solid transparent; border-right: 3px solid transparent;"
               "  border-bottom: 4px solid #3a404a; }"
               "QAbstractSpinBox::down-arrow { image: none; width: 0; height: 0;"
               "  border-left: 3px solid transparent; border-right: 3px solid transparent;"
               "  border-top: 4px solid #3a404a; }")
        .arg(text, accent, skin::kListRow.name(), skin::kOnAccent.name());
}

void ListBox::paintEvent(QPaintEvent* e) {
    // The stock painting comes first, as it would otherwise cover the arrow.
    QComboBox::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor arrow = isEnabled() ? skin::kDarkText : QColor(0x59, 0x61, 0x6e);
    // About the middle of the 18-pixel drop-down part set in the style sheet: in a box 120 wide
    // the arrow spans 106.5 to 114.5.
    const QPointF c(width() - 9.5, height() / 2.0 + 1);
    QPolygonF down;
    down << QPointF(c.x() - 4, c.y() - 2.5) << QPointF(c.x() + 4, c.y() - 2.5)
         << QPointF(c.x(), c.y() + 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    p.drawPolygon(down);
}

QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    // The parent owns the label and deletes it. A label added to a parent that is already visible
    // stays hidden until it is shown.
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

}  // namespace form_look

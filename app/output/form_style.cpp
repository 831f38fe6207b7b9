// Style sheet shared by the output, options and about windows.
#include "output/form_style.h"

#include <QLabel>

#include "ui/skin/skin.h"

namespace output_look {

// Builds the style sheet for the stock controls from three skin colours and makes the plain labels
// placed beside them. Set on a window, the sheet also reaches the window's child controls.
QString FormStyleSheet() {
    const QString text = skin::kText.name();
    const QString accent = skin::kAccent.name();
    // %1 is the text colour, %2 the accent and %3 the field background. The :checked rule wins
    // over the plain indicator rule below it because it is more specific. A radio indicator is 12
    // + 1 + 1 = 14 pixels wide with its border, so radius 7 makes it round.
    return QStringLiteral(
               "QLabel, QCheckBox, QRadioButton { color: %1; background: transparent; }"
               "QGroupBox { color: %1; border: 1px solid #4a5260; border-radius: 4px;"
               "  margin-top: 8px; padding-top: 6px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
               "QComboBox, QLineEdit { color: #1f2329; background: %3; border: 1px solid #59616e;"
               "  border-radius: 3px; padding: 1px 4px; min-height: 18px; }"
               "QComboBox:disabled, QLineEdit:disabled { color: #7d8590; background: #9aa1ab; }"
               "QComboBox QAbstractItemView { color: #1f2329; background: %3;"
               "  selection-background-color: %2; selection-color: white; }"
               "QCheckBox::indicator:checked, QRadioButton::indicator:checked {"
               "  background: %2; border: 1px solid %2; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 12px; height: 12px;"
               "  border: 1px solid #8a93a0; background: #e4e6ea; }"
               "QRadioButton::indicator { border-radius: 7px; }"
               "QProgressBar { color: #1f2329; background: #e4e6ea; border: 1px solid #59616e;"
               "  border-radius: 3px; text-align: center; }"
               "QProgressBar::chunk { background: %2; border-radius: 2px; }")
        .arg(text, accent, skin::kListRow.name());
}

// The parent owns the label and deletes it.
QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

}  // namespace output_look

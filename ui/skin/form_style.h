// The look of the stock controls (lists, edit boxes, check boxes, progress bars) on the
// painted dark windows: the output, options and about windows and the editors.
#pragma once

#include <QComboBox>
#include <QString>

class QLabel;
class QWidget;

namespace form_look {

// A drop-down list with the narrow arrow part the style sheet gives it, so that the longest
// entries ("Keep Original") fit; the arrow is painted here.
class ListBox : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent* e) override;
};

QString FormStyleSheet();

// A caption label in the product's text colour at (x, y).
QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w = 120, int h = 20);

}  // namespace form_look

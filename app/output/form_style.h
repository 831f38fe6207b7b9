// The look of the stock controls (lists, edit boxes, check boxes, progress bars) on the
// painted dark windows of the output, options and about windows.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace output_look {

QString FormStyleSheet();

// A caption label in the product's text colour at (x, y).
QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w = 120, int h = 20);

}  // namespace output_look

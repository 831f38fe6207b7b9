// The editors' layer list: one row of 46 pixels for every layer of the document, drawn from
// the layers (the eye, the kind, the text or the picture), with the editor's selected row
// highlighted when it is of the editor's kind. Says which row the mouse pressed and whether on
// the eye; what that does is the editor's.
#pragma once

#include <QWidget>

class QScrollBar;
class WatermarkDocument;

class EditorLayerList : public QWidget {
    Q_OBJECT
  public:
    EditorLayerList(const WatermarkDocument& document, int layerKind, QWidget* parent = nullptr);

    // The row drawn selected (-1 none).
    int selectedRow() const { return selected_; }
    void setSelectedRow(int row);
    // The scroll range for the current row count; the bar shows only when rows overflow.
    void refresh();
    // Scrolls `row` into view.
    void showRow(int row);

  signals:
    void rowPressed(int row, bool onEye);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    int rowWidth() const;
    int scroll() const;
    void paintRow(QPainter& p, int row, const QRect& r);

    const WatermarkDocument& doc_;
    const int kind_;
    QScrollBar* bar_ = nullptr;
    int selected_ = -1;
};

// The editors' display: the still with the layers drawn on it, fitted into the box keeping its
// proportions (nearest neighbour, on black), and the editor's marks over it. Mouse events come
// out with the point in frame pixels; what they mean is the editor's.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

class QMouseEvent;

class EditorDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit EditorDisplay(QWidget* parent = nullptr);

    void setFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }
    // Painted after the still, in display coordinates.
    std::function<void(QPainter&)> paintOver;

    // The display point of a frame point, and the frame point under a display point.
    QPoint displayPointOf(QPoint framePoint) const;
    QPoint framePointOf(QPointF displayPoint) const;

  signals:
    void mousePressed(QMouseEvent* event, QPoint framePoint);
    void mouseMoved(QMouseEvent* event, QPoint framePoint);
    void mouseReleased(QMouseEvent* event, QPoint framePoint);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QImage frame_;
};

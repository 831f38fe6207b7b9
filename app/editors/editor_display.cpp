/*
 * Shows the frame given to setFrame fitted on a black ground and sends mouse events on with their
 * position in frame pixels. Both conversions and the painting start from the widget's present size
 * and the frame's, so nothing stored has to be refreshed after a resize.
 */
#include "editors/editor_display.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "editors/editor_math.h"

using editor_math::DisplayToFrame;
using editor_math::FrameRectInDisplay;

EditorDisplay::EditorDisplay(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Qt then clears nothing beforehand, so paintEvent has to cover the whole widget, which its
    // black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EditorDisplay::setFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

QPoint EditorDisplay::displayPointOf(QPoint framePoint) const {
    const QSize frame = frame_.size();
    const QRect r = FrameRectInDisplay(size(), frame);
    // Without a frame the divisions below would divide by zero.
    if (frame.isEmpty()) return r.topLeft();
    return QPoint(r.x() + int(std::lround((framePoint.x() + 0.0) * r.width() / frame.width())),
                  r.y() + int(std::lround((framePoint.y() + 0.0) * r.height() / frame.height())));
}

QPoint EditorDisplay::framePointOf(QPointF displayPoint) const {
    return DisplayToFrame(displayPoint, size(), frame_.size());
}

void EditorDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (frame_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(FrameRectInDisplay(size(), frame_.size()), frame_);
    // Skipped while there is no frame.
    if (paintOver) paintOver(p);
}

void EditorDisplay::mousePressEvent(QMouseEvent* e) {
    emit mousePressed(e, framePointOf(e->position()));
}
void EditorDisplay::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved(e, framePointOf(e->position()));
}
void EditorDisplay::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseReleased(e, framePointOf(e->position()));
}

#include "editors/editor_knob.h"

#include <QMouseEvent>

#include "ui/skin/skin.h"

EditorKnob::EditorKnob(skin::SliderPart* knob, std::function<int(int, int)> next, QObject* parent)
    : QObject(parent), knob_(knob), next_(std::move(next)) {
    knob_->installEventFilter(this);
}

int EditorKnob::left() const { return knob_->x(); }

void EditorKnob::setLeft(int left) { knob_->move(left, knob_->y()); }

void EditorKnob::drag(int dx) {
    const QPoint start = knob_->mapToGlobal(QPoint(6, 6));
    const struct {
        QEvent::Type type;
        int at;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
    } steps[] = {{QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton},
                 {QEvent::MouseMove, dx, Qt::NoButton, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, dx, Qt::LeftButton, Qt::NoButton}};
    for (const auto& s : steps) {
        QMouseEvent e(s.type, QPointF(6 + s.at, 6), QPointF(start + QPoint(s.at, 0)), s.button,
                      s.buttons, Qt::NoModifier);
        eventFilter(knob_, &e);
    }
}

bool EditorKnob::eventFilter(QObject* watched, QEvent* event) {
    if (watched != knob_) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    const int x = int(e->globalPosition().x());
    if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
        held_ = true;
        lastX_ = x;
        emit pressed();
    } else if (type == QEvent::MouseMove && held_ && (!mayMove || mayMove())) {
        const int dx = x - lastX_;
        lastX_ = x;
        const int to = next_(left(), dx);
        if (to != left()) {
            setLeft(to);
            emit moved(to);
        }
    } else if (type == QEvent::MouseButtonRelease && held_ && e->button() == Qt::LeftButton) {
        held_ = false;
        emit released();
    }
    return true;
}

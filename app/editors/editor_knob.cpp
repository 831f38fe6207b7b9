/*
 * Turns mouse, wheel, key and typed input on a slider part into press, move and release signals.
 * An event filter on the knob takes the raw events. A wheel notch, an arrow key or a typed value
 * becomes a pixel distance, sent as synthetic mouse events through the same filter as a real drag.
 * The caller's rule decides where each move ends, and the value box lives from opening until
 * Enter, Escape or loss of focus.
 */
#include "editors/editor_knob.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "ui/skin/skin.h"

EditorKnob::EditorKnob(skin::SliderPart* knob, std::function<int(int, int)> next, QObject* parent)
    : QObject(parent), knob_(knob), next_(std::move(next)) {
    knob_->installEventFilter(this);
    knob_->setFocusPolicy(Qt::StrongFocus);
}

void EditorKnob::setName(const QString& name) {
    if (knob_->accessibleName().isEmpty()) knob_->setAccessibleName(name);
    if (knob_->toolTip().isEmpty()) knob_->setToolTip(name);
}

// minValue must not exceed maxValue, because std::clamp in takeTypedValue requires ordered bounds.
void EditorKnob::setValues(std::function<int(int)> valueOf, std::function<int(int)> leftOf,
                           int minValue, int maxValue) {
    valueOf_ = std::move(valueOf);
    leftOf_ = std::move(leftOf);
    minValue_ = minValue;
    maxValue_ = maxValue;
}

void EditorKnob::step(int pixels) {
    // A zero distance sends no press or release, so a typed value that maps to the knob's present
    // place signals nothing.
    if (pixels != 0) drag(pixels);
}

void EditorKnob::openValueBox() {
    if (!valueOf_ || !leftOf_ || !knob_->parentWidget()) return;
    if (!box_) {
        // The box is a sibling of the knob, since a child would be clipped to the knob's own
        // rectangle.
        box_ = new QLineEdit(knob_->parentWidget());
        box_->setAccessibleName(knob_->accessibleName());
        box_->setToolTip(QStringLiteral("%1 to %2, Enter takes it, Escape cancels")
                             .arg(minValue_)
                             .arg(maxValue_));
        box_->installEventFilter(this);
    }
    const QRect at = knob_->geometry();
    box_->setGeometry(at.center().x() - 25, at.center().y() - 10, 50, 20);
    box_->setText(QString::number(valueOf_(left())));
    box_->selectAll();
    box_->show();
    box_->raise();
    box_->setFocus(Qt::OtherFocusReason);
}

void EditorKnob::takeTypedValue() {
    bool ok = false;
    const int typed = box_ ? box_->text().trimmed().toInt(&ok) : 0;
    // The text is read first because this clears box_. Empty, non-numeric or overflowing text
    // leaves ok false and the knob untouched; in a range of 0 to 100, a typed 150 counts as 100.
    closeValueBox();
    if (!ok) return;
    const int value = std::clamp(typed, minValue_, maxValue_);
    step(leftOf_(value) - left());
}

void EditorKnob::closeValueBox() {
    if (!box_) return;
    QLineEdit* box = box_;
    // Cleared before hide(), because hiding the focused box sends FocusOut and the filter would
    // enter here again. Deletion is deferred since this can run inside the box's own event
    // handling.
    box_ = nullptr;
    box->hide();
    box->deleteLater();
    knob_->setFocus(Qt::OtherFocusReason);
}

int EditorKnob::left() const { return knob_->x(); }

void EditorKnob::setLeft(int left) { knob_->move(left, knob_->y()); }

void EditorKnob::drag(int dx) {
    // Taken once, before the knob moves: the filter compares only global x, so the move step
    // yields exactly dx.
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
    const QEvent::Type type = event->type();
    if (box_ && watched == box_) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                takeTypedValue();
                return true;
            }
            if (key == Qt::Key_Escape) {
                closeValueBox();
                return true;
            }
        } else if (type == QEvent::FocusOut) {
            closeValueBox();  // leaving the box is no Enter
        }
        return false;
    }
    if (watched != knob_) return false;
    if (type == QEvent::Wheel) {
        // One notch (120 eighths of a degree, gathered from finer wheels) is one step.
        wheelAngle_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Three deltas of 50 add up to 150, which makes one step and leaves 30 for the next event.
        while (wheelAngle_ >= 120 || wheelAngle_ <= -120) {
            const int notch = wheelAngle_ > 0 ? 1 : -1;
            wheelAngle_ -= notch * 120;
            step(notch);
        }
        return true;
    }
    if (type == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        const int by = (e->modifiers() & Qt::ShiftModifier) ? 10 : 1;
        switch (e->key()) {
            case Qt::Key_Left:
            case Qt::Key_Down:
                step(-by);
                return true;
            case Qt::Key_Right:
            case Qt::Key_Up:
                step(by);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                openValueBox();
                return true;
            default:
                return false;
        }
    }
    // Qt sends press, release, double-click, release. The double-click does not set held_, so the
    // last release emits nothing.
    if (type == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) openValueBox();
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // Global, because the knob moves under the mouse and local positions would shift with it.
    const int x = int(e->globalPosition().x());
    if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
        held_ = true;
        lastX_ = x;
        emit pressed();
    } else if (type == QEvent::MouseMove && held_ && (!mayMove || mayMove())) {
        const int dx = x - lastX_;
        // Advances even when next_ stops the knob at a limit, so turning back moves it at once
        // instead of first undoing the overshoot.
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

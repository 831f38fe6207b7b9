// Whether a screen reader can name every button of a window.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace testing_support {

// The buttons `window` shows a screen reader would find no name for,
// or that show a picture only and have no tooltip either: each by its class and place.
inline QStringList UnnamedButtons(QWidget* window) {
    QStringList out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
        const bool pictureOnly = b->text().trimmed().isEmpty();
        if (name.isEmpty() || (pictureOnly && b->toolTip().isEmpty()))
            out << QStringLiteral("%1 %2 at %3,%4")
                       .arg(QString::fromLatin1(b->metaObject()->className()), b->objectName())
                       .arg(b->x())
                       .arg(b->y());
    }
    return out;
}

}  // namespace testing_support

// Opening things the way the desktop does.
#include "platform/shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

namespace {

QUrl ToUrl(const QString& target) {
    // Absolute paths go first, so that "#", "?" or "%" in a file name stays part of the name
    // instead of being parsed as URL syntax.
    if (target.startsWith('/')) return QUrl::fromLocalFile(target);
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) return url;
    // No scheme, as in "notes.txt": a path relative to the current folder.
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

}  // namespace

bool ShellOpen(const QString& target) {
    if (target.isEmpty()) return false;
    return QDesktopServices::openUrl(ToUrl(target));
}

bool ShowInFolder(const QString& filePath) {
    const QFileInfo info(filePath);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && info.exists()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        // Waits up to 3 seconds; an error or a timeout falls through to opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
    }
    // A folder is opened itself. For a file, even one that no longer exists, it is the parent.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace platform

// Restart and shut-down through logind.
#include "platform/power.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform {

namespace {

bool callLogin(const QString& method, QString* error) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (error) *error = QStringLiteral("The system bus is not available.");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), method);
    // Not interactive: the user asked for it in the program already, and a password prompt
    // would stall an unattended run.
    call << false;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error) *error = reply.errorMessage();
        return false;
    }
    return true;
}

}  // namespace

bool LoginPower::restart(QString* error) { return callLogin(QStringLiteral("Reboot"), error); }

bool LoginPower::shutDown(QString* error) { return callLogin(QStringLiteral("PowerOff"), error); }

}  // namespace platform

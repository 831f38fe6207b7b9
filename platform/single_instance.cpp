// One running main program per user.
#include "platform/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace platform {

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

QString SingleInstance::socketPath(const QString& name) {
    // The runtime folder is private to the user; /tmp is shared, so the name carries the
    // user id there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + '/' + name;
    return QDir::tempPath() + '/' + name + '-' + QString::number(getuid());
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), path_(socketPath(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(1000)) {
            probe.write(kActivate);
            probe.waitForBytesWritten(1000);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answered: a socket file left by a crashed run is stale.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // Without the socket the guard cannot work, but the program still can.
        server_.reset();
        return true;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            auto readRequest = [this, s] {
                if (s->readAll().contains("activate")) emit activateRequested();
            };
            connect(s, &QLocalSocket::readyRead, this, readRequest);
            if (s->bytesAvailable() > 0) readRequest();
        }
    });
    return true;
}

}  // namespace platform

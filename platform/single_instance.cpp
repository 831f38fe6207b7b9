// One running main program per user.
#include "platform/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

namespace platform {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kOpen = QByteArrayLiteral("open ");
const QByteArray kEnd = QByteArrayLiteral("end");

// One later start's request as it arrives, possibly in pieces.
class Request : public QObject {
  public:
    Request(QLocalSocket* socket, SingleInstance* owner) : QObject(socket), owner_(owner) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            read(socket);
            finish();
            socket->deleteLater();
        });
        read(socket);
    }

  private:
    void read(QLocalSocket* socket) {
        buffer_ += socket->readAll();
        for (qsizetype eol = buffer_.indexOf('\n'); eol >= 0; eol = buffer_.indexOf('\n')) {
            const QByteArray line = buffer_.left(eol);
            buffer_.remove(0, eol + 1);
            if (line == kActivate) {
                activate_ = true;
            } else if (line.startsWith(kOpen)) {
                files_ << QUrl::fromPercentEncoding(line.mid(kOpen.size()));
            } else if (line == kEnd) {
                finish();
            }
        }
    }
    // A request cut short (the later start was killed) still brings the window forward,
    // with the files that arrived whole.
    void finish() {
        if (done_ || !activate_) return;
        done_ = true;
        emit owner_->activateRequested();
        if (!files_.isEmpty()) emit owner_->filesRequested(files_);
    }

    SingleInstance* owner_;
    QByteArray buffer_;
    QStringList files_;
    bool activate_ = false;
    bool done_ = false;
};

}  // namespace

QString SingleInstance::socketPath(const QString& name) {
    // The runtime folder is private to the user; /tmp is shared, so the name carries the
    // user id there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + '/' + name;
    return QDir::tempPath() + '/' + name + '-' + QString::number(getuid());
}

QByteArray SingleInstance::request(const QStringList& files) {
    QByteArray out = kActivate + '\n';
    for (const QString& f : files) out += kOpen + QUrl::toPercentEncoding(f, "/ ") + '\n';
    return out + kEnd + '\n';
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), path_(socketPath(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire(const QStringList& files) {
    {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(1000)) {
            probe.write(request(files));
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
        while (QLocalSocket* s = server_->nextPendingConnection()) new Request(s, this);
    });
    return true;
}

}  // namespace platform

/*
 * Listens on a loopback port, gathers a request up to its blank line and answers from files_ by
 * path, or with 404. Answers with a hold leave their socket and remaining bytes in held_ until
 * release() sends them. Everything runs from Qt signals, so the caller's event loop must turn.
 */
#include "local_http.h"

LocalHttp::LocalHttp() {
    // Port 0 lets the system pick a free port, which url() reads back through serverPort().
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, request] {
                request->append(s->readAll());
                // A request may arrive in pieces, so the buffer grows until the header's end is
                // seen.
                if (!request->contains("\r\n\r\n")) return;
                const QList<QByteArray> first = request->left(request->indexOf("\r\n")).split(' ');
                request->clear();
                s->setProperty("path", first.size() > 1 ? QString::fromUtf8(first[1]) : QString());
                serve(s);
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString LocalHttp::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LocalHttp::serve(QTcpSocket* s) {
    const QString path = s->property("path").toString();
    requested << path;
    if (!files_.contains(path)) {
        s->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        s->disconnectFromHost();
        return;
    }
    const File& f = files_[path];
    QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (f.sendLength)
        head += "Content-Length: " +
                QByteArray::number(f.announced >= 0 ? f.announced : f.body.size()) + "\r\n";
    head += "\r\n";
    if (f.holdAfter >= 0) {
        s->write(head + f.body.left(f.holdAfter));
        // The QPointer turns null if the client's socket is deleted first, and release() then
        // skips the entry.
        held_.append({s, f.body.mid(f.holdAfter)});
        emit holding();
        return;
    }
    s->write(head + (f.stopAfter >= 0 ? f.body.left(f.stopAfter) : f.body));
    s->disconnectFromHost();
}

void LocalHttp::release() {
    for (const Held& h : held_) {
        if (!h.socket) continue;
        h.socket->write(h.rest);
        h.socket->disconnectFromHost();
    }
    held_.clear();
}

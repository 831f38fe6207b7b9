// A small HTTP/1.0 server on 127.0.0.1 for the update tests, serving files from memory with
// the faults a real server can have: no length, a length larger than what it sends, a
// connection dropped half-way, or no answer at all until told.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttp : public QObject {
    Q_OBJECT
  public:
    struct File {
        QByteArray body;
        bool sendLength = true;
        qint64 announced = -1;  // length to announce instead of the body's
        qint64 stopAfter = -1;  // bytes sent before the connection is dropped
        qint64 holdAfter = -1;  // bytes sent before the answer waits for release()
    };

    LocalHttp();
    QString url(const QString& path) const;
    void put(const QString& path, File file) { files_[path] = std::move(file); }
    void put(const QString& path, const QByteArray& body) { files_[path] = File{body}; }
    // Sends the rest of every held answer.
    void release();
    QStringList requested;

  signals:
    void holding();

  private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QString, File> files_;
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };
    QList<Held> held_;
};

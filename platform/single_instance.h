// One running main program per user: the first start listens on a local socket, a second
// start asks it to bring its main window to the front, hands it the files it was started
// with, and then ends.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;

namespace platform {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const QString& name = QStringLiteral("Stampora_Software"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first one; it then listens for later starts. False
    // when another process holds the name: it has been asked to come to the front and
    // given `files` (absolute paths) to open.
    bool acquire(const QStringList& files = {});

    // The per-user socket path for `name`.
    static QString socketPath(const QString& name);

    // What a later start sends: the request to come forward and the files, one per line
    // with the characters that could break a line escaped, then the end mark.
    static QByteArray request(const QStringList& files);

  signals:
    // A later start asked this process to restore, raise and activate its main window.
    void activateRequested();
    // A later start was given these files (a file manager's "Open with", a drop on the
    // launcher); they go to the list as the first start's own files do.
    void filesRequested(const QStringList& files);

  private:
    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform

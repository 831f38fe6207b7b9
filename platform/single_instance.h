// One running main program per user: the first start listens on a local socket, a second
// start asks it to bring its main window to the front and then ends.
#pragma once

#include <QObject>
#include <QString>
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
    // when another process holds the name: it has been asked to come to the front.
    bool acquire();

    // The per-user socket path for `name`.
    static QString socketPath(const QString& name);

  signals:
    // A later start asked this process to restore, raise and activate its main window.
    void activateRequested();

  private:
    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform

// Upgrade's work: Update.dat read and checked line by line, each download put in place of the
// file it replaces (tried again while that file is still in use, for at most 20 seconds), then
// the downloads and Update.dat removed and the main program started again.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/dialogs.h"

namespace upgrade {

inline constexpr int kRetryWindowMs = 20000;

struct HandOff {
    QString program;        // a bare file name in the folder
    QStringList downloads;  // full paths inside the folder
};

// Update.dat of `folder`. Nothing, with the reason, when a line would reach outside the
// folder or line 0 is not a program in it.
std::optional<HandOff> ReadHandOff(const QString& folder, QString* why);

// True while `path` is a program that is running (it cannot be replaced yet).
bool InUse(const QString& path);

// Replaces the target of `download` (a file below `folder`; the target is its name less the
// last character) with a copy of it in one step, keeping the target's permissions. Every
// file is reached from the folder's descriptor, never through a link.
bool PutInPlace(const QString& folder, const QString& download, QString* why);

class Applier : public QObject {
    Q_OBJECT
  public:
    Applier(platform::Dialogs& dialogs, QString folder);

    // How the main program is started; tests put their own in.
    std::function<bool(const QString& program, const QString& folder)> start;

    // How long a file in use is tried again (kRetryWindowMs); tests wait less.
    void setRetryWindow(int ms) { retryWindowMs_ = ms; }

    // One pass; `finished` says whether everything was put in place.
    void run();

  signals:
    void finished(bool ok);

  private:
    void tryNext();
    void fail(const QString& why);
    void complete();

    platform::Dialogs& dialogs_;
    QString folder_;
    HandOff handOff_;
    int next_ = 0;
    QElapsedTimer sinceFirstTry_;
    int retryWindowMs_ = kRetryWindowMs;
    QTimer retry_;
};

}  // namespace upgrade

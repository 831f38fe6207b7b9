/*
 * Carries out an update in two phases: ReadHandOff checks the whole of Update.dat before any file
 * is touched, then Applier walks the downloads with next_, replacing one target at a time. tryNext
 * loops while replacements succeed and otherwise returns to the event loop until retry_ calls it
 * again, so an event loop must be running. A run ends in a finished signal from run itself, fail
 * or complete.
 */
#include "upgrade/apply.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>

namespace upgrade {

namespace {

// The cleaned text must start with the folder plus a slash, so /opt/app2/x does not count as
// inside /opt/app. Then the links are followed for the parent only: the file itself need not exist
// yet, but its folder must.
bool Inside(const QString& path, const QString& folder) {
    const QString base = QDir::cleanPath(folder);
    if (!QDir::cleanPath(path).startsWith(base + '/')) return false;
    // Any folder on the way that is really a link to elsewhere does not count as inside.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    const QString realParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !realBase.isEmpty() && (realParent == realBase || realParent.startsWith(realBase + '/'));
}

}  // namespace

std::optional<HandOff> ReadHandOff(const QString& folder, QString* why) {
    QFile f(QDir(folder).filePath(QStringLiteral("Update.dat")));
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("Update.dat can not be read.");
        return std::nullopt;
    }
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) {
        *why = QStringLiteral("Update.dat is empty.");
        return std::nullopt;
    }
    HandOff h;
    h.program = lines.takeFirst();
    const QString program = QDir(folder).filePath(h.program);
    if (h.program.isEmpty() || h.program.contains('/') || h.program == QStringLiteral(".") ||
        h.program == QStringLiteral("..") || !QFileInfo(program).isFile() ||
        !QFileInfo(program).isExecutable()) {
        *why = QStringLiteral("Update.dat names no program of this folder: ") + h.program;
        return std::nullopt;
    }
    for (const QString& line : lines) {
        // The target is the download's path less its last character: /opt/app/Tool1 replaces
        // /opt/app/Tool. It needs its own Inside test because the cut can change the place:
        // /opt/app/x becomes /opt/app/, the folder itself, and is refused.
        const QString target = line.chopped(line.isEmpty() ? 0 : 1);
        if (QDir::isRelativePath(line) || line.size() < 2 || !Inside(line, folder) ||
            !Inside(target, folder) || QFileInfo(target).isSymLink() ||
            QFileInfo(line).isSymLink()) {
            *why = QStringLiteral("Update.dat names a file outside this folder: ") + line;
            return std::nullopt;
        }
        h.downloads << line;
    }
    return h;
}

bool InUse(const QString& path) {
    // Linux refuses to open a running executable for writing, with ETXTBSY. Without O_CREAT or
    // O_TRUNC the open changes nothing, and a missing target gives a different error, so a file
    // new to the folder counts as free.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ETXTBSY;
}

bool PutInPlace(const QString& download, const QString& target, QString* why) {
    const QString temp = target + QStringLiteral(".upgrade-new");
    // QFile::copy does not overwrite, so a leftover from an interrupted run would make it fail.
    QFile::remove(temp);
    if (!QFile::copy(download, temp)) {
        *why = QStringLiteral("Can not copy ") + download;
        return false;
    }
    if (QFileInfo::exists(target)) QFile::setPermissions(temp, QFile::permissions(target));
    // The temporary file lies beside the target, so the rename swaps it in atomically: the name
    // leads to the whole old file or the whole new one.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        *why = QStringLiteral("Can not replace ") + target + ": " +
               QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temp);
        return false;
    }
    return true;
}

Applier::Applier(platform::Dialogs& dialogs, QString folder)
    : dialogs_(dialogs), folder_(std::move(folder)) {
    start = [](const QString& program, const QString& folder) {
        return QProcess::startDetached(QDir(folder).filePath(program), {}, folder);
    };
    retry_.setSingleShot(true);
    // The main program lets go of its files a moment after it started us: try again soon.
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &Applier::tryNext);
}

void Applier::run() {
    if (!QFileInfo::exists(QDir(folder_).filePath(QStringLiteral("Update.dat")))) {
        emit finished(true);
        return;
    }
    QString why;
    const std::optional<HandOff> h = ReadHandOff(folder_, &why);
    if (!h) return fail(why);
    handOff_ = *h;
    next_ = 0;
    sinceFirstTry_.invalidate();
    tryNext();
}

void Applier::tryNext() {
    while (next_ < handOff_.downloads.size()) {
        const QString download = handOff_.downloads[next_];
        const QString target = download.chopped(1);
        // The clock runs per file: invalidated after each success, it gives the next download its
        // own 20000 ms, roughly 200 tries at 100 ms.
        if (!sinceFirstTry_.isValid()) sinceFirstTry_.start();
        QString why;
        if (!InUse(target) && PutInPlace(download, target, &why)) {
            ++next_;
            sinceFirstTry_.invalidate();
            continue;
        }
        // A failed copy or rename is retried just like a busy target; why is empty only when InUse
        // stopped this last try.
        if (sinceFirstTry_.elapsed() > kRetryWindowMs)
            return fail(why.isEmpty() ? target + QStringLiteral(" is still in use.") : why);
        retry_.start();
        return;
    }
    complete();
}

// Update.dat, the downloads and the targets already replaced stay as they are, so another run
// begins again at the first download.
void Applier::fail(const QString& why) {
    dialogs_.message(nullptr, QStringLiteral("Updating failed!\r") + why, QStringLiteral("Upgrade"),
                     platform::MsgButtons::Ok, platform::MsgIcon::Error);
    emit finished(false);
}

void Applier::complete() {
    for (const QString& d : handOff_.downloads) QFile::remove(d);
    QFile::remove(QDir(folder_).filePath(QStringLiteral("Update.dat")));
    start(handOff_.program, folder_);
    emit finished(true);
}

}  // namespace upgrade

/*
 * Names the hidden file an output is written into, and later clears a folder of such files whose
 * writer has died. PartialOutputPath puts the process id and MachineTag into the name and
 * RemoveStalePartials parses them back out, so the name's layout and the pattern must change
 * together. Nothing is remembered between runs except these names.
 */
#include "core/partial_output.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>

namespace {

// Another machine writing into a shared folder has processes this one cannot see.
const QString& MachineTag() {
    // Six hex digits of a hash keep the tag free of the hyphens and dots a host name may hold.
    static const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(6));
    return tag;
}

bool ProcessGone(qint64 pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    // Signal 0 delivers nothing and only tests the pid; a failure other than ESRCH, such as EPERM
    // for another user's process, means it still lives.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool EmptyRegularFile(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

QString PartialOutputPath(const QString& output) {
    const QFileInfo info(output);
    const QString dot = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return info.absolutePath() + "/." + info.completeBaseName() + ".part-" +
           QString::number(::getpid()) + "-" + MachineTag() + "-" +
           QString::number(QRandomGenerator::global()->generate() & 0xffffff, 36) + dot;
}

QStringList RemoveStalePartials(const QString& folder) {
    static const QRegularExpression name(
        QStringLiteral("^\\.(.+)\\.part-([0-9]+)-([0-9a-f]{6})-[0-9a-z]+(\\.[^.]*)?$"));
    QStringList lines;
    const QDir dir(folder);
    for (const QString& entry :
         dir.entryList({QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch() || m.captured(3) != MachineTag() ||
            !ProcessGone(m.captured(2).toLongLong()))
            continue;
        const QByteArray partial = QFile::encodeName(dir.filePath(entry));
        struct stat st;
        if (::lstat(partial.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            ::unlink(partial.constData()) != 0)
            continue;
        QString line = QStringLiteral(
                           "Removed the unfinished output of an earlier run that was "
                           "cut short: ") +
                       dir.filePath(entry);
        // The name it would have taken is still the empty file made when it was chosen.
        const QString output = dir.filePath(m.captured(1) + m.captured(4));
        // With "clip" and ".mp4" captured this is "clip.mp4", which goes only while it is an empty
        // regular file, so a finished output of that name stays.
        if (EmptyRegularFile(QFile::encodeName(output)) &&
            ::unlink(QFile::encodeName(output).constData()) == 0)
            line += QStringLiteral(" and the empty ") + output;
        lines << line;
    }
    return lines;
}

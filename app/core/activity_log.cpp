// The activity log file.
#include "core/activity_log.h"

#include <QFile>
#include <QFileInfo>

ActivityLog::ActivityLog(const QString& dataFolder)
    : path_(dataFolder + QStringLiteral("Activity.log")) {}

bool ActivityLog::append(const QString& line) const {
    if (QFileInfo(path_).size() > kLimit) {
        const QString old = QFileInfo(path_).path() + QStringLiteral("/Activity.old.log");
        QFile::remove(old);
        QFile::rename(path_, old);
    }
    // Opened and closed for every line: a crash or a power cut loses nothing written before.
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    return file.write(bytes) == bytes.size();
}

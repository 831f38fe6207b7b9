// The activity log file.
#include "core/activity_log.h"

#include <QFile>
#include <QFileInfo>

bool RotatedLog::append(const QString& line) const {
    if (QFileInfo(path_).size() > kLimit) {
        const QFileInfo info(path_);
        const QString old =
            info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".old.log");
        QFile::remove(old);
        QFile::rename(path_, old);
    }
    // Opened and closed for every line: a crash or a power cut loses nothing written before.
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    return file.write(bytes) == bytes.size();
}

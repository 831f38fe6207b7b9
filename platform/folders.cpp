// The program's folders.
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString ProgramFolder() {
    QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

QString DocumentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath() + QStringLiteral("/Documents");
    while (docs.size() > 1 && docs.endsWith('/')) docs.chop(1);
    return docs;
}

QString DataFolder(const QString& programFolder, const QString& documents) {
    QString folder = documents;
    if (!folder.endsWith('/')) folder += '/';
    folder += QStringLiteral("Tirelcraft Digital Studio/Tirel Stampora Pro/");
    if (QFileInfo(folder).isDir()) return folder;
    // The output folders are only made together with a new data folder: a user who
    // removed one of them later gets the program folder as the default instead.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return programFolder;
    QDir().mkpath(folder + QStringLiteral("OutputVideo/"));
    QDir().mkpath(folder + QStringLiteral("OutputPicture/"));
    return folder;
}

}  // namespace platform

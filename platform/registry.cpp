/*
 * Maps registry calls onto an INI file, with the key path as section name and the value name as
 * entry key; only the test for a key scans the file itself.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

namespace {

QString HivePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tirelcraft Digital Studio/registry/HKEY_CURRENT_USER.ini");
}

}  // namespace

Registry::Registry() : ini_(HivePath()) {}

QString Registry::readString(const QString& key, const QString& name) const {
    return ini_.readString(key, name, QString());
}

bool Registry::writeString(const QString& key, const QString& name, const QString& value) const {
    // Saving does not create folders, so the hive's folder must exist first; a failure here shows
    // up as a failed write.
    QDir().mkpath(QFileInfo(ini_.path()).absolutePath());
    return ini_.writeString(key, name, value);
}

bool Registry::keyExists(const QString& key) const {
    QFile f(ini_.path());
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Escaped because the backslashes of a key path would otherwise act as pattern syntax.
    const QRegularExpression header(
        QStringLiteral("^\\s*\\[\\s*%1\\s*\\]\\s*$").arg(QRegularExpression::escape(key)),
        QRegularExpression::CaseInsensitiveOption);
    while (!f.atEnd()) {
        if (header.match(QString::fromUtf8(f.readLine()).trimmed()).hasMatch()) return true;
    }
    return false;
}

// Subkeys are sections of their own and stay.
bool Registry::deleteKey(const QString& key) const { return ini_.removeSection(key); }

}  // namespace platform

// The settings file and the defaults that depend on the folders.
#include "platform/settings.h"

#include <QFileInfo>

namespace platform {

// Plain joining, so `dataFolder` must end with "/", as DataFolder returns it.
IniFile SetupIni(const QString& dataFolder) {
    return IniFile(dataFolder + QStringLiteral("Setup.ini"));
}

namespace {

// Looks at the disk on each call and creates nothing, so the answer changes when the user removes
// or restores the folder.
QString SubfolderOr(const QString& dataFolder, const QString& sub, const QString& fallback) {
    const QString path = dataFolder + sub;
    return QFileInfo(path).isDir() ? path : fallback;
}

}  // namespace

QString DefaultSnapDir(const QString& dataFolder, const QString& programFolder) {
    return SubfolderOr(dataFolder, QStringLiteral("OutputPicture/"), programFolder);
}

QString DefaultOutputDir(const QString& dataFolder, const QString& programFolder) {
    return SubfolderOr(dataFolder, QStringLiteral("OutputVideo/"), programFolder);
}

// Not checked for existence; the caller may get a path to a missing file.
QString DefaultSoundFile(const QString& programFolder) {
    return programFolder + QStringLiteral("Complete.wav");
}

QString SupportMailUrl(const IniFile& ini) {
    QString address = ini.readString(kSetupSection, kSupportMailKey, kDefaultSupportMail);
    // The setting may hold a bare address or a full link; "MAILTO:x" is kept as it is, so the
    // prefix is never doubled.
    if (!address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("mailto:"));
    return address;
}

QString ProductPageUrl(const IniFile& ini) {
    // The default stands in for a missing key only: "ProductPage=" gives an empty address.
    return ini.readString(kSetupSection, kProductPageKey, kDefaultProductPage);
}

QString LatestVersionPageUrl(const IniFile& ini) {
    return ini.readString(kSetupSection, kLatestVersionPageKey, kDefaultLatestVersionPage);
}

}  // namespace platform

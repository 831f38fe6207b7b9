// The settings file Setup.ini in the data folder, its defaults that depend on the folders,
// and the web addresses the program opens (settings, so a reseller can change them).
#pragma once

#include <QString>

#include "platform/ini_file.h"

namespace platform {

// Section of every key of the main program.
inline const QString kSetupSection = QStringLiteral("Setup");

// `dataFolder` + "Setup.ini".
IniFile SetupIni(const QString& dataFolder);

// "SnapDIR" and "OutputDIR" default to the output folders inside the data folder while
// they exist, else to the program folder.
QString DefaultSnapDir(const QString& dataFolder, const QString& programFolder);
QString DefaultOutputDir(const QString& dataFolder, const QString& programFolder);
// "SoundFile": the completion sound beside the program.
QString DefaultSoundFile(const QString& programFolder);

// Web addresses, read from Setup.ini with these defaults.
inline const QString kSupportMailKey = QStringLiteral("SupportMail");
inline const QString kProductPageKey = QStringLiteral("ProductPage");
inline const QString kLatestVersionPageKey = QStringLiteral("LatestVersionPage");
inline const QString kDefaultSupportMail = QStringLiteral("support@tirelcraft.com");
inline const QString kDefaultProductPage = QStringLiteral("https://www.tirelcraft.com/stampora/");
inline const QString kDefaultLatestVersionPage =
    QStringLiteral("https://www.tirelcraft.com/stampora/download.html");

// "mailto:" + the support address.
QString SupportMailUrl(const IniFile& ini);
QString ProductPageUrl(const IniFile& ini);
QString LatestVersionPageUrl(const IniFile& ini);

}  // namespace platform

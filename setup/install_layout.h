// What the installer lays down and records, shared by the installer and the uninstaller: the
// product's names, the uninstall list's markers, the folders of an installation, the uninstall
// registry key and the desktop entries (the shortcuts of this system).
#pragma once

#include <QString>
#include <QStringList>

namespace install {

inline const QString kProductName = QStringLiteral("Tirel Stampora Pro");
inline const QString kCompanyFolder = QStringLiteral("Tirelcraft Digital Studio");
inline const QString kStartMenuDefault = QStringLiteral("Tirelcraft Soft/Tirel Stampora Pro");
inline const QString kMainProgram = QStringLiteral("Stampora");
inline const QString kUninstaller = QStringLiteral("purge00000");
inline const QString kHelpFile = QStringLiteral("Help.html");
inline const QString kUninstallList = QStringLiteral("Uninstall.txt");
inline const QString kUninstallHeader = QStringLiteral("Stampora Uninstall");
inline const QString kDirMark = QStringLiteral("<DIR>");
inline const QString kSubtreeMark = QStringLiteral("<SDIR>");
inline const QString kUninstallKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TirelStamporaPro");
inline const QString kPublisher = QStringLiteral("Tirelcraft Digital Studio");

// Desktop entries the installer makes: one on the desktop, four in the menu group.
inline const QString kDesktopEntry = QStringLiteral("Tirel Stampora Pro.desktop");
inline const QString kWebEntry = QStringLiteral("Tirel Stampora Pro on the web.desktop");
inline const QString kUninstallEntry = QStringLiteral("Uninstall.desktop");
inline const QString kHelpEntry = QStringLiteral("Help.desktop");
inline const QString kProgramEntry = QStringLiteral("Tirel Stampora Pro.desktop");
// Every entry carries the installation folder under this key, so the uninstaller removes
// only entries that point at its own installation.
inline const QString kInstallKey = QStringLiteral("X-Tirelcraft-InstallLocation");

// Clip-art categories in the order of the uninstall list.
QStringList ExampleCategories();
// Folders made before the files are written, in the order they are made.
QStringList InstallFolders();
// The twelve folders removed when empty, relative to the installation folder, in list order.
QStringList RemovableFolders();

// `folder` with exactly one trailing "/".
QString WithSlash(const QString& folder);

// The user's desktop and applications-menu folders (no trailing "/").
QString DesktopFolder();
QString ApplicationsFolder();

// A desktop entry as text. `exec` (a program) or `url` (a page or file) is the target.
struct DesktopEntrySpec {
    QString name;
    QString comment;
    QString exec;
    QString url;
    QString workingFolder;
    QString icon;
    QString installFolder;
};
QString DesktopEntryText(const DesktopEntrySpec& entry);

// Quotes a path for a desktop entry's Exec line.
QString QuoteExecArgument(const QString& path);

// The installation folder a desktop entry names under kInstallKey; empty when it names none
// or cannot be read.
QString EntryInstallFolder(const QString& entryPath);

}  // namespace install

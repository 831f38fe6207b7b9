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
    QString installFolder;  // the kInstallKey line; none when empty
    // What makes the program's own entry a launcher the desktop offers for videos: the files
    // it is opened with (%F), the video types for "Open with", the menu's categories and search
    // words, and the window class that ties the running window to the entry.
    bool takesFiles = false;
    QString genericName;
    QStringList categories;
    QStringList keywords;
    QStringList mimeTypes;
    QString startupWMClass;
};
QString DesktopEntryText(const DesktopEntrySpec& entry);

// The icon theme name of the program icon, and the file the installer draws it into.
inline const QString kIconName = QStringLiteral("tirel-stampora-pro");
inline const QString kIconFile = QStringLiteral("Stampora.png");
// The size of that file: desktops scale it down for menus and panels.
constexpr int kIconFileSize = 256;
// The media types of the videos the video list accepts, for "Open with".
QStringList VideoMimeTypes();
// The entry that starts the program in `folder` (with a trailing "/"), with `icon` (a theme
// name or an icon file's path); the installer's desktop and menu entries and the package's.
DesktopEntrySpec ProgramEntrySpec(const QString& folder, const QString& icon);

// Quotes a path for a desktop entry's Exec line.
QString QuoteExecArgument(const QString& path);

// The installation folder a desktop entry names under kInstallKey; empty when it names none
// or cannot be read.
QString EntryInstallFolder(const QString& entryPath);

}  // namespace install

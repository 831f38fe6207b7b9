// The install itself, without the wizard: the proposed folder, the free-space line, the
// menu groups on offer, and one run that creates the folders, writes the payload file by
// file, makes the desktop and menu entries, and records everything in Uninstall.txt and the
// uninstall registry key. The wizard drives a run one file per turn of the event loop; tests
// drive it straight through.
#pragma once

#include <QString>
#include <QStringList>

#include "setup/install_layout.h"
#include "setup/payload_format.h"

namespace install {

bool IsAdministrator();

// Administrator: "/opt/Tirelcraft Digital Studio"; anyone else: documents +
// "/Tirelcraft Digital Studio".
QString ProposedFolder(bool administrator, const QString& documents);

// "Space available: N.NN MB" for the file system that would hold an absolute folder (which
// need not exist yet); empty for anything else.
QString FreeSpaceLine(const QString& folderText);

// The folders of the user's applications menu, sorted.
QStringList StartMenuFolders(const QString& applications);

// The chosen folder + "Tirel Stampora Pro", with a trailing "/".
QString InstallationFolder(const QString& chosen);

struct InstallChoices {
    QString chosen;  // the folder as shown on the ready page
    QString group = kStartMenuDefault;
    bool noShortcuts = false;
    bool desktopIcon = true;
    QString productPage;
};

class InstallRun {
  public:
    InstallRun(const Payload& payload, InstallChoices choices);

    const QString& folder() const { return folder_; }
    int total() const { return payload_.count(); }
    int written() const { return next_ - 1; }
    bool allWritten() const { return next_ > payload_.count(); }
    const QStringList& list() const { return list_; }

    // Makes the installation folder. False when it neither exists nor can be made.
    bool makeFolder();
    // Makes Data and the clip-art folders. False with the reason when one cannot be made.
    bool makeSubfolders(QString* error);
    // Writes the next file of the payload; false with the reason (the file and the system's
    // words) when it could not be written whole.
    bool writeNext(QString* error);
    // The desktop entry, the folder lines, the menu group and its entries, Uninstall.txt
    // and the registry key. Returns what went wrong along the way; a menu group that cannot
    // be made is reported as "Error! Can not create Start Menu Folder!" and skipped.
    QStringList finish();

    // The path a file of the payload lands at.
    QString target(int n) const;

  private:
    QString makeDesktopEntry();
    QString saveList();

    const Payload& payload_;
    InstallChoices choices_;
    QString folder_;
    QStringList list_;
    int next_ = 1;
};

// Straight through, for tests and scripted installs: folder, subfolders, every file, finish.
// False with the reason when a step failed.
bool InstallAll(InstallRun& run, QString* error);

}  // namespace install

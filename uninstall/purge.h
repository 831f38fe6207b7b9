// The uninstaller's work without its window: reading the uninstall list beside the program,
// deciding what each line may remove, and removing it. Only files and folders of the
// installation itself and the desktop entries made for it are ever touched; every other line
// is left alone and reported.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace purge {

struct Step {
    enum Kind {
        File,     // delete one file
        Folder,   // remove one folder when empty
        Subtree,  // remove a folder and each empty folder above it, below `limit`
        Keep,     // left alone without a word (the running uninstaller)
        Refuse    // left alone and reported: `why`
    };
    Kind kind = Refuse;
    QString path;
    QString limit;
    QString why;
};

// The lines of `ownFolder` + "Uninstall.txt" without the header, or nothing when the file
// cannot be read or does not start with the exact header line.
std::optional<QStringList> ReadUninstallList(const QString& ownFolder);

// What may be done for one line of the list. `ownFolder` is the installation (the
// uninstaller's own folder), `applications` the user's applications-menu folder, `self` the
// running uninstaller's path.
Step Classify(const QString& line, const QString& ownFolder, const QString& applications,
              const QString& self);

// Carries out a File, Folder or Subtree step; failures (a file in use, a folder not empty)
// leave things as they are, silently.
void Perform(const Step& step);

}  // namespace purge

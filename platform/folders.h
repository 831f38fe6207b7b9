// The program's folders: where the program is installed and the per-user data folder that
// holds the settings file and the default output folders.
#pragma once

#include <QString>

namespace platform {

// Folder of the running executable, with a trailing "/".
QString ProgramFolder();

// The user's documents folder (no trailing "/").
QString DocumentsFolder();

// The per-user data folder: `documents` + "/Tirelcraft Digital Studio/Tirel Stampora Pro/".
// When it does not exist yet it is created with its parents, and on success the two
// output folders "OutputVideo/" and "OutputPicture/" inside it; an existing folder is
// taken as it is. When it cannot be created, `programFolder` is used instead.
// Always ends with "/".
QString DataFolder(const QString& programFolder, const QString& documents = DocumentsFolder());

}  // namespace platform

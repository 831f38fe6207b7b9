// Opening things the way the desktop does: web pages and mail links in the user's
// programs, files in their default application, and a file shown in the file manager.
#pragma once

#include <QString>

namespace platform {

// Opens a URL ("https://...", "mailto:...") or a local file or folder path. False when the
// desktop could not open it.
bool ShellOpen(const QString& target);

// Shows the file manager with `filePath` selected; when no file manager offers that, opens
// the folder that holds it.
bool ShowInFolder(const QString& filePath);

}  // namespace platform

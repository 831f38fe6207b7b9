// The program's folders.
#pragma once

#include <QString>

namespace platform {

// Folder of the running executable, with a trailing "/".
QString ProgramFolder();

}  // namespace platform

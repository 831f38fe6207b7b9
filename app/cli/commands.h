// The sub-commands of stampora-cli; each returns the process exit status.
#pragma once

#include <QStringList>

namespace cli {

int RunProbe(const QStringList& args);
int RunRender(const QStringList& args);
int RunOptions(const QStringList& args);
int RunBurn(const QStringList& args);

}  // namespace cli

// The sub-commands of stampora-cli; each returns the process exit status.
#pragma once

#include <QStringList>

namespace cli {

int RunProbe(const QStringList& args);
int RunRender(const QStringList& args);
int RunOptions(const QStringList& args);
int RunBurn(const QStringList& args);
// Before the application starts: with burn's --progress json, Qt's messages (its start-up
// ones too) are JSON lines like the rest of stderr.
void PrepareBurn(int argc, char** argv);

}  // namespace cli

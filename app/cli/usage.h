// The usage texts of stampora-cli and its commands, and the conventions every command shares:
// -h/--help, "--" ending the options.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

namespace cli {

// The exit statuses; a signal ends the process by that signal, which shells report as
// 128 + its number (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
inline constexpr int kExitDone = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

// The commands in the order the usage lists them.
QStringList CommandNames();

// Writes the usage of `command` ("" for the whole program) to `to`; false for an unknown
// command.
bool PrintUsage(const QString& command, FILE* to);

// Reports a usage error of `command` ("" for the program) on stderr with a pointer to its help;
// returns kExitUsage.
int UsageError(const QString& command, const QString& why);

// True when -h or --help comes before any "--" in `args`.
bool AsksForHelp(const QStringList& args);

}  // namespace cli

// The command-line tool's output settings: the same settings the output window holds,
// parsed from options that take the window's list entries as values.
#pragma once

#include <QString>
#include <QStringList>

#include "core/output_lists.h"

namespace cli {

struct OutputArguments {
    OutputChoices choices;    // the list entries given
    OutputSettings settings;  // what they stand for
    QString templatePath;     // --template, empty for none
    QStringList files;
};

// Parses `args` over the window's defaults (`defaultFolder` is the "To New Folder" folder).
// False with `error` set on an unknown option, a missing value or a value that is not one
// of the list's entries for the chosen profile.
bool ParseOutputArguments(const QStringList& args, const QString& defaultFolder,
                          OutputArguments& out, QString& error);

// The output folder the window starts with: "OutputDIR" of Setup.ini with its default,
// read without creating anything.
QString DefaultOutputFolder();

// A JSON string literal for `s`.
QString JsonString(const QString& s);

}  // namespace cli

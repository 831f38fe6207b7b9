// A copy for every recipient: the list of people (a CSV file with a header row), the short
// code that tells each copy apart, the copy's file name and the manifest line that records
// it. The command line and the output window make their copies through these.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "layers/video_context.h"

struct RecipientList {
    QStringList Columns;            // the header row
    std::vector<QStringList> Rows;  // each as long as Columns
};

// Reads UTF-8 CSV text (RFC 4180: fields in double quotes may hold commas, line breaks and
// doubled quotes; lines end in CRLF or LF): the first row names the columns, every other
// non-empty row is a recipient. False with `error` naming the line for text that is not
// UTF-8, a row of another length than the header, an unclosed quote, an empty or repeated
// column name, no recipient at all or a cell longer than a text layer holds.
bool ParseRecipients(const QByteArray& csv, RecipientList& out, QString& error);
// The same from a file.
bool ReadRecipients(const QString& path, RecipientList& out, QString& error);

// The row as the text fields read it ({recipient.COLUMN}).
std::vector<std::pair<QString, QString>> RecipientRow(const RecipientList& list, size_t row);

// A new short code (six letters and digits that are not easily mistaken for each other),
// none of `taken`, which it joins.
QString NewCopyCode(QSet<QString>& taken);

// The file name (without folder and extension) `pattern` gives for `video`, the fields filled
// as in a text, running ones at the first frame. What a field brings can never lead out of
// the folder: "/", "\" and ".." become "_", and so do control characters; a name that would
// be hidden or empty starts with "_". Kept within 200 bytes.
QString CopyFileName(const QString& pattern, const VideoContext& video);
// The name of a copy unless --name or the window says otherwise: the usual one with the
// copy's code before the extension.
inline QString DefaultCopyPattern() { return QStringLiteral("{name}_(new)_{copy}"); }
// Whether a name pattern names a file in the output folder (it holds no "/" of its own).
bool IsFileNamePattern(const QString& pattern);

// One copy's line of "manifest.jsonl" beside the outputs, ending in a line break. `row`
// counts the recipients from 1; an empty `sha256` is written as null.
QByteArray ManifestLine(const QString& input, const QString& output, int row, const QString& copy,
                        const QString& sha256, const QString& state);
// One copy of a run that makes a copy for each recipient, as the manifest records it.
struct RecipientCopy {
    QString input;
    int row = 0;  // from 1
    QString code;
    QString output;  // empty when it was never named
    QString folder;  // where its manifest is when it has no output
};
// Adds the copy's line to the manifest beside its output, with the output's SHA-256 when
// `state` is "done". False with `error` when the manifest cannot be written.
bool RecordCopy(const RecipientCopy& copy, const QString& state, QString& error);

// Appends `line` to the manifest of `folder` in one write, so runs side by side never mix
// their lines. False with `error` when it cannot.
bool AppendManifest(const QString& folder, const QByteArray& line, QString& error);
// The SHA-256 of a file in hex, empty when it cannot be read.
QString FileSha256(const QString& path);

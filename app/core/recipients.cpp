// Recipients, copy codes, copy names and the manifest.
#include "core/recipients.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringDecoder>

#include "layers/layer.h"
#include "layers/text_fields.h"

// Walks the text once, character by character, collecting rows before any is compared with the
// header. `out` is assigned only at the very end, so a failed parse leaves the caller's list as it
// was.
bool ParseRecipients(const QByteArray& csvBytes, RecipientList& out, QString& error) {
    QByteArray bytes = csvBytes;
    // Left in, the byte order mark would become part of the first column's name.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        error = QStringLiteral("the recipients are not UTF-8 text");
        return false;
    }
    std::vector<QStringList> rows;
    std::vector<int> lineOf;  // the line each row starts on
    QStringList row;
    QString cell;
    // `quoted` outlasts the closing quote until the cell ends, so stray text after it is noticed;
    // `rowHasText` lets a row of only empty cells, such as ",,", count as a row.
    bool quoted = false, inQuotes = false, rowHasText = false;
    int line = 1, rowLine = 1;
    auto endCell = [&] {
        // The cell is kept when it is too long: the callers break out of the loop, and the length
        // check below it then reports the error.
        if (cell.size() > kMaxTextLength) return false;
        row << cell;
        cell.clear();
        quoted = false;
        return true;
    };
    auto endRow = [&] {
        if (rowHasText || row.size() > 0) {
            rows.push_back(row);
            lineOf.push_back(rowLine);
        }
        row.clear();
        rowHasText = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote stands for one: "a""b" in quotes reads a"b, and the second quote
                // is skipped so that it does not close the cell.
                if (i + 1 < text.size() && text.at(i + 1) == '"') {
                    cell += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == '\n') ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only at the cell's start; in ab"c it is kept as an ordinary
        // character.
        if (c == '"' && cell.isEmpty() && !quoted) {
            inQuotes = quoted = rowHasText = true;
        } else if (c == ',') {
            rowHasText = true;
            if (!endCell()) break;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') ++i;
            // A blank line gets no cell, so endRow drops it, while "a," still gets its empty
            // second cell because the comma set `rowHasText`.
            if (rowHasText || !cell.isEmpty()) {
                if (!endCell()) break;
            }
            endRow();
            rowLine = ++line;
        } else if (quoted) {
            error =
                QStringLiteral("line %1 of the recipients: text after a closing quote").arg(line);
            return false;
        } else {
            rowHasText = true;
            cell += c;
        }
    }
    // Also covers a last cell with no line break after it, so the endCell below cannot fail.
    if (cell.size() > kMaxTextLength) {
        error = QStringLiteral("line %1 of the recipients: a cell longer than %2 characters")
                    .arg(line)
                    .arg(kMaxTextLength);
        return false;
    }
    if (inQuotes) {
        // The row's first line is named, since `line` has by now run on to the end of the text.
        error = QStringLiteral("line %1 of the recipients: a quote is not closed").arg(rowLine);
        return false;
    }
    if (rowHasText || !cell.isEmpty()) {
        endCell();
        endRow();
    }
    if (rows.empty()) {
        error = QStringLiteral("the recipients have no header row");
        return false;
    }
    RecipientList list;
    list.Columns = rows.front();
    for (qsizetype k = 0; k < list.Columns.size(); ++k) {
        const QString name = list.Columns[k].trimmed();
        if (name.isEmpty() || list.Columns.indexOf(name) != k) {
            error =
                QStringLiteral("the recipients' header names column %1 %2")
                    .arg(k + 1)
                    .arg(name.isEmpty() ? QStringLiteral("not at all") : QStringLiteral("twice"));
            return false;
        }
        list.Columns[k] = name;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != list.Columns.size()) {
            // `lineOf` runs parallel to `rows`, so the number stays right after skipped blank
            // lines and line breaks inside quotes.
            error = QStringLiteral("line %1 of the recipients has %2 fields, the header %3")
                        .arg(lineOf[r])
                        .arg(rows[r].size())
                        .arg(list.Columns.size());
            return false;
        }
        list.Rows.push_back(rows[r]);
    }
    if (list.Rows.empty()) {
        error = QStringLiteral("the recipients list nobody below its header row");
        return false;
    }
    out = std::move(list);
    return true;
}

bool ReadRecipients(const QString& path, RecipientList& out, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // A list of people is small; a huge file is a mistake, not read whole into memory.
    constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    if (file.size() > kMaxBytes) {
        error = path + QStringLiteral(": larger than 64 MB, not a list of recipients");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got, so without this check a read broken off midway could pass
    // for a shorter list.
    if (file.error() != QFileDevice::NoError) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    if (!ParseRecipients(bytes, out, error)) {
        error = path + QStringLiteral(": ") + error;
        return false;
    }
    return true;
}

// `row` counts from 0 here, unlike the manifest's; a row past the end gives no pairs.
std::vector<std::pair<QString, QString>> RecipientRow(const RecipientList& list, size_t row) {
    std::vector<std::pair<QString, QString>> out;
    if (row >= list.Rows.size()) return out;
    for (qsizetype k = 0; k < list.Columns.size(); ++k)
        out.emplace_back(list.Columns[k], list.Rows[row].value(k));
    return out;
}

QString NewCopyCode(QSet<QString>& taken) {
    static const char kAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    for (;;) {
        QString code;
        for (int i = 0; i < 6; ++i)
            code += QChar(kAlphabet[QRandomGenerator::system()->bounded(32)]);
        if (!taken.contains(code)) {
            taken.insert(code);
            return code;
        }
    }
}

namespace {

// Separators go first, then double dots: "a/../b" becomes "a_.._b" and then "a___b".
QString SafePart(QString value) {
    for (QChar& c : value) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) c = '_';
    }
    value.replace(QLatin1String(".."), QLatin1String("_"));
    return value;
}

}  // namespace

QString CopyFileName(const QString& pattern, const VideoContext& video) {
    // The clock is read once, so every piece of the name is filled for the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    QString name;
    for (const TextFieldPiece& piece : ParseTextFields(pattern)) {
        const QString value = FillTextField(piece, video, 0, now);
        name += piece.kind == TextFieldPiece::Literal ? value : SafePart(value);
    }
    name = SafePart(name);  // what the joins make (a field's "." beside the pattern's)
    // Runs before the cut to 200, which counts UTF-8 bytes rather than characters and takes from
    // the end, so the leading "_" survives it.
    if (name.isEmpty() || name.startsWith('.')) name.prepend('_');
    while (name.toUtf8().size() > 200) name.chop(1);
    return name;
}

bool IsFileNamePattern(const QString& pattern) {
    // A backslash passes here, but CopyFileName turns it into "_".
    return !pattern.isEmpty() && !pattern.contains('/') && !pattern.contains(QChar(0));
}

QByteArray ManifestLine(const QString& input, const QString& output, int row, const QString& copy,
                        const QString& sha256, const QString& state) {
    const QJsonObject o{{"input", input},
                        {"output", output.isEmpty() ? QJsonValue() : QJsonValue(output)},
                        {"row", row},
                        {"copy", copy},
                        {"sha256", sha256.isEmpty() ? QJsonValue() : QJsonValue(sha256)},
                        {"state", state}};
    // Compact JSON escapes line breaks inside strings, so each record stays on one line.
    // QJsonObject orders its keys by name, so "copy" comes first whatever the order above.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool AppendManifest(const QString& folder, const QByteArray& line, QString& error) {
    QFile file(QDir(folder).filePath(QStringLiteral("manifest.jsonl")));
    // QFile buffers what is written, so the flush is what brings a full disk or similar failure to
    // light before success is reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
        !file.flush()) {
        error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool RecordCopy(const RecipientCopy& copy, const QString& state, QString& error) {
    const QString folder = copy.output.isEmpty() ? copy.folder : QFileInfo(copy.output).path();
    // The output must be complete under its final name before "done" is recorded, because its
    // bytes are hashed here. Any other state, or a file that cannot be read, leaves the hash empty
    // and so null in the manifest.
    const QString sha = state == QLatin1String("done") ? FileSha256(copy.output) : QString();
    return AppendManifest(
        folder, ManifestLine(copy.input, copy.output, copy.row, copy.code, sha, state), error);
}

QString FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads from the open file piece by piece, so a large video is not held in memory,
    // and a failed read gives an empty text instead of the hash of a part.
    if (!hash.addData(&file)) return QString();
    return QString::fromLatin1(hash.result().toHex());
}

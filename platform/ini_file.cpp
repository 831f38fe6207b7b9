/*
 * Treats an INI file as a list of text lines, read afresh on every call, so nothing is cached in
 * between. Lookups walk the list and stop at the first match. Changes edit the list and write the
 * whole file back with CRLF line ends, keeping the comments and the order of the lines they do not
 * touch.
 */
#include "platform/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace platform {

namespace {

QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split('\n');
    // The final line end leaves an empty last item; writeLines adds its own, so keeping it would
    // grow the file by a blank line per write.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']')) return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Splits "key=value"; false for comments and lines without "=".
bool isEntry(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';')) return false;
    const int eq = t.indexOf('=');
    // The first "=" splits: "a=b=c" gives key "a" and value "b=c". A line starting with "=" has no
    // key.
    if (eq <= 0) return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

bool writeLines(const QString& path, const QStringList& lines) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // The old file is replaced only here, so a failed write leaves it intact.
    return f.commit();
}

}  // namespace

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    bool inSection = false;
    QString name, k, v;
    for (const QString& line : readLines(path_)) {
        if (isSection(line, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection && isEntry(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            // An empty value counts as found and is returned instead of `def`.
            return v;
        }
    }
    return def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int v = readString(section, key, QString()).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) const {
    QStringList lines = readLines(path_);
    // -1 until the header is found, then its index; -2 once the value has been replaced in place.
    int sectionAt = -1;
    int insertAt = -1;
    QString name, k, v;
    for (int i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i], &name)) {
            if (sectionAt >= 0) break;
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                sectionAt = i;
                insertAt = i + 1;
            }
        } else if (sectionAt >= 0) {
            if (isEntry(lines[i], &k, &v)) {
                if (k.compare(key, Qt::CaseInsensitive) == 0) {
                    lines[i] = k + '=' + value;
                    sectionAt = -2;  // replaced
                    break;
                }
            }
            // Blank lines do not move the insert point: for "[A]", "x=1", "", "[B]" a new key of A
            // goes in at index 2, ahead of the blank line.
            if (!lines[i].trimmed().isEmpty()) insertAt = i + 1;
        }
    }
    if (sectionAt == -1) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << '[' + section + ']' << key + '=' + value;
    } else if (sectionAt >= 0) {
        lines.insert(insertAt, key + '=' + value);
    }
    return writeLines(path_, lines);
}

bool IniFile::removeSection(const QString& section) const {
    QStringList lines = readLines(path_);
    QStringList kept;
    bool inSection = false, removed = false;
    QString name;
    for (const QString& line : lines) {
        if (isSection(line, &name)) inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        if (inSection)
            removed = true;
        else
            kept << line;
    }
    // Without a match nothing is written, so a missing file is not created.
    return !removed || writeLines(path_, kept);
}

}  // namespace platform

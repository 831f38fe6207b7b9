/*
 * Builds the folder lists, the path forms and the desktop entry text that an installation is made
 * from, and reads the installation folder back out of an entry. The category list is the base of
 * both folder lists, so a change there alters what is made and what is listed for removal
 * together. For an entry, a spec is filled in first, then turned into text line by line, with each
 * free-text value escaped on the way. The reader undoes that same escaping, so the two must change
 * together.
 */
#include "setup/install_layout.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace install {

QStringList ExampleCategories() {
    return {"Animated", "Business", "Cute", "Digital", "Feature",
            "Festival", "Icon",     "Life", "Love",    "Protection"};
}

// The result has twelve folders: "Data", nine categories, "Example/User" and then
// "Example/Protection". "Example" itself needs no item, because the installer makes each folder
// with mkpath, which also creates missing parents.
QStringList InstallFolders() {
    QStringList out{QStringLiteral("Data")};
    for (const QString& c : ExampleCategories()) {
        // The user's own pictures sit before the last category, as in every release.
        if (c == QStringLiteral("Protection")) out << QStringLiteral("Example/User");
        out << QStringLiteral("Example/") + c;
    }
    return out;
}

// Inner folders come before the one that holds them: a folder is removed only when empty, so
// "Example" can go only after its categories have. Ten categories plus "Example" and "Data" make
// the twelve.
QStringList RemovableFolders() {
    QStringList out;
    for (const QString& c : ExampleCategories()) out << QStringLiteral("Example/") + c;
    out << QStringLiteral("Example") << QStringLiteral("Data");
    return out;
}

// "/a//" and "/a" both become "/a/". An empty string becomes "/", the root, so callers must rule
// out an empty folder themselves where that matters.
QString WithSlash(const QString& folder) {
    QString f = folder;
    while (f.endsWith('/')) f.chop(1);
    return f + '/';
}

// The size check keeps a lone "/" from being chopped down to an empty path.
QString DesktopFolder() {
    QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    while (d.size() > 1 && d.endsWith('/')) d.chop(1);
    return d;
}

QString ApplicationsFolder() {
    QString d = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    while (d.size() > 1 && d.endsWith('/')) d.chop(1);
    return d;
}

namespace {

// Values of a desktop entry escape backslashes and line breaks.
QString EscapeValue(QString v) {
    // The backslash has to go first. Done later, it would double the backslashes that the other
    // replacements put in, and a line break would be read back as a backslash and an "n".
    v.replace('\\', QStringLiteral("\\\\"));
    v.replace('\n', QStringLiteral("\\n"));
    v.replace('\r', QStringLiteral("\\r"));
    v.replace('\t', QStringLiteral("\\t"));
    return v;
}

}  // namespace

// This is only the first of two layers: DesktopEntryText passes the result through EscapeValue as
// well. A "$" in a path thus becomes "\$" here and "\\$" in the file, and a single backslash ends
// up as four.
QString QuoteExecArgument(const QString& path) {
    // Inside double quotes of an Exec line, ", `, $ and \ take a backslash.
    QString q;
    for (const QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        q += c;
    }
    return '"' + q + '"';
}

// An entry with `exec` is an application, and `url` is then ignored; without `exec` it is a link
// to `url`. Optional lines are left out when their field is empty.
QString DesktopEntryText(const DesktopEntrySpec& e) {
    QString t = QStringLiteral("[Desktop Entry]\n");
    t += e.exec.isEmpty() ? QStringLiteral("Type=Link\n") : QStringLiteral("Type=Application\n");
    t += QStringLiteral("Name=") + EscapeValue(e.name) + '\n';
    if (!e.genericName.isEmpty())
        t += QStringLiteral("GenericName=") + EscapeValue(e.genericName) + '\n';
    if (!e.comment.isEmpty()) t += QStringLiteral("Comment=") + EscapeValue(e.comment) + '\n';
    if (!e.exec.isEmpty()) {
        // The "%F" stays outside the quotes, since the desktop replaces it with the files only
        // when it stands as an argument of its own.
        t += QStringLiteral("Exec=") + EscapeValue(QuoteExecArgument(e.exec)) +
             (e.takesFiles ? QStringLiteral(" %F") : QString()) + '\n';
        if (!e.workingFolder.isEmpty())
            t += QStringLiteral("Path=") + EscapeValue(e.workingFolder) + '\n';
        t += QStringLiteral("Terminal=false\n");
    } else {
        t += QStringLiteral("URL=") + EscapeValue(e.url) + '\n';
    }
    if (!e.icon.isEmpty()) t += QStringLiteral("Icon=") + EscapeValue(e.icon) + '\n';
    // Each item is closed by a semicolon, the last one too: "a" and "b" give "a;b;". An item must
    // therefore not contain a semicolon.
    const auto list = [&t](const char* key, const QStringList& items) {
        if (!items.isEmpty())
            t += QLatin1String(key) + '=' + EscapeValue(items.join(';')) + QStringLiteral(";\n");
    };
    list("Categories", e.categories);
    list("Keywords", e.keywords);
    list("MimeType", e.mimeTypes);
    if (!e.startupWMClass.isEmpty())
        t += QStringLiteral("StartupWMClass=") + EscapeValue(e.startupWMClass) + '\n';
    if (!e.installFolder.isEmpty()) t += kInstallKey + '=' + EscapeValue(e.installFolder) + '\n';
    return t;
}

QStringList VideoMimeTypes() {
    // One type per extension family of the video list's filter, as shared-mime-info names them.
    return {QStringLiteral("video/x-msvideo"),
            QStringLiteral("video/mpeg"),
            QStringLiteral("video/x-ms-wmv"),
            QStringLiteral("video/x-ms-asf"),
            QStringLiteral("application/vnd.rn-realmedia"),
            QStringLiteral("application/vnd.rn-realmedia-vbr"),
            QStringLiteral("video/x-flv"),
            QStringLiteral("application/x-shockwave-flash"),
            QStringLiteral("video/quicktime"),
            QStringLiteral("video/mp4"),
            QStringLiteral("video/3gpp"),
            QStringLiteral("video/3gpp2"),
            QStringLiteral("video/x-matroska"),
            QStringLiteral("video/x-ogm+ogg"),
            QStringLiteral("video/mp2t"),
            QStringLiteral("video/webm"),
            QStringLiteral("video/x-m4v"),
            QStringLiteral("video/ogg")};
}

// `comment` and `installFolder` stay empty here. A caller that wants the entry tied to an
// installation has to set `installFolder` itself, or no kInstallKey line is written.
DesktopEntrySpec ProgramEntrySpec(const QString& folder, const QString& icon) {
    DesktopEntrySpec e;
    e.name = kProductName;
    e.genericName = QStringLiteral("Video Watermarker");
    e.exec = folder + kMainProgram;
    e.workingFolder = folder;
    e.icon = icon;
    e.takesFiles = true;
    e.categories = {QStringLiteral("AudioVideo"), QStringLiteral("Video"),
                    QStringLiteral("AudioVideoEditing")};
    e.keywords = {QStringLiteral("watermark"), QStringLiteral("logo"),    QStringLiteral("video"),
                  QStringLiteral("burn"),      QStringLiteral("convert"), QStringLiteral("text"),
                  QStringLiteral("overlay")};
    e.mimeTypes = VideoMimeTypes();
    // Qt names the window's class after the program file.
    e.startupWMClass = kMainProgram;
    return e;
}

// The first line that starts with the key decides. A file that does not exist has size 0, passes
// the size check and is then turned away by the failed open.
QString EntryInstallFolder(const QString& entryPath) {
    QFile f(entryPath);
    // A desktop entry is small; anything large is not one of ours.
    if (f.size() > 64 * 1024 || !f.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != QStringLiteral("[Desktop Entry]")) return {};
    const QString prefix = kInstallKey + '=';
    for (const QString& l : lines) {
        if (!l.startsWith(prefix)) continue;
        QString v = l.mid(prefix.size());
        // Escaped backslashes are parked as character 1 while the other escapes are undone. A
        // folder "/a\nb" with a real backslash is stored as "/a\\nb"; without the parking, its
        // second backslash and the "n" would turn into a line break.
        v.replace(QStringLiteral("\\\\"), QStringLiteral("\x01"));
        v.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        v.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        v.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
        v.replace(QChar(1), QChar('\\'));
        return v;
    }
    return {};
}

}  // namespace install

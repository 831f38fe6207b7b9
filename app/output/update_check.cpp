/*
 * Reads the text that announces a new release, checks its signature and works out where each
 * offered file may be saved. The raw descriptor becomes a Descriptor with a version, a message and
 * either a link or paired lists of urls and folder lines. The signature is then checked over those
 * same raw bytes, giving the hash and size expected for each url. A url and its folder line
 * together give a local path, and the finished paths are written out as text for the upgrade step.
 * Failures come back as an empty value or nullopt, not as an exception.
 */
#include "output/update_check.h"

#include <sodium.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

#ifndef STAMPORA_UPDATE_URL
#define STAMPORA_UPDATE_URL "https://www.tirelcraft.com/stampora/up.txt"
#endif
#ifndef STAMPORA_UPDATE_PUBLIC_KEY
#define STAMPORA_UPDATE_PUBLIC_KEY ""
#endif

namespace update {

QString DescriptorUrl() {
    // A staging or test server can stand in for the published one.
    const QString over = qEnvironmentVariable("STAMPORA_UPDATE_URL");
    // An empty variable counts as unset, so the built-in address is used.
    return over.isEmpty() ? QStringLiteral(STAMPORA_UPDATE_URL) : over;
}

QByteArray PublicKey() {
    QString hex = qEnvironmentVariable("STAMPORA_UPDATE_PUBLIC_KEY");
    if (hex.isEmpty()) hex = QStringLiteral(STAMPORA_UPDATE_PUBLIC_KEY);
    // fromHex skips characters that are not hex digits, so a mistyped key shows up only by its
    // length. The empty result is refused by VerifySignature.
    const QByteArray key = QByteArray::fromHex(hex.toLatin1());
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

double ReadVersion(const QString& text) {
    bool ok = false;
    // The C locale keeps the dot as decimal point whatever the system language. Versions compare
    // as plain decimals: "2.10" reads as 2.1, below "2.9". Unreadable text gives 1.0.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // "nan" and "inf" read as numbers, but no release is newer than every other.
    return ok && std::isfinite(v) ? v : 1.0;
}

std::optional<Descriptor> ParseDescriptor(const QByteArray& raw) {
    QString text = QString::fromUtf8(raw);
    Descriptor d;
    const int firstEnd = text.indexOf('\n');
    d.version = ReadVersion(firstEnd < 0 ? text : text.left(firstEnd));
    text = firstEnd < 0 ? QString() : text.mid(firstEnd + 1);
    const int download = text.indexOf(QStringLiteral("<download>"));
    if (download < 0) return d;
    d.hasDownload = true;
    QString message = text.left(download);
    const int link = message.indexOf(QStringLiteral("<link>"));
    if (link >= 0) {
        if (message.isEmpty()) return std::nullopt;
        // The length leaves out the last character before "<download>", the line break. From
        // "News\n<link>X\n" the link is "X" and the message becomes "News\n" plus the final "\n".
        d.link = message.mid(link + 6, message.size() - (link + 6) - 1).trimmed();
        message = message.left(link) + message.right(1);
    }
    d.message = message;
    // A link takes the place of the file list, so urls and folders stay empty.
    if (!d.link.isEmpty()) return d;
    // Past "<download>" and the character after it, two lines per file until "<end>".
    QStringList lines = text.mid(download + 11).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    for (int i = 0; i < lines.size(); i += 2) {
        if (lines[i] == QStringLiteral("<end>")) break;
        // A trailing line break leaves one empty last entry, which is not a file.
        if (lines[i].isEmpty() && i + 1 >= lines.size()) break;
        d.urls << lines[i];
        // A missing folder line is added as empty, so urls and folders keep matching indexes.
        d.folders << (i + 1 < lines.size() ? lines[i + 1] : QString());
    }
    return d;
}

std::optional<QHash<QString, SignedFile>> VerifySignature(const QByteArray& descriptor,
                                                          const Descriptor& d,
                                                          const QByteArray& signatureFile,
                                                          const QByteArray& publicKey) {
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0) return std::nullopt;
    const int at = signatureFile.indexOf("ed25519 ");
    // The signature must start its own line; everything before it is the manifest.
    if (at < 0 || (at > 0 && signatureFile[at - 1] != '\n')) return std::nullopt;
    const QByteArray manifest = signatureFile.left(at);
    const QByteArray signature = QByteArray::fromHex(signatureFile.mid(at + 8).trimmed());
    if (signature.size() != crypto_sign_BYTES) return std::nullopt;
    // The signature covers the descriptor followed directly by the manifest, so changing a byte of
    // either makes the check fail.
    const QByteArray signedBytes = descriptor + manifest;
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.constData()),
            reinterpret_cast<const unsigned char*>(signedBytes.constData()),
            size_t(signedBytes.size()),
            reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return std::nullopt;
    QHash<QString, SignedFile> files;
    for (const QByteArray& line : manifest.split('\n')) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        // Each line is "sha256", the hash in hex, the size and the url, parted by single spaces.
        // One malformed line rejects the whole manifest.
        if (parts.size() != 4 || parts[0] != "sha256") return std::nullopt;
        SignedFile f{QByteArray::fromHex(parts[1]), parts[2].toLongLong(&ok)};
        if (!ok || f.size < 0 || f.sha256.size() != 32) return std::nullopt;
        files.insert(QString::fromUtf8(parts[3]), f);
    }
    // A file offered by the descriptor but not listed in the manifest fails the whole check.
    for (const QString& url : d.urls)
        if (!files.contains(url)) return std::nullopt;
    return files;
}

// Builds the local path for one download, or returns an empty string when it would leave the
// program folder or is already taken. A folder line of eight characters followed by "\lang", with
// a url ending in "/b.dll", gives "lang/b.dll" under the program folder.
QString DownloadPath(const QString& programFolder, const QString& folderLine, const QString& url) {
    QString folder = folderLine.mid(8);
    folder.replace('\\', '/');
    if (!folder.isEmpty()) {
        if (folder.startsWith('/')) folder.remove(0, 1);
        if (!folder.endsWith('/')) folder += '/';
    }
    const QString name = url.mid(url.lastIndexOf('/') + 1);
    // The saved name loses one character on its way into place: it needs two at least.
    if (name.size() < 2 || name == QStringLiteral("..") || name.contains('\\') ||
        name.contains(QChar(0)))
        return {};
    // One leading slash was removed above, so another one here, or a colon as in a drive letter,
    // marks a path that is not relative.
    if (folder.startsWith('/') || folder.contains(':')) return {};
    for (const QString& part : folder.split('/', Qt::SkipEmptyParts))
        if (part == QStringLiteral("..") || part == QStringLiteral(".")) return {};
    QString base = programFolder;
    if (!base.endsWith('/')) base += '/';
    const QString path = base + folder + name;
    if (!QDir::cleanPath(path).startsWith(QDir::cleanPath(base) + '/')) return {};
    // A folder inside the program folder that is really a link to elsewhere is refused.
    QString existing = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(existing)) existing = QFileInfo(existing).absolutePath();
    // Canonical paths resolve links but are empty for what does not exist, hence the climb to the
    // nearest existing folder. The added slash keeps "App2" from passing as inside "App".
    const QString realBase = QFileInfo(base).canonicalFilePath();
    const QString realExisting = QFileInfo(existing).canonicalFilePath();
    if (realBase.isEmpty() ||
        (realExisting != realBase && !realExisting.startsWith(realBase + '/')))
        return {};
    // Saved under a name that is there already, a download would stand in for an installed
    // file until Upgrade runs, and a failed one would take it away.
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path)) return {};
    return path;
}

QByteArray HandOffText(const QString& program, const QStringList& downloads) {
    // The program comes first, then one download per line, each ended by CRLF, the last one
    // included.
    QByteArray out = program.toUtf8() + "\r\n";
    for (const QString& d : downloads) out += d.toUtf8() + "\r\n";
    return out;
}

}  // namespace update

// The update descriptor and what makes a downloaded update trustworthy: reading the
// descriptor, checking its signature file (an Ed25519 signature over the descriptor and the
// SHA-256 and size of every listed file), the path each download may be saved under, and the
// hand-off file for Upgrade.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace update {

// The largest descriptor (and signature file) taken from a server.
inline constexpr qint64 kMaxDescriptorBytes = 64 * 1024;
// A server that sends nothing for this long (connecting included) has failed.
inline constexpr int kStallMs = 30000;

// The build's settings: where the descriptor is published and the release key's public half
// (32 bytes; empty when the build has none, and then no update can be verified).
QString DescriptorUrl();
QByteArray PublicKey();

// A decimal number with "."; 1.0 when the text is not one.
double ReadVersion(const QString& text);

struct Descriptor {
    double version = 1.0;
    bool hasDownload = false;
    QString message;  // what the user is shown, ending with its line feed
    QString link;     // a page to open instead of files
    QStringList urls;
    QStringList folders;  // the raw folder lines, index-aligned with urls
};

// Nothing when the text cannot be taken apart.
std::optional<Descriptor> ParseDescriptor(const QByteArray& text);

struct SignedFile {
    QByteArray sha256;  // raw 32 bytes
    qint64 size = 0;
};

// The signature file: "sha256 HEX SIZE URL" per listed file, then "ed25519 HEX" signing the
// descriptor's bytes followed by every line before it. Gives the signed facts per URL when
// the signature holds and every URL of `d` is listed; nothing otherwise.
std::optional<QHash<QString, SignedFile>> VerifySignature(const QByteArray& descriptor,
                                                          const Descriptor& d,
                                                          const QByteArray& signatureFile,
                                                          const QByteArray& publicKey);

// Where a listed file is saved: program folder + target folder + the URL's last segment.
// Empty when the folder line or the name would leave the program folder (absolute, "..",
// a link leading out), the name cannot be a file's, or a file of that name is there.
QString DownloadPath(const QString& programFolder, const QString& folderLine, const QString& url);

// Update.dat: the program's file name, then each download's full path, CR LF after each.
QByteArray HandOffText(const QString& program, const QStringList& downloads);

}  // namespace update

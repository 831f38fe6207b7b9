#include "uninstall/purge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "setup/install_layout.h"

namespace purge {

namespace {

// True when `path` lies strictly inside `folder`, both taken as written (no links followed).
bool LexicallyInside(const QString& path, const QString& folder) {
    const QString f = QDir::cleanPath(folder);
    return QDir::cleanPath(path).startsWith(f == "/" ? f : f + '/');
}

// True when `path`, with every link followed, lies inside `folder` (or is it, when
// `orSelf`). A path that does not exist cannot be inside.
bool ReallyInside(const QString& path, const QString& folder, bool orSelf = false) {
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || base.isEmpty()) return false;
    if (orSelf && real == base) return true;
    return real.startsWith(base == "/" ? base : base + '/');
}

bool IsLink(const QString& path) { return QFileInfo(path).isSymLink(); }

// A file line may name a file of the installation, or a desktop entry the installer made
// for this installation (on the desktop or in the menu).
Step ClassifyFile(const QString& path, const QString& own, const QString& self) {
    if (QDir::isRelativePath(path))
        return {Step::Refuse, path, {}, QStringLiteral("not a full path")};
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(self).absoluteFilePath())
        return {Step::Keep, path, {}, {}};
    const QString name = QFileInfo(path).fileName();
    const bool entryName = name == install::kDesktopEntry || name == install::kWebEntry ||
                           name == install::kUninstallEntry || name == install::kHelpEntry ||
                           name == install::kProgramEntry;
    if (entryName && !LexicallyInside(path, own)) {
        if (!IsLink(path) && QFileInfo(path).isFile() &&
            install::WithSlash(install::EntryInstallFolder(path)) == install::WithSlash(own))
            return {Step::File, path, {}, {}};
        return {Step::Refuse, path, {}, QStringLiteral("not a desktop entry of this installation")};
    }
    if (!LexicallyInside(path, own))
        return {Step::Refuse, path, {}, QStringLiteral("outside the installation folder")};
    const QString parent = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(parent) && !ReallyInside(parent, own, true))
        return {Step::Refuse, path, {}, QStringLiteral("reached through a link")};
    if (IsLink(path) && !ReallyInside(path, own))
        return {Step::Refuse, path, {}, QStringLiteral("a link pointing outside")};
    return {Step::File, path, {}, {}};
}

}  // namespace

std::optional<QStringList> ReadUninstallList(const QString& ownFolder) {
    QFile f(install::WithSlash(ownFolder) + install::kUninstallList);
    // The list of a full installation is a few dozen kilobytes; anything far larger is
    // not one.
    if (f.size() > 4 * 1024 * 1024 || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty() || lines.first() != install::kUninstallHeader) return std::nullopt;
    lines.removeFirst();
    return lines;
}

Step Classify(const QString& line, const QString& ownFolder, const QString& applications,
              const QString& self) {
    const QString own = install::WithSlash(ownFolder);
    if (line.startsWith(install::kSubtreeMark)) {
        const QString path = line.mid(install::kSubtreeMark.size());
        // The installation folder goes when empty; the folder holding it is the user's.
        if (QDir::cleanPath(path) == QDir::cleanPath(own) && !IsLink(QDir::cleanPath(path)))
            return {Step::Subtree,
                    QDir::cleanPath(path),
                    QFileInfo(QDir::cleanPath(own)).absolutePath(),
                    {}};
        // A menu group goes with its empty parents, up to the applications folder.
        if (!applications.isEmpty() && LexicallyInside(path, applications) &&
            ReallyInside(path, applications))
            return {Step::Subtree, QDir::cleanPath(path), QDir::cleanPath(applications), {}};
        return {Step::Refuse, path, {}, QStringLiteral("a folder outside the installation")};
    }
    if (line.startsWith(install::kDirMark)) {
        const QString path = line.mid(install::kDirMark.size());
        if (LexicallyInside(path, own) && !IsLink(QDir::cleanPath(path)) &&
            (!QFileInfo::exists(path) || ReallyInside(path, own)))
            return {Step::Folder, QDir::cleanPath(path), {}, {}};
        return {Step::Refuse, path, {}, QStringLiteral("a folder outside the installation")};
    }
    if (line.isEmpty()) return {Step::Keep, line, {}, {}};
    return ClassifyFile(line, own, self);
}

void Perform(const Step& step) {
    switch (step.kind) {
        case Step::File: {
            std::error_code ec;
            std::filesystem::remove(
                std::filesystem::path(QFile::encodeName(step.path).toStdString()), ec);
            break;
        }
        case Step::Folder:
            QDir().rmdir(step.path);
            break;
        case Step::Subtree: {
            QString path = step.path;
            while (LexicallyInside(path, step.limit)) {
                // A folder that is not empty stays, and so does everything above it.
                if (!QDir().rmdir(path)) break;
                path = QFileInfo(path).absolutePath();
            }
            break;
        }
        case Step::Keep:
        case Step::Refuse:
            break;
    }
}

}  // namespace purge

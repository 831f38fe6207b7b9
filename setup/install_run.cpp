/*
 * Carries out an installation step by step and records what it made for the uninstaller. The order
 * is makeFolder, makeSubfolders, writeNext until allWritten, then finish; InstallAll runs that
 * sequence in one go, while a caller that shows progress can make the calls itself. The steps
 * share `next_`, the payload entry due next, and `list_`, the lines of the uninstall list, which
 * grow as things are made and reach the disk only in finish. Early steps stop at the first error,
 * whereas finish carries on and returns the problems it met.
 */
#include "setup/install_run.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUrl>

#include "platform/registry.h"
#include "setup/install_layout.h"
#include "ui/skin/artwork.h"

namespace install {

// The effective user id counts, so a program started through sudo is an administrator here too.
bool IsAdministrator() { return geteuid() == 0; }

QString ProposedFolder(bool administrator, const QString& documents) {
    if (administrator) return QStringLiteral("/opt/") + kCompanyFolder;
    QString d = documents;
    while (d.size() > 1 && d.endsWith('/')) d.chop(1);
    return d + '/' + kCompanyFolder;
}

// Text that is not an absolute path gives an empty line. The figure counts 1024 * 1024 bytes as
// one MB, so 1073741824 free bytes show as "1024.00 MB".
QString FreeSpaceLine(const QString& folderText) {
    if (!folderText.startsWith('/')) return {};
    // The folder need not exist yet: the nearest folder above it that does tells the space.
    QString probe = QDir::cleanPath(folderText);
    // Each turn goes up one level and stops at "/" at the latest. cleanPath has removed a trailing
    // slash before this; otherwise the first turn would strip only the slash and stay on the same
    // folder.
    while (!QFileInfo(probe).isDir() && probe != QStringLiteral("/"))
        probe = QFileInfo(probe).absolutePath();
    const QStorageInfo storage(probe);
    if (!storage.isValid()) return {};
    const double mb = double(storage.bytesAvailable()) / 1024.0 / 1024.0;
    return QStringLiteral("Space available: ") + QString::number(mb, 'f', 2) +
           QStringLiteral(" MB");
}

QStringList StartMenuFolders(const QString& applications) {
    QStringList out = QDir(applications).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // This sort goes by character code, so names in capitals come before those in small letters.
    out.sort();
    return out;
}

// The product folder is added whatever was chosen: "/opt/X" gives "/opt/X/Tirel Stampora Pro/".
// The closing slash matters, because file names are appended to the result directly.
QString InstallationFolder(const QString& chosen) { return WithSlash(chosen) + kProductName + '/'; }

// `folder_` is worked out from `choices_`, not from the parameter, which has been moved from by
// then. `choices_` must therefore stay declared before `folder_` in the class.
InstallRun::InstallRun(const Payload& payload, InstallChoices choices)
    : payload_(payload),
      choices_(std::move(choices)),
      folder_(InstallationFolder(choices_.chosen)) {}

QString InstallRun::target(int n) const { return folder_ + payload_.entry(n).path; }

bool InstallRun::makeFolder() { return QDir().mkpath(folder_) && QFileInfo(folder_).isDir(); }

// Besides making the folders, this starts the record afresh: the list holds just its header and
// the count returns to the first entry. It has to run before writeNext, and `error` must not be
// null.
bool InstallRun::makeSubfolders(QString* error) {
    for (const QString& sub : InstallFolders()) {
        if (!QDir().mkpath(folder_ + sub)) {
            *error = QStringLiteral("Can not create the folder ") + folder_ + sub + '.';
            return false;
        }
    }
    list_ = QStringList{kUninstallHeader};
    // Entries are numbered from 1, which leaves 0 free as the "not found" answer of find.
    next_ = 1;
    return true;
}

// Writes one entry per call, so that a caller can do other work in between. If unpacking or
// writing the entry fails, `next_` stays where it was and another call tries the same entry again.
bool InstallRun::writeNext(QString* error) {
    if (allWritten()) return true;
    const int n = next_;
    const QString path = target(n);
    // Entry n is looked up by its type and name, as every release has stored it.
    const int found = payload_.find(EntryType(n), EntryName(n));
    const std::optional<QByteArray> data = found ? payload_.file(found) : std::nullopt;
    if (!data) {
        *error = QStringLiteral("The setup file is damaged: ") + payload_.entry(n).path +
                 QStringLiteral(" can not be unpacked.");
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves a
    // file already at `path` as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(*data) != data->size() || !f.commit()) {
        *error = QStringLiteral("Can not write ") + path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // The stored number is taken as Qt's permission flags, which differ from a Unix mode. It comes
    // from the entry that was found, as the data does.
    QFile::setPermissions(path, QFileDevice::Permissions(payload_.entry(found).permissions));
    list_ << path;
    ++next_;
    if (allWritten()) {
        // The launchers' icon, drawn as the window draws it: an installed file like the others.
        const QString icon = folder_ + kIconFile;
        if (!skin::ProgramIconImage(kIconFileSize).save(icon, "PNG")) {
            *error = QStringLiteral("Can not write ") + icon;
            return false;
        }
        // The uninstall list names itself too, although the file is not written until finish.
        list_ << icon << folder_ + kUninstallList;
    }
    return true;
}

// Returns an empty string on success, otherwise the message to show.
QString InstallRun::makeDesktopEntry() {
    QString desktop = DesktopFolder();
    // Installed as root for someone else (sudo): the entry goes on that person's desktop.
    if (IsAdministrator()) {
        // If logname fails, takes longer than five seconds or names an unknown user, the desktop
        // folder of the current account is kept.
        QProcess who;
        who.start(QStringLiteral("logname"), {});
        if (who.waitForFinished(5000) && who.exitCode() == 0) {
            const QByteArray name = who.readAllStandardOutput().trimmed();
            const passwd* pw = name.isEmpty() ? nullptr : getpwnam(name.constData());
            const QString home = QDir::homePath();
            // Only the home part is swapped: "/root/Desktop" becomes "/home/user/Desktop" when
            // that is the person's home. The added slash keeps a folder such as "/root2" from
            // matching.
            if (pw && desktop.startsWith(home + '/'))
                desktop = QString::fromLocal8Bit(pw->pw_dir) + desktop.mid(home.size());
        }
    }
    QDir().mkpath(desktop);
    const QString path = desktop + '/' + kDesktopEntry;
    DesktopEntrySpec e = ProgramEntrySpec(folder_, folder_ + kIconFile);
    e.comment = kProductName;
    e.installFolder = folder_;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(DesktopEntryText(e).toUtf8()) < 0 || !f.commit())
        return QStringLiteral("Can not create the desktop icon ") + path + ": " + f.errorString();
    // Desktops launch only entries marked executable.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    list_ << path;
    return {};
}

// Every line ends with CR LF, the last one too. Lines added to `list_` after this call would not
// reach the file.
QString InstallRun::saveList() {
    QSaveFile f(folder_ + kUninstallList);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write((list_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0 ||
        !f.commit())
        return QStringLiteral("Can not write ") + f.fileName() + ": " + f.errorString();
    return {};
}

// The order of the blocks sets the order of the uninstall list: the desktop entry, the folders,
// then the menu entries. The list is saved after all of them, and a failed step does not keep the
// later ones from running.
QStringList InstallRun::finish() {
    QStringList problems;
    if (choices_.desktopIcon) {
        const QString why = makeDesktopEntry();
        if (!why.isEmpty()) problems << why;
    }
    for (const QString& f : RemovableFolders()) list_ << kDirMark + folder_ + f;
    list_ << kSubtreeMark + folder_;
    if (!choices_.noShortcuts) {
        QString group = choices_.group;
        while (group.startsWith('/')) group.remove(0, 1);
        const QString groupFolder = WithSlash(ApplicationsFolder() + '/' + group);
        // An empty group counts as a failure. Without that check `groupFolder` would be the
        // applications folder itself, and the subtree line below would name the user's whole menu.
        if (group.isEmpty() || !QDir().mkpath(groupFolder)) {
            problems << QStringLiteral("Error! Can not create Start Menu Folder!");
        } else {
            struct Made {
                QString file;
                DesktopEntrySpec spec;
            };
            DesktopEntrySpec program = ProgramEntrySpec(folder_, folder_ + kIconFile);
            program.installFolder = folder_;
            // Callers fill either `exec` or `url`, which decides whether the entry becomes an
            // application or a link.
            const auto link = [this](const QString& name, const QString& exec, const QString& url,
                                     const QString& working) {
                DesktopEntrySpec e;
                e.name = name;
                e.exec = exec;
                e.url = url;
                e.workingFolder = working;
                e.installFolder = folder_;
                return e;
            };
            const Made made[] = {
                {kWebEntry,
                 link(kProductName + QStringLiteral(" on the web"), {}, choices_.productPage, {})},
                {kUninstallEntry,
                 link(QStringLiteral("Uninstall"), folder_ + kUninstaller, {}, folder_)},
                {kHelpEntry, link(QStringLiteral("Help"), {},
                                  QUrl::fromLocalFile(folder_ + kHelpFile).toString(), {})},
                {kProgramEntry, program},
            };
            QStringList paths;
            for (const Made& m : made) {
                QSaveFile f(groupFolder + m.file);
                // Only entries that were really written go into the list; one that fails is passed
                // over without a message.
                if (f.open(QIODevice::WriteOnly) &&
                    f.write(DesktopEntryText(m.spec).toUtf8()) >= 0 && f.commit())
                    paths << f.fileName();
            }
            list_ << paths << kSubtreeMark + groupFolder;
        }
    }
    const QString saved = saveList();
    if (!saved.isEmpty()) problems << saved;

    const platform::Registry reg;
    const QString page = choices_.productPage;
    // The uninstall command is quoted because the installation path contains spaces.
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("DisplayName"), kProductName},
        {QStringLiteral("UninstallString"), '"' + folder_ + kUninstaller + '"'},
        {QStringLiteral("DisplayIcon"), folder_ + kMainProgram},
        {QStringLiteral("InstallLocation"), folder_},
        {QStringLiteral("Publisher"), kPublisher},
        {QStringLiteral("URLInfoAbout"), page},
        {QStringLiteral("HelpLink"), page},
        {QStringLiteral("URLUpdateInfo"), page},
    };
    for (const auto& [name, value] : values) {
        if (!reg.writeString(kUninstallKey, name, value)) {
            problems << QStringLiteral("Can not record the installation in ") + reg.path();
            // The values all go to the same file, so the first failure ends the loop and is
            // reported once.
            break;
        }
    }
    return problems;
}

// False does not always mean that nothing was installed: problems from finish, such as a missing
// desktop icon, also give false, with the program files already in place. Several messages are
// joined by line breaks.
bool InstallAll(InstallRun& run, QString* error) {
    if (!run.makeFolder()) {
        *error = QStringLiteral("Can not create ") + run.folder();
        return false;
    }
    if (!run.makeSubfolders(error)) return false;
    while (!run.allWritten())
        if (!run.writeNext(error)) return false;
    const QStringList problems = run.finish();
    if (!problems.isEmpty()) {
        *error = problems.join('\n');
        return false;
    }
    return true;
}

}  // namespace install

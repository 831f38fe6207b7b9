#include "upgrade/apply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <utility>

namespace upgrade {

namespace {

// A descriptor that closes itself.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

QString SystemError() { return QString::fromLocal8Bit(strerror(errno)); }

// The folders of `relative` below `folder`, opened one by one from the folder's descriptor and
// never through a link, so a folder swapped for a link meanwhile leads nowhere: the last one,
// with the file's own name in `name`. Nothing when a part is "", "." or "..", or no folder.
Fd OpenParent(const QString& folder, const QString& relative, QByteArray* name) {
    const QStringList parts = relative.split('/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return Fd();
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; dir && i + 1 < parts.size(); ++i)
        dir = Fd(::openat(dir.get(), QFile::encodeName(parts[i]).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    *name = QFile::encodeName(parts.last());
    return dir;
}

// `path` below `folder`, as what follows the folder; empty when it is not below it.
QString Below(const QString& path, const QString& folder) {
    QString base = folder;
    if (!base.endsWith('/')) base += '/';
    return path.startsWith(base) ? path.mid(base.size()) : QString();
}

// What `name` in `dir` is, not following a link; false when it is not there.
bool StatAt(int dir, const QByteArray& name, struct stat* st) {
    return ::fstatat(dir, name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether `program` is a regular file of `folder` (not a link) that may be run.
bool IsProgram(const QString& folder, const QString& program) {
    if (program.isEmpty() || program.contains('/')) return false;
    QByteArray name;
    const Fd dir = OpenParent(folder, program, &name);
    struct stat st;
    return dir && StatAt(dir.get(), name, &st) && S_ISREG(st.st_mode) && (st.st_mode & 0111) &&
           ::faccessat(dir.get(), name.constData(), X_OK, 0) == 0;
}

}  // namespace

std::optional<HandOff> ReadHandOff(const QString& folder, QString* why) {
    // Only a regular file of at most 1 MB: a pipe or a device there must not hold us up.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    QByteArray name;
    const Fd dir = OpenParent(folder, QStringLiteral("Update.dat"), &name);
    const Fd fd(
        dir ? ::openat(dir.get(), name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
            : -1);
    struct stat st;
    QByteArray bytes;
    bool readable =
        fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxBytes;
    while (readable) {
        char chunk[65536];
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || bytes.size() + n > kMaxBytes) {
            readable = n == 0;
            break;
        }
        bytes.append(chunk, n);
    }
    if (!readable) {
        *why = QStringLiteral("Update.dat can not be read.");
        return std::nullopt;
    }
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) {
        *why = QStringLiteral("Update.dat is empty.");
        return std::nullopt;
    }
    HandOff h;
    h.program = lines.takeFirst();
    if (h.program == QStringLiteral(".") || h.program == QStringLiteral("..") ||
        !IsProgram(folder, h.program)) {
        *why = QStringLiteral("Update.dat names no program of this folder: ") + h.program;
        return std::nullopt;
    }
    for (const QString& line : lines) {
        const QString relative = Below(line, folder);
        QByteArray file;
        const Fd parent = OpenParent(folder, relative, &file);
        struct stat download, target;
        // The download a file (no link) in a folder of ours; its target no link either.
        if (relative.size() < 2 || !parent || !StatAt(parent.get(), file, &download) ||
            !S_ISREG(download.st_mode) ||
            (StatAt(parent.get(), file.chopped(1), &target) && S_ISLNK(target.st_mode))) {
            *why = QStringLiteral("Update.dat names a file outside this folder: ") + line;
            return std::nullopt;
        }
        h.downloads << line;
    }
    return h;
}

bool InUse(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ETXTBSY;
}

bool PutInPlace(const QString& folder, const QString& download, QString* why) {
    QByteArray name;
    const Fd dir = OpenParent(folder, Below(download, folder), &name);
    const QByteArray target = name.chopped(1);
    const Fd from(dir ? ::openat(dir.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)
                      : -1);
    struct stat in;
    if (!from || ::fstat(from.get(), &in) != 0 || !S_ISREG(in.st_mode)) {
        *why = QStringLiteral("Can not copy ") + download + ": " + SystemError();
        return false;
    }
    // The target's permissions stay: an executable it replaces stays executable.
    struct stat old;
    mode_t mode = in.st_mode & 0777;
    if (StatAt(dir.get(), target, &old)) {
        if (!S_ISREG(old.st_mode)) {
            *why = QStringLiteral("Can not replace ") + download.chopped(1) +
                   QStringLiteral(": not a regular file");
            return false;
        }
        mode = old.st_mode & 07777;
    }
    const QByteArray temp = target + ".upgrade-new";
    ::unlinkat(dir.get(), temp.constData(), 0);
    const Fd to(::openat(dir.get(), temp.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool copied = bool(to);
    while (copied) {
        char chunk[65536];
        const ssize_t n = ::read(from.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < n;) {
            const ssize_t w = ::write(to.get(), chunk + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            copied = w > 0;
            done += std::max<ssize_t>(w, 0);
        }
    }
    copied = copied && ::fchmod(to.get(), mode) == 0 && ::fsync(to.get()) == 0;
    if (!copied) {
        *why = QStringLiteral("Can not copy ") + download + ": " + SystemError();
        if (to) ::unlinkat(dir.get(), temp.constData(), 0);
        return false;
    }
    if (::renameat(dir.get(), temp.constData(), dir.get(), target.constData()) != 0) {
        *why = QStringLiteral("Can not replace ") + download.chopped(1) + ": " + SystemError();
        ::unlinkat(dir.get(), temp.constData(), 0);
        return false;
    }
    return true;
}

Applier::Applier(platform::Dialogs& dialogs, QString folder)
    : dialogs_(dialogs), folder_(std::move(folder)) {
    start = [](const QString& program, const QString& folder) {
        return QProcess::startDetached(QDir(folder).filePath(program), {}, folder);
    };
    retry_.setSingleShot(true);
    // The main program lets go of its files a moment after it started us: try again soon.
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &Applier::tryNext);
}

void Applier::run() {
    if (!QFileInfo::exists(QDir(folder_).filePath(QStringLiteral("Update.dat")))) {
        emit finished(true);
        return;
    }
    QString why;
    const std::optional<HandOff> h = ReadHandOff(folder_, &why);
    if (!h) return fail(why);
    handOff_ = *h;
    next_ = 0;
    sinceFirstTry_.invalidate();
    tryNext();
}

void Applier::tryNext() {
    while (next_ < handOff_.downloads.size()) {
        const QString download = handOff_.downloads[next_];
        const QString target = download.chopped(1);
        if (!sinceFirstTry_.isValid()) sinceFirstTry_.start();
        QString why;
        if (!InUse(target) && PutInPlace(folder_, download, &why)) {
            ++next_;
            sinceFirstTry_.invalidate();
            continue;
        }
        if (sinceFirstTry_.elapsed() > retryWindowMs_)
            return fail(why.isEmpty() ? target + QStringLiteral(" is still in use.") : why);
        retry_.start();
        return;
    }
    complete();
}

// Update.dat, the downloads and the targets already replaced stay as they are, so another run
// begins again at the first download.
void Applier::fail(const QString& why) {
    dialogs_.message(nullptr, QStringLiteral("Updating failed!\r") + why, QStringLiteral("Upgrade"),
                     platform::MsgButtons::Ok, platform::MsgIcon::Error);
    emit finished(false);
}

void Applier::complete() {
    for (const QString& d : handOff_.downloads) {
        QByteArray name;
        if (const Fd dir = OpenParent(folder_, Below(d, folder_), &name))
            ::unlinkat(dir.get(), name.constData(), 0);
    }
    if (const Fd dir(
            ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        dir)
        ::unlinkat(dir.get(), "Update.dat", 0);
    // Still the program it was when Update.dat was read, not a link put there since.
    if (IsProgram(folder_, handOff_.program)) start(handOff_.program, folder_);
    emit finished(true);
}

}  // namespace upgrade

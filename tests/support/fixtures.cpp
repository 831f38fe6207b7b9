#include "support/fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QProcessEnvironment>
#include <chrono>
#include <vector>

namespace testing_support {

namespace {
QString withSlash(QString s) {
    if (!s.isEmpty() && !s.endsWith('/')) s += '/';
    return s;
}

std::vector<char*> Pointers(std::vector<QByteArray>& strings) {
    std::vector<char*> p;
    for (QByteArray& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what `fd` has now into `to`; closes it at its end.
void ReadAvailable(int& fd, QByteArray& to) {
    char buffer[65536];
    while (fd >= 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            to.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        Close(fd);  // its end, or a pipe that cannot be read
    }
}
}  // namespace

QString TempDir() { return qEnvironmentVariable("STAMPORA_TEST_TMP"); }

QString MakeFolder(const QString& name) {
    const QString dir = TempDir() + "/" + name;
    QDir().mkpath(dir);
    return dir;
}

QString WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(data), data.size()) << path.toStdString();
    return path;
}

CliResult RunCli(const QStringList& args, int timeoutMs) {
    return RunProgram(BuildDir() + "stampora-cli", args, {}, {}, timeoutMs);
}

// posix_spawn, not QProcess: Qt starts a child with a vfork-like clone(), and the thread
// checker runs its after-fork bookkeeping for that child in the parent's own memory. From then
// on it no longer sees the calling thread's locks (races reported on data every thread reads
// and writes under one mutex) and it refuses every new thread ("starting new threads after
// multi-threaded fork"). glibc's posix_spawn keeps the child out of the checker's sight.
CliResult RunProgram(const QString& program, const QStringList& args, const QByteArray& input,
                     const QStringList& env, int timeoutMs) {
    // Like QProcess, a child that leaves before reading all its input must not kill the test.
    static const bool sigpipeIgnored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)sigpipeIgnored;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("PATH", BuildDir() + ":" + e.value("PATH"));
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    std::vector<QByteArray> argStrings{QFile::encodeName(program)};
    for (const QString& a : args) argStrings.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStrings;
    for (const QString& kv : e.toStringList()) envStrings.push_back(kv.toLocal8Bit());
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);

    CliResult r;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        for (int* p : {in, out, err}) Close(p[0]), Close(p[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Close(in[0]);
    Close(out[1]);
    Close(err[1]);
    if (spawned != 0) {
        Close(in[1]);
        Close(out[0]);
        Close(err[0]);
        return r;
    }
    for (int fd : {in[1], out[0], err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (input.isEmpty()) Close(in[1]);

    // The child's end, not its pipes' end, finishes the run: something it started in the
    // background may hold the pipes open for longer.
    int ended = int(::syscall(SYS_pidfd_open, pid, 0));
    QByteArray errBytes;
    qsizetype written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool exited = false;
    bool timedOut = false;
    while (!exited && !timedOut) {
        pollfd fds[4];
        nfds_t n = 0;
        for (int fd : {ended, out[0], err[0]})
            if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
        if (in[1] >= 0) fds[n++] = pollfd{in[1], POLLOUT, 0};
        if (n == 0) break;  // no pidfd and both pipes closed: the child is done
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = left.count() > 0 ? ::poll(fds, n, int(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == ended) {
                exited = true;
            } else if (fds[i].fd == out[0]) {
                ReadAvailable(out[0], r.out);
            } else if (fds[i].fd == err[0]) {
                ReadAvailable(err[0], errBytes);
            } else if (fds[i].fd == in[1]) {
                const ssize_t w =
                    ::write(in[1], input.constData() + written, size_t(input.size() - written));
                if (w > 0) written += w;
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                    Close(in[1]);
            }
        }
    }
    if (timedOut) ::kill(pid, SIGKILL);
    // What the child wrote before it ended is still in the pipes.
    ReadAvailable(out[0], r.out);
    ReadAvailable(err[0], errBytes);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    for (int* fd : {&ended, &in[1], &out[0], &err[0]}) Close(*fd);
    if (timedOut) return CliResult{};
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = QString::fromUtf8(errBytes);
    return r;
}

QImage FrameAt(const QString& video, double seconds) {
    const QString png = video + QString(".%1s.png").arg(seconds);
    QFile::remove(png);
    RunProgram(
        "ffmpeg",
        {"-y", "-v", "error", "-ss", QString::number(seconds), "-i", video, "-frames:v", "1", png},
        {}, {}, 60000);
    return QImage(png);
}
QString BuildDir() { return withSlash(qEnvironmentVariable("STAMPORA_BUILD_DIR")); }
QString SourceDir() { return withSlash(qEnvironmentVariable("STAMPORA_SOURCE_DIR")); }

QString MakeClip(const QString& name, const QStringList& args) {
    static QMutex mutex;
    static QMap<QString, QString> made;
    QMutexLocker lock(&mutex);
    if (made.contains(name)) return made.value(name);
    const QString dir = TempDir() + "/clips";
    QDir().mkpath(dir);
    const QString out = dir + "/" + name;
    QStringList all{"-y", "-hide_banner", "-loglevel", "error"};
    all << args << out;
    const CliResult r = RunProgram("ffmpeg", all, {}, {}, 300000);
    if (r.status != 0 || !QFileInfo(out).isFile()) {
        qWarning("ffmpeg failed for %s: %s", qPrintable(name), qPrintable(r.err));
        return QString();
    }
    made.insert(name, out);
    return out;
}

QString MakeTestClip(const QString& name, int width, int height, double seconds, bool audio,
                     const QString& rate) {
    QStringList args{"-f", "lavfi", "-i",
                     QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                         .arg(width)
                         .arg(height)
                         .arg(rate)
                         .arg(seconds)};
    if (audio) {
        args << "-f"
             << "lavfi"
             << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    }
    args << "-pix_fmt"
         << "yuv420p";
    return MakeClip(name, args);
}

QString Probe(const QString& path, const QString& entry, const QString& stream) {
    QStringList args{"-v", "error"};
    if (!stream.isEmpty()) args << "-select_streams" << stream;
    args << "-show_entries" << entry << "-of"
         << "default=noprint_wrappers=1:nokey=1" << path;
    return QString::fromUtf8(RunProgram("ffprobe", args, {}, {}, 60000).out).trimmed();
}

}  // namespace testing_support

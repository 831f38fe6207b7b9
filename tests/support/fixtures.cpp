#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QProcess>

namespace testing_support {

namespace {
QString withSlash(QString s) {
    if (!s.isEmpty() && !s.endsWith('/')) s += '/';
    return s;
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

CliResult RunProgram(const QString& program, const QStringList& args, const QByteArray& input,
                     const QStringList& env, int timeoutMs) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("PATH", BuildDir() + ":" + e.value("PATH"));
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    CliResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QImage FrameAt(const QString& video, double seconds) {
    const QString png = video + QString(".%1s.png").arg(seconds);
    QFile::remove(png);
    QProcess p;
    p.start("ffmpeg", {"-y", "-v", "error", "-ss", QString::number(seconds), "-i", video,
                       "-frames:v", "1", png});
    p.waitForFinished(60000);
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
    QProcess p;
    QStringList all{"-y", "-hide_banner", "-loglevel", "error"};
    all << args << out;
    p.start("ffmpeg", all);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !QFileInfo(out).isFile()) {
        qWarning("ffmpeg failed for %s: %s", qPrintable(name),
                 p.readAllStandardError().constData());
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
    QProcess p;
    p.start("ffprobe", args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace testing_support

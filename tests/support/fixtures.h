// Test fixtures: clips made at test time with the ffmpeg command-line tool, the media
// library linked directly, and the build and source folders.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/linked_media.h"

namespace testing_support {

// A control of a window by the name the window gives it, as a user finds it on the screen.
template <typename T>
T* Control(const QObject& window, const char* name) {
    T* c = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The folder where every fixture of this test program lives (removed at exit).
QString TempDir();
QString BuildDir();   // with a trailing "/"
QString SourceDir();  // with a trailing "/"

// Runs ffmpeg with `args` (after "-y -hide_banner -loglevel error") writing `name` inside
// TempDir(); returns the full path, or an empty string when ffmpeg failed. Results are
// cached per name within one test program.
QString MakeClip(const QString& name, const QStringList& args);

// A short test-pattern clip: `seconds` long, width x height, with a sine tone unless
// `audio` is false. The extension of `name` picks the container.
QString MakeTestClip(const QString& name, int width = 320, int height = 240, double seconds = 2.0,
                     bool audio = true, const QString& rate = "25");

// Runs ffprobe on a file and returns the value of one entry, e.g.
// Probe(path, "stream=codec_name", "v:0").
QString Probe(const QString& path, const QString& entry, const QString& stream = QString());

// A folder `name` inside TempDir(), made if needed.
QString MakeFolder(const QString& name);

// Writes `data` to `path` (failing the test when it cannot) and returns the path.
QString WriteFile(const QString& path, const QByteArray& data);

// One frame of a video at `seconds`, decoded by the ffmpeg tool (null when it fails).
QImage FrameAt(const QString& video, double seconds);

// Runs stampora-cli from the build folder with `args`: its exit status (-1 when it did not
// finish in time or crashed), standard output and standard error.
struct CliResult {
    int status = -1;
    QByteArray out;
    QString err;
};
CliResult RunCli(const QStringList& args, int timeoutMs = 240000);
// Runs any program the same way, with `input` on its standard input and `env` ("NAME=value")
// added to the environment; the build folder comes first on PATH, so scripts find
// stampora-cli there.
CliResult RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                     const QStringList& env = {}, int timeoutMs = 240000);

// The media library's factories, linked into the test program.
using ::LinkedMedia;

}  // namespace testing_support

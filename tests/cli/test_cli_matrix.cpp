// The twelve output profiles over the sources people have (a 1080p clip with 48 kHz sound, a
// portrait phone clip, a silent 854x480 clip, an MPEG-2 clip with 5.1 AC-3 sound), each
// with a picture, a text and an animated GIF layer, at the output window's defaults: every
// burn finishes, the streams are there, the ffmpeg tool decodes every output to its end with
// -xerror (time stamps in order), and the logo is where a reference render puts it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "support/fixtures.h"
#include "support/gif_writer.h"

using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::Probe;
using testing_support::RunCli;
using testing_support::RunProgram;
using testing_support::WriteFile;
using testing_support::WriteGif;

namespace {

struct Source {
    const char* name;
    int width, height;
    bool audio;
};

const Source kSources[] = {
    {"hd48k.mp4", 1920, 1080, true},
    {"portrait.mp4", 720, 1280, true},
    {"silent.mp4", 854, 480, false},
    {"surround.vob", 720, 480, true},
};

QString MakeSource(const Source& s) {
    const QString picture =
        QString("color=c=gray:size=%1x%2:rate=30000/1001:duration=0.6").arg(s.width).arg(s.height);
    if (!s.audio) return MakeClip(s.name, {"-f", "lavfi", "-i", picture, "-pix_fmt", "yuv420p"});
    if (QString(s.name).endsWith(".vob")) {
        return MakeClip(s.name, {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000:duration=0.6", "-af",
                                 "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:v",
                                 "mpeg2video", "-c:a", "ac3", "-shortest", "-f", "vob"});
    }
    return MakeClip(s.name, {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=48000:duration=0.6", "-pix_fmt",
                             "yuv420p", "-c:v", "libx264", "-c:a", "aac", "-shortest"});
}

// The frame shown at `seconds`, decoded from the start: SWF cannot be sought.
QImage FrameFromStart(const QString& video, double seconds) {
    const QString png = video + ".png";
    RunProgram(
        "ffmpeg",
        {"-y", "-v", "error", "-i", video, "-ss", QString::number(seconds), "-frames:v", "1", png},
        {}, {}, 60000);
    return QImage(png);
}

bool Red(QRgb c) { return qRed(c) > 170 && qGreen(c) < 100 && qBlue(c) < 100; }

// The middle of the red logo in a render at `size`, as fractions of the picture.
QPointF LogoCentre(const QImage& render) {
    int n = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < render.height(); ++y) {
        for (int x = 0; x < render.width(); ++x) {
            if (!Red(render.pixel(x, y))) continue;
            ++n;
            sx += x;
            sy += y;
        }
    }
    if (n == 0) return {-1, -1};
    return {(sx / n + 0.5) / render.width(), (sy / n + 0.5) / render.height()};
}

double Ratio(const QString& text, double otherwise) {
    const QStringList p = text.split(':');
    if (p.size() != 2 || p[0].toDouble() <= 0 || p[1].toDouble() <= 0) return otherwise;
    return p[0].toDouble() / p[1].toDouble();
}

}  // namespace

TEST(CliMatrix, EveryProfileOnEverydaySources) {
    const QString dir = MakeFolder("matrix");
    QStringList sources;
    for (const Source& s : kSources) {
        sources << MakeSource(s);
        ASSERT_FALSE(sources.back().isEmpty()) << s.name;
    }
    QImage logo(160, 160, QImage::Format_ARGB32);
    logo.fill(qRgba(255, 0, 0, 255));
    ASSERT_TRUE(logo.save(QFileInfo(sources[0]).absolutePath() + "/logo.png"));
    WriteGif(QFileInfo(sources[0]).absolutePath() + "/anim.gif", QSize(32, 32),
             {{qRgb(0, 255, 0), 10}, {qRgb(0, 0, 255), 10}});
    const QString t =
        WriteFile(QFileInfo(sources[0]).absolutePath() + "/matrix.json", R"({"layers": [
        {"kind": "image", "FileName": "logo.png", "X": 40, "Y": 40},
        {"kind": "image", "FileName": "anim.gif", "X": 2, "Y": 2, "KeepLooping": true},
        {"kind": "text", "Lines": ["Stampora"], "X": 50, "Y": 85}]})");

    // Where the template puts the logo on each source, from a reference render at its size.
    std::vector<QPointF> centres;
    for (const Source& s : kSources) {
        const QString png = dir + QString("/ref_%1.png").arg(s.name);
        const auto r = RunCli({"render", "--template", t, "--time", "200000", "--size",
                               QString("%1x%2").arg(s.width).arg(s.height), "-o", png},
                              60000);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        centres.push_back(LogoCentre(QImage(png)));
        ASSERT_GT(centres.back().x(), 0) << s.name;
    }

    const char* const profiles[] = {"avi", "mpg", "mp4", "wmv", "mkv", "mov",
                                    "rm",  "3gp", "flv", "swf", "vcd", "dvd"};
    for (const char* profile : profiles) {
        SCOPED_TRACE(profile);
        const QString out = MakeFolder(QString("matrix/%1").arg(profile));
        const auto b = RunCli(QStringList{"burn", "--overwrite", "--template", t, "--profile",
                                          profile, "--jobs", "4", "--output-dir", out} +
                              sources);
        EXPECT_EQ(b.status, 0) << b.err.toStdString();
        for (size_t k = 0; k < std::size(kSources); ++k) {
            const Source& s = kSources[k];
            SCOPED_TRACE(s.name);
            const QStringList made = QDir(out).entryList(
                {QFileInfo(s.name).completeBaseName() + "_(new)*"}, QDir::Files);
            ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
            const QString file = out + "/" + made.front();
            EXPECT_FALSE(Probe(file, "stream=codec_name", "v:0").isEmpty());
            // A silent source gets a silent track: every output has sound.
            EXPECT_FALSE(Probe(file, "stream=codec_name", "a:0").isEmpty());
            const auto d =
                RunProgram("ffmpeg", {"-v", "error", "-xerror", "-i", file, "-f", "null", "-"}, {},
                           {}, 120000);
            EXPECT_EQ(d.status, 0) << d.err.toStdString();
            EXPECT_EQ(d.err.trimmed().toStdString(), "");

            // The logo where the template puts it, on the source's picture as the output
            // shows it (scaled, or fitted with bars, keeping its shape).
            const QImage frame = FrameFromStart(file, 0.2);
            ASSERT_FALSE(frame.isNull());
            const double sourceShape = double(s.width) / s.height;
            const double shown = Ratio(Probe(file, "stream=display_aspect_ratio", "v:0"),
                                       double(frame.width()) / frame.height());
            const double wf = std::min(1.0, sourceShape / shown);
            const double hf = std::min(1.0, shown / sourceShape);
            const int x = int((0.5 + (centres[k].x() - 0.5) * wf) * frame.width());
            const int y = int((0.5 + (centres[k].y() - 0.5) * hf) * frame.height());
            EXPECT_TRUE(Red(frame.pixel(x, y)))
                << "at " << x << "," << y << " of " << frame.width() << "x" << frame.height()
                << ": " << std::hex << frame.pixel(x, y);
            EXPECT_FALSE(Red(frame.pixel(frame.width() / 8, frame.height() * 7 / 8)));
        }
    }
}

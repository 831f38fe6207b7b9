// A video converted in pieces side by side is the video converted whole: the same frames at
// the same times, the watermark where it is at each of them, the same sound, the asked bit
// rate; cuts at, before and after a key frame and where an animated picture changes frame.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <cmath>

#include "core/batch_service.h"
#include "ffpack/ffpack.h"
#include "layers/template.h"
#include "support/fixtures.h"

using namespace testing_support;

namespace {

struct Burn {
    bool finished = false;
    QString log;
};

// Burns `input` into `output` with `options` and the template `json`, cut as `pieces` and
// `cuts` ask (Encoder::setPieces).
Burn BurnWith(const QString& input, const QString& output, const QString& options,
              const QByteArray& json, int pieces, const std::vector<int64_t>& cuts = {}) {
    WatermarkSnapshot watermark;
    QString error;
    EXPECT_TRUE(ReadWatermarkTemplate(json, TempDir(), watermark.Layers, watermark.Effects, &error))
        << error.toStdString();
    MediaApi media = LinkedMedia();
    std::unique_ptr<ffpack::Encoder> encoder = media.encoder();
    std::atomic<bool> wavBusy{false};
    EffectsStage stage;
    BatchService service(*encoder, media, BuildDir(), wavBusy);
    service.begin(watermark, &stage, {&ffpack_default_encoder_name, &ffpack_encoder_available});
    service.setOverwrite(true);
    service.setPieces(pieces, cuts);
    Burn burn;
    bool ended = false;
    QObject::connect(&service, &BatchService::taskEnded, [&](const ffpack::TaskEndReport& r) {
        if (r.taskIndex >= 0) burn.finished = r.finished;
        ended = ended || r.taskIndex < 0;
    });
    QObject::connect(&service, &BatchService::logLine,
                     [&](const QString& line) { burn.log += line + "\n"; });
    BatchJob job;
    job.input = input;
    job.output.outputPath = output;
    job.output.optionText = options;
    job.output.videoInputHook = true;
    EXPECT_TRUE(service.queue(job));
    EXPECT_TRUE(service.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 120000));
    return burn;
}

QStringList Lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

// Frame `n` of a video, counted from its first, as the ffmpeg tool decodes it.
QImage FrameNumber(const QString& video, int n) {
    const QString png = video + QString(".frame%1.png").arg(n);
    QFile::remove(png);
    RunProgram("ffmpeg",
               {"-y", "-v", "error", "-i", video, "-vf", QString("select=eq(n\\,%1)").arg(n),
                "-frames:v", "1", png},
               {}, {}, 60000);
    return QImage(png);
}

// The still source's first frame with the watermark of `templatePath` drawn at `us` by the
// still renderer.
QImage Reference(const QString& source, const QString& templatePath, int64_t us) {
    static QMap<int64_t, QImage> made;
    if (made.contains(us)) return made[us];
    const QString in = source + ".still.png";
    if (!QFileInfo(in).isFile()) FrameNumber(source, 0).save(in);
    const QString out = source + QString(".reference%1.png").arg(us);
    const CliResult r = RunCli({"render", "--template", templatePath, "--time", QString::number(us),
                                "--frame", in, "-o", out});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return made[us] = QImage(out);
}

// How far two pictures are apart in `area` (all of them when empty): the mean of the channels'
// absolute differences.
double Distance(const QImage& a, const QImage& b, QRect area = QRect()) {
    if (a.size() != b.size() || a.isNull()) return 1e9;
    const QImage x = a.convertToFormat(QImage::Format_RGB32),
                 y = b.convertToFormat(QImage::Format_RGB32);
    if (area.isEmpty()) area = x.rect();
    double sum = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int c = area.left(); c <= area.right(); ++c) {
            sum += std::abs(qRed(p[c]) - qRed(q[c])) + std::abs(qGreen(p[c]) - qGreen(q[c])) +
                   std::abs(qBlue(p[c]) - qBlue(q[c]));
        }
    }
    return sum / (3.0 * area.width() * area.height());
}

}  // namespace

// Cuts at a key frame (1 s), where the animated picture turns to its next image (1.4 s), a
// frame before a key frame (1.96 s) and a frame after one (3.04 s): the frames and their times
// are those of the whole conversion, the sound is the same, and at the frames about every cut
// the watermark is where the still renderer draws it at that time (closer to it than to the
// drawing of the frame before or after).
TEST(Pieces, APieceWiseBurnIsTheWholeBurn) {
    // Key frames every second; a still dark picture with a grey bar, so that the watermark shows
    // and one source frame serves the still renderer for every time.
    const QString source =
        MakeClip("pieces_source.mp4",
                 {"-f",
                  "lavfi",
                  "-i",
                  "color=c=0x202020:s=320x240:r=25:d=4,drawbox=x=0:y=200:w=320:h=20:c=gray:t=fill",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=frequency=500:sample_rate=48000:d=4",
                  "-c:v",
                  "libx264",
                  "-g",
                  "25",
                  "-keyint_min",
                  "25",
                  "-sc_threshold",
                  "0",
                  "-bf",
                  "2",
                  "-pix_fmt",
                  "yuv420p",
                  "-c:a",
                  "aac",
                  "-shortest"});
    // Ten images of a fifth of a second each, each of another colour, played once.
    const QString gif =
        MakeClip("pieces_anim.gif",
                 {"-f", "lavfi", "-i", "color=c=red:s=48x48:r=5:d=2,hue=h=t*170", "-loop", "-1"});
    ASSERT_FALSE(source.isEmpty() || gif.isEmpty());
    // A text that crosses the picture in four seconds, and the animation.
    const QByteArray json = QString(R"({"layers": [
      {"kind": "text", "Lines": ["Stampora"], "FontSize": 28, "TextColor": "#FFFFFF",
       "X": 0, "Y": 20, "Keys": [{"KeyTime": 0, "X": 0}, {"KeyTime": 4000000, "X": 70}]},
      {"kind": "image", "FileName": "%1", "X": 70, "Y": 60, "KeepLooping": false}]})")
                                .arg(gif)
                                .toUtf8();
    const QString templatePath = WriteFile(TempDir() + "/pieces.json", json);
    const std::vector<int64_t> cuts{1000000, 1400000, 1960000, 3040000};
    const QString dir = MakeFolder("pieces");
    for (const char* ext : {"mp4", "mkv"}) {
        SCOPED_TRACE(ext);
        const QString options = "-c:v libx264 -b:v 300k -c:a aac -b:a 64k";
        const QString whole = dir + "/whole." + ext, pieced = dir + "/pieced." + ext;
        const Burn one = BurnWith(source, whole, options, json, 1);
        const Burn five = BurnWith(source, pieced, options, json, 5, cuts);
        ASSERT_TRUE(one.finished) << one.log.toStdString();
        ASSERT_TRUE(five.finished) << five.log.toStdString();
        EXPECT_TRUE(five.log.contains("converted in 5 pieces side by side"))
            << five.log.toStdString();
        EXPECT_FALSE(one.log.contains("side by side")) << one.log.toStdString();

        // Every frame at the same time (the pieces' frames are stored in another order: each
        // piece starts a new group of pictures).
        const QString times = Probe(whole, "frame=pts_time", "v:0");
        EXPECT_EQ(Lines(times).size(), 100);
        EXPECT_EQ(Probe(pieced, "frame=pts_time", "v:0").toStdString(), times.toStdString());
        // The sound, encoded whole both times.
        EXPECT_EQ(Probe(pieced, "stream=duration", "a:0"), Probe(whole, "stream=duration", "a:0"));
        EXPECT_EQ(Probe(pieced, "packet=pts_time", "a:0"), Probe(whole, "packet=pts_time", "a:0"));

        for (const int64_t cut : cuts) {
            const int at = int(cut / 40000);
            for (const int n : {at - 1, at, at + 1}) {
                SCOPED_TRACE(testing::Message() << "frame " << n);
                const QImage out = FrameNumber(pieced, n), same = FrameNumber(whole, n);
                const double here = Distance(out, Reference(source, templatePath, n * 40000));
                const double before =
                    Distance(out, Reference(source, templatePath, (n - 1) * 40000));
                const double after =
                    Distance(out, Reference(source, templatePath, (n + 1) * 40000));
                EXPECT_LT(here, before);
                EXPECT_LT(here, after);
                EXPECT_LT(Distance(out, same), 2.0);
                // The animation shows the image it shows in one piece (after its end, the last).
                EXPECT_LT(Distance(out, same, QRect(224, 144, 48, 48)), 6.0);
            }
        }
    }
}

// The rate control of each piece keeps the asked bit rate over the whole file (pieces of ten
// seconds, the shortest the encoder cuts by itself); cuts chosen by the encoder near key frames. An
// output that cannot be joined from pieces is made whole, and the activity log says why.
TEST(Pieces, BitRateAndOutputsThatStayWhole) {
    const QString source =
        MakeClip("pieces_busy.mp4",
                 {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=30", "-f", "lavfi",
                  "-i", "sine=frequency=300:sample_rate=48000:d=30", "-c:v", "libx264", "-g", "50",
                  "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    ASSERT_FALSE(source.isEmpty());
    const QByteArray json =
        R"({"layers": [{"kind": "text", "Lines": ["Stampora"], "X": 5, "Y": 80}]})";
    const QString dir = MakeFolder("pieces_rate");
    const QString pieced = dir + "/pieced.mp4";
    const Burn three = BurnWith(source, pieced, "-c:v libx264 -b:v 250k -c:a aac", json, 3);
    ASSERT_TRUE(three.finished) << three.log.toStdString();
    EXPECT_TRUE(three.log.contains("converted in 3 pieces side by side"))
        << three.log.toStdString();
    const double rate = Probe(pieced, "stream=bit_rate", "v:0").toDouble();

    EXPECT_NEAR(rate, 250000, 0.02 * 250000);
    EXPECT_EQ(Lines(Probe(pieced, "packet=pts_time", "v:0")).size(), 750);

    const QString avi = dir + "/whole.avi";
    const Burn mpeg4 = BurnWith(source, avi, "-c:v mpeg4 -c:a mp2", json, 3);
    ASSERT_TRUE(mpeg4.finished) << mpeg4.log.toStdString();
    EXPECT_TRUE(
        mpeg4.log.contains("converted whole: only H.264 in MP4, MOV or MKV is joined from pieces"))
        << mpeg4.log.toStdString();
    EXPECT_EQ(Lines(Probe(avi, "packet=pts_time", "v:0")).size(), 750);
}

// Outputs, previews and thumbnails look like their source. Colour bars of every kind a
// camera or an editor writes (SD BT.601, HD BT.709 tagged and untagged, full range, 4K
// BT.2020, HDR PQ and HLG) are burnt with a layer alone (the region path) and with an effect
// (the whole-frame path), into a tagged and an untagged profile; the bars the layer does not
// touch must come out as the source shows (the HDR ones as the ffmpeg tool tone-maps them),
// decoded the way a player decodes the output: by its tags, or by the usual guess where the
// format holds none. The preview, the list's thumbnail and the editors' still show the same.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/probe.h"
#include "ffpack/ffpack.h"
#include "support/fixtures.h"

using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::Probe;
using testing_support::RunCli;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The tool's own HDR-to-SDR recipe, the reference the tone-mapped outputs are held to.
const char* const kToneMap =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

struct Source {
    const char* name;
    const char* bars;  // the lavfi source
    int width, height;
    QStringList encode;  // how the clip is written: pixel format, tags, codec
    // How the source itself is decoded for the reference: its matrix when it has no tag.
    const char* readAs;
    // The tags ffprobe reads on a tagged output, in its order: range, matrix, transfer,
    // primaries.
    const char* tags;
    bool hdr = false;
};

const QStringList kTagged709{"-colorspace", "bt709",      "-color_primaries",
                             "bt709",       "-color_trc", "bt709"};

// A PQ or HLG clip as phones write it: HEVC 10-bit BT.2020, made from SDR bars at 100 nits.
QStringList HdrClip(const char* transfer) {
    return {"-vf",
            QString("zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=%1:m=bt2020nc:p=bt2020:r=tv:"
                    "npl=100,format=yuv420p10le")
                .arg(transfer),
            "-c:v",
            "libx265",
            "-x265-params",
            "log-level=error",
            "-tag:v",
            "hvc1",
            "-colorspace",
            "bt2020nc",
            "-color_primaries",
            "bt2020",
            "-color_trc",
            transfer};
}

const Source kSources[] = {
    {"sd601",
     "smptebars",
     640,
     480,
     {"-pix_fmt", "yuv420p", "-c:v", "libx264"},
     "bt601",
     "tv smpte170m smpte170m smpte170m"},
    {"hd709", "smptehdbars", 1280, 720,
     QStringList{"-pix_fmt", "yuv420p", "-c:v", "libx264"} + kTagged709, "",
     "tv bt709 bt709 bt709"},
    {"hd_untagged",
     "smptehdbars",
     1280,
     720,
     {"-pix_fmt", "yuv420p", "-c:v", "libx264"},
     "bt709",
     "tv bt709 bt709 bt709"},
    {"hd_full", "smptehdbars", 1280, 720,
     QStringList{"-vf", "scale=out_range=pc", "-pix_fmt", "yuv420p", "-color_range", "pc", "-c:v",
                 "libx264"} +
         kTagged709,
     "", "pc bt709 bt709 bt709"},
    {"uhd2020",
     "smptehdbars",
     3840,
     2160,
     {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-colorspace", "bt2020nc",
      "-color_primaries", "bt2020", "-color_trc", "bt709"},
     "",
     "tv bt2020nc bt709 bt2020"},
    {"pq", "smptehdbars", 1280, 720, HdrClip("smpte2084"), "", "tv bt709 bt709 bt709", true},
    {"hlg", "smptehdbars", 1280, 720, HdrClip("arib-std-b67"), "", "tv bt709 bt709 bt709", true},
};

QString SourceClip(const Source& s) {
    return MakeClip(
        QString("%1.mp4").arg(s.name),
        QStringList{"-f", "lavfi", "-i",
                    QString("%1=s=%2x%3:r=10:d=0.3").arg(s.bars).arg(s.width).arg(s.height)} +
            s.encode);
}

// The first picture of `video` as the ffmpeg tool decodes it, reading YUV as `matrix` (empty:
// by the file's own tags). Raw bytes, not a picture file: a PNG would carry the transfer as a
// gamma that a reader may apply.
QImage Decoded(const QString& video, const QString& matrix) {
    const QStringList size = Probe(video, "stream=width,height", "v:0").simplified().split(' ');
    if (size.size() != 2) return {};
    const int w = size[0].toInt(), h = size[1].toInt();
    const QString raw = video + QString(".%1.bgra").arg(matrix.isEmpty() ? "tags" : matrix);
    const QString scale = matrix.isEmpty() ? "scale" : "scale=in_color_matrix=" + matrix;
    RunProgram("ffmpeg",
               {"-y", "-v", "error", "-i", video, "-frames:v", "1", "-vf", scale + ",format=bgra",
                "-f", "rawvideo", raw},
               {}, {}, 60000);
    QFile file(raw);
    if (w <= 0 || h <= 0 || !file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != qsizetype(w) * h * 4) return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
    return image;
}

// What the source should look like: itself, or for HDR the tool's tone-mapped version.
QImage Reference(const Source& s, const QString& clip) {
    if (!s.hdr) return Decoded(clip, s.readAs);
    const QString sdr =
        MakeClip(QString("%1_sdr.mp4").arg(s.name),
                 {"-i", clip, "-vf", kToneMap, "-c:v", "libx264", "-crf", "4", "-colorspace",
                  "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"});
    return Decoded(sdr, "");
}

// Compares the flat patches of `want` (the bars above the layer, in the top half) with the
// same places of `got`: each channel's mean within `tolerance`. Counts the patches compared
// and the strongly coloured ones among them, so a picture of grey or black passes nothing.
struct PatchCheck {
    int compared = 0, coloured = 0, worst = 0;
    QString firstMiss;
};

PatchCheck ComparePatches(const QImage& want, const QImage& got, int block, int tolerance) {
    PatchCheck r;
    if (want.size() != got.size() || want.isNull()) {
        r.firstMiss = QString("sizes %1x%2 and %3x%4")
                          .arg(want.width())
                          .arg(want.height())
                          .arg(got.width())
                          .arg(got.height());
        return r;
    }
    for (double fy : {0.12, 0.3}) {
        for (int step = 1; step < 40; ++step) {
            const int x0 = want.width() * step / 40, y0 = int(want.height() * fy);
            int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            double a[3] = {}, b[3] = {};
            for (int y = y0; y < y0 + block; ++y) {
                for (int x = x0; x < x0 + block; ++x) {
                    const QRgb w = want.pixel(x, y), g = got.pixel(x, y);
                    const int wc[3] = {qRed(w), qGreen(w), qBlue(w)};
                    const int gc[3] = {qRed(g), qGreen(g), qBlue(g)};
                    for (int c = 0; c < 3; ++c) {
                        lo[c] = std::min(lo[c], wc[c]);
                        hi[c] = std::max(hi[c], wc[c]);
                        a[c] += wc[c];
                        b[c] += gc[c];
                    }
                }
            }
            // An edge between two bars is no patch: chroma is stored for blocks of pixels.
            if (hi[0] - lo[0] > 3 || hi[1] - lo[1] > 3 || hi[2] - lo[2] > 3) continue;
            ++r.compared;
            const double n = block * block;
            int high = 0, low = 255;
            for (int c = 0; c < 3; ++c) {
                const int d = int(std::lround(std::fabs(a[c] - b[c]) / n));
                high = std::max(high, int(a[c] / n));
                low = std::min(low, int(a[c] / n));
                if (d > r.worst) r.worst = d;
                if (d > tolerance && r.firstMiss.isEmpty()) {
                    r.firstMiss = QString("at %1,%2 want %3 %4 %5 got %6 %7 %8")
                                      .arg(x0)
                                      .arg(y0)
                                      .arg(a[0] / n, 0, 'f', 0)
                                      .arg(a[1] / n, 0, 'f', 0)
                                      .arg(a[2] / n, 0, 'f', 0)
                                      .arg(b[0] / n, 0, 'f', 0)
                                      .arg(b[1] / n, 0, 'f', 0)
                                      .arg(b[2] / n, 0, 'f', 0);
                }
            }
            if (high - low > 100) ++r.coloured;
        }
    }
    return r;
}

void ExpectLooksLike(const QImage& want, const QImage& got, int block, int tolerance, int minimum) {
    const PatchCheck r = ComparePatches(want, got, block, tolerance);
    EXPECT_TRUE(r.firstMiss.isEmpty()) << qPrintable(r.firstMiss) << " (worst " << r.worst << ")";
    EXPECT_GE(r.compared, minimum);
    EXPECT_GE(r.coloured, 3);
}

int ToleranceOf(const Source& s) { return s.hdr ? 8 : 3; }
// What MPEG-4 part 2 loses of a flat bar's chroma even at a high bit rate; a wrong matrix
// costs ten levels and more.
constexpr int kPartTwoLoss = 3;

const QString& TemplateFolder() {
    static const QString dir = MakeFolder("colour_templates");
    return dir;
}

// A text layer low in the picture, alone or with an effect: the effect takes the frame
// the whole way through RGB, the layer alone only the part it covers.
QString Template(bool effect) {
    const QString layer = R"({"kind": "text", "Lines": ["Stampora"], "X": 50, "Y": 88})";
    return WriteFile(TemplateFolder() + (effect ? "/effect.json" : "/layer.json"),
                     QString(R"({"layers": [%1], "effects": {%2}})")
                         .arg(layer, effect ? R"("Brightness": 1)" : "")
                         .toUtf8());
}

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class ColourTest : public ::testing::TestWithParam<Source> {};

}  // namespace

// Each source burnt six ways: to MP4 and MKV (colour tagged) and AVI (MPEG-4 part 2, which
// holds no tags, so the output is written as players read an untagged picture of its size),
// each with the layer alone and with an effect.
TEST_P(ColourTest, UntouchedBarsComeOutAsTheSourceShows) {
    const Source s = GetParam();
    const QString clip = SourceClip(s);
    ASSERT_FALSE(clip.isEmpty());
    const QImage want = Reference(s, clip);
    ASSERT_EQ(want.size(), QSize(s.width, s.height));

    for (const char* profile : {"mp4", "mkv", "avi"}) {
        const bool tagged = QString(profile) != "avi";
        for (bool effect : {false, true}) {
            SCOPED_TRACE(QString("%1 %2").arg(profile, effect ? "effect" : "layer").toStdString());
            const QString dir =
                MakeFolder(QString("out_%1_%2_%3").arg(s.name, profile, effect ? "e" : "l"));
            // A bit rate high enough that what the codec loses is not taken for a colour.
            const auto r = RunCli({"burn", "--verbose", "--profile", profile, "--vbitrate", "20000",
                                   "--template", Template(effect), "--output-dir", dir, clip});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            const QString out = dir + QString("/%1_(new).%2").arg(s.name, profile);
            ASSERT_TRUE(QFileInfo::exists(out));
            // The log names the colours read and written, and the tone-mapping.
            EXPECT_TRUE(r.err.contains("colours read as")) << r.err.toStdString();
            EXPECT_EQ(r.err.contains("tone-mapped from HDR (" + QString(s.name).toUpper() + ")"),
                      s.hdr)
                << r.err.toStdString();

            QImage got;
            if (tagged) {
                EXPECT_EQ(
                    Probe(out, "stream=color_space,color_primaries,color_transfer,color_range",
                          "v:0")
                        .simplified(),
                    s.tags);
                got = Decoded(out, "");
            } else {
                got = Decoded(out, s.width >= 1280 || s.height > 576 ? "bt709" : "bt601");
            }
            ExpectLooksLike(want, got, 8, ToleranceOf(s) + (tagged ? 0 : kPartTwoLoss), 8);
        }
    }
}

// The preview's frames, the list's thumbnail and the editors' still show the picture the burn
// writes, HDR tone-mapped alike; the list names HDR sources.
TEST_P(ColourTest, PreviewThumbnailAndStillShowTheSameColours) {
    const Source s = GetParam();
    const QString clip = SourceClip(s);
    ASSERT_FALSE(clip.isEmpty());
    const QImage want = Reference(s, clip);
    ASSERT_FALSE(want.isNull());

    std::unique_ptr<ffpack::Decoder> decoder(ffpack_create_decoder());
    ASSERT_TRUE(decoder->openFile(clip));
    ASSERT_TRUE(decoder->decodeFirstPicture());
    QImage still;
    ASSERT_TRUE(decoder->copyPicture(still));
    ExpectLooksLike(want, still, 8, ToleranceOf(s), 8);
    decoder->closeFile();

    QString why;
    const auto item = ProbeFile(*decoder, clip, why, true);
    ASSERT_TRUE(item) << qPrintable(why);
    EXPECT_EQ(item->DynamicRange, s.hdr ? "HDR (" + QString(s.name).toUpper() + ")" : QString());
    // Both pictures shrunk by the same rule: what differs is their colour alone.
    ExpectLooksLike(MakeThumbnail(want), item->Thumbnail, 2, ToleranceOf(s) + 2, 4);

    std::unique_ptr<ffpack::Player> player(ffpack_create_player());
    QObject context;
    QImage shown;
    ffpack::PlayerEvents events;
    events.picture = [&](const QImage& p) {
        if (shown.isNull()) shown = p.copy();
    };
    player->setEvents(&context, events);
    ASSERT_TRUE(player->openAndPlay(clip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isNull(); }, 20000));
    player->stop(true);
    ExpectLooksLike(want, shown.convertToFormat(QImage::Format_RGB32), 8, ToleranceOf(s), 8);
}

// stampora-cli probe says which sources are HDR, and only those.
TEST(Colour, ProbeNamesHdrSources) {
    const Source& pq = kSources[5];
    const Source& sdr = kSources[1];
    const QString a = SourceClip(pq), b = SourceClip(sdr);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const auto r = RunCli({"probe", a, b});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object()["DynamicRange"].toString(), "HDR (PQ)");
    EXPECT_FALSE(QJsonDocument::fromJson(lines[1]).object().contains("DynamicRange"));
}

INSTANTIATE_TEST_SUITE_P(Sources, ColourTest, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return std::string(info.param.name);
                         });

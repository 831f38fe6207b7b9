// stampora-cli render shows what a burn shows at the same time: animated GIFs at their own
// frame delays and played up to the time, and the old film with its grain clip.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <string>

#include "core/film_clip.h"
#include "layers/effects.h"
#include "support/fixtures.h"
#include "support/gif_writer.h"

using testing_support::GifFrame;
using testing_support::LinkedMedia;
using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::RunCli;
using testing_support::WriteFile;
using testing_support::WriteGif;

namespace {

// Delays of 0, 1 and 2 hundredths all count as 3.
const std::vector<GifFrame> kFrames = {{qRgb(255, 0, 0), 0},
                                       {qRgb(0, 255, 0), 1},
                                       {qRgb(0, 0, 255), 2},
                                       {qRgb(255, 255, 255), 5},
                                       {qRgb(0, 0, 0), 50}};

// The frame of kFrames a picture shows: the nearest colour over its middle.
int FrameShown(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int64_t r = 0, g = 0, b = 0, n = 0;
    for (int y = rgb.height() / 4; y < rgb.height() * 3 / 4; ++y)
        for (int x = rgb.width() / 4; x < rgb.width() * 3 / 4; ++x, ++n) {
            const QRgb p = rgb.pixel(x, y);
            r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
    if (n == 0) return -1;
    int best = -1;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < kFrames.size(); ++i) {
        const QRgb c = kFrames[i].colour;
        const int64_t dr = r / n - qRed(c), dg = g / n - qGreen(c), db = b / n - qBlue(c);
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    return best;
}

// Every frame of a video, decoded by the media library.
std::vector<QImage> DecodeAll(const QString& video) {
    std::vector<QImage> frames;
    auto decoder = LinkedMedia().decoder();
    if (!decoder || !decoder->openFile(video)) return frames;
    QImage picture;
    while (decoder->decodeNextFrame() && decoder->copyPicture(picture)) frames.push_back(picture);
    decoder->closeFile();
    return frames;
}

testing_support::CliResult Render(const QStringList& args) {
    return RunCli(QStringList{"render"} + args, 60000);
}

// The frames a burn at 25 frames a second shows, at 0, 40, 80 ... ms: each frame's own delay
// decides when the next is due; without KeepLooping the animation stops after one pass.
TEST(CliRender, AnimatedGifShowsTheFrameABurnShows) {
    const QString dir = MakeFolder("render_gif");
    WriteGif(dir + "/anim.gif", QSize(64, 48), kFrames);
    const QString video = MakeClip(
        "render_gif.mp4",
        {"-f", "lavfi", "-i", "color=c=gray:size=64x48:rate=25:d=1.2", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(video.isEmpty());
    struct Case {
        const char* loop;
        std::string frames;
    };
    for (const Case& c : {Case{"true", "013202311234124113422333420124"},
                          Case{"false", "013" + std::string(27, '2')}}) {
        SCOPED_TRACE(std::string("KeepLooping ") + c.loop);
        const QString t = WriteFile(
            dir + QString("/loop_%1.json").arg(c.loop),
            QString(R"({"layers": [{"kind": "image", "FileName": "anim.gif", "X": 0, "Y": 0,
                                    "KeepLooping": %1}]})")
                .arg(c.loop)
                .toUtf8());
        const QString out = dir + QString("/burnt_%1.mp4").arg(c.loop);
        const auto burn = RunCli({"burn", "--template", t, "--options",
                                  "-c:v libx264 -b:v 800k -an", "--output", out, video});
        ASSERT_EQ(burn.status, 0) << burn.err.toStdString();
        const std::vector<QImage> burnt = DecodeAll(out);
        ASSERT_EQ(burnt.size(), c.frames.size());
        std::string shown;
        for (const QImage& f : burnt) shown += char('0' + FrameShown(f));
        EXPECT_EQ(shown, c.frames);

        // A render at a frame's time shows the burnt frame; past the first pass without
        // looping that is the frame the animation stopped on, not the first.
        for (int n : {0, 1, 2, 3, 4, 5, 9, 13, 20, 29}) {
            const QString png = dir + QString("/r_%1_%2.png").arg(c.loop).arg(n);
            const auto r = Render({"--template", t, "--time", QString::number(n * 40000), "--size",
                                   "64x48", "-o", png});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_EQ(FrameShown(QImage(png)), c.frames[size_t(n)] - '0') << "frame " << n;
        }
    }
}

// Moves a clip on as a conversion does, one video frame at a time: two clip frames a video
// frame, the second used, and from the start again when the clip ends.
QImage ClipFrameByConversion(FilmClipSource& clip, int videoFrame) {
    QImage picture;
    EXPECT_TRUE(clip.rewind());
    for (int n = 0; n <= videoFrame; ++n) {
        if (clip.next(picture) && clip.next(picture)) continue;
        EXPECT_TRUE(clip.rewind());
        EXPECT_TRUE(clip.next(picture) && clip.next(picture));
    }
    return picture;
}

TEST(CliRender, GrainClipFrameIsTheOneAConversionReaches) {
    const QString path = FilmClipPath(testing_support::BuildDir());
    DecoderFilmClip byConversion(LinkedMedia().decoder());
    DecoderFilmClip skipped(LinkedMedia().decoder());
    ASSERT_TRUE(byConversion.open(path));
    ASSERT_TRUE(skipped.open(path));
    // Across the clip's end and a few times round it.
    for (int n : {0, 1, 2, 36, 37, 38, 75, 80, 200}) {
        const QImage expected = ClipFrameByConversion(byConversion, n);
        ASSERT_TRUE(SkipFilmClip(skipped, n)) << n;
        QImage got;
        ASSERT_TRUE(skipped.next(got) && skipped.next(got)) << n;
        EXPECT_TRUE(got == expected) << "video frame " << n;
    }
}

TEST(CliRender, OldFilmHasTheGrainMovesWithTimeAndRepeatsWithASeed) {
    const QString dir = MakeFolder("render_film");
    const QString t = WriteFile(dir + "/film.json", R"({"effects": {"OldFilm": 1}})");
    auto render = [&](const QString& name, qint64 time, const QStringList& extra) {
        const QString png = dir + "/" + name + ".png";
        const auto r = Render(QStringList{"--template", t, "--time", QString::number(time),
                                          "--size", "160x120", "--color", "#808080", "-o", png} +
                              extra);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("grain clip is missing")) << r.err.toStdString();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    };
    const QImage a = render("a", 0, {"--seed", "7"});
    const QImage again = render("again", 0, {"--seed", "7"});
    const QImage later = render("later", 400000, {"--seed", "7"});
    const QImage unseeded1 = render("u1", 0, {});
    const QImage unseeded2 = render("u2", 0, {});
    ASSERT_EQ(a.size(), QSize(160, 120));
    EXPECT_TRUE(a == again);               // a seed repeats scratches and speckle
    EXPECT_FALSE(a == later);              // the same scratches over another clip frame
    EXPECT_FALSE(unseeded1 == unseeded2);  // random by default, as in a burn

    // Outside the scratches a flat grey picture without the clip stays exactly flat; the
    // multiplied grain makes it vary.
    std::vector<bool> scratched(size_t(a.width()), false);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qGreen(a.pixel(x, y)) < 64) scratched[size_t(x)] = true;
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (scratched[size_t(x)]) continue;
            const double v = qGreen(a.pixel(x, y));
            sum += v, squares += v * v, ++n;
        }
    ASSERT_GT(n, a.width() * a.height() / 2);
    const double mean = sum / n;
    EXPECT_GT(squares / n - mean * mean, 1.0) << "mean " << mean;
}

TEST(CliRender, RefusesABadSeed) {
    const QString dir = MakeFolder("render_seed");
    const QString t = WriteFile(dir + "/t.json", R"({"layers": []})");
    const auto r = Render(
        {"--template", t, "--time", "0", "--size", "8x8", "--seed", "soon", "-o", dir + "/o.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("--seed")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/o.png"));
}

}  // namespace

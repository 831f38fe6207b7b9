// Picture layer: loading with alpha, GIF frames and timing, the size rules, straight, turned
// and tiled drawing, caching, and bad or huge input.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>

#include "layers/blend.h"
#include "layers/layer.h"
#include "support/fixtures.h"
#include "support/gif_writer.h"

namespace {

using testing_support::GifFrame;
using testing_support::MakeClip;
using testing_support::TempDir;
using testing_support::WriteGif;

// EXPECT rather than ASSERT, because googletest's fatal checks can't be used in a function that
// returns a value; the path comes back even when saving failed.
QString SavePng(const QString& name, const QImage& image) {
    const QString path = TempDir() + "/" + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// fill() takes a raw pixel value, so for Format_Grayscale8 just the low 8 bits of `c` count: 0
// gives a mask of zeros. For Format_RGB32 the alpha comes out opaque, whatever `c` holds.
QImage Solid(int w, int h, QRgb c, QImage::Format f = QImage::Format_RGB32) {
    QImage image(w, h, f);
    image.fill(c);
    return image;
}

// A 4-frame GIF at `rate` frames per second (the GIF delay is 100 / rate hundredths).
QString MakeGif(const QString& name, int rate) {
    return MakeClip(name, {"-f", "lavfi", "-i", QString("testsrc=size=16x16:rate=%1").arg(rate),
                           "-frames:v", "4"});
}

int CountDiffering(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST(ImageLoad, AlphaBecomesAGreyMaskOverWhite) {
    // ARGB32 holds straight, not premultiplied, colours, so the half-transparent pixel can be
    // expected back as exactly 200, 100, 50, with its 128 moved to the mask.
    QImage argb(3, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(10, 20, 30, 255));
    argb.setPixel(1, 0, qRgba(200, 100, 50, 128));
    argb.setPixel(2, 0, qRgba(0, 0, 0, 0));
    TImageLayer layer(QImage(), SavePng("alpha.png", argb), QImage());
    ASSERT_FALSE(layer.Picture.isNull());
    EXPECT_FALSE(layer.Animated);
    EXPECT_EQ(layer.FrameCount, 1);
    EXPECT_EQ(layer.Picture.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(layer.Picture.pixel(1, 0), qRgb(200, 100, 50));
    EXPECT_EQ(layer.Picture.pixel(2, 0), qRgb(255, 255, 255));
    ASSERT_EQ(layer.AlphaMask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(layer.AlphaMask.constScanLine(0)[0], 255);
    EXPECT_EQ(layer.AlphaMask.constScanLine(0)[1], 128);
    EXPECT_EQ(layer.AlphaMask.constScanLine(0)[2], 0);
}

// The formats users bring besides PNG, through the system's image plugins.
TEST(ImageLoad, TiffTgaAndWebPPicturesLoad) {
    QImage argb(4, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(200, 100, 50, 255));
    argb.setPixel(3, 1, qRgba(0, 0, 0, 0));
    // Qt reads TGA but does not write it: an uncompressed 32-bit TrueVision 2.0 one, top row
    // first. Its first bytes are also a cursor's.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = char(argb.width());
    tga[14] = char(argb.height());
    tga[16] = 32;
    tga[17] = 0x28;
    for (int y = 0; y < argb.height(); ++y)
        tga.append(reinterpret_cast<const char*>(argb.constScanLine(y)), argb.width() * 4);
    tga.append(QByteArray(8, '\0') + "TRUEVISION-XFILE." + QByteArray(1, '\0'));
    testing_support::WriteFile(TempDir() + "/picture.tga", tga);
    for (const char* format : {"tif", "tga", "webp"}) {
        SCOPED_TRACE(format);
        const QString name = TempDir() + "/picture." + format;
        // Lossless, so the colours come back as they were written.
        if (QByteArray(format) != "tga") {
            ASSERT_TRUE(argb.save(name, format, 100));
        }
        TImageLayer layer(QImage(), name, QImage());
        ASSERT_EQ(layer.Picture.size(), QSize(4, 2));
        EXPECT_EQ(layer.Picture.pixel(0, 0), qRgb(200, 100, 50));
        EXPECT_EQ(layer.AlphaMask.constScanLine(1)[3], 0);
        EXPECT_EQ(layer.AlphaMask.constScanLine(0)[0], 255);
    }
}

TEST(ImageLoad, MissingOrBrokenFilesKeepTheGivenPictures) {
    const QString broken = TempDir() + "/broken.png";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A correct PNG signature with no chunks after it: the first bytes look right and the decoding
    // fails.
    f.write("\x89PNG\r\n\x1a\n this is not a picture");
    f.close();
    QImage truncated = Solid(40, 40, qRgb(1, 2, 3));
    const QString good = SavePng("good.png", truncated);
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadWrite));
    const QByteArray bytes = g.readAll();
    g.close();
    const QString cut = TempDir() + "/cut.png";
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(bytes.left(bytes.size() / 2));
    c.close();

    const QImage given = Solid(5, 4, qRgb(9, 8, 7));
    const QImage givenAlpha = Solid(5, 4, 0, QImage::Format_Grayscale8);
    // No name, a file that doesn't exist, a signature without a picture, a cut-off file and a
    // directory: each has to leave the constructor's picture and mask in place.
    for (const QString& name : {QString(), TempDir() + "/nope.png", broken, cut, TempDir()}) {
        SCOPED_TRACE(name.toStdString());
        TImageLayer layer(given, name, givenAlpha);
        EXPECT_EQ(layer.Picture.size(), QSize(5, 4));
        EXPECT_EQ(layer.Picture.pixel(1, 1), qRgb(9, 8, 7));
        EXPECT_EQ(layer.AlphaMask.constScanLine(1)[1], 0);
        EXPECT_FALSE(layer.LoadFrame(0));
        EXPECT_EQ(layer.Picture.pixel(1, 1), qRgb(9, 8, 7));
        // Painting it never fails.
        QImage frame = Solid(16, 16, qRgb(0, 0, 0));
        layer.Settings = DefaultImageSettings();
        layer.Paint(frame, true, 0);
    }
}

TEST(ImageAnimation, FrameCountDelayAndTiming) {
    const QString gif = MakeGif("ten.gif", 10);  // 10 hundredths a frame
    ASSERT_FALSE(gif.isEmpty());
    TImageLayer layer(QImage(), gif, QImage());
    ASSERT_TRUE(layer.Animated);
    EXPECT_EQ(layer.FrameCount, 4);
    EXPECT_EQ(layer.FrameDelay, 10);
    layer.Settings = DefaultImageSettings();
    QImage frame = Solid(32, 32, qRgb(0, 0, 0));
    struct Step {
        int64_t time;
        int frame;
    };
    // v = round(elapsed / 10000 / 10): frame 1 from 50 ms (round half to even: 0.5 -> 0).
    layer.KeepLooping = true;
    // Times are in microseconds. With a delay of 10, 150000 gives 1.5, which rounds to 2; 340000
    // gives 3.4, so 3; 400000 gives 4, which wraps to 0 over 4 frames; 1250000 gives 12.5, rounds
    // to 12 and wraps to 0; 1260000 gives 13 and wraps to 1.
    for (const Step s : {Step{0, 0}, Step{50000, 0}, Step{50001, 1}, Step{150000, 2},
                         Step{340000, 3}, Step{400000, 0}, Step{1250000, 0}, Step{1260000, 1}}) {
        layer.Paint(frame, true, s.time);
        EXPECT_EQ(layer.CurrentFrame, s.frame) << s.time;
    }
    // Without looping the animation stops after one pass on the frame loaded last.
    TImageLayer once(QImage(), gif, QImage());
    once.Settings = DefaultImageSettings();
    once.KeepLooping = false;
    // 300000 gives 3, the last frame; 410000 gives 4, past the end, so the layer stays on 3 from
    // there on instead of wrapping to 0.
    for (const Step s : {Step{0, 0}, Step{200000, 2}, Step{300000, 3}, Step{410000, 3},
                         Step{500000, 3}, Step{900000, 3}}) {
        once.Paint(frame, true, s.time);
        EXPECT_EQ(once.CurrentFrame, s.frame) << s.time;
    }
    // With key frames, the animation counts from the first key.
    TImageLayer keyed(QImage(), gif, QImage());
    keyed.Settings = DefaultImageSettings();
    keyed.KeepLooping = true;
    // Set before AddKey, which takes no time of its own. At 1100000 the elapsed time is then
    // 100000, giving frame 1; counted from zero it would give 11, which wraps to 3.
    keyed.Settings.KeyTime = 1000000;
    keyed.AddKey();
    keyed.Paint(frame, true, 1100000);
    EXPECT_EQ(keyed.CurrentFrame, 1);
    // Frames are decoded once; repeated times decode nothing.
    const int64_t decodes = layer.DecodeCount();
    // Times 0, 100000, 200000 and 300000 give frames 0 to 3, which the looping steps above have
    // shown already, so five more rounds must be served without decoding.
    for (int i = 0; i < 20; ++i) layer.Paint(frame, true, (i % 4) * 100000);
    EXPECT_EQ(layer.DecodeCount(), decodes);
    // The pictures differ between frames.
    layer.Paint(frame, true, 0);
    const QImage first = layer.Picture;
    layer.Paint(frame, true, 100000);
    EXPECT_NE(first, layer.Picture);
}

TEST(ImageAnimation, ShortDelaysBecomeThreeHundredths) {
    const QString gif = MakeGif("fast.gif", 50);  // 2 hundredths
    ASSERT_FALSE(gif.isEmpty());
    TImageLayer layer(QImage(), gif, QImage());
    EXPECT_EQ(layer.FrameDelay, 3);
}

// Five frames in five colours with delays of 0, 1, 2, 5 and 50 hundredths: the first three
// are shown for 3 hundredths each.
const std::vector<GifFrame> kMixedDelays = {{qRgb(255, 0, 0), 0},
                                            {qRgb(0, 255, 0), 1},
                                            {qRgb(0, 0, 255), 2},
                                            {qRgb(255, 255, 255), 5},
                                            {qRgb(0, 0, 0), 50}};

TEST(ImageAnimation, EveryFrameBringsTheDelayItsFileGives) {
    const QString gif = WriteGif(TempDir() + "/mixed.gif", QSize(8, 6), kMixedDelays);
    TImageLayer layer(QImage(), gif, QImage());
    ASSERT_TRUE(layer.Animated);
    ASSERT_EQ(layer.FrameCount, 5);
    const int expected[] = {3, 3, 3, 5, 50};
    // In order (decoded), then backwards and skipping about (from the frame cache).
    for (int i : {0, 1, 2, 3, 4, 3, 0, 4, 2, 1}) {
        // LoadFrame has to restore the delay along with the picture, also for a cached frame,
        // because the timing divides by the delay of the frame in place.
        ASSERT_TRUE(layer.LoadFrame(i));
        EXPECT_EQ(layer.FrameDelay, expected[i]) << "frame " << i;
        EXPECT_EQ(layer.Picture.pixel(3, 3), kMixedDelays[size_t(i)].colour) << "frame " << i;
    }
}

// The frames a conversion at 25 frames a second shows, by the rule that each frame's own
// delay decides when the next is due.
TEST(ImageAnimation, FramesShownAtVideoFrameTimes) {
    const QString gif = WriteGif(TempDir() + "/mixed.gif", QSize(8, 6), kMixedDelays);
    struct Case {
        bool loop;
        const char* frames;  // frame shown at 0, 40, 80 ... ms
    };
    // The frame number is the elapsed hundredths divided by the delay of the frame now shown,
    // rounded, then wrapped over 5. At 40 ms 4 / 3 gives 1; at 80 ms 8 / 3 gives 3, whose delay is
    // 5; at 120 ms 12 / 5 gives 2; at 160 ms 16 / 3 gives 5, which wraps to 0. Without looping,
    // that 5 is past the end, so the layer stays on frame 2.
    for (const Case c : {Case{true, "0132023112341241134223334201"},
                         Case{false, "0132222222222222222222222222"}}) {
        TImageLayer layer(QImage(), gif, QImage());
        layer.Settings = DefaultImageSettings();
        layer.KeepLooping = c.loop;
        QImage frame = Solid(16, 16, qRgb(9, 9, 9));
        const std::string want = c.frames;
        std::string shown;
        for (size_t n = 0; n < want.size(); ++n) {
            layer.Paint(frame, true, int64_t(n) * 40000);
            shown += char('0' + layer.CurrentFrame);
        }
        EXPECT_EQ(shown, want) << "KeepLooping " << c.loop;
        // A layer built afresh and played up to a time shows what the run showed there.
        for (size_t n : {size_t(3), size_t(9), want.size() - 1}) {
            TLayerList list;
            list.push_back(std::make_unique<TImageLayer>(QImage(), gif, QImage()));
            auto& fresh = static_cast<TImageLayer&>(*list.front());
            fresh.Settings = DefaultImageSettings();
            fresh.KeepLooping = c.loop;
            // What shows depends on the frames shown before, so the fresh layer has to be run
            // through the earlier times in the same steps of 40000. Painted directly at 120 ms, it
            // would divide 12 by the 3 of frame 0 and show frame 4, not 2.
            PlayLayersUntil(list, int64_t(n) * 40000, 40000);
            fresh.Paint(frame, true, int64_t(n) * 40000);
            EXPECT_EQ(fresh.CurrentFrame, want[n] - '0') << "at frame " << n;
        }
    }
}

TEST(ImageAnimation, DamagedGifsAreReadUpToTheDamage) {
    const QByteArray whole = testing_support::GifBytes(QSize(64, 48), kMixedDelays);
    // Cut inside the third image: the frames before it keep their delays; the layer never
    // fails on the rest.
    const QString cut = TempDir() + "/cut.gif";
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(whole.left(whole.size() * 5 / 10));
    f.close();
    TImageLayer layer(QImage(), cut, QImage());
    ASSERT_FALSE(layer.Picture.isNull());
    EXPECT_EQ(layer.FrameDelay, 3);
    QImage frame = Solid(16, 16, qRgb(9, 9, 9));
    layer.Settings = DefaultImageSettings();
    layer.KeepLooping = true;
    // Fifty paints over two seconds of looping; nothing is compared, the run just has to get
    // through.
    for (int64_t t = 0; t < 2000000; t += 40000) layer.Paint(frame, true, t);
}

TEST(ImageSize, SizeRules) {
    struct Case {
        bool autoSize;
        double ratio;
        int wp, hp;
        QSize expected;
    };
    // The picture is 100 x 40 and the frame 640 wide. A width percentage above 100 is applied
    // twice: 150 gives 100 * 1.5 * 1.5 = 225, and 101 gives 102.01, so 102. Up to 100 it counts
    // once. Heights round, 39.6 to 40, and no side falls below 1. AutoSize takes the width from
    // the frame, 640 * 0.25 = 160, and keeps the proportions, 160 * 40 / 100 = 64.
    const Case cases[] = {
        {false, 0, 100, 100, {100, 40}},   {false, 0, 150, 50, {225, 20}},
        {false, 0, 200, 100, {400, 40}},   {false, 0, 50, 100, {50, 40}},
        {false, 0, 0, 1, {1, 1}},          {false, 0, -20, 100, {1, 40}},
        {true, 0.25, 100, 100, {160, 64}}, {true, 0.0, 100, 100, {1, 1}},
        {false, 0, 101, 100, {102, 40}},   {false, 0, 100, 99, {100, 40}},
    };
    for (const Case& c : cases) {
        TMyIMAGE_LAYER s = DefaultImageSettings();
        s.AutoSize = c.autoSize;
        s.AutoWidthRatio = c.ratio;
        s.WidthPercent = c.wp;
        s.HeightPercent = c.hp;
        EXPECT_EQ(ImageDrawnSize(s, 100, 40, 640), c.expected) << c.wp << " " << c.hp;
    }
}

std::unique_ptr<TImageLayer> RedSquare(int side = 8) {
    auto layer =
        std::make_unique<TImageLayer>(Solid(side, side, qRgb(255, 0, 0)), QString(), QImage());
    layer->Settings = DefaultImageSettings();
    return layer;
}

TEST(ImagePaint, StraightPlacementBoundsAndClipping) {
    auto layer = RedSquare();
    layer->Settings.X = 25;
    layer->Settings.Y = 50;
    QImage frame = Solid(64, 48, qRgb(0, 0, 0));
    layer->Paint(frame, true, 0);
    // X and Y are percentages of the frame and place the top left corner: 25% of 64 is 16 and 50%
    // of 48 is 24. Right and Bottom lie one past the last pixel, 16 + 8 = 24 and 24 + 8 = 32.
    EXPECT_EQ(layer->Settings.Bounds, (TRect{16, 24, 24, 32}));
    EXPECT_EQ(layer->Settings.DrawnWidth, 8);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 16 && x < 24 && y >= 24 && y < 32;
            // Red 255 painted over black with the default settings comes out as 254, and the other
            // red checks expect that too.
            ASSERT_EQ(frame.pixel(x, y), inside ? qRgb(254, 0, 0) : qRgb(0, 0, 0));
        }
    // Hanging over the right and bottom edges: clipped, nothing wraps to the left or top.
    layer->Settings.X = 95;
    layer->Settings.Y = 95;
    frame = Solid(64, 48, qRgb(0, 0, 0));
    layer->Paint(frame, true, 0);
    EXPECT_EQ(frame.pixel(63, 47), qRgb(254, 0, 0));
    EXPECT_EQ(frame.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(0, 47), qRgb(0, 0, 0));
    // Opacity 0 and a time before the first key draw nothing.
    const QImage before = frame;
    layer->Settings.Opacity = 0;
    layer->Paint(frame, true, 0);
    EXPECT_EQ(frame, before);
    // Opacity goes back to 255 first; left at 0, it would by itself explain an unchanged frame,
    // and the key time would go untested.
    layer->Settings.Opacity = 255;
    layer->Settings.KeyTime = 100;
    layer->AddKey();
    layer->Paint(frame, true, 99);
    EXPECT_EQ(frame, before);
}

TEST(ImagePaint, BlendModeAndScaledPicturesAreCached) {
    auto layer =
        std::make_unique<TImageLayer>(Solid(8, 8, qRgb(255, 255, 255)), QString(), QImage());
    layer->Settings = DefaultImageSettings();
    layer->Settings.Effect = bmMultiply;
    layer->Settings.WidthPercent = 50;
    QImage frame = Solid(32, 32, qRgb(90, 80, 70));
    const QImage start = frame;
    // The times differ but the drawn size doesn't, so the picture is scaled once. Each paint goes
    // over the result of the last, so a rounding loss in the blend would add up and show.
    for (int i = 0; i < 5; ++i) layer->Paint(frame, true, i * 40000);
    EXPECT_EQ(frame, start);  // multiply of white
    EXPECT_EQ(layer->ScaleCount(), 1);
    EXPECT_EQ(layer->Settings.DrawnWidth, 4);
    layer->Settings.WidthPercent = 60;
    layer->Paint(frame, true, 0);
    EXPECT_EQ(layer->ScaleCount(), 2);
}

TEST(ImagePaint, TiledLayerCoversTheFrameFromTheSquaresCentre) {
    auto layer = RedSquare(4);
    layer->Settings.TileMode = true;
    layer->Settings.TileSpacing = 2;
    QImage frame = Solid(40, 30, qRgb(0, 0, 0));
    layer->Paint(frame, true, 0);
    EXPECT_EQ(layer->Settings.Bounds, (TRect{-100, -100, -10, -10}));
    // Side 50, square at (-5, -10): cells of 6 pixels.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // 50 is the frame's diagonal, sqrt(40 * 40 + 30 * 30), and the square is centred: (40
            // - 50) / 2 = -5 and (30 - 50) / 2 = -10. Adding 5 and 10 measures from the square's
            // corner: x = 0 gives 5, in the gap, while x = 1 to 4 give 0 to 3, on a tile.
            const bool covered = (x + 5) % 6 < 4 && (y + 10) % 6 < 4;
            ASSERT_EQ(frame.pixel(x, y), covered ? qRgb(254, 0, 0) : qRgb(0, 0, 0))
                << x << "," << y;
        }
    // Turned tiles cover about the same share of the frame.
    layer->Settings.Rotation = 30;
    frame = Solid(40, 30, qRgb(0, 0, 0));
    layer->Paint(frame, true, 0);
    const int red = CountDiffering(frame, Solid(40, 30, qRgb(0, 0, 0)));
    // A 4 x 4 tile in a 6 x 6 cell covers 16 / 36 of 1200 pixels, about 533; the limits allow 80%
    // to 140% of that, 426 to 746 in whole numbers.
    EXPECT_GT(red, 1200 * 16 / 36 * 8 / 10);
    EXPECT_LT(red, 1200 * 16 / 36 * 14 / 10);  // soft edges touch more pixels
}

TEST(ImagePaint, TurnedAboutItsCentre) {
    auto layer = std::make_unique<TImageLayer>(Solid(10, 4, qRgb(0, 0, 255)), QString(), QImage());
    layer->Settings = DefaultImageSettings();
    layer->Settings.X = 20;
    layer->Settings.Y = 20;
    layer->Settings.Rotation = 90;
    QImage frame = Solid(100, 100, qRgb(0, 0, 0));
    layer->Paint(frame, true, 0);
    // Standing upright about the centre (25, 22): 4 wide and 10 tall.
    const TRect b = layer->Settings.Bounds;
    EXPECT_NEAR(b.Left, 23, 1);
    EXPECT_NEAR(b.Right, 27, 1);
    EXPECT_NEAR(b.Top, 17, 1);
    EXPECT_NEAR(b.Bottom, 27, 1);
    int painted = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (frame.pixel(x, y) != qRgb(0, 0, 0)) {
                ++painted;
                EXPECT_TRUE(x >= b.Left - 1 && x <= b.Right && y >= b.Top - 1 && y <= b.Bottom)
                    << x << "," << y;
            }
    // Exactly 10 * 4: a quarter turn maps pixels onto pixels, so no soft edge adds to the count.
    EXPECT_EQ(painted, 40);
}

TEST(ImagePaint, HugeSizesStayBoundedAndFast) {
    auto layer = RedSquare(100);
    layer->Settings.X = 0;
    layer->Settings.Y = 0;
    layer->Settings.WidthPercent = 30000;
    layer->Settings.HeightPercent = 30000;  // 9000000 pixels square asked for
    QElapsedTimer timer;
    timer.start();
    QImage frame = Solid(320, 240, qRgb(0, 0, 0));
    // At 4 bytes a pixel, a picture of 9000000 x 9000000 would take some 324 terabytes, so the
    // paint can't build it whole and has to work from the part the frame shows.
    layer->Paint(frame, true, 0);
    EXPECT_EQ(frame.pixel(319, 239), qRgb(254, 0, 0));
    EXPECT_EQ(layer->Settings.DrawnWidth, 9000000);
    layer->Settings.Rotation = 10;
    layer->Paint(frame, true, 0);
    layer->Settings.TileMode = true;
    layer->Paint(frame, true, 0);
    // One limit for three paints: straight, turned, and turned with tiling, since Rotation stays
    // at 10.
    EXPECT_LT(timer.elapsed(), 20000);
}

}  // namespace

// A turned picture is kept between paints while nothing that shows changes. A turned GIF whose
// frames last several video frames, and a turned logo or tiling whose settings change: every
// paint gives what a layer painted afresh at that time gives.
TEST(ImagePaint, KeptTurnedPictureFollowsFramesAndChanges) {
    const QString gif =
        WriteGif(TempDir() + "/turning.gif", QSize(12, 8),
                 {{qRgb(255, 0, 0), 20}, {qRgb(0, 255, 0), 20}, {qRgb(0, 0, 255), 20}});
    auto setUp = [&](TImageLayer& l) {
        l.Settings = DefaultImageSettings();
        l.Settings.X = 30;
        l.Settings.Y = 30;
        l.Settings.Rotation = 40;
        l.KeepLooping = true;
    };
    TImageLayer kept(QImage(), gif, QImage());
    setUp(kept);
    struct Step {
        const char* what;
        std::function<void(TImageLayer&)> change;
        QSize frame;
    };
    const QSize frame(64, 48);
    // The changes add up, as `kept` isn't set back between steps: tiling, for instance, runs with
    // the opacity, mode, angle, place and width set before it.
    const Step steps[] = {
        {"first", [](TImageLayer&) {}, frame},
        {"opacity", [](TImageLayer& l) { l.Settings.Opacity = 100; }, frame},
        {"mode", [](TImageLayer& l) { l.Settings.Effect = bmDifference; }, frame},
        {"turn", [](TImageLayer& l) { l.Settings.Rotation = 41; }, frame},
        {"place", [](TImageLayer& l) { l.Settings.X = 50; }, frame},
        {"size", [](TImageLayer& l) { l.Settings.WidthPercent = 200; }, frame},
        {"frame size", [](TImageLayer&) {}, QSize(48, 64)},
        {"tiled", [](TImageLayer& l) { l.Settings.TileMode = true; }, frame},
        {"gap", [](TImageLayer& l) { l.Settings.TileSpacing = 7; }, frame},
    };
    int64_t time = 0;
    int colours = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(kept);
        // Twelve video frames: each GIF frame shows for five of them.
        QRgb last = 0;
        // `time` runs on across the steps, so a setting can change in the middle of a GIF frame,
        // where the picture itself gives no reason to turn it again.
        for (int n = 0; n < 12; ++n, time += 40000) {
            QImage a = Solid(frame.width(), frame.height(), qRgb(30, 60, 90));
            if (step.frame != frame) a = Solid(step.frame.width(), step.frame.height(), 0);
            QImage b = a;
            kept.Paint(a, true, time);
            TLayerList list;
            list.push_back(std::make_unique<TImageLayer>(QImage(), gif, QImage()));
            auto& fresh = static_cast<TImageLayer&>(*list.front());
            setUp(fresh);
            // The settings come from `kept` after its change; setUp is still needed for
            // KeepLooping, which is a member of the layer and not of Settings.
            fresh.Settings = kept.Settings;
            PlayLayersUntil(list, time, 40000);
            fresh.Paint(b, true, time);
            ASSERT_EQ(fresh.CurrentFrame, kept.CurrentFrame) << "at " << time;
            EXPECT_EQ(a, b) << "at " << time;
            const QRgb shown = kept.Picture.pixel(3, 3);
            // `last` starts at 0 and a shown colour is opaque, so the first paint of a step adds
            // 1. Twelve paints at five to a GIF frame cross at least two changes, giving 3 or more
            // a step; a GIF that stood still would give 9 in total and fail the check for more
            // than 18.
            colours += shown != last;
            last = shown;
        }
    }
    EXPECT_GT(colours, 2 * int(std::size(steps)));  // the GIF moved on within the steps
}

// Played up to a far time, an animation shows the frame a conversion's paints would reach
// there, found from its period instead of paint by paint; at the end of time it still
// answers at once.
TEST(ImageAnimation, FarTimesShowWhatEveryPaintOnTheWayWouldShow) {
    const std::vector<GifFrame> primes = {{qRgb(1, 0, 0), 7},  {qRgb(2, 0, 0), 11},
                                          {qRgb(3, 0, 0), 13}, {qRgb(4, 0, 0), 97},
                                          {qRgb(5, 0, 0), 89}, {qRgb(6, 0, 0), 3}};
    const struct {
        const char* what;
        std::vector<GifFrame> frames;
        bool loop;
        bool keys;  // hidden (opacity 0) until 2 s, then shown from a key at 3 s
    } cases[] = {
        {"mixed delays", kMixedDelays, true, false},
        {"mixed delays, once", kMixedDelays, false, false},
        {"mixed delays after keys", kMixedDelays, true, true},
        {"delays with a long period", primes, true, false},
    };
    const int64_t step = 40000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString gif = WriteGif(TempDir() + "/far.gif", QSize(8, 6), c.frames);
        const auto make = [&] {
            auto layer = std::make_unique<TImageLayer>(QImage(), gif, QImage());
            layer->Settings = DefaultImageSettings();
            layer->KeepLooping = c.loop;
            if (c.keys) {
                layer->Settings.Opacity = 0;
                layer->AddKey();
                layer->Keys.back()->KeyTime = 2000000;
                layer->Settings.Opacity = 255;
                layer->AddKey();
                layer->Keys.back()->KeyTime = 3000000;
            }
            return layer;
        };
        const auto stepped = make();
        int64_t t = 0;
        for (const int64_t paints : {int64_t(250), int64_t(90001), int64_t(4000003)}) {
            for (; t < paints * step; t += step) stepped->StepAnimation(t);
            TLayerList list;
            list.push_back(make());
            PlayLayersUntil(list, paints * step, step);
            EXPECT_EQ(static_cast<TImageLayer&>(*list.front()).CurrentFrame, stepped->CurrentFrame)
                << paints << " paints";
        }
        TLayerList list;
        list.push_back(make());
        QElapsedTimer clock;
        clock.start();
        PlayLayersUntil(list, std::numeric_limits<int64_t>::max(), step);
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_LT(static_cast<TImageLayer&>(*list.front()).CurrentFrame, int(c.frames.size()));
    }
}

// The file is read once, but a picture saved again under the same name is read again.
TEST(ImageLoad, APictureChangedUnderItsNameIsReadAgain) {
    const QString path = SavePng("changing.png", Solid(6, 4, qRgb(255, 0, 0)));
    TImageLayer layer(QImage(), path, QImage());
    ASSERT_EQ(layer.Picture.size(), QSize(6, 4));
    EXPECT_TRUE(layer.LoadFrame(0));
    EXPECT_EQ(layer.Picture.size(), QSize(6, 4));
    SavePng("changing.png", Solid(9, 5, qRgb(0, 255, 0)));
    EXPECT_TRUE(layer.LoadFrame(0));
    EXPECT_EQ(layer.Picture.size(), QSize(9, 5));
    EXPECT_EQ(layer.Picture.pixel(0, 0), qRgb(0, 255, 0));
}

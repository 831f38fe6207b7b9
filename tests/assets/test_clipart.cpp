// The clip art the build lays out in Example/, and the GIF writer behind its animations: every
// file of the installed set is there and nothing else, each picture loads with real
// transparency, each animation moves, and GIFs decode back to what was drawn.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QSet>

#include "gif_writer.h"
#include "support/fixtures.h"

using testing_support::BuildDir;

namespace {

QImage ReadFrame(QImageReader& reader, int* delayMs = nullptr) {
    QImage image;
    EXPECT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
    if (delayMs) *delayMs = reader.nextImageDelay();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// What a frame should decode to: pixels under half opacity are transparent, the rest keep
// their colour at full opacity.
QRgb Expected(QRgb p) { return qAlpha(p) < 128 ? 0u : (p | 0xFF000000u); }
QRgb Decoded(QRgb p) { return qAlpha(p) == 0 ? 0u : p; }

}  // namespace

TEST(GifWriter, FramesDelaysAndTransparencyComeBackExactly) {
    // Three frames of 300 x 200 with 250 colours in noise, so the code table fills and is
    // cleared many times over, and a transparent border.
    std::vector<gif::Frame> frames;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<QRgb> colours;
    for (int i = 0; i < 250; ++i)
        colours.push_back(qRgb(int(next() % 256), int(next() % 256), int(next() % 256)));
    const int delays[] = {7, 150, 2};
    for (int f = 0; f < 3; ++f) {
        QImage image(300, 200, QImage::Format_ARGB32);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool border = x < 10 || y < 10 || x >= 290 || y >= 190;
                const QRgb c = colours[next() % colours.size()];
                image.setPixel(x, y, border ? qRgba(qRed(c), qGreen(c), qBlue(c), f * 60) : c);
            }
        frames.push_back({image, delays[f]});
    }
    QByteArray data = gif::Encode(frames);
    ASSERT_FALSE(data.isEmpty());
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead());
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.loopCount(), -1) << "loops for ever";
    for (int f = 0; f < 3; ++f) {
        int delay = 0;
        const QImage got = ReadFrame(reader, &delay);
        ASSERT_EQ(got.size(), QSize(300, 200));
        EXPECT_EQ(delay, delays[f] * 10) << "frame " << f;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                wrong += Decoded(got.pixel(x, y)) != Expected(frames[size_t(f)].image.pixel(x, y));
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
}

TEST(GifWriter, ManyColoursGetAClosePalette) {
    // A smooth gradient of thousands of colours, as the clip art's shading gives.
    QImage image(256, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) image.setPixel(x, y, qRgb(x, 255 - x, y * 4));
    QByteArray data = gif::Encode({{image, 10}, {image.mirrored(true, false), 10}});
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "gif");
    const QImage got = ReadFrame(reader);
    ASSERT_EQ(got.size(), image.size());
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            const QRgb a = got.pixel(x, y), b = image.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 24);
}

TEST(GifWriter, RefusesWhatItCannotWrite) {
    EXPECT_TRUE(gif::Encode({}).isEmpty());
    EXPECT_TRUE(gif::Encode({{QImage(10, 10, QImage::Format_ARGB32), 5},
                             {QImage(11, 10, QImage::Format_ARGB32), 5}})
                    .isEmpty());
}

TEST(ClipArt, TheBuildHoldsExactlyTheInstalledSetEachPictureTransparentEachAnimationMoving) {
    const QString root = BuildDir() + "Example/";
    QSet<QString> expected;
    for (int n = 1; n <= 73; ++n) expected.insert(QStringLiteral("Animated/0%1.gif").arg(n));
    const std::pair<const char*, int> stills[] = {
        {"Business", 15}, {"Cute", 20}, {"Digital", 11}, {"Feature", 15},   {"Festival", 16},
        {"Icon", 14},     {"Life", 17}, {"Love", 13},    {"Protection", 19}};
    for (const auto& [category, count] : stills)
        for (int n = 1; n <= count; ++n)
            expected.insert(QStringLiteral("%1/%2.png").arg(category).arg(n, 2, 10, QChar('0')));
    ASSERT_EQ(expected.size(), 213);

    QSet<QString> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) found.insert(QDir(root).relativeFilePath(it.next()));
    EXPECT_EQ(found, expected);
    ASSERT_TRUE(QDir(root + "User").exists());
    EXPECT_TRUE(QDir(root + "User").isEmpty());

    QSet<QByteArray> hashes;
    for (const QString& name : expected) {
        const QString path = root + name;
        QImageReader reader(path);
        const int frames = reader.imageCount();
        const QImage first = ReadFrame(reader);
        ASSERT_FALSE(first.isNull()) << name.toStdString();
        // Watermark sizes, with real transparency around the drawing and something solid in it.
        EXPECT_GE(std::max(first.width(), first.height()), 90) << name.toStdString();
        EXPECT_LE(std::max(first.width(), first.height()), 420) << name.toStdString();
        int clear = 0, solid = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const int a = qAlpha(first.pixel(x, y));
                clear += a == 0;
                solid += a == 255;
            }
        EXPECT_GT(clear, first.width() * first.height() / 20) << name.toStdString();
        EXPECT_GT(solid, first.width() * first.height() / 100) << name.toStdString();
        if (name.startsWith("Animated/")) {
            ASSERT_GE(frames, 2) << name.toStdString();
            // At least one later frame differs from the first.
            bool moves = false;
            for (int f = 1; f < frames && !moves; ++f) moves = ReadFrame(reader) != first;
            EXPECT_TRUE(moves) << name.toStdString();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        hashes.insert(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    EXPECT_EQ(hashes.size(), expected.size()) << "two clip arts are the same file";
}

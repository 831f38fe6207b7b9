// Writes the clip art into an Example folder: ten categories of pictures drawn with QPainter
// (PNG with real transparency, animated GIF for "Animated") and the empty "User" folder for
// the user's own pictures. Made at build time, the same on every build.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

#include "clipart_catalogue.h"

namespace {

// Two-digit names stop at 09; from 10 on the number is written as it is.
QString StillName(int n) { return (n < 10 ? QStringLiteral("0") : QString()) + QString::number(n); }
// Animated names all carry a leading 0: 01 .. 09, then 010 .. 073.
QString AnimatedName(int n) { return QStringLiteral("0") + QString::number(n); }

// The part of a picture that holds anything, with a small margin, so thumbnails and the
// drawn size of a watermark match what the user sees.
QRect Used(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0) return image.rect();
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-4, -4, 4, 4) & image.rect();
}

bool Write(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        std::fprintf(stderr, "make_clipart: can not write %s: %s\n", qPrintable(path),
                     qPrintable(f.errorString()));
        return false;
    }
    return true;
}

bool WritePng(const QString& path, const QImage& image) {
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() ||
            !image.copy(Used(image)).convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
            return false;
    }
    return Write(path, data);
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_clipart EXAMPLE_FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);

    struct Category {
        const char* name;
        std::vector<clipart::Picture> pictures;
        int count;
    };
    const Category stills[] = {{"Business", clipart::BusinessPictures(), 15},
                               {"Cute", clipart::CutePictures(), 20},
                               {"Digital", clipart::DigitalPictures(), 11},
                               {"Feature", clipart::FeaturePictures(), 15},
                               {"Festival", clipart::FestivalPictures(), 16},
                               {"Icon", clipart::IconPictures(), 14},
                               {"Life", clipart::LifePictures(), 17},
                               {"Love", clipart::LovePictures(), 13},
                               {"Protection", clipart::ProtectionPictures(), 19}};
    const std::vector<clipart::Animation> animated = clipart::AnimatedPictures();
    constexpr int kAnimatedCount = 73;

    bool ok = true;
    if (int(animated.size()) != kAnimatedCount) {
        std::fprintf(stderr, "make_clipart: Animated has %d pictures, not %d\n",
                     int(animated.size()), kAnimatedCount);
        ok = false;
    }
    for (const Category& c : stills)
        if (int(c.pictures.size()) != c.count) {
            std::fprintf(stderr, "make_clipart: %s has %d pictures, not %d\n", c.name,
                         int(c.pictures.size()), c.count);
            ok = false;
        }
    if (!ok) return 1;

    for (const char* folder : {"Animated", "Business", "Cute", "Digital", "Feature", "Festival",
                               "Icon", "Life", "Love", "Protection", "User"})
        if (!QDir().mkpath(root + "/" + folder)) {
            std::fprintf(stderr, "make_clipart: can not make %s/%s\n", qPrintable(root), folder);
            return 1;
        }

    for (const Category& c : stills)
        for (int i = 0; i < c.count; ++i) {
            const QString path = root + "/" + c.name + "/" + StillName(i + 1) + ".png";
            if (!WritePng(path, c.pictures[size_t(i)]())) {
                std::fprintf(stderr, "make_clipart: can not write %s\n", qPrintable(path));
                return 1;
            }
        }
    for (int i = 0; i < kAnimatedCount; ++i) {
        const QString path = root + "/Animated/" + AnimatedName(i + 1) + ".gif";
        std::vector<gif::Frame> frames = animated[size_t(i)]();
        QRect used;
        for (const gif::Frame& f : frames) used |= Used(f.image);
        for (gif::Frame& f : frames) f.image = f.image.copy(used);
        const QByteArray gif = gif::Encode(frames);
        if (gif.isEmpty() || !Write(path, gif)) {
            std::fprintf(stderr, "make_clipart: can not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

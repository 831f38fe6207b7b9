// A GIF writer for tests. The image data is LZW with 8-bit codes that never grow: a clear
// code every 100 codes keeps the code table from reaching 256 entries, so each pixel is one
// byte in the stream and no compression is needed.
#include "support/gif_writer.h"

#include <gtest/gtest.h>

#include <QFile>

namespace testing_support {

namespace {

constexpr int kCodeSize = 7;  // 128 colours; codes are 8 bits wide from the start
constexpr int kClear = 1 << kCodeSize;
constexpr int kEnd = kClear + 1;

void Put16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Data sub-blocks of at most 255 bytes, then the terminator.
void PutSubBlocks(QByteArray& out, const QByteArray& data) {
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray part = data.mid(at, 255);
        out.append(char(part.size()));
        out.append(part);
    }
    out.append(char(0));
}

}  // namespace

QByteArray GifBytes(QSize size, const std::vector<GifFrame>& frames) {
    QByteArray out("GIF89a");
    Put16(out, size.width());
    Put16(out, size.height());
    out.append(char(0x80 | 0x70 | (kCodeSize - 1)));  // global table of 128, 8-bit colour
    out.append(char(0));                              // background index
    out.append(char(0));                              // square pixels
    for (int i = 0; i < (1 << kCodeSize); ++i) {
        const QRgb c = i < int(frames.size()) ? frames[size_t(i)].colour : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    for (size_t f = 0; f < frames.size(); ++f) {
        // Graphic control extension: no disposal, no transparency, the frame's delay.
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x04));
        Put16(out, frames[f].delay);
        out.append(char(0));
        out.append(char(0));
        // Image descriptor over the whole screen, no local colour table.
        out.append(char(0x2C));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, size.width());
        Put16(out, size.height());
        out.append(char(0));
        out.append(char(kCodeSize));
        QByteArray codes;
        const int64_t pixels = int64_t(size.width()) * size.height();
        for (int64_t p = 0; p < pixels; ++p) {
            if (p % 100 == 0) codes.append(char(kClear));
            codes.append(char(f));
        }
        codes.append(char(kEnd));
        PutSubBlocks(out, codes);
    }
    out.append(char(0x3B));
    return out;
}

QString WriteGif(const QString& path, QSize size, const std::vector<GifFrame>& frames) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    const QByteArray bytes = GifBytes(size, frames);
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

QByteArray OnePixelFramesGif(QSize canvas, int frames, const std::vector<int>& delays) {
    auto word = [](int v) { return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff); };
    QByteArray b = "GIF89a" + word(canvas.width()) + word(canvas.height());
    b += QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9);
    b += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        b += QByteArray("\x21\xf9\x04\x00", 4) + word(delays[size_t(i) % delays.size()]) +
             QByteArray(2, '\0');
        b += "\x2c" + word(i % canvas.width()) + word(0) + word(1) + word(1) + QByteArray(1, '\0');
        b += QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    return b + "\x3b";
}

}  // namespace testing_support

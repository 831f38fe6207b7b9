// A small GIF writer for tests: animations with exactly the frame delays a test chooses
// (the usual tools round or refuse delays below 2 hundredths).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <vector>

namespace testing_support {

struct GifFrame {
    QRgb colour = 0;  // the whole frame in one colour
    int delay = 0;    // hundredths of a second, as written into the frame's control extension
};

// The bytes of a GIF89a of `size` with one image per entry of `frames`.
QByteArray GifBytes(QSize size, const std::vector<GifFrame>& frames);
// A GIF of `frames` one-pixel images (delays taken from `delays` in turn) on a canvas of
// `canvas`, a few bytes each: a small file that asks for a big picture a frame.
QByteArray OnePixelFramesGif(QSize canvas, int frames, const std::vector<int>& delays = {3});
// Writes that GIF to `path` (failing the test when it cannot) and returns the path.
QString WriteGif(const QString& path, QSize size, const std::vector<GifFrame>& frames);

}  // namespace testing_support

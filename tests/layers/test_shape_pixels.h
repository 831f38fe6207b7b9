// Pixel helpers shared by the text and shape renderer tests: plain frames, which pixels a
// paint changed, and where they lie.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>

inline QImage SolidFrame(int w, int h, QRgb colour = qRgb(0, 0, 0)) {
    QImage f(w, h, QImage::Format_RGB32);
    f.fill(colour);
    return f;
}

// The pixels where `after` differs from `before`, as a bounding box (null when none).
inline QRect ChangedBox(const QImage& before, const QImage& after) {
    QRect box;
    for (int y = 0; y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

inline int CountPixels(const QImage& img, const std::function<bool(int, int, QRgb)>& test) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) n += test(x, y, row[x]) ? 1 : 0;
    }
    return n;
}

inline int CountChanged(const QImage& before, const QImage& after) {
    return CountPixels(after, [&](int x, int y, QRgb v) {
        return (before.pixel(x, y) & 0xFFFFFF) != (v & 0xFFFFFF);
    });
}

// Centre of the pixels that pass `test`.
inline QPointF Centroid(const QImage& img, const std::function<bool(QRgb)>& test) {
    double sx = 0, sy = 0;
    int n = 0;
    CountPixels(img, [&](int x, int y, QRgb v) {
        if (!test(v)) return false;
        sx += x;
        sy += y;
        ++n;
        return true;
    });
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

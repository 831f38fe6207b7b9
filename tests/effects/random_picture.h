// Pictures for comparing two ways of computing an effect.
#pragma once

#include <QImage>
#include <cstdint>
#include <random>

// Every byte random, the fourth included, so that a step that touches it is caught.
inline QImage RandomPicture(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 g(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = uint32_t(g());
    }
    return img;
}

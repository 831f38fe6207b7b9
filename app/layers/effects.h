// The whole-frame effect chain that runs after the layers in both frame hooks.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>

struct EffectSettings {
    int32_t FlipHorizontal = 0;
    int32_t FlipVertical = 0;
    int32_t Brightness = 0;
    int32_t Contrast = 0;
    int32_t Saturation = 0;
    int32_t Mosaic = 0;
    int32_t Blur = 0;
    int32_t Sharpen = 0;
    int32_t Emboss = 0;
    int32_t Noise = 0;
    int32_t OldFilm = 0;

    int64_t Sum() const {
        return int64_t(FlipHorizontal) + FlipVertical + Brightness + Contrast + Saturation +
               Mosaic + Blur + Sharpen + Emboss + Noise + OldFilm;
    }
};

// Sizes for encoders that take only some.
#include "encoder_sizes.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace ffpack {

namespace {

struct Size {
    int w, h;
};

// What FFmpeg's encoders check before they open or as they code the first picture.
struct SizeRule {
    int blockW = 1, blockH = 1;   // the size must be a multiple of these
    int maxW = 0, maxH = 0;       // 0: no limit
    int maxMacroblocks = 0;       // of 16 x 16 pixels; 0: no limit
    const Size* sizes = nullptr;  // only these sizes
    int sizeCount = 0;
};

constexpr Size kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

SizeRule ruleFor(int id) {
    SizeRule r;
    switch (id) {
        case AV_CODEC_ID_RV10:
            // Its picture header counts macroblocks in twelve bits.
            r.blockW = r.blockH = 16;
            r.maxMacroblocks = 4095;
            break;
        case AV_CODEC_ID_RV20:
        case AV_CODEC_ID_H263P:
            r.blockW = r.blockH = 4;
            r.maxW = 2048;
            r.maxH = 1152;
            break;
        case AV_CODEC_ID_H263:
            r.sizes = kH263Sizes;
            r.sizeCount = int(std::size(kH263Sizes));
            break;
        case AV_CODEC_ID_MPEG1VIDEO:
            r.maxW = r.maxH = 4095;
            break;
        case AV_CODEC_ID_MPEG2VIDEO:
            r.maxW = r.maxH = 16383;
            break;
        case AV_CODEC_ID_FLV1:
            r.maxW = r.maxH = 65535;
            break;
        default:
            break;
    }
    return r;
}

int up(int v, int step) { return (v + step - 1) / step * step; }
int down(int v, int step) { return std::max(step, v / step * step); }

}  // namespace

EncoderSize SizeForEncoder(const AVCodec* codec, int w, int h, int stepW, int stepH) {
    const SizeRule rule = ruleFor(codec ? codec->id : AV_CODEC_ID_NONE);
    const int bw = std::max(rule.blockW, stepW), bh = std::max(rule.blockH, stepH);
    EncoderSize s{w, h, up(w, stepW), up(h, stepH), {}};
    if (rule.sizes) {
        // The smallest listed size that holds the picture, else the largest, fitted into.
        Size box = rule.sizes[rule.sizeCount - 1];
        for (int i = 0; i < rule.sizeCount; ++i) {
            if (rule.sizes[i].w >= w && rule.sizes[i].h >= h) {
                box = rule.sizes[i];
                break;
            }
        }
        const double f = std::min({1.0, double(box.w) / w, double(box.h) / h});
        s.scaledW = f < 1 ? std::min(box.w, down(int(w * f), stepW)) : w;
        s.scaledH = f < 1 ? std::min(box.h, down(int(h * f), stepH)) : h;
        s.paddedW = box.w;
        s.paddedH = box.h;
        QStringList names;
        for (int i = 0; i < rule.sizeCount; ++i)
            names << QString("%1 x %2").arg(rule.sizes[i].w).arg(rule.sizes[i].h);
        s.takes = "only the sizes " + names.join(", ");
        return s;
    }
    if (bw == stepW && bh == stepH && !rule.maxW && !rule.maxH && !rule.maxMacroblocks) return s;
    // Scaled down, shape kept, until the padded picture is within every limit.
    auto fits = [&](int sw, int sh) {
        const int pw = up(sw, bw), ph = up(sh, bh);
        if (rule.maxW && pw > rule.maxW) return false;
        if (rule.maxH && ph > rule.maxH) return false;
        return !rule.maxMacroblocks ||
               int64_t(up(pw, 16) / 16) * (up(ph, 16) / 16) <= rule.maxMacroblocks;
    };
    double f = 1.0;
    int sw = w, sh = h;
    while (!fits(sw, sh) && f > 0.01) {
        f *= 0.99;
        sw = down(int(w * f), stepW);
        sh = down(int(h * f), stepH);
    }
    s.scaledW = sw;
    s.scaledH = sh;
    s.paddedW = up(sw, bw);
    s.paddedH = up(sh, bh);
    QStringList parts;
    if (bw > stepW || bh > stepH)
        parts << QString("whole blocks of %1 x %2 pixels").arg(bw).arg(bh);
    if (rule.maxW || rule.maxH)
        parts << QString("at most %1 x %2 pixels in all").arg(rule.maxW).arg(rule.maxH);
    if (rule.maxMacroblocks)
        parts << QString("at most %1 blocks of 16 x 16").arg(rule.maxMacroblocks);
    s.takes = "pictures in " + parts.join(", ");
    return s;
}

}  // namespace ffpack

// The picture sizes an encoder takes. Some code pictures only in whole blocks, up to a number
// of blocks or a size, or in a short list of sizes (RealVideo, H.263, MPEG-1 and -2); a picture
// they refuse is made into the nearest size they take: scaled down, shape kept, to fit their limits
// and padded with black to their blocks.
#pragma once

#include <QString>

struct AVCodec;

namespace ffpack {

struct EncoderSize {
    int scaledW = 0, scaledH = 0;  // the picture's size after scaling (its own when unscaled)
    int paddedW = 0, paddedH = 0;  // the size the encoder gets
    QString takes;                 // what the encoder takes, when it is more than whole blocks
                                   // of the colour's own (empty: only those)
    bool changes(int w, int h) const { return paddedW != w || paddedH != h; }
};

// The size `codec` gets for a `w` x `h` picture whose colour is stored for blocks of `stepW` x
// `stepH` pixels.
EncoderSize SizeForEncoder(const AVCodec* codec, int w, int h, int stepW, int stepH);

}  // namespace ffpack

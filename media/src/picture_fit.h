// One picture size for a whole stream. Encoders are opened for the size of the first picture
// and read every later one as if it had that size; sources joined from parts (recorders,
// concatenated broadcasts) change it midway. Every picture is brought to the first one's
// size, shape kept, on black.
#pragma once

#include <QRect>

extern "C" {
#include <libavutil/rational.h>
}

struct AVFrame;
struct SwsContext;

namespace ffpack {

// Where a picture of `w` x `h` pixels with pixel aspect `sar` lies when it is shown as large
// as fits, unstretched, in a picture of `boxW` x `boxH` pixels with pixel aspect `boxSar`:
// centred, its corner and size on whole multiples of `stepW` x `stepH` (the blocks colour is
// stored for). An unknown aspect (num <= 0) counts as square pixels.
QRect FitInside(int w, int h, AVRational sar, int boxW, int boxH, AVRational boxSar, int stepW,
                int stepH);

class PictureKeeper {
  public:
    PictureKeeper() = default;
    ~PictureKeeper();
    PictureKeeper(const PictureKeeper&) = delete;
    PictureKeeper& operator=(const PictureKeeper&) = delete;

    // The first picture sets the size and format; a later one of another size or format is
    // replaced by its fitted copy (time stamps and colour tags kept). `changed` tells whether
    // this picture's size or format differs from the picture before it. False (with `frame`
    // unchanged) when the picture cannot be converted.
    bool keep(AVFrame* frame, bool* changed);
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_ = 0, height_ = 0, format_ = -1;
    AVRational sar_{1, 1};
    int range_ = 0;  // the first picture's AVColorRange, for the black around a fitted one
    // The conversion of the last picture that had to be fitted, kept while pictures of its
    // size and format go on coming.
    SwsContext* scale_ = nullptr;
    int fromW_ = 0, fromH_ = 0, fromFormat_ = -1;
    QRect place_;
    // The size and format of the picture before, as decoded.
    int lastW_ = 0, lastH_ = 0, lastFormat_ = -1;
};

}  // namespace ffpack

// Pixel operations that put a layer's colour picture into a video frame through a coverage
// mask: plain and mode blending, turned blending, tiling and the bilinear resize.
//
// Pictures and frames: QImage Format_RGB32 (or ARGB32 / ARGB32_Premultiplied; only the B, G, R
// bytes are read and written, the fourth byte of a frame is left as it is).
// Masks: either QImage Format_Grayscale8 (one coverage byte for all three channels) or a
// 32-bit QImage (Format_RGB32 / ARGB32) whose B, G, R bytes are the coverage of each channel.
// A mask must be at least as large as its picture; coverage 0 leaves the frame untouched and
// 255 is full coverage.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Blend modes, in the order the image editor lists them.
enum TBlendMode : int32_t {
    bmNormal = 0,
    bmLinearDodge = 1,
    bmLinearBurn = 2,
    bmMultiply = 3,
    bmScreen = 4,
    bmLighten = 5,
    bmDarken = 6,
    bmExclusion = 7,
    bmDifference = 8,
};
constexpr int32_t kBlendModeCount = 9;

// The captions of the blend modes as the image editor lists them ("Normal", "Linear Dodge",
// ...); an empty string for an index out of range.
const char* BlendModeCaption(int32_t mode);

// The new layer value s for a mode from the layer value s and the frame value d (0..255).
// Unknown modes behave as "Normal".
inline int BlendModeValue(int32_t mode, int s, int d) {
    switch (mode) {
        case bmLinearDodge:
            return s + d > 255 ? 255 : s + d;
        case bmLinearBurn:
            return s + d - 255 < 0 ? 0 : s + d - 255;
        case bmMultiply:
            return d * s / 255;
        case bmScreen:
            return s + d - d * s / 255;
        case bmLighten:
            return s > d ? s : d;
        case bmDarken:
            return s < d ? s : d;
        case bmExclusion:
            return (s + d - s * d / 128) & 0xFF;
        case bmDifference:
            return s > d ? s - d : d - s;
        default:
            return s;
    }
}

// The product table: T(a, x) = (a * x) >> 8 with the sign kept, a in 0..255, x in -255..255.
// Built once on first use; the blending loops compute the same value inline.
int BlendProduct(int a, int x);
// Row `a` of the table, indexable from -255 to 255.
const int16_t* BlendProductRow(int a);

// One blended channel: the frame value d moved towards s by coverage k at `opacity`.
inline int BlendChannel(int s, int d, int k, int opacity) {
    const int a = k + opacity - 255;
    return a > 0 ? d + ((a * (s - d)) >> 8) : d;
}

// Blends `picture` into `frame` with its top-left corner at (x, y); clipped on every side.
void BlendMasked(const QImage& picture, const QImage& mask, QImage& frame, int opacity, int x,
                 int y);
// The same, with the layer value first replaced by the blend mode's value.
void BlendMaskedMode(const QImage& picture, const QImage& mask, QImage& frame, int32_t mode,
                     int opacity, int x, int y);
// Normal blending uses AVX2 where the processor has it; off, the SSE2 and plain loops, which
// give the same bytes. For tests.
void SetBlendWide(bool on);

// Blends `picture` turned by `turn` degrees (positive: counter-clockwise on screen). When
// `centred`, the picture's centre sits on (cx, cy); otherwise its top-left corner does.
// Colour and mask are sampled bilinearly with neighbours clamped to the picture.
void BlendRotated(const QImage& picture, const QImage& mask, QImage& frame, bool centred,
                  double turn, int opacity, int cx, int cy);
void BlendRotatedMode(const QImage& picture, const QImage& mask, QImage& frame, bool centred,
                      double turn, int32_t mode, int opacity, int cx, int cy);
// The same for a `width` x `height` picture made of copies of `cell` (and its mask) from the
// top-left corner, as TilePicture makes it with the gap inside the cell, without making it.
void BlendRotatedTiledMode(const QImage& cell, const QImage& cellMask, int width, int height,
                           QImage& frame, bool centred, double turn, int32_t mode, int opacity,
                           int cx, int cy);

struct TurnInput;   // blend.cpp
struct TurnedRuns;  // blend.cpp

// A turned blend that keeps its work. The first call with a given picture, mask, frame size
// and turn blends directly; when the same turn comes again, the turned picture is made once
// (clipped to the frame: the runs of pixels it covers, with their colour and coverage) and
// from then on only blended, with the very pixels BlendRotatedMode gives. A picture that turns
// a little on every frame keeps nothing but its source, ready for turning. The very first call,
// when noted into a recording, makes the turned picture at once, so that the recording's reach
// is the pixels it covers rather than the box round it. Memory: a picture
// and mask of the frame's size at most. One per painting copy of a layer, used by one thread at a
// time; pictures are recognised by QImage::cacheKey(), which changes with every change.
class TurnedBlend {
  public:
    void Blend(const QImage& picture, const QImage& mask, QImage& frame, bool centred, double turn,
               int32_t mode, int opacity, int cx, int cy);
    // The tiled picture of BlendRotatedTiledMode.
    void BlendTiled(const QImage& cell, const QImage& cellMask, int width, int height,
                    QImage& frame, bool centred, double turn, int32_t mode, int opacity, int cx,
                    int cy);
    void Clear();
    // How often a turned picture was made (for tests and benchmarks).
    int64_t Builds() const { return builds_; }

  private:
    struct Key {
        qint64 Picture = 0, Mask = 0;
        int Width = 0, Height = 0;
        bool Tiled = false;
        QSize Frame;
        bool Centred = false;
        double Turn = 0;
        int Cx = 0, Cy = 0;
        bool operator==(const Key&) const = default;
    };
    void blend(const Key& key, const QImage& picture, const QImage& mask, QImage& frame,
               int32_t mode, int opacity);

    std::optional<Key> seen_, keptKey_;
    std::shared_ptr<const TurnInput> input_;
    std::shared_ptr<const TurnedRuns> kept_;
    int64_t builds_ = 0;
};

// Fills `destination` with copies of `source` in cells of (w + gap) x (h + gap), starting at
// the top-left corner; the gap part of each cell keeps the destination's earlier content.
// Both images must have the same format (32-bit or Grayscale8).
void TilePicture(const QImage& source, QImage& destination, int gap);

// Bilinear resize (pixel-centre sampling, neighbours clamped). Keeps the input's format for
// 32-bit and Grayscale8 pictures; sizes below 1 become 1.
QImage ResizeBilinear(const QImage& picture, int newWidth, int newHeight);
// Only the `part` (clipped to newWidth x newHeight) of that resize, for pictures scaled far
// beyond the frame; pixels are identical to the same area of the whole resize.
QImage ResizeBilinearPart(const QImage& picture, int newWidth, int newHeight, const QRect& part);

// The blending calls of a paint, noted instead of drawn. While a Scope is alive on a thread,
// the blending functions above note there what they would draw and where, and leave the
// frame alone; Replay then draws the same calls into a frame of the same size. The encoder
// uses Reach() to turn only the part of each frame the layers change into pictures. Every
// noted call works pixel by pixel, so a frame replayed a band of rows at a time comes out as
// one replayed whole.
class BlendRecording {
  public:
    class Scope {
      public:
        explicit Scope(BlendRecording& recording);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        BlendRecording* previous_;
    };

    // The recording being made on this thread, or null.
    static BlendRecording* Active();

    // A noted call draws into `band` the rows it holds of a frame band.width() x frameHeight:
    // the band's first row is the frame's row `top`.
    using Call = std::function<void(QImage& band, int top, int frameHeight)>;
    void Note(const QRect& reach, Call call);
    void Note(const QRegion& reach, Call call);
    void Clear();
    bool Empty() const { return calls_.empty(); }
    // Every frame pixel the noted calls may change (clipped to the frame): the calls' own
    // rectangles, and the one rectangle round them all.
    const QRegion& Reach() const { return reach_; }
    void Replay(QImage& frame) const;
    // Only the rows `band` holds, from the frame's row `top` on.
    void Replay(QImage& band, int top, int frameHeight) const;

  private:
    std::vector<Call> calls_;
    QRegion reach_;
};

// The watermark layers (text, picture, shape), their settings records and key frames, and the
// layer stack that every frame hook paints.
//
// Colours are `TColor` values: 0x00BBGGRR in a signed 32-bit integer. A value with any of the
// top eight bits set (such as -1, the shape constructor's "no colour yet") is not an RGB
// colour; `TColorToRgb` reads its low 24 bits.
// Positions of text and picture layers are percentages of the frame size; shape points are
// frame pixels in 16.16 fixed point. Angles are degrees, positive counter-clockwise on screen.
// Time stamps are signed microseconds from the start of the video.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

class QRandomGenerator;
struct TextRenderCache;  // text_render.h
struct SignRenderCache;  // sign_render.h
struct VideoContext;     // video_context.h

using TColor = int32_t;

inline QRgb TColorToRgb(TColor c) {
    const uint32_t v = static_cast<uint32_t>(c);
    return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline TColor RgbToTColor(QRgb rgb) {
    return TColor(uint32_t(qRed(rgb)) | (uint32_t(qGreen(rgb)) << 8) |
                  (uint32_t(qBlue(rgb)) << 16));
}

// Round to the nearest whole number, halves to the even neighbour (the default rounding mode).
inline int64_t RoundEven(long double v) { return static_cast<int64_t>(std::llrintl(v)); }

// A rectangle in frame pixels as drawn on the last paint (Right and Bottom exclusive).
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// A 16.16 fixed-point point in frame pixels.
struct TFixedPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TFixedPoint&) const = default;
};
using TArrayOfFixedPoint = std::vector<TFixedPoint>;
inline int32_t ToFixed(double v) { return static_cast<int32_t>(RoundEven(v * 65536.0L)); }
inline double FromFixed(int32_t v) { return v / 65536.0; }

enum TLayerKind : int32_t { lkText = 0, lkImage = 1, lkShape = 2 };

class TLayer {
  public:
    virtual ~TLayer() = default;

    // Draws into `Frame` (Format_RGB32) for the frame at `Time` microseconds. `Final` is
    // false in the editors' previews, where editing marks are drawn as well.
    virtual void Paint(QImage& Frame, bool Final, int64_t Time) {
        (void)Frame;
        (void)Final;
        (void)Time;
    }
    // Appends a copy of the current settings (with the wanted KeyTime) to the key frames.
    virtual void AddKey() {}

    // A deep copy for another owner (another thread, the undo history): settings, lines or
    // pictures, key frames and flags. Render caches are not shared; the copy builds its own.
    virtual std::unique_ptr<TLayer> Clone() const { return std::make_unique<TLayer>(*this); }
    // Takes over everything Clone copies from a layer of the same kind, keeping this layer's
    // identity and its caches (they rebuild when their inputs differ). False, with nothing
    // changed, for a layer of another kind.
    virtual bool CopyFrom(const TLayer& other) {
        if (typeid(other) != typeid(TLayer)) return false;
        *this = other;
        return true;
    }

    int32_t Kind = 0;
    bool Visible = true;
    int64_t RenderTime = 0;
    // The video the layer is painted on (the fields of a text are filled from it); none in a
    // stored template, and then a text is drawn as written.
    std::shared_ptr<const VideoContext> Video;
};

// Index 0 is painted last and so ends on top. Erasing an entry releases the layer with
// everything it owns.
using TLayerList = std::vector<std::unique_ptr<TLayer>>;

// Paints every visible layer from the last index down to 0.
inline void PaintLayers(const TLayerList& layers, QImage& frame, bool final, int64_t time) {
    for (auto i = static_cast<std::ptrdiff_t>(layers.size()) - 1; i >= 0; --i) {
        if (layers[i] && layers[i]->Visible) layers[i]->Paint(frame, final, time);
    }
}

// Releases the layer at `index` (no-op when out of range).
void Release(TLayerList& layers, std::ptrdiff_t index);

// A deep copy of every layer (see TLayer::Clone), in the same order.
TLayerList CloneLayers(const TLayerList& layers);

// Gives every layer `video` to be painted on.
void SetVideoContext(const TLayerList& layers, const std::shared_ptr<const VideoContext>& video);

// ---------------------------------------------------------------------------------------
// Text

struct TMyTEXT_LAYER {
    double X = 0;
    double Y = 0;
    TRect Bounds;
    bool AutoSize = false;
    double AutoFontRatio = 0;
    double AutoSpacingRatio = 0;
    int32_t BlockWidth = 0;
    int32_t BlockHeight = 0;
    int32_t LineHeight = 0;
    uint8_t Opacity = 0;
    TColor TextColor = 0;
    int64_t Rotation = 0;
    int32_t RotateAngle = 0;
    bool TileMode = false;
    int32_t TileSpacing = 0;
    bool ScrollEnabled = false;
    int32_t ScrollDirection = 0;  // 0 horizontal, 1 vertical
    double ScrollLength = 0;
    double ScrollSpeed = 0;
    bool ScrollRepeat = false;
    bool ScrollFadeFar = false;
    bool ScrollFadeNear = false;
    bool Bold = false;
    bool Italic = false;
    QString FontName;
    int32_t FontSize = 0;
    int32_t LineSpacing = 0;
    int32_t CharSpacing = 0;
    bool AlignLeft = false;
    bool AlignCenter = false;
    bool AlignRight = false;
    int32_t ScaleWidth = 0;
    int32_t ScaleHeight = 0;
    bool ShadowEnabled = false;
    TColor ShadowColor = 0;
    int32_t ShadowOffset = 0;
    bool StrokeEnabled = false;
    int32_t StrokeWidth = 0;
    bool InnerFilled = false;
    TColor InnerColor = 0;
    bool ArcEnabled = false;
    int32_t ArcRadiusX = 0;
    int32_t ArcRadiusY = 0;
    int32_t ArcStart = 0;
    int32_t ArcEnd = 0;
    int64_t KeyTime = 0;
    int32_t KeyIndex = 0;
};

// Style values the text style window hands to a new text layer.
struct TTextStyleDefaults {
    TColor TextColor = 0x000000FF;  // red
    QString FontName = QStringLiteral("Arial");
    int32_t FontSize = 18;
    int32_t LineSpacing = 10;
    TColor InnerColor = 0x0000FFFF;  // yellow
};

// The settings the text editor's Add gives a new layer. X is 10 + 0..39 and Y 30 + 0..39 from
// `random`; without a generator the middle of those ranges, so results are reproducible.
TMyTEXT_LAYER DefaultTextSettings(const TTextStyleDefaults& style = {},
                                  QRandomGenerator* random = nullptr);

// The most characters a text layer holds (line breaks count as one each). Beyond a screenful
// of words a watermark is a mistake, and the outlines and pictures of a longer text take
// memory without bound.
constexpr qsizetype kMaxTextLength = 10000;
// The characters of `lines` as one text, a line break between lines.
qsizetype TextLength(const QStringList& lines);
// "A text layer holds at most 10,000 characters; this text has N."
QString TextTooLongMessage(qsizetype length);
// Cuts `lines` to their first kMaxTextLength characters; true when something was cut.
bool CutToTextLimit(QStringList& lines);

class TTextLayer : public TLayer {
  public:
    explicit TTextLayer(const QStringList& lines = {});

    void Paint(QImage& Frame, bool Final, int64_t Time) override;
    void AddKey() override;
    std::unique_ptr<TLayer> Clone() const override;
    bool CopyFrom(const TLayer& other) override;

    // Key-frame resolution for `Time`, written into Settings. False before the first key
    // (nothing is drawn then).
    bool ResolveKeys(int64_t Time);

    QImage WorkBitmap;  // scratch picture of the text renderer
    QStringList Lines;
    TMyTEXT_LAYER Settings;
    TMyTEXT_LAYER* LastKey = nullptr;
    // Key frames ascending by KeyTime; held by pointer so LastKey and the editors' references
    // survive sorting and insertion.
    std::vector<std::unique_ptr<TMyTEXT_LAYER>> Keys;
    std::shared_ptr<TextRenderCache> RenderCache;  // outlines and pictures kept between paints
};

// ---------------------------------------------------------------------------------------
// Picture

struct TMyIMAGE_LAYER {
    double X = 0;
    double Y = 0;
    int32_t WidthPercent = 0;
    int32_t HeightPercent = 0;
    TRect Bounds;
    int32_t Opacity = 0;
    int64_t Rotation = 0;
    int32_t RotateAngle = 0;
    int32_t Effect = 0;  // blend mode, TBlendMode
    bool TileMode = false;
    int32_t TileSpacing = 0;
    bool AutoSize = false;
    double AutoWidthRatio = 0;
    int32_t DrawnWidth = 0;
    int32_t DrawnHeight = 0;
    int64_t KeyTime = 0;
    int32_t KeyIndex = 0;
};

// The settings the image editor's Add gives a new layer: X and Y are 40 + 0..19 from
// `random`, or the middle of that range without a generator.
TMyIMAGE_LAYER DefaultImageSettings(QRandomGenerator* random = nullptr);

// What a picture layer takes. Beyond these a file is a mistake or an attack, and its cost a
// frame would no longer be bounded by the video's own: a file of at most
// kMaxPictureFileBytes, at most kMaxPictureSide pixels a side; an animation of at most
// kMaxAnimationFrames frames on a canvas of at most kMaxAnimationPixels (a 4K frame).
constexpr qint64 kMaxPictureFileBytes = qint64(256) << 20;
constexpr int kMaxPictureSide = 16384;
constexpr int kMaxAnimationFrames = 2000;
constexpr int64_t kMaxAnimationPixels = int64_t(3840) * 2160;

class TImageLayer : public TLayer {
  public:
    // Loads frame 0 of `fileName`; when that fails, `picture` and `alphaMask` (a grey picture,
    // 255 opaque) are used instead. A null alpha picture means fully opaque.
    explicit TImageLayer(const QImage& picture = {}, const QString& fileName = {},
                         const QImage& alphaMask = {});
    ~TImageLayer() override;

    void Paint(QImage& Frame, bool Final, int64_t Time) override;
    void AddKey() override;
    std::unique_ptr<TLayer> Clone() const override;
    bool CopyFrom(const TLayer& other) override;
    bool ResolveKeys(int64_t Time);

    // What a paint at `Time` does before drawing: resolves the key frames and moves the
    // animation on to the frame due then. False when a paint at that time draws nothing.
    bool StepAnimation(int64_t Time);
    // What PlayLayersUntil does for this layer.
    void PlayUntil(int64_t time, int64_t frameStep);

    // Loads frame `index` of FileName into Picture and AlphaMask (the first frame unless the
    // picture is already known to be animated). False when the file is missing or unreadable;
    // the pictures are then left as they were.
    bool LoadFrame(int32_t index);
    // Why FileName gave no picture ("" when it did): not a regular file, too large, not a
    // picture, too many frames...
    QString LoadError() const;

    QString FileName;
    QImage Picture;    // Format_RGB32, the picture drawn over white
    QImage AlphaMask;  // Format_Grayscale8, same size, 255 opaque
    TMyIMAGE_LAYER Settings;
    TMyIMAGE_LAYER* LastKey = nullptr;
    std::vector<std::unique_ptr<TMyIMAGE_LAYER>> Keys;
    bool Animated = false;
    bool KeepLooping = false;
    int32_t FrameDelay = 3;  // hundredths of a second, never below 3
    int32_t CurrentFrame = 0;
    int32_t FrameCount = 0;

    // Counters for tests and benchmarks: how often a file frame was decoded and a picture
    // was rescaled or retiled.
    int64_t DecodeCount() const;
    int64_t ScaleCount() const;

  private:
    // The delay of frame `index` as the animation uses it (never below 3).
    int32_t DelayOfFrame(int32_t index);
    // Takes the file `from` has read, so a copy neither opens nor decodes it again.
    void ShareFileOf(const TImageLayer& from);

    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// An animation's frame at a time depends on the frames shown before it (each frame brings its
// own delay, and without KeepLooping the last one stays). This moves the visible animated
// pictures on as the paints of a conversion with frames `frameStep` microseconds apart would,
// from 0 up to (not including) `time`; a paint at `time` then shows what that conversion shows.
void PlayLayersUntil(const TLayerList& layers, int64_t time, int64_t frameStep);

// The picture's size after the size rules for a frame of `frameWidth` (both at least 1).
QSize ImageDrawnSize(const TMyIMAGE_LAYER& s, int pictureWidth, int pictureHeight, int frameWidth);

// ---------------------------------------------------------------------------------------
// Shape

enum TShapeKind : int32_t { skLine = 0, skCurve = 1, skRectangle = 2, skCircle = 3 };

struct TMySign_LAYER {
    double X = 0;
    double Y = 0;
    int32_t Opacity = 0;
    int64_t Rotation = 0;
    int64_t PrevRotation = 0;  // rotation already applied to Points
    int32_t RotateAngle = 0;
    int32_t LineWidth = 0;
    TArrayOfFixedPoint Points;
    TColor LineColor = 0;
    TColor FillColor = 0;
    bool Arrow = false;
    int32_t ArrowSize = 0;
    bool Closed = false;
    bool Filled = false;
    int64_t KeyTime = 0;
    int32_t KeyIndex = 0;
};

// Control values the shape editor hands to a new shape.
struct TShapeDefaults {
    TColor LineColor = 0x000000FF;  // red
    int32_t LineWidth = 2;
    bool Arrow = false;
    int32_t ArrowSize = 8;
    bool Closed = false;
    bool Filled = false;
    TColor FillColor = 0x0000FFFF;  // yellow
};

// The settings the shape editor's Add gives a new shape of `shapeKind` (one point at (0, 0)).
TMySign_LAYER DefaultSignSettings(int32_t shapeKind, const TShapeDefaults& controls = {});

class TSignLayer : public TLayer {
  public:
    explicit TSignLayer(int32_t shapeKind = skLine);

    void Paint(QImage& Frame, bool Final, int64_t Time) override;
    // Stores the points with the current rotation taken out (see sign_render.h).
    void AddKey() override;
    std::unique_ptr<TLayer> Clone() const override;
    bool CopyFrom(const TLayer& other) override;
    bool ResolveKeys(int64_t Time);

    int32_t ShapeKind = skLine;
    bool Drawing = false;
    bool Selected = false;
    int32_t SelectedPoint = -1;
    TMySign_LAYER Settings;
    TMySign_LAYER* LastKey = nullptr;
    std::vector<std::unique_ptr<TMySign_LAYER>> Keys;
    std::shared_ptr<SignRenderCache> RenderCache;  // the drawn picture kept between paints
};

// Layer construction, the editors' Add defaults and the key-frame resolution shared by every
// layer kind.
#include "layers/layer.h"

#include <QLocale>
#include <QRandomGenerator>

#include "layers/design_frame.h"
#include "layers/shape_geometry.h"
#include "layers/sign_render.h"
#include "layers/text_render.h"
#include "layers/video_context.h"

namespace {

// Exact difference of two time stamps, even where the 64-bit subtraction would overflow.
long double TimeSpan(int64_t later, int64_t earlier) {
    // One operand is widened before the subtraction, so the difference is taken in 128 bits;
    // subtracting first and converting afterwards would already have overflowed.
    return static_cast<long double>(static_cast<__int128>(later) - earlier);
}

// Runs the resolution walk over `keys` for time `t`: `last` copies the fields taken from the
// last key, `between` interpolates one segment with factor f. Returns false before the
// first key. Zero-length segments (two keys at the same time) are skipped: a later segment or
// the last-key rule always covers the times that reach them.
template <class Rec, class Between, class Last>
bool ResolveWalk(Rec& settings, const std::vector<std::unique_ptr<Rec>>& keys, int64_t t,
                 Between between, Last last) {
    const size_t n = keys.size();
    // Without keys the settings stay untouched and the layer is drawn with them as they are.
    if (n == 0) return true;
    // Testing the last key first also settles a list with a single key: at or after it that key
    // holds, before it nothing is drawn. The loop below therefore runs only with two or more keys
    // and a time between the first and the last.
    if (t >= keys[n - 1]->KeyTime) {
        last(settings, *keys[n - 1]);
        return true;
    }
    if (t < keys[0]->KeyTime) return false;
    // The walk needs keys ascending by KeyTime and does not stop at the segment holding t. With
    // keys at 0, 10 and 20 and t = 15, the first segment is applied with f = 1.5 and then
    // overwritten by the second with f = 0.5. So `between` has to assign its fields outright from
    // a and b; one that added to the settings would keep traces of earlier segments.
    for (size_t i = 0; i + 1 < n; ++i) {
        const Rec& a = *keys[i];
        const Rec& b = *keys[i + 1];
        // The equality test also keeps the division below from having a zero divisor.
        if (t < a.KeyTime || b.KeyTime == a.KeyTime) continue;
        const long double f = TimeSpan(t, a.KeyTime) / TimeSpan(b.KeyTime, a.KeyTime);
        between(settings, a, b, f);
    }
    return true;
}

// v = va - (va - vb) * f for the doubles.
double Lerp(double va, double vb, long double f) {
    // Example: from 10 to 30 at f = 0.25 gives 10 - (-20 * 0.25) = 15.
    return static_cast<double>(static_cast<long double>(va) -
                               (static_cast<long double>(va) - vb) * f);
}
// v = round(va - (va - vb) * f).
int64_t LerpRounded(int64_t va, int64_t vb, long double f) {
    // Rounds the finished value, where LerpStep rounds the change. With halves going to the even
    // neighbour the two can differ by one: from 1 to 0 at f = 0.5 this gives round(0.5) = 0, while
    // LerpStep gives 1 - round(0.5) = 1. Swapping them would shift some frames.
    return RoundEven(static_cast<long double>(va) - static_cast<long double>(va - vb) * f);
}
// v = va - round((va - vb) * f).
int64_t LerpStep(int64_t va, int64_t vb, long double f) {
    return va - RoundEven(static_cast<long double>(va - vb) * f);
}

// A 16.16 coordinate interpolated as a real number and stored back as 16.16.
int32_t LerpFixed(int32_t va, int32_t vb, long double f) {
    // Example: 65536 (1.0) to 131072 (2.0) at f = 0.25 gives 1.25, stored as 81920.
    const long double a = va / 65536.0L, b = vb / 65536.0L;
    return static_cast<int32_t>(RoundEven((a - (a - b) * f) * 65536.0L));
}

// Deep copy of a key list; `toLast` points at the copy of the key `fromLast` pointed at (none
// when that was not one of the keys).
template <class Rec>
void CopyKeys(const std::vector<std::unique_ptr<Rec>>& from, const Rec* fromLast,
              std::vector<std::unique_ptr<Rec>>& to, Rec*& toLast) {
    std::vector<std::unique_ptr<Rec>> keys;
    keys.reserve(from.size());
    toLast = nullptr;
    for (const auto& key : from) {
        keys.push_back(std::make_unique<Rec>(*key));
        // Keys are matched by address, not by content, so two keys with equal values are not
        // confused.
        if (key.get() == fromLast) toLast = keys.back().get();
    }
    // Moving the list hands over the pointers and leaves the records where they are, so `toLast`
    // stays valid. The old keys of `to` are released here, and pointers to them held elsewhere end
    // with them.
    to = std::move(keys);
}

// What every CopyFrom shares: a layer of the same kind only; the common part, the settings
// and the keys; then `rest` for what the kind adds.
template <class Layer, class Rest>
bool CopySameKind(Layer& to, const TLayer& other, Rest rest) {
    // The exact type is compared, so a class derived from Layer is refused as well; this is what
    // makes the cast below valid.
    if (typeid(other) != typeid(Layer)) return false;
    const auto& from = static_cast<const Layer&>(other);
    if (&from == &to) return true;
    // The qualified call assigns only the TLayer part (Kind, Visible, RenderTime, Video).
    // Assigning the whole object would also take in the caches, which each layer keeps for itself.
    to.TLayer::operator=(from);
    to.Settings = from.Settings;
    CopyKeys(from.Keys, from.LastKey, to.Keys, to.LastKey);
    rest(from);
    return true;
}

// Clone through CopyFrom, so the two cannot disagree about what a copy holds.
template <class Layer>
std::unique_ptr<TLayer> CloneVia(const Layer& layer) {
    auto copy = std::make_unique<Layer>();
    // The result is not checked: it is true as long as `layer` is exactly a Layer. A further
    // derived class has to override Clone itself, or its clone would come out as a
    // default-constructed Layer.
    copy->CopyFrom(layer);
    return copy;
}

// bounded(span) yields 0 to span - 1, so the middle is base + (span - 1) / 2: for 10 and 40 that
// is 29.5, the centre of 10..49.
double MidOrRandom(QRandomGenerator* random, int base, int span) {
    if (!random) return base + (span - 1) / 2.0;
    return base + random->bounded(span);
}

}  // namespace

void Release(TLayerList& layers, std::ptrdiff_t index) {
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(layers.size())) return;
    // Layers behind the erased one move down by one, so indices kept for them have to be adjusted.
    layers.erase(layers.begin() + index);
}

void SetVideoContext(const TLayerList& layers, const std::shared_ptr<const VideoContext>& video) {
    for (const auto& l : layers) {
        // The layers share one context and keep it alive; a null `video` detaches them. A layer
        // added to the list later has to be given it separately.
        if (l) l->Video = video;
    }
}

TLayerList CloneLayers(const TLayerList& layers) {
    TLayerList out;
    out.reserve(layers.size());
    // Empty entries stay in place as null, so an index means the same layer in both lists.
    for (const auto& layer : layers) out.push_back(layer ? layer->Clone() : nullptr);
    return out;
}

// ---------------------------------------------------------------------------------------
// Text

TMyTEXT_LAYER DefaultTextSettings(const TTextStyleDefaults& style, QRandomGenerator* random) {
    TMyTEXT_LAYER s;
    // X is drawn before Y; swapping the two lines would change the positions a seeded generator
    // produces.
    s.X = MidOrRandom(random, 10, 40);
    s.Y = MidOrRandom(random, 30, 40);
    s.TextColor = style.TextColor;
    s.FontName = style.FontName;
    s.FontSize = style.FontSize;
    s.LineSpacing = style.LineSpacing;
    s.InnerColor = style.InnerColor;
    // The record itself starts at 0, and Paint skips a layer with opacity 0.
    s.Opacity = 255;
    s.Rotation = 0;
    s.RotateAngle = 0;
    s.TileMode = false;
    s.ScrollEnabled = false;
    s.ScrollDirection = 0;
    s.ScrollLength = 200.0;
    s.ScrollSpeed = 50.0;
    s.ScaleWidth = 100;
    s.ScaleHeight = 100;
    s.ShadowColor = 0;
    s.ShadowOffset = 2;
    s.ShadowEnabled = false;
    s.AlignLeft = true;
    s.StrokeWidth = 1;
    s.StrokeEnabled = false;
    s.InnerFilled = false;
    s.ArcEnabled = false;
    s.ArcRadiusX = 100;
    s.ArcRadiusY = 100;
    s.ArcStart = 180;
    s.ArcEnd = -179;
    return s;
}

qsizetype TextLength(const QStringList& lines) {
    // An empty list needs its own case, since size() - 1 would count -1 line breaks. {"ab", "c"}
    // gives 1 + 2 + 1 = 4, the length of the lines joined by one break.
    qsizetype n = lines.isEmpty() ? 0 : lines.size() - 1;
    for (const QString& line : lines) n += line.size();
    return n;
}

QString TextTooLongMessage(qsizetype length) {
    // The fixed English locale keeps the digit grouping (10,000) in line with the English
    // sentence, whatever the system's locale.
    return QStringLiteral("A text layer holds at most %1 characters; this text has %2.")
        .arg(QLocale(QLocale::English).toString(kMaxTextLength),
             QLocale(QLocale::English).toString(length));
}

bool CutToTextLimit(QStringList& lines) {
    if (TextLength(lines) <= kMaxTextLength) return false;
    // Joining with one character per break gives exactly the length TextLength counts, so the
    // result is at the limit. The last line kept may be shortened, and it is empty when the cut
    // falls right after a break.
    lines = lines.join(QLatin1Char('\n')).left(kMaxTextLength).split(QLatin1Char('\n'));
    return true;
}

TTextLayer::TTextLayer(const QStringList& lines) : Lines(lines) { Kind = lkText; }

std::unique_ptr<TLayer> TTextLayer::Clone() const { return CloneVia(*this); }

bool TTextLayer::CopyFrom(const TLayer& other) {
    // WorkBitmap and RenderCache are left out on purpose: they belong to the layer that paints
    // with them.
    return CopySameKind(*this, other, [this](const TTextLayer& from) { Lines = from.Lines; });
}

void TTextLayer::AddKey() {
    // KeyTime comes from Settings, so it has to be set before the call. The key goes to the end
    // whatever its time; a key earlier than the others needs the list sorted before ResolveKeys
    // relies on its order.
    Keys.push_back(std::make_unique<TMyTEXT_LAYER>(Settings));
    LastKey = Keys.back().get();
}

bool TTextLayer::ResolveKeys(int64_t Time) {
    // The result overwrites the fields in Settings, so once there are keys, an edit of these
    // fields lasts only until the next resolution unless it is put into a key.
    return ResolveWalk(
        Settings, Keys, Time,
        [](TMyTEXT_LAYER& s, const TMyTEXT_LAYER& a, const TMyTEXT_LAYER& b, long double f) {
            s.X = Lerp(a.X, b.X, f);
            s.Y = Lerp(a.Y, b.Y, f);
            // Example: 255 to 0 at f = 0.5 gives 255 - round(127.5) = 255 - 128 = 127.
            s.Opacity = static_cast<uint8_t>(LerpStep(a.Opacity, b.Opacity, f));
            s.Rotation = LerpRounded(a.Rotation, b.Rotation, f);
        },
        [](TMyTEXT_LAYER& s, const TMyTEXT_LAYER& k) {
            s.X = k.X;
            s.Y = k.Y;
            s.Opacity = k.Opacity;
            s.Rotation = k.Rotation;
            // RotateAngle is taken over only from the last key; between keys it keeps the value
            // Settings already had.
            s.RotateAngle = k.RotateAngle;
        });
}

void TTextLayer::Paint(QImage& Frame, bool Final, int64_t Time) {
    if (Lines.isEmpty()) return;
    if (!ResolveKeys(Time)) return;
    // Tested after the resolution, because the keys can fade the text in and out.
    if (Settings.Opacity == 0) return;
    RenderTime = Time;
    const double factor = LayerScale(*this);
    if (!ScalesWithDesign(*this)) {
        PaintTextLayer(*this, Frame, Final);
        return;
    }
    // The settings stay the design's; only this paint draws them scaled.
    TMyTEXT_LAYER design = Settings;
    // The painter works on the layer itself, so the scaled values have to stand in Settings while
    // it runs.
    ScaleTextSettings(Settings, factor);
    PaintTextLayer(*this, Frame, Final);
    // What the paint measured is in frame pixels and is kept; everything else goes back to the
    // design's values. Without that the scaling would pile up, a factor of 2 becoming 4 on the
    // next paint.
    design.Bounds = Settings.Bounds;
    design.BlockWidth = Settings.BlockWidth;
    design.BlockHeight = Settings.BlockHeight;
    design.LineHeight = Settings.LineHeight;
    Settings = std::move(design);
}

// ---------------------------------------------------------------------------------------
// Picture (drawing in image_layer.cpp)

TMyIMAGE_LAYER DefaultImageSettings(QRandomGenerator* random) {
    TMyIMAGE_LAYER s;
    s.X = MidOrRandom(random, 40, 20);
    s.Y = MidOrRandom(random, 40, 20);
    s.WidthPercent = 100;
    s.HeightPercent = 100;
    s.Opacity = 255;
    s.Rotation = 0;
    s.RotateAngle = 0;
    s.Effect = 0;
    s.TileMode = false;
    return s;
}

std::unique_ptr<TLayer> TImageLayer::Clone() const { return CloneVia(*this); }

bool TImageLayer::CopyFrom(const TLayer& other) {
    return CopySameKind(*this, other, [this](const TImageLayer& from) {
        FileName = from.FileName;
        // FileName is set first, and the file already read is shared, so the copy does not open or
        // decode it again.
        ShareFileOf(from);
        // Pictures share their pixels until one side writes to them.
        Picture = from.Picture;
        AlphaMask = from.AlphaMask;
        Animated = from.Animated;
        KeepLooping = from.KeepLooping;
        FrameDelay = from.FrameDelay;
        // The position in the animation is copied with the delay and the picture, so the copy goes
        // on from the frame this one shows.
        CurrentFrame = from.CurrentFrame;
        FrameCount = from.FrameCount;
    });
}

void TImageLayer::AddKey() {
    // As with text, KeyTime is taken from Settings and the new key is appended without sorting.
    Keys.push_back(std::make_unique<TMyIMAGE_LAYER>(Settings));
    LastKey = Keys.back().get();
}

bool TImageLayer::ResolveKeys(int64_t Time) {
    return ResolveWalk(
        Settings, Keys, Time,
        [](TMyIMAGE_LAYER& s, const TMyIMAGE_LAYER& a, const TMyIMAGE_LAYER& b, long double f) {
            s.X = Lerp(a.X, b.X, f);
            s.Y = Lerp(a.Y, b.Y, f);
            // Sizes and rotation round the finished value, opacity rounds the change; see
            // LerpRounded for where the two differ.
            s.WidthPercent = static_cast<int32_t>(LerpRounded(a.WidthPercent, b.WidthPercent, f));
            s.HeightPercent =
                static_cast<int32_t>(LerpRounded(a.HeightPercent, b.HeightPercent, f));
            s.Opacity = static_cast<int32_t>(LerpStep(a.Opacity, b.Opacity, f));
            s.Rotation = LerpRounded(a.Rotation, b.Rotation, f);
        },
        [](TMyIMAGE_LAYER& s, const TMyIMAGE_LAYER& k) {
            s.X = k.X;
            s.Y = k.Y;
            s.WidthPercent = k.WidthPercent;
            s.HeightPercent = k.HeightPercent;
            s.Opacity = k.Opacity;
            s.Rotation = k.Rotation;
            s.RotateAngle = k.RotateAngle;
        });
}

// ---------------------------------------------------------------------------------------
// Shape

TMySign_LAYER DefaultSignSettings(int32_t shapeKind, const TShapeDefaults& c) {
    TMySign_LAYER s;
    s.Points = {TFixedPoint{0, 0}};
    s.X = 50.0;
    s.Y = 50.0;
    s.LineColor = c.LineColor;
    s.LineWidth = c.LineWidth;
    s.Opacity = 255;
    s.Rotation = 0;
    s.PrevRotation = 0;
    s.RotateAngle = 0;
    // Only the controls that apply to the kind are taken over; the rest keep the record's false or
    // 0. A curve, for example, ignores Closed and Filled, and a rectangle ignores Arrow. An
    // unknown kind is treated like a rectangle.
    switch (shapeKind) {
        case skLine:
            s.Arrow = c.Arrow;
            s.Closed = c.Closed;
            s.ArrowSize = c.ArrowSize;
            s.Filled = c.Filled;
            s.FillColor = c.FillColor;
            break;
        case skCurve:
            s.Arrow = c.Arrow;
            s.ArrowSize = c.ArrowSize;
            break;
        default:  // rectangle, circle
            s.Filled = c.Filled;
            s.FillColor = c.FillColor;
            break;
    }
    return s;
}

TSignLayer::TSignLayer(int32_t shapeKind) : ShapeKind(shapeKind) {
    Kind = lkShape;
    Settings.Points = {TFixedPoint{0, 0}};
    Settings.LineColor = -1;
}

std::unique_ptr<TLayer> TSignLayer::Clone() const { return CloneVia(*this); }

bool TSignLayer::CopyFrom(const TLayer& other) {
    return CopySameKind(*this, other, [this](const TSignLayer& from) {
        ShapeKind = from.ShapeKind;
        Drawing = from.Drawing;
        Selected = from.Selected;
        SelectedPoint = from.SelectedPoint;
    });
}

void TSignLayer::AddKey() { AddSignKey(*this); }

bool TSignLayer::ResolveKeys(int64_t Time) {
    return ResolveWalk(
        Settings, Keys, Time,
        [](TMySign_LAYER& s, const TMySign_LAYER& a, const TMySign_LAYER& b, long double f) {
            // The earlier key decides the number of points. Points it has beyond the later key's
            // stay where they are, and extra points of the later key appear only once that key is
            // reached: with 3 and 5 points, 3 are drawn up to the second key. Replacing the whole
            // list also drops any rotation a previous paint turned into the points.
            s.Points = a.Points;
            const size_t common = std::min(a.Points.size(), b.Points.size());
            for (size_t j = 0; j < common; ++j) {
                s.Points[j].X = LerpFixed(a.Points[j].X, b.Points[j].X, f);
                s.Points[j].Y = LerpFixed(a.Points[j].Y, b.Points[j].Y, f);
            }
            s.Opacity = static_cast<int32_t>(LerpStep(a.Opacity, b.Opacity, f));
            s.Rotation = LerpStep(a.Rotation, b.Rotation, f);
        },
        [](TMySign_LAYER& s, const TMySign_LAYER& k) {
            s.Points = k.Points;
            s.Opacity = k.Opacity;
            s.Rotation = k.Rotation;
            s.RotateAngle = k.RotateAngle;
            // X and Y come only from the last key; between keys the movement is in the points.
            s.X = k.X;
            s.Y = k.Y;
        });
}

void TSignLayer::Paint(QImage& Frame, bool Final, int64_t Time) {
    if (!ResolveKeys(Time)) return;
    if (Settings.Opacity == 0) return;
    const double factor = LayerScale(*this);
    // A null frame has no size to scale to, so it takes the unscaled way.
    if (!ScalesWithDesign(*this) || Frame.isNull()) {
        PaintSignLayer(*this, Frame, Final, !Keys.empty());
        return;
    }
    // Lines and curves carry their rotation in their points: it is applied to the design's
    // points as an unscaled paint does, and the scaled copy of this paint is drawn as it is.
    if ((ShapeKind == skLine || ShapeKind == skCurve) && !Settings.Points.empty()) {
        // Without keys the points persist from paint to paint and already hold PrevRotation, so
        // only the difference is turned: 30 after 20 turns by 10. With keys ResolveKeys has just
        // put back the keys' points, so the full rotation is due.
        const int64_t turn =
            Keys.empty() ? Settings.Rotation - Settings.PrevRotation : Settings.Rotation;
        if (turn != 0) TurnFixedPoints(Settings.Points, Settings.Points.front(), double(turn));
        // Has to follow the turn; otherwise the next paint without keys would turn the same points
        // again.
        Settings.PrevRotation = Settings.Rotation;
    }
    // Copied after the turn, so that the turned points and the matching PrevRotation are put back
    // together.
    const TMySign_LAYER design = Settings;
    // Uses Video directly, so ScalesWithDesign must be true only for a layer that has one.
    ScaleSignSettings(Settings, factor, Frame.width(), Frame.height(), Video->DesignWidth,
                      Video->DesignHeight);
    PaintSignLayer(*this, Frame, Final, false);
    // The whole record is put back, unlike a text's, so nothing scaled reaches the next paint or
    // the editors.
    Settings = design;
}

// Text layer drawing: the plain block (optionally turned or laid on an arc), the tiled
// pattern over the whole frame, and the scrolling strip with faded ends.
#include "layers/text_render.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "layers/blend.h"
#include "layers/design_frame.h"
#include "layers/layer.h"
#include "layers/shape_geometry.h"
#include "layers/shape_sprite.h"
#include "layers/text_fields.h"
#include "layers/text_outline.h"
#include "layers/video_context.h"

namespace {

constexpr int kTileMargin = 3;
constexpr int kScrollMargin = 5;
constexpr int kSubpixels = 4;
// Room below the last baseline for descenders, as a share of the line height.
constexpr double kDescentShare = 0.38;

// Everything that shapes the drawn pictures apart from the frame and time; two equal looks
// give equal pictures.
struct TextLook {
    QStringList Lines;
    TextOutlineKey Outline;
    int LineSpacing = 0;
    uint8_t Opacity = 0;
    TColor TextColor = 0;
    int64_t Rotation = 0;
    bool AlignLeft = false;
    bool AlignCenter = false;
    bool AlignRight = false;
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
    int32_t TileSpacing = 0;
    double X = 0;
    double Y = 0;
    QSize Frame;
    bool operator==(const TextLook&) const = default;
};

// What shapes the scroll strip's pictures besides the look: the strip, the place the text
// has travelled to and the editor's border.
struct ScrollLook {
    TextLook Look;
    int32_t Direction = 0;
    double Length = 0;
    bool Repeat = false;
    bool FadeFar = false;
    bool FadeNear = false;
    double Travel = 0;
    bool Final = false;
    bool operator==(const ScrollLook&) const = default;
};

}  // namespace

struct TextRenderCache {
    std::unique_ptr<TextOutlineEngine> Engine;
    TextFieldFiller Fields;
    const QStringList* Drawn = nullptr;  // the lines of this paint, fields filled

    std::optional<TextLook> PlainLook;
    CoverageSprite PlainSprite;  // relative to PlainShift
    QPointF PlainShift;
    bool PlainClipped = false;  // made only where the frame was: valid at PlainShift alone

    // A text whose fields change every frame, in the plain block: each line's pieces drawn
    // apart (the text that stays as one piece, the running text a character at a time) and
    // kept by text and quarter-pixel place, so a new frame draws only the characters it has
    // not met. Emptied when anything else of the look changes.
    std::optional<TextLook> PieceLook;
    QHash<QString, CoverageSprite> PieceText;
    QHash<QString, CoverageSprite> PieceShadow;

    std::optional<TextLook> TileLook;
    QImage TileColour;       // straight: the tiled pattern; turned: one cell with its gap
    QImage TileMask;         // Grayscale8, laid out as TileColour
    QSize TileSize;          // size of the whole tiled pattern
    QPoint TileOffset;       // shift of the tiled pictures against the full square's corner
    TurnedBlend TileTurned;  // the turned pattern, kept while the turn stays the same

    std::optional<ScrollLook> StripLook;
    QImage StripColour;  // the visible part of the strip
    QImage StripMask;    // laid out as StripColour

    TextOutlineEngine& EngineFor(const TextOutlineKey& key) {
        if (!Engine || !(Engine->Key() == TextOutlineEngine::Normalized(key))) {
            Engine = std::make_unique<TextOutlineEngine>(key);
        }
        return *Engine;
    }
};

namespace {

// The lines as this paint draws them.
const QStringList& DrawnLines(const TTextLayer& layer) { return *layer.RenderCache->Drawn; }

// Rotation as the text uses it: only positive turns turn the text.
double EffectiveRotation(const TMyTEXT_LAYER& s) {
    return s.Rotation > 0 ? double(s.Rotation) : 0.0;
}

QColor ColourOf(TColor c, int alpha) {
    QColor q = QColor::fromRgb(TColorToRgb(c));
    q.setAlpha(std::clamp(alpha, 0, 255));
    return q;
}

// Measurements of the block that every path needs.
// One line shaped in pieces: each piece's outline with the pen position it starts at.
struct PieceLine {
    struct Piece {
        QString Text;
        QPainterPath Path;
        double X = 0;
    };
    std::vector<Piece> Pieces;
    QRectF Box;  // of the whole line, as the line shaped whole would have it
};

// The pieces of a line: a running field's text a character at a time (a frame meets no new
// shaping but for characters never seen), the rest as it stands.
PieceLine ShapePieces(TextOutlineEngine& engine,
                      const std::vector<TextFieldFiller::Segment>& segments) {
    PieceLine line;
    double pen = 0;
    auto add = [&](const QString& text) {
        const TextOutlineEngine::Line& shaped = engine.Shape(text);
        if (!shaped.Path.isEmpty()) {
            line.Pieces.push_back({text, shaped.Path, pen});
            line.Box |= shaped.Box.translated(pen, 0);
        }
        pen += shaped.Advance + (text.isEmpty() ? 0 : engine.Key().CharSpacing);
    };
    for (const TextFieldFiller::Segment& seg : segments) {
        if (!seg.perFrame) {
            add(seg.text);
            continue;
        }
        for (qsizetype i = 0; i < seg.text.size();) {
            const qsizetype n = seg.text.at(i).isHighSurrogate() && i + 1 < seg.text.size() ? 2 : 1;
            add(seg.text.mid(i, n));
            i += n;
        }
    }
    return line;
}

// Measurements of the block that every path needs.
struct Block {
    int LH = 0;                // line height
    int MW = 0;                // widest line
    int LS = 0;                // line spacing in use
    int N = 0;                 // lines
    std::vector<int> Offsets;  // alignment offset per line
    // Lines shaped in pieces (PieceLine), for the plain block only; empty: all shaped whole.
    std::vector<std::optional<PieceLine>> Pieces;
};

// `pieces`: the lines with running fields are shaped in pieces.
Block MeasureBlock(TextOutlineEngine& engine, const TTextLayer& layer, int frameHeight,
                   bool pieces) {
    const TMyTEXT_LAYER& s = layer.Settings;
    const QStringList& lines = DrawnLines(layer);
    Block b;
    b.N = int(lines.size());
    b.LS = TextLineSpacing(s, frameHeight);
    const auto& segments = layer.RenderCache->Fields.Segments();
    if (pieces && segments.size() == size_t(b.N)) {
        b.Pieces.resize(size_t(b.N));
        for (size_t k = 0; k < segments.size(); ++k) {
            if (!segments[k].empty()) b.Pieces[k] = ShapePieces(engine, segments[k]);
        }
    }
    auto measure = [&](int k) {
        if (!b.Pieces.empty() && b.Pieces[size_t(k)]) {
            const QRectF& box = b.Pieces[size_t(k)]->Box;
            if (box.isValid() && box.height() > 0) return box.size();
            return engine.Measure(QString());
        }
        return engine.Measure(lines[k]);
    };
    b.LH =
        b.N == 0
            ? 0
            : int(RoundEven((lines[0].isEmpty() ? engine.Measure(QStringLiteral(" ")) : measure(0))
                                .height()));
    std::vector<int> widths;
    widths.reserve(size_t(b.N));
    for (int k = 0; k < b.N; ++k) {
        const int w = int(RoundEven(measure(k).width()));
        widths.push_back(w);
        b.MW = std::max(b.MW, w);
    }
    for (int w : widths) b.Offsets.push_back(TextAlignOffset(s, w, b.MW));
    return b;
}

// How one drawing of the lines is coloured.
struct Inks {
    QColor Text;         // glyph fill, or outline when stroked
    QColor Inner;        // inside of stroked glyphs (alpha 0: hollow)
    QColor Shadow;       // shadow fill or outline
    QColor ShadowInner;  // inside of stroked shadow glyphs
};

// Inks of the plain path: the drawing's own alpha carries the opacity.
Inks PlainInks(const TMyTEXT_LAYER& s) {
    const int op = s.Opacity;
    const int half = int(RoundEven(op * 0.5));
    Inks k;
    k.Text = ColourOf(s.TextColor, op);
    k.Inner = s.InnerFilled ? ColourOf(s.InnerColor, op) : QColor(Qt::transparent);
    k.Shadow = ColourOf(s.ShadowColor, half);
    k.ShadowInner = s.InnerFilled ? ColourOf(s.ShadowColor, half) : QColor(Qt::transparent);
    return k;
}

// Inks of a colour picture: full colours, the mask and the blend carry the opacity.
Inks PictureInks(const TMyTEXT_LAYER& s) {
    Inks k;
    k.Text = ColourOf(s.TextColor, 255);
    k.Inner = s.InnerFilled ? ColourOf(s.InnerColor, s.Opacity) : QColor(Qt::transparent);
    k.Shadow = ColourOf(s.ShadowColor, 255);
    k.ShadowInner = s.InnerFilled ? ColourOf(s.ShadowColor, 255) : QColor(Qt::transparent);
    return k;
}

// Inks of the scroll strip's single drawing: full colours, the shadow at half coverage.
Inks StripInks(const TMyTEXT_LAYER& s) {
    Inks k = PictureInks(s);
    k.Inner = s.InnerFilled ? ColourOf(s.InnerColor, 255) : QColor(Qt::transparent);
    k.Shadow.setAlpha(0x80);
    if (k.ShadowInner.alpha() > 0) k.ShadowInner.setAlpha(0x80);
    return k;
}

// Inks of a mask: white text, half-white shadow.
Inks MaskInks(const TMyTEXT_LAYER& s) {
    Inks k;
    k.Text = QColor(255, 255, 255);
    k.Inner = s.InnerFilled ? QColor(255, 255, 255) : QColor(Qt::transparent);
    k.Shadow = QColor(255, 255, 255, 0x80);
    k.ShadowInner = s.InnerFilled ? QColor(255, 255, 255, 0x80) : QColor(Qt::transparent);
    return k;
}

void DrawGlyphs(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& inner,
                const TMyTEXT_LAYER& s) {
    if (path.isEmpty()) return;
    if (!s.StrokeEnabled) {
        if (fill.alpha() > 0) p.fillPath(path, fill);
        return;
    }
    if (inner.alpha() > 0) p.fillPath(path, inner);
    if (fill.alpha() > 0 && s.StrokeWidth > 0) {
        QPainterPathStroker stroker;
        stroker.setWidth(s.StrokeWidth);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        p.fillPath(stroker.createStroke(path), fill);
    }
}

// Shadow first, then the text on top.
void DrawText(QPainter& p, const QPainterPath& text, const TMyTEXT_LAYER& s, const Inks& inks) {
    if (s.ShadowEnabled) {
        const QPainterPath shadow = text.translated(s.ShadowOffset, s.ShadowOffset);
        DrawGlyphs(p, shadow, inks.Shadow, inks.ShadowInner, s);
    }
    DrawGlyphs(p, text, inks.Text, inks.Inner, s);
}

// The outline of every line of the block; the first line's text origin is at `origin`, line
// k lies k x (LH + LS) lower. Arc lines run on ellipses centred on `arcCentre`, shrinking by
// LH + LS per line. `turn` (degrees, counter-clockwise) turns plain lines about
// `turnCentre`, arc paths about the arc centre; `glyphTurnOnly` turns each line about its own
// origin instead (the scrolling strip).
QPainterPath BlockPath(TextOutlineEngine& engine, const TTextLayer& layer, const Block& b,
                       QPointF origin, QPointF arcCentre, double turn, QPointF turnCentre,
                       bool glyphTurnOnly) {
    const TMyTEXT_LAYER& s = layer.Settings;
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (int k = 0; k < b.N; ++k) {
        const QString& text = DrawnLines(layer)[k];
        const double step = double(k) * (b.LH + b.LS);
        if (s.ArcEnabled) {
            const double rx = s.ArcRadiusX - step;
            const double ry = s.ArcRadiusY - step;
            if (rx <= 0 || ry <= 0) continue;  // the ellipse has shrunk away
            QPolygonF arc =
                ArcPoints(QRectF(arcCentre.x() - rx, arcCentre.y() - ry, 2 * rx, 2 * ry),
                          s.ArcStart, s.ArcEnd);
            if (turn != 0) {
                for (QPointF& pt : arc) pt = TurnPoint(pt, arcCentre, turn);
            }
            out.addPath(engine.AlongPath(text, arc, b.LH));
            continue;
        }
        const TextOutlineEngine::Line& shaped = engine.Shape(text);
        const QPainterPath& line = shaped.Path;
        if (line.isEmpty()) continue;
        const QPointF anchor(origin.x() + b.Offsets[size_t(k)], origin.y() + step);
        QTransform t;
        if (turn != 0) {
            const QPointF c = glyphTurnOnly ? anchor : turnCentre;
            // QTransform turns clockwise on screen for positive angles.
            t.translate(c.x(), c.y());
            t.rotate(-turn);
            t.translate(-c.x(), -c.y());
        }
        // The ink starts at the anchor, so the block's box is where the glyphs are.
        t.translate(anchor.x() - shaped.Box.left(), anchor.y());
        out.addPath(t.map(line));
    }
    return out;
}

TextLook MakeLook(const TTextLayer& layer, const TextOutlineKey& key, int ls, QSize frame) {
    const TMyTEXT_LAYER& s = layer.Settings;
    TextLook l;
    l.Lines = DrawnLines(layer);
    l.Outline = key;
    l.LineSpacing = ls;
    l.Opacity = s.Opacity;
    l.TextColor = s.TextColor;
    l.Rotation = s.Rotation > 0 ? s.Rotation : 0;
    l.AlignLeft = s.AlignLeft;
    l.AlignCenter = s.AlignCenter;
    l.AlignRight = s.AlignRight;
    l.ShadowEnabled = s.ShadowEnabled;
    l.ShadowColor = s.ShadowColor;
    l.ShadowOffset = s.ShadowOffset;
    l.StrokeEnabled = s.StrokeEnabled;
    l.StrokeWidth = s.StrokeWidth;
    l.InnerFilled = s.InnerFilled;
    l.InnerColor = s.InnerColor;
    l.ArcEnabled = s.ArcEnabled;
    l.ArcRadiusX = s.ArcRadiusX;
    l.ArcRadiusY = s.ArcRadiusY;
    l.ArcStart = s.ArcStart;
    l.ArcEnd = s.ArcEnd;
    l.TileSpacing = s.TileSpacing;
    l.X = s.X;
    l.Y = s.Y;
    l.Frame = frame;
    return l;
}

// The drawn masks are grey (white ink on black): one channel says it all, and the blends
// skip the empty parts of a one-byte mask fastest.
QImage GrayOf(const QImage& mask) {
    QImage out(mask.size(), QImage::Format_Grayscale8);
    if (out.isNull()) return out;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) o[x] = in[4 * x];
    }
    return out;
}

TRect RoundedRect(double left, double top, double right, double bottom) {
    TRect r;
    r.Left = int32_t(RoundEven(left));
    r.Top = int32_t(RoundEven(top));
    r.Right = int32_t(RoundEven(right));
    r.Bottom = int32_t(RoundEven(bottom));
    return r;
}

// The plain block (neither turned nor on an arc) of a text whose fields change every frame:
// each piece's picture is made once for its text and quarter-pixel place and blended where
// the piece lies, all shadows first, as the block drawn whole has them under all the text.
void PaintPieces(TTextLayer& layer, TextRenderCache& cache, const Block& b, const TextLook& look,
                 QPointF at, QImage& frame) {
    const TMyTEXT_LAYER& s = layer.Settings;
    // The cache holds the pieces of a few frames' worth of text.
    constexpr qsizetype kMaxPieces = 1024;
    if (!cache.PieceLook || !(*cache.PieceLook == look) || cache.PieceText.size() > kMaxPieces) {
        cache.PieceText.clear();
        cache.PieceShadow.clear();
        cache.PieceLook = look;
    }
    cache.PlainLook.reset();
    const Inks inks = PlainInks(s);
    // Pictures far beyond the frame are cut: glyphs many frames large would only take memory.
    const int reach = 4 * std::max(frame.width(), frame.height());
    const QRect everywhere(-reach, -reach, 2 * reach, 2 * reach);
    const double iy = std::floor(at.y());
    const double fy = look.Y;
    struct Placed {
        const CoverageSprite* text;
        const CoverageSprite* shadow;
        QPoint offset;
    };
    std::vector<Placed> placed;
    auto sprite = [&](QHash<QString, CoverageSprite>& into, const QString& id,
                      const QPainterPath& path, bool shadow) -> const CoverageSprite* {
        auto found = into.constFind(id);
        if (found == into.constEnd()) {
            QRectF area = path.boundingRect();
            if (shadow) area.translate(s.ShadowOffset, s.ShadowOffset);
            if (s.StrokeEnabled) {
                const double grow = s.StrokeWidth / 2.0 + 1;
                area.adjust(-grow, -grow, grow, grow);
            }
            found =
                into.insert(id, RenderSprite(area, everywhere, [&](QPainter& p) {
                                if (shadow)
                                    DrawGlyphs(p, path.translated(s.ShadowOffset, s.ShadowOffset),
                                               inks.Shadow, inks.ShadowInner, s);
                                else
                                    DrawGlyphs(p, path, inks.Text, inks.Inner, s);
                            }));
        }
        return &*found;
    };
    for (int k = 0; k < b.N; ++k) {
        const double y = fy + double(k) * (b.LH + b.LS);
        std::vector<PieceLine::Piece> whole;
        const std::vector<PieceLine::Piece>* pieces = nullptr;
        double left = 0;
        if (b.Pieces[size_t(k)]) {
            pieces = &b.Pieces[size_t(k)]->Pieces;
            left = b.Pieces[size_t(k)]->Box.left();
        } else {
            const TextOutlineEngine::Line& shaped = cache.Engine->Shape(DrawnLines(layer)[k]);
            if (!shaped.Path.isEmpty()) whole.push_back({DrawnLines(layer)[k], shaped.Path, 0});
            left = shaped.Box.left();
            pieces = &whole;
        }
        for (const PieceLine::Piece& piece : *pieces) {
            // The ink of the line starts at the anchor, as the block drawn whole has it.
            const double x = at.x() + b.Offsets[size_t(k)] + piece.X - left;
            double ix = std::floor(x);
            double fx = RoundEven((x - ix) * kSubpixels) / double(kSubpixels);
            if (fx >= 1) ix += 1, fx = 0;
            const QString id = QString::number(int(fx * kSubpixels)) + QLatin1Char('|') +
                               QString::number(y) + QLatin1Char('|') + piece.Text;
            const QPainterPath path = piece.Path.translated(fx, y);
            placed.push_back({sprite(cache.PieceText, id, path, false),
                              s.ShadowEnabled ? sprite(cache.PieceShadow, id, path, true) : nullptr,
                              QPoint(int(ix), int(iy))});
        }
    }
    for (const Placed& p : placed) {
        if (p.shadow) BlendSprite(*p.shadow, frame, p.offset);
    }
    for (const Placed& p : placed) BlendSprite(*p.text, frame, p.offset);
}

void PaintPlain(TTextLayer& layer, TextRenderCache& cache, TextOutlineEngine& engine,
                const TextOutlineKey& key, const Block& b, QImage& frame) {
    TMyTEXT_LAYER& s = layer.Settings;
    const double W = frame.width();
    const double H = frame.height();
    double px = s.X / 100.0 * W;
    double py = s.Y / 100.0 * H;
    const double turn = EffectiveRotation(s);
    const int blockHeight = b.N * b.LH + (b.N - 1) * b.LS;
    if (ScalesWithDesign(layer)) {
        const double factor = LayerScale(layer);
        // A scaled block stays as far inside the frame as it was inside the design's.
        const int dw = layer.Video->DesignWidth, dh = layer.Video->DesignHeight;
        if (s.ArcEnabled) {
            px = KeepScaledInFrame(s.X / 100.0, s.ArcRadiusX, 2.0 * s.ArcRadiusX, frame.width(), dw,
                                   factor) +
                 s.ArcRadiusX;
            py = KeepScaledInFrame(s.Y / 100.0, s.ArcRadiusY, 2.0 * s.ArcRadiusY, frame.height(),
                                   dh, factor) +
                 s.ArcRadiusY;
        } else {
            // The outline and the shadow reach beyond the block.
            const double edge = (s.StrokeEnabled ? std::max(0, s.StrokeWidth) / 2.0 : 0) + 1;
            const int shadow = s.ShadowEnabled ? s.ShadowOffset : 0;
            const double before = edge + std::max(0, -shadow);
            const double after = edge + std::max(0, shadow);
            px = KeepScaledInFrame(s.X / 100.0, before, b.MW + before + after, frame.width(), dw,
                                   factor) +
                 before;
            py = KeepScaledInFrame(s.Y / 100.0, b.LH + before, blockHeight + before + after,
                                   frame.height(), dh, factor) +
                 b.LH + before;
        }
    }
    s.BlockWidth = b.MW;
    s.BlockHeight = blockHeight;
    s.LineHeight = b.LH;

    const QPointF centre(px + b.MW / 2.0, py - b.LH + blockHeight / 2.0);
    if (s.ArcEnabled) {
        const int rpx = int(RoundEven(px));
        const int rpy = int(RoundEven(py));
        s.Bounds =
            TRect{rpx - s.ArcRadiusX, rpy - s.ArcRadiusY, rpx + s.ArcRadiusX, rpy + s.ArcRadiusY};
    } else {
        QPolygonF corners{QPointF(px, py - b.LH), QPointF(px + b.MW, py - b.LH),
                          QPointF(px + b.MW, py - b.LH + blockHeight),
                          QPointF(px, py - b.LH + blockHeight)};
        if (turn != 0) {
            for (QPointF& c : corners) c = TurnPoint(c, centre, turn);
        }
        const QRectF box = corners.boundingRect();
        s.Bounds = RoundedRect(box.left(), box.top(), box.right(), box.bottom());
    }

    // The picture is made relative to the whole-pixel part of the anchor with the rest kept
    // to a quarter pixel, so a block that moves from frame to frame reuses it.
    double ix = std::floor(px), iy = std::floor(py);
    double fx = RoundEven((px - ix) * kSubpixels) / double(kSubpixels);
    double fy = RoundEven((py - iy) * kSubpixels) / double(kSubpixels);
    if (fx >= 1) ix += 1, fx = 0;
    if (fy >= 1) iy += 1, fy = 0;
    const QPointF shift(ix, iy);

    TextLook look = MakeLook(layer, key, b.LS, frame.size());
    look.X = fx;
    look.Y = fy;
    if (!b.Pieces.empty()) {
        look.Lines.clear();  // the pieces are kept by their own text
        look.X = 0;          // and place
        PaintPieces(layer, cache, b, look, QPointF(px, py), frame);
        return;
    }
    const bool kept = cache.PlainLook && *cache.PlainLook == look &&
                      (!cache.PlainClipped || cache.PlainShift == shift);
    if (!kept) {
        const QPointF anchor(fx, fy);
        const QPointF relCentre = centre - shift;
        const QPainterPath text =
            BlockPath(engine, layer, b, anchor, anchor, turn, relCentre, false);
        QRectF area = text.boundingRect();
        if (s.ShadowEnabled) area |= area.translated(s.ShadowOffset, s.ShadowOffset);
        if (s.StrokeEnabled) {
            const double grow = s.StrokeWidth / 2.0 + 1;
            area.adjust(-grow, -grow, grow, grow);
        }
        // A block of sane size is made whole so it can move; a huge one only where the frame is.
        const bool whole = area.width() <= 2.0 * W && area.height() <= 2.0 * H;
        const QRect limit = whole ? area.toAlignedRect().adjusted(-2, -2, 2, 2)
                                  : frame.rect().translated(-int(ix), -int(iy));
        const Inks inks = PlainInks(s);
        cache.PlainSprite =
            RenderSprite(area, limit, [&](QPainter& p) { DrawText(p, text, s, inks); });
        cache.PlainLook = look;
        cache.PlainShift = shift;
        cache.PlainClipped = !whole;
    }
    BlendSprite(cache.PlainSprite, frame, QPoint(int(ix), int(iy)));
}

void PaintTiled(TTextLayer& layer, TextRenderCache& cache, TextOutlineEngine& engine,
                const TextOutlineKey& key, const Block& b, QImage& frame) {
    TMyTEXT_LAYER& s = layer.Settings;
    const int W = frame.width();
    const int H = frame.height();
    const int M = kTileMargin;
    const int pitch = b.LH + b.LS;
    s.BlockWidth = b.MW;
    s.BlockHeight = b.N * b.LH + (b.N - 1) * b.LS;
    s.LineHeight = b.LH;
    // Tiles cover the whole frame and cannot be picked by a click.
    s.Bounds = TRect{-100, -100, -10, -10};

    const bool turned = s.Rotation > 0;
    TextLook look = MakeLook(layer, key, b.LS, frame.size());
    look.X = look.Y = 0;
    // The opacity is the blend's, except for a stroke's filled inside, which is drawn at it
    // into the colour picture.
    if (!(s.StrokeEnabled && s.InnerFilled)) look.Opacity = 0;
    look.Rotation = turned ? 1 : 0;
    if (!cache.TileLook || !(*cache.TileLook == look)) {
        cache.TileLook.reset();
        int tw, th;
        if (s.ArcEnabled) {
            tw = 2 * std::max(0, s.ArcRadiusX) + 2 * M;
            th = 2 * std::max(0, s.ArcRadiusY) + 2 * M;
        } else {
            tw = b.MW + 2 * M;
            // Room under the last line so descenders are not cut off.
            th = b.N * pitch + 2 * M + int(RoundEven(b.LH * kDescentShare));
        }
        // Glyphs larger than the frame many times over would only make huge pictures.
        tw = std::clamp(tw, 1, 4 * std::max(W, H));
        th = std::clamp(th, 1, 4 * std::max(W, H));
        QImage colour(tw, th, QImage::Format_RGB32);
        QImage mask(tw, th, QImage::Format_RGB32);
        colour.fill(ColourOf(s.TextColor, 255));
        mask.fill(Qt::black);
        const QPainterPath text =
            BlockPath(engine, layer, b, QPointF(M, M + pitch),
                      QPointF(s.ArcRadiusX + M, s.ArcRadiusY + M), 0, QPointF(), false);
        for (auto [target, inks] : {std::pair{&colour, PictureInks(s)}, {&mask, MaskInks(s)}}) {
            QPainter p(target);
            p.setRenderHint(QPainter::Antialiasing, true);
            DrawText(p, text, s, inks);
        }

        // The pattern is a square of twice the frame width centred on the frame (large enough
        // for any turn of a landscape frame; taller frames get their diagonal). Only the part
        // a frame can show is made: whole cells are dropped from its edges so the tiles keep
        // their places.
        const double diagonal = std::hypot(double(W), double(H));
        int side = std::max(2 * W, int(std::ceil(diagonal)) + 2);
        side += side & 1;
        const int cellW = tw + std::max(0, s.TileSpacing);
        const int cellH = th + std::max(0, s.TileSpacing);
        const int needW = turned ? int(std::ceil(diagonal)) + 4 : W + 2;
        const int needH = turned ? int(std::ceil(diagonal)) + 4 : H + 2;
        const int dropX = std::max(0, (side - needW) / (2 * cellW));
        const int dropY = std::max(0, (side - needH) / (2 * cellH));
        const int pw = side - 2 * dropX * cellW;
        const int ph = side - 2 * dropY * cellH;
        const QImage grayMask = GrayOf(mask);
        if (turned) {
            // A turned pattern is read from one cell; the whole square is never made.
            const int cw = std::min(cellW, pw), ch = std::min(cellH, ph);
            cache.TileColour = QImage(cw, ch, QImage::Format_RGB32);
            cache.TileMask = QImage(cw, ch, QImage::Format_Grayscale8);
            cache.TileColour.fill(Qt::black);
            cache.TileMask.fill(0);
            // The cell is one block with its gap, which stays empty: the turned tiling is the
            // straight tiling turned.
            TilePicture(colour, cache.TileColour, std::max(0, s.TileSpacing));
            TilePicture(grayMask, cache.TileMask, std::max(0, s.TileSpacing));
        } else {
            cache.TileColour = QImage(pw, ph, QImage::Format_RGB32);
            cache.TileMask = QImage(pw, ph, QImage::Format_Grayscale8);
            cache.TileColour.fill(Qt::black);
            cache.TileMask.fill(0);
            TilePicture(colour, cache.TileColour, std::max(0, s.TileSpacing));
            TilePicture(grayMask, cache.TileMask, std::max(0, s.TileSpacing));
        }
        cache.TileSize = QSize(pw, ph);
        cache.TileOffset =
            QPoint(W / 2 - side / 2 + dropX * cellW, H / 2 - side / 2 + dropY * cellH);
        cache.TileLook = look;
    }
    if (turned) {
        // The tiled text turns clockwise on screen, the other way from the plain block.
        cache.TileTurned.BlendTiled(cache.TileColour, cache.TileMask, cache.TileSize.width(),
                                    cache.TileSize.height(), frame, true, -double(s.Rotation),
                                    bmNormal, s.Opacity, W / 2, H / 2);
    } else {
        BlendMasked(cache.TileColour, cache.TileMask, frame, s.Opacity, cache.TileOffset.x(),
                    cache.TileOffset.y());
    }
}

void PaintScroll(TTextLayer& layer, TextRenderCache& cache, TextOutlineEngine& engine,
                 const TextOutlineKey& key, const Block& b, QImage& frame, bool final) {
    TMyTEXT_LAYER& s = layer.Settings;
    const double px = s.X / 100.0 * frame.width();
    const double py = s.Y / 100.0 * frame.height();
    const int M = kScrollMargin;
    const int pitch = b.LH + b.LS;
    const bool vertical = s.ScrollDirection == 1;
    const int shadow = s.ShadowEnabled ? std::abs(s.ShadowOffset) : 0;
    s.BlockWidth = b.MW;
    s.BlockHeight = b.N * b.LH + (b.N - 1) * b.LS;
    s.LineHeight = b.LH;

    const TextStripSize strip = TextScrollStrip(s, b.N, b.LH, b.MW, b.LS);
    const QPoint origin(int(RoundEven(px)), int(RoundEven(py - b.LH - M)));
    s.Bounds = TRect{origin.x(), origin.y(), origin.x() + strip.Width, origin.y() + strip.Height};

    // Only the part of the strip inside the frame is made.
    const QRect visible = QRect(origin, QSize(strip.Width, strip.Height)) & frame.rect();
    if (visible.isEmpty()) return;
    const QPoint shift = visible.topLeft() - origin;

    const int64_t firstKey = layer.Keys.empty() ? 0 : layer.Keys.front()->KeyTime;
    const double travel = TextScrollShift(layer.RenderTime - firstKey, s.ScrollSpeed);
    const double turn = EffectiveRotation(s);

    // A strip whose text stands still (paused, or passed and gone) is only blended again.
    ScrollLook look{MakeLook(layer, key, b.LS, frame.size()),
                    s.ScrollDirection,
                    s.ScrollLength,
                    s.ScrollRepeat,
                    s.ScrollFadeFar,
                    s.ScrollFadeNear,
                    travel,
                    final};
    look.Look.Opacity = 0;  // the blend's
    if (cache.StripLook && *cache.StripLook == look) {
        BlendMasked(cache.StripColour, cache.StripMask, frame, s.Opacity, visible.left(),
                    visible.top());
        return;
    }
    cache.StripLook.reset();

    QPainterPath text;
    text.setFillRule(Qt::WindingFill);
    auto addLine = [&](int k, QPointF anchor) {
        const TextOutlineEngine::Line& shaped = engine.Shape(DrawnLines(layer)[k]);
        if (shaped.Path.isEmpty()) return;
        QTransform t;
        t.translate(anchor.x(), anchor.y());
        if (turn != 0) t.rotate(-turn);
        t.translate(-shaped.Box.left(), 0);
        text.addPath(t.map(shaped.Path));
    };

    if (vertical) {
        const double copyStep = double(b.N) * pitch;
        const double y0 = strip.Height + b.LH - travel;
        // Copies follow the first one while they still start inside the strip.
        auto drawCopy = [&](double top) {
            for (int k = 0; k < b.N; ++k) {
                const double y = top + double(k) * pitch;
                if (y <= 0 || y - b.LH >= strip.Height) continue;
                int x = M + b.Offsets[size_t(k)];
                if (s.AlignLeft) x = M + (s.ShadowEnabled && s.ShadowOffset <= 0 ? shadow : 0);
                addLine(k, QPointF(x, y));
            }
        };
        if (!s.ScrollRepeat || copyStep < 1) {
            drawCopy(y0);
        } else {
            // The first copy that has not yet left through the top, up to the last one that
            // starts inside the strip.
            const double first = std::max(0.0, std::floor((-y0 - copyStep) / copyStep));
            for (double j = first; y0 + j * copyStep - b.LH < strip.Height; ++j) {
                drawCopy(y0 + j * copyStep);
            }
        }
    } else {
        const double base = s.ShadowOffset > 0 ? b.LH + M : b.LH + M + shadow;
        const double x0 = strip.Width - travel;
        auto drawCopy = [&](double left) {
            for (int k = 0; k < b.N; ++k) {
                const double x = left + b.Offsets[size_t(k)];
                if (x + b.MW <= 0 || x >= strip.Width) continue;
                addLine(k, QPointF(x, base + double(k) * pitch));
            }
        };
        const double step = b.MW;
        if (!s.ScrollRepeat || step < 1) {
            drawCopy(x0);
        } else {
            const double first = std::max(0.0, std::floor((-x0 - step) / step));
            for (double j = first; x0 + j * step < strip.Width; ++j) drawCopy(x0 + j * step);
        }
    }

    // One drawing gives both pictures: its colours and its coverage (text full, shadow half).
    QImage canvas(visible.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.translate(-shift.x(), -shift.y());
        p.setRenderHint(QPainter::Antialiasing, true);
        DrawText(p, text, s, StripInks(s));
    }
    QImage colour, mask;
    SplitPremultiplied(canvas, colour, mask);

    if (!final) {
        // The strip's outline so the user sees where the text will run.
        QPainter p(&colour);
        p.translate(-shift.x(), -shift.y());
        const QRectF border(1.5, 1.5, strip.Width - 3, strip.Height - 3);
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawRect(border);
        QPen dash(Qt::white, 3, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dash.setDashPattern({5.0 / 3.0, 5.0 / 3.0});
        p.setPen(dash);
        p.drawRect(border);
        p.end();
        // A one-pixel line of full coverage along the border.
        for (int y = 0; y < mask.height(); ++y) {
            uchar* row = mask.scanLine(y);
            const int sy = y + shift.y();
            if (sy == 0 || sy == strip.Height - 1) {
                std::fill(row, row + mask.width(), uchar(255));
                continue;
            }
            if (shift.x() == 0) row[0] = 255;
            const int right = strip.Width - 1 - shift.x();
            if (right >= 0 && right < mask.width()) row[right] = 255;
        }
    }

    if (s.ScrollFadeFar || s.ScrollFadeNear) {
        const int length = vertical ? strip.Height : strip.Width;
        std::vector<int> fadeAt(size_t(vertical ? mask.height() : mask.width()));
        for (size_t i = 0; i < fadeAt.size(); ++i) {
            fadeAt[i] = TextScrollFade(s, int(i) + (vertical ? shift.y() : shift.x()), length);
        }
        for (int y = 0; y < mask.height(); ++y) {
            uchar* row = mask.scanLine(y);
            for (int x = 0; x < mask.width(); ++x) {
                const int fade = fadeAt[size_t(vertical ? y : x)];
                row[x] = uchar(std::max(0, row[x] - fade));
            }
        }
    }
    cache.StripColour = colour;
    cache.StripMask = mask;
    cache.StripLook = look;
    BlendMasked(colour, mask, frame, s.Opacity, visible.left(), visible.top());
}

}  // namespace

int TextFontSize(const TMyTEXT_LAYER& s, int frameWidth) {
    if (!s.AutoSize) return s.FontSize;
    const double v = double(frameWidth) * s.AutoFontRatio;
    return std::isfinite(v) ? int(std::clamp<double>(RoundEven(v), -1e6, 1e6)) : s.FontSize;
}

int TextLineSpacing(const TMyTEXT_LAYER& s, int frameHeight) {
    if (!s.AutoSize) return s.LineSpacing;
    const double v = double(frameHeight) * s.AutoSpacingRatio;
    return std::isfinite(v) ? int(std::clamp<double>(RoundEven(v), -1e6, 1e6)) : s.LineSpacing;
}

int TextAlignOffset(const TMyTEXT_LAYER& s, int width, int blockWidth) {
    if (s.AlignLeft || width >= blockWidth) return 0;
    if (s.AlignCenter) return (blockWidth - width) / 2;
    if (s.AlignRight) return blockWidth - width;
    return 0;
}

double TextScrollShift(int64_t elapsed, double speed) {
    // The speed box runs from 1 to 100; anything below would stop or reverse the text.
    const double v = std::isfinite(speed) ? std::max(1.0, speed) : 50.0;
    return double(elapsed) / 100000.0 / (v / 100.0);
}

TextStripSize TextScrollStrip(const TMyTEXT_LAYER& s, int lines, int lineHeight, int blockWidth,
                              int lineSpacing) {
    const int M = kScrollMargin;
    const int shadow = s.ShadowEnabled ? std::abs(s.ShadowOffset) : 0;
    const double len =
        std::isfinite(s.ScrollLength) ? std::clamp(s.ScrollLength, 1.0, 10000.0) : 200.0;
    const int length = int(RoundEven(len));
    const int descent = int(RoundEven(lineHeight * kDescentShare));
    TextStripSize out;
    if (s.ScrollDirection == 1) {
        out.Width = int(RoundEven(lineHeight * 0.1)) + blockWidth + shadow + 10;
        out.Height = length + shadow + descent + 10;
    } else {
        out.Width = length + 2 * M + shadow;
        out.Height = lines * lineHeight + (lines - 1) * lineSpacing + 2 * M + shadow + descent;
    }
    out.Width = std::max(1, out.Width);
    out.Height = std::max(1, out.Height);
    return out;
}

int TextScrollFade(const TMyTEXT_LAYER& s, int position, int length) {
    const int fadeLength = int(RoundEven(length * 0.25));
    if (fadeLength <= 0) return 0;
    int fade = 0;
    if (s.ScrollFadeNear && position < fadeLength) fade += 255 - position * 255 / fadeLength;
    if (s.ScrollFadeFar && position >= length - fadeLength) {
        fade += (position - (length - fadeLength) + 1) * 255 / fadeLength;
    }
    return std::clamp(fade, 0, 255);
}

void PaintTextLayer(TTextLayer& layer, QImage& frame, bool final) {
    TMyTEXT_LAYER& s = layer.Settings;
    if (layer.Lines.isEmpty() || s.Opacity == 0 || frame.isNull()) return;
    // Every way into a layer refuses a longer text; one that got here anyway is not drawn
    // rather than shaped without bound (the outline code cannot survive running out of memory).
    if (TextLength(layer.Lines) > kMaxTextLength) return;
    if (!layer.RenderCache) layer.RenderCache = std::make_shared<TextRenderCache>();
    TextRenderCache& cache = *layer.RenderCache;
    cache.Drawn = &cache.Fields.Fill(layer.Lines, layer.Video, layer.RenderTime);
    // A field can bring a long text of its own (a recipient's cell).
    if (cache.Drawn != &layer.Lines && TextLength(*cache.Drawn) > kMaxTextLength) return;

    TextOutlineKey key;
    key.FontName = s.FontName;
    key.Bold = s.Bold;
    key.Italic = s.Italic;
    key.FontSize = TextFontSize(s, frame.width());
    key.CharSpacing = s.CharSpacing;
    key.ScaleX = s.ScaleWidth / 100.0;
    key.ScaleY = s.ScaleHeight / 100.0;
    TextOutlineEngine& engine = cache.EngineFor(key);
    const bool pieces = !s.TileMode && !s.ScrollEnabled && !s.ArcEnabled &&
                        EffectiveRotation(s) == 0 && cache.Fields.Running();
    const Block b = MeasureBlock(engine, layer, frame.height(), pieces);

    if (s.TileMode) {
        PaintTiled(layer, cache, engine, key, b, frame);
    } else if (s.ScrollEnabled) {
        PaintScroll(layer, cache, engine, key, b, frame, final);
    } else {
        PaintPlain(layer, cache, engine, key, b, frame);
    }
}

void WarmUpTextFonts(const std::vector<const TTextLayer*>& layers) {
    for (const TTextLayer* layer : layers) {
        if (!layer || TextLength(layer->Lines) > kMaxTextLength) continue;
        TextOutlineKey key;
        key.FontName = layer->Settings.FontName;
        key.Bold = layer->Settings.Bold;
        key.Italic = layer->Settings.Italic;
        key.FontSize = layer->Settings.FontSize;
        TextOutlineEngine engine(TextOutlineEngine::Normalized(key));
        for (const QString& line : layer->Lines) engine.Shape(line);
    }
}

// Outline text for the text layer: a font at a size with character spacing and glyph scaling,
// lines shaped once into glyph outlines and kept, measured by their outline box, and laid
// along a path.
#pragma once

#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <vector>

// The knobs the outlines depend on; two engines with equal keys give equal outlines.
struct TextOutlineKey {
    QString FontName;
    bool Bold = false;
    bool Italic = false;
    int FontSize = 0;     // the text layer's size value (points at 96 dots per inch)
    int CharSpacing = 0;  // extra pixels after each character, kept within -5..20
    double ScaleX = 1;    // glyph scale, kept within 0.001..200
    double ScaleY = 1;
    bool operator==(const TextOutlineKey&) const = default;
};

// The font pixel size for the layer's size value: sizes are points on a 96 dots-per-inch
// screen, as the style window shows them, kept within 1..4000 pixels.
int TextPixelSize(int fontSize);

class TextOutlineEngine {
  public:
    struct Glyph {
        QPainterPath Path;   // with its origin on the baseline at the glyph's left edge
        double Advance = 0;  // pen advance including the character spacing
    };
    struct Line {
        QPainterPath Path;          // the whole line, origin on the baseline at the line's start
        QRectF Box;                 // outline bounding box of Path
        std::vector<Glyph> Glyphs;  // in visual order
        double Advance = 0;
    };

    explicit TextOutlineEngine(const TextOutlineKey& key);

    // The key with spacing and scale brought into the engine's ranges.
    static TextOutlineKey Normalized(TextOutlineKey key);

    const TextOutlineKey& Key() const { return key_; }

    // The shaped line, built on first use and kept.
    const Line& Shape(const QString& text);

    // Width and height of the line's outline box. A line without ink (empty or only blanks)
    // is as high as the font's ascent and descent, so an empty first line still has height.
    QSizeF Measure(const QString& text);

    // The line laid along `path`: the characters spread evenly from its start to its end,
    // each turned to the path's direction, hanging on the path's left-hand side (inside an
    // arc that runs clockwise) with their tops `inset` pixels below their baseline.
    QPainterPath AlongPath(const QString& text, const QPolygonF& path, double inset);

  private:
    // The outline of one glyph of one face, made once: a long text repeats a few dozen glyphs,
    // and making an outline runs the font's hinting program.
    const QPainterPath& glyphPath(const QRawFont& face, quint32 glyph);

    TextOutlineKey key_;
    QFont font_;
    double blankHeight_ = 0;
    QHash<QString, Line> lines_;
    std::vector<std::pair<QRawFont, QHash<quint32, QPainterPath>>> glyphs_;
};

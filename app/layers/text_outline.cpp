// Outline text for the text layer.
#include "layers/text_outline.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLineF>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A long text of a single line is laid out without wrapping.
constexpr double kNoWrap = 1e7;
// The cache holds the lines of a few layouts; beyond this it starts afresh.
constexpr qsizetype kMaxCachedLines = 512;

}  // namespace

// The size is widened to double before the multiplication, so a huge value cannot overflow int. 12
// gives 16 and 10 gives 13; zero and negative sizes end at 1, since Qt needs a pixel size above
// zero.
int TextPixelSize(int fontSize) {
    const long long px = std::llround(double(fontSize) * 96.0 / 72.0);
    return int(std::clamp<long long>(px, 1, 4000));
}

// A NaN scale must go: clamp would let it through, and a key holding NaN never equals itself, so
// EngineFor would build a new engine on each call. Callers compare against the normalized key for
// the same reason.
TextOutlineKey TextOutlineEngine::Normalized(TextOutlineKey key) {
    key.CharSpacing = std::clamp(key.CharSpacing, -5, 20);
    key.ScaleX = std::isfinite(key.ScaleX) ? std::clamp(key.ScaleX, 0.001, 200.0) : 1.0;
    key.ScaleY = std::isfinite(key.ScaleY) ? std::clamp(key.ScaleY, 0.001, 200.0) : 1.0;
    return key;
}

TextOutlineEngine::TextOutlineEngine(const TextOutlineKey& key) : key_(Normalized(key)) {
    // An empty name falls back to the default sans face, as an unknown one does through the
    // font substitution ("Arial" becomes a metric-compatible face).
    font_ = QFont(key_.FontName.isEmpty() ? QStringLiteral("Sans Serif") : key_.FontName);
    font_.setPixelSize(TextPixelSize(key_.FontSize));
    font_.setBold(key_.Bold);
    font_.setItalic(key_.Italic);
    font_.setStyleStrategy(QFont::PreferOutline);
    font_.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font_);
    blankHeight_ = (metrics.ascent() + metrics.descent()) * key_.ScaleY;
}

// The reference points into lines_, so use it before the next Shape call, which may clear or
// rehash the table.
const TextOutlineEngine::Line& TextOutlineEngine::Shape(const QString& text) {
    auto found = lines_.constFind(text);
    if (found != lines_.constEnd()) return *found;
    // Both tables are emptied together, which bounds the glyph outlines along with the lines.
    if (lines_.size() >= kMaxCachedLines) {
        lines_.clear();
        glyphs_.clear();
    }

    Line line;
    // With winding fill, overlapping glyphs stay solid; the odd-even rule would punch holes where
    // they cross.
    line.Path.setFillRule(Qt::WindingFill);
    if (!text.isEmpty()) {
        QTextLayout layout(text, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine tl = layout.createLine();
        if (tl.isValid()) tl.setLineWidth(kNoWrap);
        layout.endLayout();
        const double ascent = tl.isValid() ? tl.ascent() : 0;

        struct Placed {
            double x;
            QPainterPath path;
            double advance;
        };
        std::vector<Placed> placed;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            // These are the face's own advances, while the positions come from the layout. The sum
            // of Glyph::Advance can therefore differ from Line::Advance.
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                QPainterPath p = glyphPath(raw, indexes[i]);
                // Glyph outlines come with the baseline at y = 0; the run positions carry the
                // offset of marks and the like relative to the baseline.
                p.translate(0, positions[i].y() - ascent);
                placed.push_back(
                    {positions[i].x(), std::move(p), i < advances.size() ? advances[i].x() : 0.0});
            }
        }
        // Runs are split by face, among other things, so their order need not be left to right.
        // The stable sort keeps glyphs at the same x in layout order.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed& a, const Placed& b) { return a.x < b.x; });

        const QTransform scale = QTransform::fromScale(key_.ScaleX, key_.ScaleY);
        double pen = 0;
        for (qsizetype i = 0; i < qsizetype(placed.size()); ++i) {
            const Placed& g = placed[i];
            // Spacing is added after scaling and is not scaled itself: x 10 at ScaleX 2 with
            // spacing 3 puts the glyph of index 2 at 26.
            const double x = g.x * key_.ScaleX + double(i) * key_.CharSpacing;
            QPainterPath scaled = scale.map(g.path);
            Glyph glyph;
            glyph.Advance = g.advance * key_.ScaleX + key_.CharSpacing;
            // Stored before the shift below, because AlongPath places each glyph from its own
            // origin.
            glyph.Path = scaled;
            scaled.translate(x, 0);
            line.Path.addPath(scaled);
            line.Glyphs.push_back(std::move(glyph));
            // Leaves out the spacing after the last glyph.
            pen = x + g.advance * key_.ScaleX;
        }
        line.Advance = pen;
        line.Path.setFillRule(Qt::WindingFill);
    }
    // Box.left() is often not zero because of the first glyph's side bearing; BlockPath subtracts
    // it to start the ink at the anchor.
    line.Box = line.Path.boundingRect();
    return *lines_.insert(text, std::move(line));
}

// Glyph indexes mean something only within one face, hence a table per face. The outlines are
// unscaled, and the reference holds only until the next insertion.
const QPainterPath& TextOutlineEngine::glyphPath(const QRawFont& face, quint32 glyph) {
    auto same = std::find_if(glyphs_.begin(), glyphs_.end(),
                             [&](const auto& known) { return known.first == face; });
    if (same == glyphs_.end()) same = glyphs_.insert(glyphs_.end(), {face, {}});
    auto found = same->second.constFind(glyph);
    if (found == same->second.constEnd())
        found = same->second.insert(glyph, face.pathForGlyph(glyph));
    return *found;
}

QSizeF TextOutlineEngine::Measure(const QString& text) {
    const Line& line = Shape(text);
    if (line.Path.isEmpty() || line.Box.height() <= 0) return QSizeF(0, blankHeight_);
    return line.Box.size();
}

QPainterPath TextOutlineEngine::AlongPath(const QString& text, const QPolygonF& path,
                                          double inset) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    const Line& line = Shape(text);
    const qsizetype n = qsizetype(line.Glyphs.size());
    if (n == 0 || path.size() < 2) return out;

    // Running distance to each point: (0,0), (3,4), (3,10) give 0, 5, 11.
    std::vector<double> along(size_t(path.size()), 0.0);
    for (qsizetype i = 1; i < path.size(); ++i) {
        along[size_t(i)] = along[size_t(i - 1)] + QLineF(path[i - 1], path[i]).length();
    }
    const double length = along.back();
    double total = 0;
    for (const Glyph& g : line.Glyphs) total += g.Advance;
    // Length 100 with three advances of 20 gives 20 extra, so the middles fall at 10, 50 and 90. A
    // path that is too short makes this negative and the glyphs close up.
    const double extra = n > 1 ? (length - total) / double(n - 1) : 0.0;

    // The point and direction at distance d along the path; beyond the ends the first or
    // last segment goes on straight.
    auto at = [&](double d, QPointF& point, double& degrees) {
        // For distances 0, 5, 11, d = 7 finds segment 1. A d before the start gives -1, hence the
        // clamp.
        qsizetype seg = std::upper_bound(along.begin(), along.end(), d) - along.begin() - 1;
        seg = std::clamp<qsizetype>(seg, 0, path.size() - 2);
        // Skip zero-length pieces so the direction is always defined.
        while (seg < path.size() - 2 && along[size_t(seg + 1)] - along[size_t(seg)] <= 0) ++seg;
        const QPointF a = path[seg];
        const QPointF b = path[seg + 1];
        const double piece = along[size_t(seg + 1)] - along[size_t(seg)];
        // Left unclamped, so a d outside the path extends the end segment.
        const double t = piece > 0 ? (d - along[size_t(seg)]) / piece : 0.0;
        point = a + (b - a) * t;
        degrees = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
    };

    // A single glyph has no gaps to stretch, so it is centred.
    double start = n == 1 ? (length - total) / 2.0 : 0.0;
    for (const Glyph& g : line.Glyphs) {
        if (!g.Path.isEmpty()) {
            QPointF point;
            double degrees = 0;
            at(start + g.Advance / 2.0, point, degrees);
            // The last call applies first: the glyph is centred on its advance and lowered by
            // inset, then turned, then moved to the point.
            QTransform t;
            t.translate(point.x(), point.y());
            t.rotate(degrees);
            t.translate(-g.Advance / 2.0, inset);
            out.addPath(t.map(g.Path));
        }
        // Blanks draw nothing but still take up their room here.
        start += g.Advance + extra;
    }
    return out;
}

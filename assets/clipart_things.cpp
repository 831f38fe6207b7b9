// The drawn clip art: hearts ("Love"), holiday things ("Festival"), round glyph buttons
// ("Icon"), everyday things ("Life"), smiling characters ("Cute") and circuit and pixel
// motifs ("Digital").
#include <QStringList>
#include <QTransform>
#include <cmath>
#include <cstring>

#include "clipart_catalogue.h"
#include "clipart_paint.h"

namespace clipart {
namespace {

// A picture of `w` x `h` drawn by `f`, with a soft shadow unless told.
template <class F>
QImage Make(int w, int h, F f, bool shadow = true) {
    // Runs `f` on a smooth painter over a transparent canvas, then puts the shadow underneath. The
    // canvas keeps its size, so a drawing has to leave room for the shadow itself; what falls past
    // the edge is lost.
    QImage img = Canvas(w, h);
    {
        // The braces end this painter before DropShadow runs, because that call reads the image's
        // pixels and then replaces the whole image.
        QPainter p(&img);
        Smooth(p);
        f(p);
    }
    // A blur of 9 becomes a box radius of 9 / 3 = 3, and three passes reach 9 pixels. With the
    // offset the shadow can extend 12 pixels to the right and 14 down. Opaque areas cast an alpha
    // of up to 100 out of 255, weaker near their edges.
    if (shadow) DropShadow(img, 3, 5, 9, 100);
    return img;
}

void GlossyHeart(QPainter& p, QPointF c, double w, const QColor& colour) {
    // The outline serves twice, as the filled shape and as the clip for the highlight. The edge
    // pen is a ninetieth of the width but at least 1: a heart of 230 gets about 2.6, one of 84
    // would get 0.93 and is raised to 1.
    const QPainterPath heart = Heart(c, w);
    Draw(p, heart, Ball(c, w * 0.5, colour), QPen(colour.darker(140), std::max(1.0, w / 90)));
    // A highlight on the left lobe.
    p.save();
    // The highlight's ellipse is not shaped to the heart, so the clip keeps it inside; save and
    // restore stop that clip from cutting what the caller draws next.
    p.setClipPath(heart);
    // Heart puts the top of each lobe at 0.48 of the half width, which is 0.24 of `w`, so this
    // centre lies straight below the left lobe's top. The glow fades to nothing at 0.2 w, just
    // inside the ellipse's half width of 0.22 w, so its sides show no rim.
    QRadialGradient g(c + QPointF(-w * 0.24, -w * 0.26), w * 0.2);
    g.setColorAt(0, QColor(255, 255, 255, 170));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c + QPointF(-w * 0.24, -w * 0.26), w * 0.22, w * 0.16);
    p.restore();
}

// A heart between two words, each word as tall as the heart.
QImage HeartInWords(const QString& before, const QString& after, const QFont& font,
                    const QColor& ink) {
    // Both words are first measured at the font's own size, and one scale is taken from the taller
    // of them, so their sizes stay in proportion. At least one word must have a visible outline,
    // since that height is the divisor.
    QPainterPath a, b;
    a.addText(0, 0, font, before);
    b.addText(0, 0, font, after);
    const double scale = 90 / std::max(a.boundingRect().height(), b.boundingRect().height());
    const double wa = a.boundingRect().width() * scale, wb = b.boundingRect().width() * scale;
    const double heart = 96, gap = 12;
    // From left to right: margin 12, first word, gap 12, heart 96, gap 12, second word, margin 12.
    // With words 60 and 150 wide the canvas is 60 + 150 + 96 + 24 + 24 = 354, the heart's centre
    // is at x 132 and the second word runs from 192 to 342.
    const int width = int(wa + wb + heart + 2 * gap + 24);
    return Make(width, 180, [=](QPainter& p) {
        Draw(p, FitText(before, font, QRectF(12, 45, wa, 90)), ink);
        // The heart is centred at 94 rather than at the words' 90 because Heart reaches further up
        // than down: at this size it covers about y 48 to 135, which matches the words' slot from
        // 45 to 135.
        GlossyHeart(p, QPointF(12 + wa + gap + heart / 2, 94), heart, kCherry);
        Draw(p, FitText(after, font, QRectF(12 + wa + 2 * gap + heart, 45, wb, 90)), ink);
    });
}

void Sparkle(QPainter& p, QPointF c, double r, const QColor& colour) {
    Draw(p, Star(c, 4, r, r * 0.22, -90), colour);
}

// ---- cute faces ------------------------------------------------------------------------------

void Eyes(QPainter& p, QPointF c, double spread, double size, const QColor& ink = kInk) {
    // A size of 12 gives an eye 19.2 wide and 24 high with a glint of radius 3.6. The glint sits
    // up and to the left in both eyes, not mirrored, as from a single light.
    for (int side : {-1, 1}) {
        const QPointF e = c + QPointF(side * spread, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(e, size * 0.8, size);
        p.setBrush(Qt::white);
        p.drawEllipse(e + QPointF(-size * 0.25, -size * 0.35), size * 0.3, size * 0.3);
    }
}

void Cheeks(QPainter& p, QPointF c, double spread, double size) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0x80, 0x9a, 150));
    for (int side : {-1, 1}) p.drawEllipse(c + QPointF(side * spread, 0), size, size * 0.6);
}

void Smile(QPainter& p, QPointF c, double w, const QColor& ink = kInk) {
    // Two shallow bows meet at `c`, giving a mouth 2 w wide. Such a curve gets only halfway to its
    // control point, so with `w` 14 each bow dips 5.6, not 11.2. The pen follows the size, 14 /
    // 3.2 = 4.4, but is kept at 2 or more so that small mouths stay visible.
    QPainterPath m;
    m.moveTo(c + QPointF(-w, 0));
    m.quadTo(c + QPointF(-w / 2, w * 0.8), c);
    m.quadTo(c + QPointF(w / 2, w * 0.8), c + QPointF(w, 0));
    Draw(p, m, Qt::NoBrush, QPen(ink, std::max(2.0, w / 3.2), Qt::SolidLine, Qt::RoundCap));
}

// A round animal head: ears (0 none, 1 round, 2 pointed, 3 long), a muzzle and whiskers.
struct Animal {
    // CutePictures fills this structure by position, so the order of the fields is part of its
    // use. The three flags in a row are all bools, and the compiler would not notice if two of
    // them were swapped.
    QColor head;
    QColor inner;
    int ears = 1;
    bool muzzle = false;
    bool whiskers = false;
    // Dark patches round the eyes. They also switch the eyes to white with separate pupils, as
    // dark eyes would vanish on them.
    bool patches = false;
    QColor nose = kInk;
};

QImage AnimalFace(const Animal& a) {
    return Make(280, 280, [a](QPainter& p) {
        // The whole face is placed relative to this point. It lies 18 below the canvas centre to
        // leave more room above for the ears; the head then covers x 36 to 244 and y 66 to 250.
        const QPointF c(140, 158);
        const QPen outline(a.head.darker(150), 3);
        // Ears come before the head, which covers their lower ends, so they need no exact joint.
        // `side` is -1 for left and 1 for right and mirrors the x offsets.
        for (int side : {-1, 1}) {
            if (a.ears == 1) {
                Draw(p, Circle(c + QPointF(side * 70, -72), 34), a.head, outline);
                Draw(p, Circle(c + QPointF(side * 70, -72), 19), a.inner);
            } else if (a.ears == 2) {
                Draw(p,
                     Polygon({c + QPointF(side * 98, -30), c + QPointF(side * 86, -122),
                              c + QPointF(side * 30, -78)}),
                     a.head, outline);
                Draw(p,
                     Polygon({c + QPointF(side * 84, -50), c + QPointF(side * 80, -104),
                              c + QPointF(side * 46, -78)}),
                     a.inner);
            } else if (a.ears == 3) {
                QPainterPath ear;
                ear.addEllipse(c + QPointF(side * 38, -112), 22, 58);
                // Turns the ear about a point in its lower part, 80 above the face's centre, not
                // about the canvas origin: read from the last call to the first, move that point
                // to the origin, turn, move back. `side` * 12 leans each ear outwards. The inner
                // ear uses the same transform, so both stay in line.
                QTransform t;
                t.translate(c.x() + side * 38, c.y() - 80);
                t.rotate(side * 12);
                t.translate(-(c.x() + side * 38), -(c.y() - 80));
                Draw(p, t.map(ear), a.head, outline);
                QPainterPath in;
                in.addEllipse(c + QPointF(side * 38, -110), 10, 44);
                Draw(p, t.map(in), a.inner);
            }
        }
        const QPainterPath head = [&] {
            QPainterPath h;
            h.addEllipse(c, 104, 92);
            return h;
        }();
        Draw(p, head, Ball(c, 104, a.head), outline);
        if (a.patches)
            for (int side : {-1, 1}) {
                // The patch is an upright ellipse turned 30 degrees about its own centre. The
                // negative sign leans the two towards each other at the top, so they slope down
                // and outwards.
                QPainterPath patch;
                patch.addEllipse(c + QPointF(side * 40, -6), 26, 32);
                QTransform t;
                t.translate(c.x() + side * 40, c.y() - 6);
                t.rotate(side * -30);
                t.translate(-(c.x() + side * 40), -(c.y() - 6));
                Draw(p, t.map(patch), kInk);
            }
        // Painted before the nose and mouth, which lie on it: the disc covers 6 above to 74 below
        // the centre.
        if (a.muzzle) Draw(p, Circle(c + QPointF(0, 34), 40), a.inner);
        // On patches the eyes are drawn in white, and the loop below sets a pupil of radius 7 on
        // each. It has to repeat the same offsets, 40 and -8, to stay centred; the eye is 19.2 by
        // 24, so white remains all round.
        Eyes(p, c + QPointF(0, -8), 40, 12, a.patches ? QColor(Qt::white) : kInk);
        if (a.patches)
            for (int side : {-1, 1}) Draw(p, Circle(c + QPointF(side * 40, -8), 7), kInk);
        Cheeks(p, c + QPointF(0, 26), 64, 15);
        Draw(p, RoundRect(QRectF(c.x() - 11, c.y() + 16, 22, 14), 7), a.nose);
        Smile(p, c + QPointF(0, 36), 14);
        if (a.whiskers) {
            // Three whiskers a side: they start 10 apart, at 16, 26 and 36 below the centre, and
            // end 18 apart, at 0, 18 and 36, so they fan out.
            p.setPen(QPen(a.head.darker(200), 2.5, Qt::SolidLine, Qt::RoundCap));
            for (int side : {-1, 1})
                for (int k = -1; k <= 1; ++k)
                    p.drawLine(c + QPointF(side * 46, 26 + k * 10),
                               c + QPointF(side * 96, 18 + k * 18));
        }
        // Comes last so that the sheen lies over the features too, at half of Gloss's default
        // strength.
        Gloss(p, head, head.boundingRect(), 45);
    });
}

// A thing with a face: `shape` is its outline.
QImage FaceOn(const QPainterPath& shape, const QColor& colour, QPointF face, double scale = 1.0) {
    // Only the face follows `scale`; the shape has to come in at its final size and place on the
    // 280 x 280 canvas. At 0.9 the eyes are 27 to each side with a half height of 9, while the
    // outline is unchanged.
    return Make(280, 280, [=](QPainter& p) {
        Draw(p, shape,
             Ball(shape.boundingRect().center(), shape.boundingRect().width() / 2, colour),
             QPen(colour.darker(150), 3));
        Eyes(p, face, 30 * scale, 10 * scale);
        Cheeks(p, face + QPointF(0, 24 * scale), 50 * scale, 12 * scale);
        Smile(p, face + QPointF(0, 18 * scale), 12 * scale);
        Gloss(p, shape, shape.boundingRect(), 45);
    });
}

QPainterPath CloudPath(QPointF c, double s) {
    // Three ellipses and a flat rounded base overlap. Winding fill counts the overlaps as inside,
    // where the default odd-even rule would leave holes, and simplified() then merges everything
    // into one outline, so a pen draws only the outer edge. With `s` 120 the cloud reaches about
    // 112 left, 102 right, 78 up and 46 down from `c`.
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(c + QPointF(-0.55 * s, 0.05 * s), 0.38 * s, 0.33 * s);
    cloud.addEllipse(c + QPointF(-0.1 * s, -0.2 * s), 0.45 * s, 0.45 * s);
    cloud.addEllipse(c + QPointF(0.45 * s, -0.02 * s), 0.4 * s, 0.36 * s);
    cloud.addRoundedRect(QRectF(c.x() - 0.85 * s, c.y() - 0.05 * s, 1.7 * s, 0.4 * s), 0.2 * s,
                         0.2 * s);
    return cloud.simplified();
}

// ---- icons -----------------------------------------------------------------------------------

template <class Glyph>
QImage RoundIcon(const QColor& colour, Glyph glyph) {
    return Make(256, 256, [=](QPainter& p) {
        const QPointF c(128, 124);
        const QPainterPath disc = Circle(c, 108);
        Draw(p, disc, Vertical(QRectF(0, 16, 1, 216), colour.lighter(130), colour.darker(125)),
             QPen(colour.darker(150), 2));
        Draw(p, Circle(c, 98), Qt::NoBrush, QPen(QColor(255, 255, 255, 120), 3));
        // This white pen and the empty brush are the starting state for `glyph`, which may draw
        // with them at once or set its own. The gloss that follows is laid over the disc in canvas
        // coordinates, so a glyph that turns or moves the painter must restore it.
        p.setPen(QPen(Qt::white, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p, c);
        Gloss(p, disc, disc.boundingRect(), 60);
    });
}

}  // namespace

// ---- Love ------------------------------------------------------------------------------------

std::vector<Picture> LovePictures() {
    // Building the list paints nothing, and as the lambdas hold no state an entry can be called
    // again for the same picture. Where hearts overlap, the later call is in front.
    return {
        [] {
            // A width of 230 is a half width of 115, so the heart covers x 25 to 255 and y 27 to
            // 234. That leaves the margin that the shadow needs.
            return Make(280, 260,
                        [](QPainter& p) { GlossyHeart(p, QPointF(140, 136), 230, kCherry); });
        },
        [] {
            return Make(300, 260, [](QPainter& p) {
                // GlossyHeart has no angle, so the painter is moved to the heart's place and
                // turned there, and the heart is drawn at the origin. The first transform is
                // undone, otherwise the second would build on it; nothing is drawn after the
                // second, so it can stay.
                p.save();
                p.translate(118, 124);
                p.rotate(-14);
                GlossyHeart(p, QPointF(0, 0), 170, kPink);
                p.restore();
                p.translate(184, 146);
                p.rotate(12);
                GlossyHeart(p, QPointF(0, 0), 170, kCherry);
            });
        },
        [] {
            return Make(300, 260, [](QPainter& p) {
                const QPointF a(40, 206), b(262, 54);
                const QPen shaft(QColor(0x8d, 0x6e, 0x63), 7, Qt::SolidLine, Qt::RoundCap);
                p.setPen(shaft);
                p.drawLine(a, b);
                GlossyHeart(p, QPointF(150, 132), 190, kCherry);
                // The two outer pieces are drawn again over the heart, so that the arrow seems to
                // pass through it. Their inner ends are on the same line: at x 78 the shaft is at
                // 206 - 38 x 152 / 222 = 180. The pen has to be set again because GlossyHeart
                // changed it.
                p.setPen(shaft);
                p.drawLine(a, QPointF(78, 180));
                p.drawLine(QPointF(230, 76), b);
                // Head and fletching.
                const QPointF dir = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
                const QPointF n(-dir.y(), dir.x());
                Draw(p, Polygon({b + dir * 22, b + n * 12, b - n * 12}), QColor(0x9e, 0x9e, 0x9e));
                for (int k = 0; k < 3; ++k) {
                    const QPointF at = a + dir * (8 + 12 * k);
                    Draw(p, Polygon({at, at - dir * 14 + n * 14, at - dir * 4 + n * 14}), kGold);
                    Draw(p, Polygon({at, at - dir * 14 - n * 14, at - dir * 4 - n * 14}), kGold);
                }
            });
        },
        [] {
            return Make(280, 260, [](QPainter& p) {
                Draw(p, Heart(QPointF(140, 134), 226), Qt::NoBrush,
                     QPen(kPink, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                GlossyHeart(p, QPointF(140, 130), 84, kCherry);
                GlossyHeart(p, QPointF(92, 104), 38, kPink);
                GlossyHeart(p, QPointF(186, 100), 30, kPink);
            });
        },
        [] {
            return Make(240, 320, [](QPainter& p) {
                // String and knot come first, and the heart's point, at 102 + 85 = 187, comes down
                // over the knot's tip at 186.
                QPainterPath string;
                string.moveTo(120, 196);
                string.cubicTo(150, 230, 90, 260, 126, 312);
                Draw(p, string, Qt::NoBrush, QPen(QColor(0x75, 0x75, 0x75), 2.5));
                Draw(p, Polygon({QPointF(120, 186), QPointF(110, 200), QPointF(130, 200)}),
                     kCherry.darker(130));
                GlossyHeart(p, QPointF(120, 102), 200, kCherry);
            });
        },
        [] {
            return HeartInWords("L", "VE", Font(120, QFont::Black, kSerif),
                                QColor(0xc2, 0x18, 0x5b));
        },
        [] {
            return Make(280, 280, [](QPainter& p) {
                const QPointF c(140, 176);
                // The gradient is the pen's brush, so the shine runs round the ring. The first and
                // last stops have the same colour; otherwise a hard seam would show at 60 degrees,
                // where the sweep ends and starts again.
                QConicalGradient g(c, 60);
                g.setColorAt(0, kGoldLight);
                g.setColorAt(0.3, kGold);
                g.setColorAt(0.6, kGoldDark);
                g.setColorAt(1, kGoldLight);
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QBrush(g), 18));
                p.drawEllipse(c, 82, 70);
                // The stone in its setting.
                Draw(p, RoundRect(QRectF(118, 96, 44, 16), 4), kGoldDark);
                // All facets derive from `s`, the middle of the stone's widest line. The full
                // outline comes first, then a darker lower part and a lighter top facet over it.
                // The stone's point, at 70 + 34 = 104, ends within the setting, which covers 96 to
                // 112.
                const QPointF s(140, 70);
                const QPointF l(s.x() - 36, s.y()), r(s.x() + 36, s.y()),
                    t1(s.x() - 20, s.y() - 22), t2(s.x() + 20, s.y() - 22), bot(s.x(), s.y() + 34);
                Draw(p, Polygon({l, t1, t2, r, bot}), QColor(0xb3, 0xe5, 0xfc),
                     QPen(QColor(0x4f, 0xc3, 0xf7), 2));
                Draw(p, Polygon({l, r, bot}), QColor(0x81, 0xd4, 0xfa));
                Draw(p, Polygon({t1, t2, QPointF(s.x() + 10, s.y()), QPointF(s.x() - 10, s.y())}),
                     QColor(0xe1, 0xf5, 0xfe));
                Sparkle(p, QPointF(196, 44), 16, Qt::white);
                Sparkle(p, QPointF(196, 44), 12, kGoldLight);
            });
        },
        [] {
            return Make(320, 240, [](QPainter& p) {
                const QRectF r(30, 40, 260, 170);
                Draw(p, RoundRect(r, 10),
                     Vertical(r, QColor(0xff, 0xf8, 0xe1), QColor(0xff, 0xe0, 0xb2)),
                     QPen(QColor(0xd7, 0xb0, 0x7a), 3));
                p.setPen(
                    QPen(QColor(0xd7, 0xb0, 0x7a), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                // The two folds meet at y 130, and the flap drawn next reaches down to 140, so
                // their meeting point is hidden. The heart goes on last and covers the flap's tip
                // like a seal.
                p.drawPolyline(QPolygonF({r.bottomLeft() + QPointF(6, -6), QPointF(160, 130),
                                          r.bottomRight() + QPointF(-6, -6)}));
                Draw(p,
                     Polygon({r.topLeft() + QPointF(4, 4), QPointF(160, 140),
                              r.topRight() + QPointF(-4, 4)}),
                     QColor(0xff, 0xec, 0xb3), QPen(QColor(0xd7, 0xb0, 0x7a), 3));
                GlossyHeart(p, QPointF(160, 134), 76, kCherry);
            });
        },
        [] {
            return Make(340, 240, [](QPainter& p) {
                for (int side : {-1, 1})
                    for (int k = 0; k < 5; ++k) {
                        // Feathers shorten from 96 to 40 down the wing. The shift of 64 + len / 2
                        // - 6 puts the inner end 58 from the middle whatever the length, before
                        // the turn: 106 - 48 for the first, 78 - 20 for the last. The heart
                        // reaches 75 to each side and covers these ends.
                        const double len = 96 - k * 14;
                        QPainterPath feather;
                        feather.addEllipse(QPointF(0, 0), len / 2, 13);
                        QTransform t;
                        t.translate(170 + side * (64 + len / 2 - 6), 108 + k * 16);
                        // The angles run from -20 to 36 degrees in steps of 14, so the top feather
                        // rises outwards and the lowest hangs down; `side` mirrors them.
                        t.rotate(side * (-20 + k * 14));
                        // The feather is transformed, not the painter, so this gradient stays in
                        // canvas coordinates, y 90 to 190, and runs over the wing as a whole,
                        // whiter at the top.
                        Draw(p, t.map(feather),
                             Vertical(QRectF(0, 90, 1, 100), Qt::white, QColor(0xe3, 0xf2, 0xfd)),
                             QPen(QColor(0x90, 0xa4, 0xae), 2));
                    }
                GlossyHeart(p, QPointF(170, 124), 150, kCherry);
            });
        },
        [] {
            return HeartInWords("I", "YOU", Font(110, QFont::Black, kCondensed),
                                QColor(0x37, 0x47, 0x4f));
        },
        [] {
            return Make(300, 280, [](QPainter& p) {
                GlossyHeart(p, QPointF(100, 150), 110, kPink);
                GlossyHeart(p, QPointF(206, 128), 120, QColor(0xad, 0x14, 0x57));
                GlossyHeart(p, QPointF(150, 176), 150, kCherry);
                GlossyHeart(p, QPointF(84, 68), 56, QColor(0xf4, 0x8f, 0xb1));
                GlossyHeart(p, QPointF(232, 216), 48, QColor(0xf4, 0x8f, 0xb1));
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QColor shades[] = {kCherry, kPink, QColor(0xf4, 0x8f, 0xb1)};
                for (int i = 0; i < 16; ++i) {
                    // Sixteen hearts at steps of 22.5 degrees, starting at the top. Neighbouring
                    // centres are 224 x sin(11.25) = 43.7 apart, a little more than the hearts'
                    // width of 40, so a higher count needs a larger radius or smaller hearts.
                    const double a = 2 * kPi * i / 16 - kPi / 2;
                    p.save();
                    p.translate(150 + 112 * std::cos(a), 150 + 112 * std::sin(a));
                    // Turns each heart so that its lobes point outwards. The top one has `a` = -90
                    // degrees, and adding 90 leaves it upright.
                    p.rotate(a * 180 / kPi + 90);
                    GlossyHeart(p, QPointF(0, 0), 40, shades[i % 3]);
                    p.restore();
                }
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QPointF c(128, 176);
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QColor(0x9e, 0x9e, 0x9e), 14, Qt::SolidLine, Qt::FlatCap));
                // drawArc counts in sixteenths of a degree, so this is the upper half of an
                // ellipse whose middle is at y 96. There it meets the two straight legs, and the
                // flat caps join without a bulge. The legs end inside the heart, which is drawn
                // over them.
                p.drawArc(QRectF(c.x() - 50, c.y() - 140, 100, 120), 0, 180 * 16);
                p.drawLine(QPointF(c.x() - 50, c.y() - 80), QPointF(c.x() - 50, c.y() - 50));
                p.drawLine(QPointF(c.x() + 50, c.y() - 80), QPointF(c.x() + 50, c.y() - 50));
                GlossyHeart(p, c, 190, kCherry);
                Draw(p, Circle(c + QPointF(0, -8), 11), QColor(0x4a, 0x0b, 0x0b));
                Draw(p,
                     Polygon({c + QPointF(-6, -4), c + QPointF(6, -4), c + QPointF(9, 26),
                              c + QPointF(-9, 26)}),
                     QColor(0x4a, 0x0b, 0x0b));
                // The key beside it.
                p.translate(244, 176);
                p.rotate(30);
                Draw(p, Circle(QPointF(0, -54), 20), Qt::NoBrush, QPen(kGold, 8));
                Draw(p, RoundRect(QRectF(-4, -34, 8, 86), 3), kGold);
                Draw(p, QPainterPath([] {
                         QPainterPath t;
                         t.addRect(QRectF(4, 30, 14, 7));
                         t.addRect(QRectF(4, 42, 10, 7));
                         return t;
                     }()),
                     kGold);
            });
        },
    };
}

// ---- Festival --------------------------------------------------------------------------------

std::vector<Picture> FestivalPictures() {
    return {
        [] {
            return Make(280, 280, [](QPainter& p) {
                const QPointF c(140, 146);
                const double outer = 128, inner = 54;
                // Each point in two facets, lit from the upper left.
                for (int i = 0; i < 5; ++i) {
                    // `i` goes clockwise from the top in steps of 72 degrees. Each point is cut
                    // along the line from the centre to its tip. Its right inner corner, 36
                    // degrees on, is the next point's left one, 72 - 36, so the facets meet
                    // without gaps.
                    const double a = (-90 + 72 * i) * kPi / 180;
                    const double l = a - 36 * kPi / 180, r = a + 36 * kPi / 180;
                    const QPointF tip(c.x() + outer * std::cos(a), c.y() + outer * std::sin(a));
                    const QPointF left(c.x() + inner * std::cos(l), c.y() + inner * std::sin(l));
                    const QPointF right(c.x() + inner * std::cos(r), c.y() + inner * std::sin(r));
                    Draw(p, Polygon({c, left, tip}), i < 3 ? kGoldLight : kGold);
                    Draw(p, Polygon({c, tip, right}), i < 2 ? kGold : kGoldDark);
                }
                Draw(p, Star(c, 5, outer, inner), Qt::NoBrush, QPen(kGoldDark, 2));
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                const QColor box(0xd3, 0x2f, 0x2f);
                const QRectF body(50, 130, 180, 150), lid(38, 98, 204, 44);
                Draw(p, QPainterPath([&] {
                         QPainterPath b;
                         b.addRect(body);
                         return b;
                     }()),
                     Vertical(body, box, box.darker(135)));
                Draw(p, RoundRect(lid, 6), Vertical(lid, box.lighter(120), box));
                const QLinearGradient band = Vertical(QRectF(0, 98, 1, 182), kGoldLight, kGold);
                Draw(p, RoundRect(QRectF(126, 98, 28, 182), 2), band);
                for (int side : {-1, 1}) {
                    QPainterPath loop;
                    // Each loop starts and ends near the lid's top; the control points pull it up
                    // and outwards, and `side` mirrors it. The knot is painted last and covers the
                    // place where both begin.
                    loop.moveTo(140, 98);
                    loop.cubicTo(140 + side * 30, 20, 140 + side * 110, 40, 140 + side * 60, 96);
                    loop.closeSubpath();
                    Draw(p, loop, Vertical(loop.boundingRect(), kGoldLight, kGold),
                         QPen(kGoldDark, 2));
                }
                Draw(p, Circle(QPointF(140, 96), 14), kGold, QPen(kGoldDark, 2));
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                // One row a burst: centre, reach, colour and number of rays. The angle step comes
                // from the number of rays, 20 degrees for 18 and 30 for 12.
                const struct {
                    QPointF c;
                    double r;
                    QColor colour;
                    int rays;
                } bursts[] = {{{150, 140}, 110, QColor(0xff, 0x40, 0x81), 18},
                              {{88, 90}, 56, QColor(0xff, 0xd5, 0x4f), 12},
                              {{226, 214}, 62, QColor(0x40, 0xc4, 0xff), 12}};
                for (const auto& b : bursts)
                    for (int i = 0; i < b.rays; ++i) {
                        const double a = 2 * kPi * i / b.rays;
                        const QPointF dir(std::cos(a), std::sin(a));
                        // The gradient has to be built for each ray, since it runs along the ray's
                        // own direction. The pen must be set within the loop as well, because Draw
                        // turns it off for the spark at the tip.
                        QLinearGradient g(b.c + dir * b.r * 0.25, b.c + dir * b.r);
                        g.setColorAt(0, b.colour.lighter(160));
                        g.setColorAt(1, b.colour);
                        p.setPen(QPen(QBrush(g), 6, Qt::SolidLine, Qt::RoundCap));
                        // The line stops at 0.9 of the reach. In the largest burst that is 99, or
                        // 102 with the round cap, and the spark of radius 7 starts at 103, so they
                        // stay apart.
                        p.drawLine(b.c + dir * b.r * 0.25, b.c + dir * b.r * 0.9);
                        Draw(p, Circle(b.c + dir * b.r, 7), b.colour.lighter(120));
                    }
                Sparkle(p, QPointF(150, 140), 20, Qt::white);
            });
        },
        [] {
            return Make(260, 320, [](QPainter& p) {
                const QColor green(0x2e, 0x7d, 0x32);
                Draw(p, RoundRect(QRectF(114, 262, 32, 44), 3), QColor(0x6d, 0x4c, 0x41));
                for (int i = 0; i < 3; ++i) {
                    // Three tiers, each 110 high but only 66 below the one before, so they overlap
                    // by 44; the half width grows from 62 to 92 to 122. Drawing from the top down
                    // puts each lower tier over the skirt of the one above.
                    const double top = 40 + i * 66, half = 62 + i * 30, bottom = top + 110;
                    const QPainterPath tier =
                        Polygon({QPointF(130, top), QPointF(130 + half, bottom),
                                 QPointF(130 - half, bottom)});
                    Draw(p, tier,
                         Vertical(tier.boundingRect(), green.lighter(130), green.darker(120)));
                }
                const QColor balls[] = {kCherry, kGold, QColor(0x42, 0xa5, 0xf5),
                                        QColor(0xec, 0x40, 0x7a)};
                const QPointF at[] = {{110, 120}, {160, 160}, {96, 196},  {150, 226},
                                      {190, 240}, {70, 250},  {130, 180}, {172, 110}};
                for (int i = 0; i < 8; ++i) Draw(p, Circle(at[i], 9), Ball(at[i], 9, balls[i % 4]));
                const QPainterPath star = Star(QPointF(130, 38), 5, 30, 13);
                Draw(p, star, Vertical(star.boundingRect(), kGoldLight, kGold), QPen(kGoldDark, 2));
            });
        },
        [] {
            return Make(280, 280, [](QPainter& p) {
                const QPointF c(140, 140);
                p.setPen(QPen(QColor(0x4f, 0xc3, 0xf7), 11, Qt::SolidLine, Qt::RoundCap));
                for (int i = 0; i < 6; ++i) {
                    // Each arm is drawn pointing up and turned by a multiple of 60 degrees.
                    // Restoring after each one is needed because rotate() adds to the current
                    // angle.
                    p.save();
                    p.translate(c);
                    p.rotate(60 * i);
                    p.drawLine(QPointF(0, 0), QPointF(0, -118));
                    for (double y : {-52.0, -86.0}) {
                        // The branch nearer the tip, at -86, gets 22 and the inner one, at -52,
                        // gets 32. Equal steps across and up make them leave at 45 degrees; the
                        // inner pair ends at x 32 to either side and y -84.
                        const double len = y < -60 ? 22 : 32;
                        p.drawLine(QPointF(0, y), QPointF(-len, y - len));
                        p.drawLine(QPointF(0, y), QPointF(len, y - len));
                    }
                    p.restore();
                }
                // A second, thinner pass puts a white core on the arms. It runs from 8 to 112,
                // within the arms' 118, so the blue stays visible round it.
                p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
                for (int i = 0; i < 6; ++i) {
                    p.save();
                    p.translate(c);
                    p.rotate(60 * i);
                    p.drawLine(QPointF(0, -8), QPointF(0, -112));
                    p.restore();
                }
                Draw(p, RegularPolygon(c, 6, 20), QColor(0x4f, 0xc3, 0xf7));
            });
        },
        [] {
            return Make(300, 320, [](QPainter& p) {
                const struct {
                    QPointF c;
                    QColor colour;
                } balloons[] = {{{96, 120}, QColor(0x42, 0xa5, 0xf5)},
                                {{204, 110}, QColor(0xff, 0xca, 0x28)},
                                {{150, 84}, QColor(0xe5, 0x39, 0x35)}};
                // All strings are drawn in a loop of their own before the balloons, so no string
                // crosses a balloon. They start 66 below each centre, where the knot will cover
                // the start, and end together at (150, 304).
                for (const auto& b : balloons) {
                    QPainterPath string;
                    string.moveTo(b.c + QPointF(0, 66));
                    string.cubicTo(b.c + QPointF(20, 120), QPointF(140, 250), QPointF(150, 304));
                    Draw(p, string, Qt::NoBrush, QPen(QColor(0x75, 0x75, 0x75), 2));
                }
                for (const auto& b : balloons) {
                    QPainterPath body;
                    body.addEllipse(b.c, 50, 62);
                    Draw(p, body, Ball(b.c, 56, b.colour));
                    Draw(p,
                         Polygon(
                             {b.c + QPointF(0, 60), b.c + QPointF(-8, 72), b.c + QPointF(8, 72)}),
                         b.colour.darker(130));
                }
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                const QPainterPath cone =
                    Polygon({QPointF(140, 40), QPointF(226, 260), QPointF(54, 260)});
                Draw(p, cone, QColor(0x7e, 0x57, 0xc2));
                p.save();
                // The stripes run across the full canvas and are cut to the cone by this clip; the
                // restore afterwards is needed for the brim and the ball, which reach outside it.
                p.setClipPath(cone);
                for (int i = 0; i < 6; ++i) {
                    // Six bands 20 thick at a pitch of 40, rising 70 from left to right, so gaps
                    // as wide as a band show the cone's own colour.
                    const double y = 60 + i * 40;
                    Draw(p,
                         Polygon({QPointF(0, y), QPointF(280, y - 70), QPointF(280, y - 50),
                                  QPointF(0, y + 20)}),
                         i % 2 ? QColor(0xff, 0xca, 0x28) : QColor(0x26, 0xc6, 0xda));
                }
                p.restore();
                Draw(p, RoundRect(QRectF(46, 250, 188, 20), 10), QColor(0xec, 0x40, 0x7a));
                Draw(p, Circle(QPointF(140, 38), 20),
                     Ball(QPointF(140, 38), 20, QColor(0xec, 0x40, 0x7a)));
                Random rnd(7);
                const QColor bits[] = {kCherry, kGold, QColor(0x42, 0xa5, 0xf5),
                                       QColor(0x66, 0xbb, 0x6a)};
                for (int i = 0; i < 14; ++i) {
                    const QPointF at(rnd.range(10, 270), rnd.range(20, 220));
                    // Pieces that would land on the hat are left out, so fewer than 14 may show.
                    // The test comes before the angle is taken from `rnd`, so a change to the cone
                    // can also shift the pieces that follow.
                    if (cone.contains(at)) continue;
                    p.save();
                    p.translate(at);
                    p.rotate(rnd.range(0, 180));
                    Draw(p, RoundRect(QRectF(-7, -3, 14, 6), 2), bits[i % 4]);
                    p.restore();
                }
            });
        },
        [] {
            return Make(380, 240, [](QPainter& p) {
                QPainterPath line;
                line.moveTo(14, 34);
                line.quadTo(190, 90, 366, 34);
                Draw(p, line, Qt::NoBrush, QPen(QColor(0x79, 0x55, 0x48), 3));
                const QColor flags[] = {kCherry, kGold, QColor(0x42, 0xa5, 0xf5),
                                        QColor(0x66, 0xbb, 0x6a), QColor(0xab, 0x47, 0xbc)};
                for (int i = 0; i < 9; ++i) {
                    // Nine flags centred at 0.056, 0.167 and so on up to 0.944 of the string. Each
                    // is 0.08 wide at a pitch of 0.111, which leaves a gap. The outermost points
                    // are 0.016 and 0.984, within the 0 to 1 that pointAtPercent accepts.
                    const double t = (i + 0.5) / 9;
                    const QPointF a = line.pointAtPercent(t - 0.04),
                                  b = line.pointAtPercent(t + 0.04);
                    // The tip hangs 40 straight below the middle of the flag's upper edge, so the
                    // flags follow the string's slope at the top but still point down.
                    const QPointF tip = (a + b) / 2 + QPointF(0, 40);
                    Draw(p, Polygon({a, b, tip}), flags[i % 5]);
                }
                Draw(p,
                     FitText("HAPPY", Font(70, QFont::Black, kCondensed), QRectF(60, 100, 260, 56)),
                     QColor(0xe9, 0x1e, 0x63), QPen(Qt::white, 2));
                Draw(p,
                     FitText("BIRTHDAY", Font(70, QFont::Black, kCondensed),
                             QRectF(30, 160, 320, 60)),
                     QColor(0x1e, 0x88, 0xe5), QPen(Qt::white, 2));
            });
        },
        [] {
            return Make(380, 240, [](QPainter& p) {
                const QFont f = Font(80, QFont::Bold, kSerif);
                QFont fi = f;
                fi.setItalic(true);
                Draw(p, FitText("Merry", fi, QRectF(60, 40, 260, 80)), QColor(0xc6, 0x28, 0x28),
                     QPen(Qt::white, 2));
                Draw(p, FitText("Christmas", fi, QRectF(30, 118, 320, 84)),
                     QColor(0x2e, 0x7d, 0x32), QPen(Qt::white, 2));
                // Holly: two leaves and three berries at the upper right.
                for (int side : {-1, 1}) {
                    QPainterPath leaf;
                    leaf.addEllipse(QPointF(0, 0), 30, 12);
                    QTransform t;
                    t.translate(326 + side * 22, 44);
                    // Lowers the outer end of each leaf. The inner ends meet near x 326, where the
                    // berries cover them.
                    t.rotate(side * 25);
                    Draw(p, t.map(leaf), QColor(0x38, 0x8e, 0x3c));
                }
                for (const QPointF& b : {QPointF(320, 52), QPointF(334, 54), QPointF(327, 40)})
                    Draw(p, Circle(b, 8), Ball(b, 8, kCherry));
            });
        },
        [] {
            return Make(380, 260, [](QPainter& p) {
                // One gradient in canvas coordinates, y 40 to 230, serves both lines, so the lower
                // line starts darker than the upper one instead of repeating the same run.
                const QLinearGradient gold = Vertical(QRectF(0, 40, 1, 190), kGoldLight, kGoldDark);
                Draw(p, FitText("HAPPY", Font(70, QFont::Black, kSerif), QRectF(80, 34, 220, 60)),
                     gold, QPen(kGoldDark, 1.5));
                Draw(p,
                     FitText("NEW YEAR", Font(80, QFont::Black, kSerif), QRectF(24, 104, 332, 74)),
                     gold, QPen(kGoldDark, 1.5));
                const QPointF stars[] = {{40, 40}, {340, 50}, {60, 220}, {320, 214}, {190, 222}};
                for (int i = 0; i < 5; ++i) Sparkle(p, stars[i], i == 4 ? 14 : 20, kGold);
            });
        },
        [] {
            return Make(260, 320, [](QPainter& p) {
                const QPointF c(130, 150);
                p.setPen(QPen(kGoldDark, 4));
                p.drawLine(QPointF(130, 6), QPointF(130, 44));
                QPainterPath body;
                body.addEllipse(c, 104, 92);
                Draw(p, body, Ball(c, 100, QColor(0xd3, 0x2f, 0x2f)));
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QColor(0x8e, 0x1b, 0x1b), 2.5));
                // The ribs are ellipses of full height and 0.3 and 0.65 of the width, 31 and 68 to
                // each side, so they meet at the top and bottom as on a round body. The caps drawn
                // next hide these meeting points.
                for (double k : {0.3, 0.65}) p.drawEllipse(c, 104 * k, 92);
                p.drawLine(c + QPointF(0, -92), c + QPointF(0, 92));
                Draw(p, RoundRect(QRectF(80, 48, 100, 22), 6),
                     Vertical(QRectF(0, 48, 1, 22), kGoldLight, kGold));
                Draw(p, RoundRect(QRectF(80, 232, 100, 22), 6),
                     Vertical(QRectF(0, 232, 1, 22), kGold, kGoldDark));
                p.setPen(QPen(kCherry, 3));
                for (int i = -3; i <= 3; ++i)
                    p.drawLine(QPointF(130 + i * 3, 254), QPointF(130 + i * 5, 310));
                Draw(p, Circle(QPointF(130, 258), 7), kGold);
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                QPainterPath bell;
                bell.moveTo(140, 50);
                bell.cubicTo(200, 50, 206, 110, 208, 170);
                bell.cubicTo(210, 210, 240, 220, 244, 236);
                bell.lineTo(36, 236);
                bell.cubicTo(40, 220, 70, 210, 72, 170);
                bell.cubicTo(74, 110, 80, 50, 140, 50);
                // The clapper is drawn before the bell, so only the part below the rim shows: it
                // reaches from 230 to 270 and the rim ends at 242.
                Draw(p, Circle(QPointF(140, 250), 20), Ball(QPointF(140, 250), 20, kGoldDark));
                Draw(p, bell, Ball(QPointF(140, 140), 130, kGold), QPen(kGoldDark, 2));
                Draw(p, RoundRect(QRectF(36, 226, 208, 16), 8), kGoldDark);
                for (int side : {-1, 1}) {
                    QPainterPath loop;
                    loop.moveTo(140, 46);
                    loop.cubicTo(140 + side * 30, 0, 140 + side * 90, 20, 140 + side * 50, 58);
                    loop.closeSubpath();
                    Draw(p, loop, kCherry, QPen(kCherry.darker(140), 2));
                    Draw(p,
                         Polygon({QPointF(140, 48), QPointF(140 + side * 40, 110),
                                  QPointF(140 + side * 24, 104)}),
                         kCherry.darker(115));
                }
                Draw(p, Circle(QPointF(140, 46), 12), kCherry.darker(115));
            });
        },
        [] {
            return Make(200, 320, [](QPainter& p) {
                // The glow comes first, under the flame. It fades to transparent exactly at the
                // ellipse's radius of 70, so no edge shows.
                QRadialGradient glow(QPointF(100, 70), 70);
                glow.setColorAt(0, QColor(255, 224, 130, 170));
                glow.setColorAt(1, QColor(255, 224, 130, 0));
                p.setPen(Qt::NoPen);
                p.setBrush(glow);
                p.drawEllipse(QPointF(100, 70), 70, 70);
                QPainterPath flame;
                flame.moveTo(100, 24);
                flame.cubicTo(130, 64, 126, 104, 100, 110);
                flame.cubicTo(74, 104, 70, 64, 100, 24);
                Draw(p, flame,
                     Vertical(QRectF(0, 24, 1, 86), QColor(0xff, 0xf1, 0x76),
                              QColor(0xff, 0x6f, 0x00)));
                p.setPen(QPen(kInk, 3));
                p.drawLine(QPointF(100, 100), QPointF(100, 124));
                const QRectF stick(62, 120, 76, 180);
                Draw(p, RoundRect(stick, 8),
                     Vertical(stick, QColor(0xfc, 0xe4, 0xec), QColor(0xf8, 0xbb, 0xd0)));
                p.save();
                // Without the clip the slanted stripes would stick out on both sides: they run
                // from x 40 to 160, the candle only from 62 to 138. They fall 40 over that length,
                // are 14 thick and repeat every 30.
                p.setClipRect(stick);
                for (int i = 0; i < 8; ++i)
                    Draw(p,
                         Polygon({QPointF(40, 110 + i * 30), QPointF(160, 150 + i * 30),
                                  QPointF(160, 164 + i * 30), QPointF(40, 124 + i * 30)}),
                         QColor(0xec, 0x40, 0x7a));
                p.restore();
                Draw(p, RoundRect(QRectF(50, 290, 100, 16), 8), kGold);
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QColor cream(0xff, 0xf3, 0xe0), choc(0x6d, 0x4c, 0x41),
                    pink(0xf4, 0x8f, 0xb1);
                const QRectF base(40, 170, 220, 90), top(76, 104, 148, 70);
                Draw(p, RoundRect(QRectF(24, 254, 252, 16), 8), QColor(0xb0, 0xbe, 0xc5));
                Draw(p, RoundRect(base, 10), Vertical(base, choc.lighter(120), choc));
                Draw(p, RoundRect(top, 10), Vertical(top, pink.lighter(110), pink.darker(110)));
                for (const QRectF& r : {base, top}) {
                    QPainterPath drip;
                    drip.moveTo(r.left(), r.top() + 8);
                    const int n = 6;
                    for (int i = 0; i < n; ++i) {
                        // Each tier gets six drips of equal width, 220 / 6 = 36.7 on the lower
                        // one. The control points alternate between 22 and 30 below the top; as
                        // the ends are at 8, the curves come down to 15 and 19.
                        const double x = r.left() + r.width() * (i + 0.5) / n;
                        drip.quadTo(x, r.top() + (i % 2 ? 30 : 22),
                                    r.left() + r.width() * (i + 1.0) / n, r.top() + 8);
                    }
                    drip.lineTo(r.right(), r.top());
                    drip.lineTo(r.left(), r.top());
                    drip.closeSubpath();
                    Draw(p, drip, cream);
                }
                const QColor candles[] = {QColor(0x42, 0xa5, 0xf5), QColor(0x66, 0xbb, 0x6a),
                                          kGold};
                for (int i = 0; i < 3; ++i) {
                    const double x = 110 + i * 40;
                    Draw(p, RoundRect(QRectF(x - 6, 58, 12, 48), 3), candles[i]);
                    QPainterPath flame;
                    flame.moveTo(x, 30);
                    flame.cubicTo(x + 12, 44, x + 8, 56, x, 56);
                    flame.cubicTo(x - 8, 56, x - 12, 44, x, 30);
                    Draw(p, flame,
                         Vertical(QRectF(0, 30, 1, 26), QColor(0xff, 0xf1, 0x76),
                                  QColor(0xff, 0x6f, 0x00)));
                }
            });
        },
        [] {
            return Make(300, 280, [](QPainter& p) {
                const QColor orange(0xfb, 0x8c, 0x00);
                const QPointF c(150, 156);
                // The order matters: outer segments first, the middle one last, so that each inner
                // segment overlaps its neighbour outside. The outer ones are 62 to each side and
                // the others 66, and each has its own shading, which gives the ribs.
                for (double dx : {-62.0, 62.0, -30.0, 30.0, 0.0}) {
                    QPainterPath lobe;
                    lobe.addEllipse(c + QPointF(dx, 0), std::abs(dx) > 40 ? 62 : 66, 100);
                    Draw(p, lobe, Ball(c + QPointF(dx, 0), 90, orange),
                         QPen(orange.darker(150), 2));
                }
                QPainterPath stem;
                stem.moveTo(142, 60);
                stem.cubicTo(140, 40, 150, 22, 170, 18);
                stem.lineTo(174, 28);
                stem.cubicTo(160, 34, 158, 46, 160, 60);
                stem.closeSubpath();
                Draw(p, stem, QColor(0x55, 0x8b, 0x2f));
                const QColor face(0x5d, 0x2a, 0x02);
                Draw(p,
                     Polygon({c + QPointF(-56, -24), c + QPointF(-22, -24), c + QPointF(-39, -54)}),
                     face);
                Draw(p, Polygon({c + QPointF(22, -24), c + QPointF(56, -24), c + QPointF(39, -54)}),
                     face);
                // Two curves share the corners at 14. The lower one is pulled towards 90 and
                // reaches 52 in the middle, the upper one towards 44 and reaches 29, so the mouth
                // is 23 thick there and pointed at the ends.
                QPainterPath mouth;
                mouth.moveTo(c + QPointF(-70, 14));
                mouth.quadTo(c + QPointF(0, 90), c + QPointF(70, 14));
                mouth.quadTo(c + QPointF(0, 44), c + QPointF(-70, 14));
                Draw(p, mouth, face);
            });
        },
        [] {
            return Make(280, 280, [](QPainter& p) {
                const QPointF c(130, 144);
                // The crescent is a disc of 110 minus one of 96 shifted 60 to the upper right. It
                // is thickest opposite the shift, 110 + 60 - 96 = 74, and open towards it.
                QPainterPath moon = Circle(c, 110).subtracted(Circle(c + QPointF(52, -30), 96));
                Draw(p, moon, Ball(c, 110, kGold), QPen(kGoldDark, 2));
                // The star lies in the opening: its centre is about 32 from that of the removed
                // disc, and 32 + 40 is less than 96, so it does not touch the moon.
                const QPainterPath star = Star(QPointF(200, 140), 5, 40, 17);
                Draw(p, star, Vertical(star.boundingRect(), kGoldLight, kGold), QPen(kGoldDark, 2));
                Sparkle(p, QPointF(226, 60), 14, kGoldLight);
            });
        },
    };
}

// ---- Icon ------------------------------------------------------------------------------------

std::vector<Picture> IconPictures() {
    using P = QPainter;
    // Each entry gives RoundIcon a disc colour and a function that draws the sign with offsets
    // from `c`. Where a sign sets no pen of its own it relies on the white pen of 16 that
    // RoundIcon has set.
    return {
        [] {
            return RoundIcon(QColor(0x1e, 0x88, 0xe5), [](P& p, QPointF c) {
                p.drawLine(c + QPointF(-52, 0), c + QPointF(48, 0));
                p.drawPolyline(
                    QPolygonF({c + QPointF(8, -42), c + QPointF(50, 0), c + QPointF(8, 42)}));
            });
        },
        [] {
            return RoundIcon(QColor(0x43, 0xa0, 0x47), [](P& p, QPointF c) {
                p.setPen(QPen(Qt::white, 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(
                    QPolygonF({c + QPointF(-48, 4), c + QPointF(-14, 38), c + QPointF(50, -34)}));
            });
        },
        [] {
            return RoundIcon(QColor(0xe5, 0x39, 0x35), [](P& p, QPointF c) {
                p.setPen(QPen(Qt::white, 20, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(c + QPointF(-38, -38), c + QPointF(38, 38));
                p.drawLine(c + QPointF(38, -38), c + QPointF(-38, 38));
            });
        },
        [] {
            return RoundIcon(QColor(0x00, 0x89, 0x7b), [](P& p, QPointF c) {
                Draw(p, Circle(c + QPointF(0, -46), 12), Qt::white);
                // Draw has just switched the pen off for the dot, so the stem needs a new one.
                p.setPen(QPen(Qt::white, 20, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(c + QPointF(0, -14), c + QPointF(0, 50));
            });
        },
        [] {
            return RoundIcon(QColor(0xff, 0xa0, 0x00), [](P& p, QPointF c) {
                const QPainterPath tri =
                    Polygon({c + QPointF(0, -62), c + QPointF(62, 48), c + QPointF(-62, 48)});
                // A pen in the fill's colour with round joins widens the triangle by 6 and rounds
                // its corners.
                p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::white);
                p.drawPath(tri);
                // The mark is drawn in the disc's own colour, so it looks cut out of the triangle.
                // If the disc's colour changes, the stroke and the dot have to change with it.
                p.setPen(QPen(QColor(0xff, 0xa0, 0x00), 12, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(c + QPointF(0, -22), c + QPointF(0, 14));
                Draw(p, Circle(c + QPointF(0, 34), 7), QColor(0xff, 0xa0, 0x00));
            });
        },
        [] {
            return RoundIcon(QColor(0x8e, 0x24, 0xaa), [](P& p, QPointF c) {
                Draw(p, Star(c + QPointF(0, 4), 5, 66, 28), Qt::white);
            });
        },
        [] {
            return RoundIcon(QColor(0x3f, 0x51, 0xb5), [](P& p, QPointF c) {
                p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(
                    QPolygonF({c + QPointF(-62, 2), c + QPointF(0, -54), c + QPointF(62, 2)}));
                // The outline goes round the walls and in and out of the doorway, 24 wide and 36
                // high, which lets the disc show.
                Draw(p,
                     Polygon({c + QPointF(-40, -4), c + QPointF(0, -40), c + QPointF(40, -4),
                              c + QPointF(40, 54), c + QPointF(12, 54), c + QPointF(12, 18),
                              c + QPointF(-12, 18), c + QPointF(-12, 54), c + QPointF(-40, 54)}),
                     Qt::white);
            });
        },
        [] {
            return RoundIcon(QColor(0xd8, 0x1b, 0x60), [](P& p, QPointF c) {
                p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::white);
                // The corners' x offsets of -26, 52 and -26 average 0: the triangle is placed by
                // its centre of gravity, as centring its box would make it look shifted to the
                // left.
                p.drawPolygon(
                    QPolygonF({c + QPointF(-26, -46), c + QPointF(52, 0), c + QPointF(-26, 46)}));
            });
        },
        [] {
            return RoundIcon(QColor(0x03, 0x9b, 0xe5), [](P& p, QPointF c) {
                const QRectF r(c.x() - 60, c.y() - 40, 120, 80);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRoundedRect(r, 8, 8);
                p.setPen(
                    QPen(QColor(0x03, 0x9b, 0xe5), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(QPolygonF({r.topLeft() + QPointF(8, 8), c + QPointF(0, 6),
                                          r.topRight() + QPointF(-8, 8)}));
            });
        },
        [] {
            return RoundIcon(QColor(0x2e, 0x7d, 0x32), [](P& p, QPointF c) {
                // The handset is built upright and turned by 45 degrees. The restore matters here:
                // RoundIcon draws the gloss after the glyph and would otherwise do so in turned
                // coordinates.
                p.save();
                p.translate(c);
                p.rotate(-45);
                QPainterPath handset;
                handset.addRoundedRect(QRectF(-14, -58, 28, 116), 14, 14);
                handset.addRoundedRect(QRectF(-30, -62, 44, 30), 12, 12);
                handset.addRoundedRect(QRectF(-30, 32, 44, 30), 12, 12);
                Draw(p, handset.simplified(), Qt::white);
                p.restore();
            });
        },
        [] {
            return RoundIcon(QColor(0xf4, 0x51, 0x1e), [](P& p, QPointF c) {
                QPainterPath pin;
                pin.moveTo(c + QPointF(0, 64));
                pin.cubicTo(c + QPointF(-20, 30), c + QPointF(-46, 6), c + QPointF(-46, -18));
                // Positive angles go counter-clockwise in Qt, so from 180 by -180 the arc passes
                // over the top from left to right. Its start, (-46, -18) from `c`, is where the
                // first curve ended, so arcTo adds no joining line.
                pin.arcTo(QRectF(c.x() - 46, c.y() - 64, 92, 92), 180, -180);
                pin.cubicTo(c + QPointF(46, 6), c + QPointF(20, 30), c + QPointF(0, 64));
                // The hole is really cut out, so the disc's shading shows through, and it shares
                // the arc's centre at -18.
                Draw(p, pin.subtracted(Circle(c + QPointF(0, -18), 18)), Qt::white);
            });
        },
        [] {
            return RoundIcon(QColor(0x54, 0x6e, 0x7a), [](P& p, QPointF c) {
                p.setPen(QPen(Qt::white, 14));
                p.drawEllipse(c + QPointF(-12, -12), 36, 36);
                p.setPen(QPen(Qt::white, 20, Qt::SolidLine, Qt::RoundCap));
                // The handle starts 42 from the lens's centre, at the outer edge of the ring, 36 +
                // 7 = 43, so the round cap joins them without entering the glass.
                p.drawLine(c + QPointF(18, 18), c + QPointF(48, 48));
            });
        },
        [] {
            return RoundIcon(QColor(0x37, 0x47, 0x4f), [](P& p, QPointF c) {
                // Body and viewfinder are united first so that their overlap is filled once. Then
                // a disc of 30 is cut out and one of 18 put back, which leaves a ring 12 wide in
                // the icon's colour as the lens.
                const QPainterPath body =
                    RoundRect(QRectF(c.x() - 62, c.y() - 34, 124, 82), 12)
                        .united(RoundRect(QRectF(c.x() - 26, c.y() - 50, 52, 24), 6));
                Draw(p, body.subtracted(Circle(c + QPointF(0, 8), 30)), Qt::white);
                Draw(p, Circle(c + QPointF(0, 8), 18), Qt::white);
            });
        },
        [] {
            return RoundIcon(QColor(0x00, 0xac, 0xc1), [](P& p, QPointF c) {
                p.drawLine(c + QPointF(0, -56), c + QPointF(0, 20));
                p.drawPolyline(
                    QPolygonF({c + QPointF(-34, -10), c + QPointF(0, 24), c + QPointF(34, -10)}));
                p.drawLine(c + QPointF(-50, 54), c + QPointF(50, 54));
            });
        },
    };
}

// ---- Life ------------------------------------------------------------------------------------

std::vector<Picture> LifePictures() {
    // Two of the entries copy this colour into their lambdas. It has to be a copy, since the
    // lambdas are called after this function has returned and its locals are gone.
    const QColor brown(0x6d, 0x4c, 0x41);
    return {
        [brown] {
            return Make(300, 300, [brown](QPainter& p) {
                p.setPen(QPen(QColor(0xbd, 0xbd, 0xbd), 6, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                for (int i = 0; i < 3; ++i) {
                    QPainterPath steam;
                    const double x = 104 + i * 36;
                    steam.moveTo(x, 104);
                    steam.cubicTo(x - 16, 84, x + 16, 64, x, 40);
                    p.drawPath(steam);
                }
                Draw(p, QPainterPath([] {
                         QPainterPath e;
                         e.addEllipse(QPointF(140, 262), 120, 18);
                         return e;
                     }()),
                     QColor(0xec, 0xef, 0xf1), QPen(QColor(0xb0, 0xbe, 0xc5), 2));
                p.setPen(QPen(QColor(0xff, 0x70, 0x43), 16));
                // The handle is a full ring; the cup drawn next hides its left part.
                p.drawEllipse(QPointF(222, 178), 32, 36);
                QPainterPath cup;
                cup.moveTo(50, 118);
                cup.lineTo(230, 118);
                cup.cubicTo(230, 200, 200, 252, 140, 254);
                cup.cubicTo(80, 252, 50, 200, 50, 118);
                Draw(p, cup,
                     Vertical(cup.boundingRect(), QColor(0xff, 0x8a, 0x65),
                              QColor(0xe6, 0x4a, 0x19)));
                QPainterPath coffee;
                coffee.addEllipse(QPointF(140, 120), 88, 12);
                Draw(p, coffee, brown);
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QPointF c(150, 150);
                // Twelve rays 30 degrees apart, each drawn pointing up and turned about `c`. Their
                // bases are 82 from the centre and the disc has radius 74, so a narrow gap stays
                // between them.
                for (int i = 0; i < 12; ++i) {
                    p.save();
                    p.translate(c);
                    p.rotate(30 * i);
                    Draw(p, Polygon({QPointF(-14, -82), QPointF(0, -132), QPointF(14, -82)}),
                         QColor(0xff, 0xb3, 0x00));
                    p.restore();
                }
                Draw(p, Circle(c, 74), Ball(c, 74, QColor(0xff, 0xd5, 0x4f)),
                     QPen(QColor(0xff, 0xa0, 0x00), 3));
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QPainterPath cloud = CloudPath(QPointF(150, 120), 120);
                Draw(p, cloud, Vertical(cloud.boundingRect(), Qt::white, QColor(0xcf, 0xd8, 0xdc)),
                     QPen(QColor(0x90, 0xa4, 0xae), 3));
                for (int i = 0; i < 5; ++i) {
                    // Five drops 36 apart in x; the odd ones hang 26 lower. The highest tip is 16
                    // above `d`, at 190, and clears the cloud, whose bottom is at about 166.
                    const QPointF d(78 + i * 36, 206 + (i % 2) * 26);
                    QPainterPath drop;
                    drop.moveTo(d + QPointF(0, -16));
                    drop.cubicTo(d + QPointF(10, 0), d + QPointF(10, 12), d + QPointF(0, 12));
                    drop.cubicTo(d + QPointF(-10, 12), d + QPointF(-10, 0), d + QPointF(0, -16));
                    Draw(p, drop, QColor(0x42, 0xa5, 0xf5));
                }
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                QPainterPath canopy;
                canopy.moveTo(30, 150);
                canopy.cubicTo(30, 50, 270, 50, 270, 150);
                // The lower edge goes back from right to left in four arcs of 60, ending at 30,
                // where the canopy began. Each is pulled up to 126 and so rises to 138 in the
                // middle.
                for (int i = 0; i < 4; ++i) {
                    const double x0 = 270 - i * 60;
                    canopy.quadTo(x0 - 30, 126, x0 - 60, 150);
                }
                canopy.closeSubpath();
                Draw(p, canopy,
                     Vertical(canopy.boundingRect(), QColor(0xef, 0x53, 0x50),
                              QColor(0xc6, 0x28, 0x28)));
                p.save();
                // Two tall ellipses make the pale panels. They are centred on the canopy's lower
                // edge and reach above and below it, so the clip is what gives them their shape.
                p.setClipPath(canopy);
                for (double x : {90.0, 210.0})
                    Draw(p, QPainterPath([x] {
                             QPainterPath s;
                             s.addEllipse(QPointF(x, 150), 22, 110);
                             return s;
                         }()),
                         QColor(255, 255, 255, 200));
                p.restore();
                p.setPen(QPen(QColor(0x45, 0x5a, 0x64), 8, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                QPainterPath handle;
                // The handle starts at 70, a little above the canopy's top at 75, which leaves the
                // tip sticking out. The hook is half a circle: the arc starts at angle 0, the
                // point (150, 250) where the line ended, and -180 takes it clockwise along the
                // bottom to (110, 250).
                handle.moveTo(150, 70);
                handle.lineTo(150, 250);
                handle.arcTo(QRectF(110, 230, 40, 40), 0, -180);
                p.drawPath(handle);
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                QPainterPath leaf;
                leaf.moveTo(140, 30);
                leaf.cubicTo(240, 90, 230, 210, 140, 250);
                leaf.cubicTo(50, 210, 40, 90, 140, 30);
                Draw(p, leaf,
                     Vertical(leaf.boundingRect(), QColor(0xff, 0xb7, 0x4d),
                              QColor(0xe6, 0x51, 0x00)),
                     QPen(QColor(0xbf, 0x36, 0x0c), 2));
                p.setPen(QPen(QColor(0x8d, 0x3a, 0x10), 5, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(140, 50), QPointF(140, 286));
                p.setPen(QPen(QColor(0x8d, 0x3a, 0x10), 3, Qt::SolidLine, Qt::RoundCap));
                for (int i = 0; i < 4; ++i) {
                    // Each pair of veins joins the midrib 20 lower than it ends, so the veins
                    // point upwards; going down, they shorten from 44 to 32 a side.
                    const double y = 90 + i * 36;
                    p.drawLine(QPointF(140, y + 20), QPointF(96 + i * 4, y));
                    p.drawLine(QPointF(140, y + 20), QPointF(184 - i * 4, y));
                }
            });
        },
        [] {
            return Make(280, 320, [](QPainter& p) {
                const QPointF c(140, 120);
                p.setPen(QPen(QColor(0x43, 0xa0, 0x47), 8, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(140, 150), QPointF(140, 300));
                QPainterPath leaf;
                leaf.addEllipse(QPointF(0, 0), 34, 13);
                QTransform t;
                t.translate(176, 250);
                t.rotate(-30);
                Draw(p, t.map(leaf), QColor(0x66, 0xbb, 0x6a));
                for (int i = 0; i < 8; ++i) {
                    // The petals are drawn in turned coordinates and the gradient turns with them,
                    // so each one runs from pale at its tip, -104, to dark towards the centre.
                    // With a transformed path and a fixed painter the shading would stay vertical
                    // on the canvas.
                    p.save();
                    p.translate(c);
                    p.rotate(45 * i);
                    QPainterPath petal;
                    petal.addEllipse(QPointF(0, -56), 30, 48);
                    Draw(p, petal,
                         Vertical(QRectF(0, -104, 1, 96), QColor(0xf8, 0xbb, 0xd0),
                                  QColor(0xec, 0x40, 0x7a)),
                         QPen(QColor(0xc2, 0x18, 0x5b), 1.5));
                    p.restore();
                }
                Draw(p, Circle(c, 30), Ball(c, 30, QColor(0xff, 0xca, 0x28)));
            });
        },
        [brown] {
            return Make(280, 320, [brown](QPainter& p) {
                Draw(p,
                     Polygon({QPointF(124, 190), QPointF(156, 190), QPointF(166, 300),
                              QPointF(114, 300)}),
                     brown);
                const QColor green(0x43, 0xa0, 0x47);
                QPainterPath crown;
                // As in CloudPath, winding fill and simplified() merge the overlapping ellipses
                // into a single crown, so the outline is drawn only round the outside.
                crown.setFillRule(Qt::WindingFill);
                for (const QPointF& c : {QPointF(140, 80), QPointF(90, 130), QPointF(190, 130),
                                         QPointF(116, 176), QPointF(166, 176), QPointF(140, 130)})
                    crown.addEllipse(c, 58, 52);
                const QPainterPath body = crown.simplified();
                Draw(p, body, Ball(QPointF(140, 130), 120, green), QPen(green.darker(140), 2));
                for (const QPointF& a :
                     {QPointF(110, 110), QPointF(170, 150), QPointF(130, 176), QPointF(160, 90)})
                    Draw(p, Circle(a, 9), Ball(a, 9, QColor(0xe5, 0x39, 0x35)));
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QRectF walls(60, 140, 180, 130);
                // The chimney is drawn first; the roof covers its lower part along the slope,
                // which falls from about 86 to 110 across it.
                Draw(p, RoundRect(QRectF(190, 60, 26, 60), 2), QColor(0x8d, 0x6e, 0x63));
                Draw(p, QPainterPath([&] {
                         QPainterPath w;
                         w.addRect(walls);
                         return w;
                     }()),
                     Vertical(walls, QColor(0xff, 0xf3, 0xe0), QColor(0xff, 0xe0, 0xb2)));
                Draw(p, Polygon({QPointF(40, 150), QPointF(150, 50), QPointF(260, 150)}),
                     Vertical(QRectF(0, 50, 1, 100), QColor(0xef, 0x53, 0x50),
                              QColor(0xb7, 0x1c, 0x1c)));
                Draw(p, RoundRect(QRectF(130, 196, 42, 74), 4), QColor(0x79, 0x55, 0x48));
                Draw(p, Circle(QPointF(162, 236), 4), kGold);
                // `x` is a window's left edge. The bars are derived from it: half of the 34 wide
                // pane is 17, and 170 + 17 = 187 is the middle in height.
                for (double x : {80.0, 192.0}) {
                    Draw(p, RoundRect(QRectF(x, 170, 34, 34), 3), QColor(0x81, 0xd4, 0xfa),
                         QPen(Qt::white, 4));
                    p.setPen(QPen(Qt::white, 3));
                    p.drawLine(QPointF(x + 17, 170), QPointF(x + 17, 204));
                    p.drawLine(QPointF(x, 187), QPointF(x + 34, 187));
                }
                Draw(p, RoundRect(QRectF(40, 266, 220, 10), 5), QColor(0x66, 0xbb, 0x6a));
            });
        },
        [] {
            return Make(340, 220, [](QPainter& p) {
                const QColor body(0x1e, 0x88, 0xe5);
                QPainterPath car;
                car.moveTo(24, 150);
                car.lineTo(24, 120);
                car.cubicTo(24, 104, 40, 100, 70, 96);
                car.lineTo(106, 56);
                car.cubicTo(116, 46, 124, 44, 140, 44);
                car.lineTo(210, 44);
                car.cubicTo(226, 44, 234, 48, 244, 58);
                car.lineTo(276, 94);
                car.cubicTo(306, 98, 316, 106, 316, 124);
                car.lineTo(316, 150);
                car.closeSubpath();
                Draw(p, car, Vertical(car.boundingRect(), body.lighter(130), body.darker(120)),
                     QPen(body.darker(150), 2));
                Draw(p,
                     Polygon(
                         {QPointF(86, 96), QPointF(116, 62), QPointF(164, 62), QPointF(164, 96)}),
                     QColor(0xe1, 0xf5, 0xfe));
                Draw(p,
                     Polygon(
                         {QPointF(176, 96), QPointF(176, 62), QPointF(214, 62), QPointF(250, 96)}),
                     QColor(0xe1, 0xf5, 0xfe));
                Draw(p, RoundRect(QRectF(298, 112, 16, 12), 4), QColor(0xff, 0xee, 0x58));
                // The wheels go on last and reach from 118 to 186, so they cover parts of the
                // body's flat lower edge at 150.
                for (double x : {90.0, 250.0}) {
                    Draw(p, Circle(QPointF(x, 152), 34), QColor(0x26, 0x32, 0x38));
                    Draw(p, Circle(QPointF(x, 152), 16), QColor(0xb0, 0xbe, 0xc5));
                }
            });
        },
        [] {
            return Make(320, 260, [](QPainter& p) {
                const QRectF body(30, 70, 260, 160);
                Draw(p, RoundRect(QRectF(96, 42, 80, 40), 8), QColor(0x45, 0x5a, 0x64));
                Draw(p, RoundRect(body, 20),
                     Vertical(body, QColor(0x54, 0x6e, 0x7a), QColor(0x26, 0x32, 0x38)));
                Draw(p, RoundRect(QRectF(30, 110, 260, 14), 0), QColor(0x8d, 0x6e, 0x63));
                const QPointF lc(160, 152);
                Draw(p, Circle(lc, 62), QColor(0xec, 0xef, 0xf1));
                Draw(p, Circle(lc, 50), Ball(lc, 50, QColor(0x1a, 0x23, 0x7e)));
                Draw(p, Circle(lc + QPointF(-16, -18), 12), QColor(255, 255, 255, 160));
                Draw(p, RoundRect(QRectF(236, 88, 36, 18), 4), QColor(0xff, 0xf5, 0x9d));
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                const QColor ink(0x5e, 0x35, 0xb1);
                // Flat caps end the stems exactly at their points. The stems are 10 wide, 95 to
                // 105 and 215 to 225, and the beam spans 95 to 225, so the outer edges line up.
                p.setPen(QPen(ink, 10, Qt::SolidLine, Qt::FlatCap));
                p.drawLine(QPointF(100, 220), QPointF(100, 60));
                p.drawLine(QPointF(220, 190), QPointF(220, 30));
                Draw(
                    p,
                    Polygon({QPointF(95, 60), QPointF(225, 30), QPointF(225, 64), QPointF(95, 94)}),
                    ink);
                for (const QPointF& c : {QPointF(72, 224), QPointF(192, 194)}) {
                    QPainterPath head;
                    head.addEllipse(c, 34, 25);
                    // Turns the head about its own centre; without the two translations it would
                    // swing round the canvas origin.
                    QTransform t;
                    t.translate(c.x(), c.y());
                    t.rotate(-25);
                    t.translate(-c.x(), -c.y());
                    Draw(p, t.map(head), ink);
                }
            });
        },
        [] {
            return Make(320, 240, [](QPainter& p) {
                for (int side : {-1, 1}) {
                    QPainterPath page;
                    page.moveTo(160, 70);
                    page.cubicTo(160 + side * 40, 44, 160 + side * 110, 44, 160 + side * 140, 56);
                    page.lineTo(160 + side * 140, 200);
                    page.cubicTo(160 + side * 110, 188, 160 + side * 40, 188, 160, 214);
                    page.closeSubpath();
                    Draw(p, page, Qt::white, QPen(QColor(0x90, 0xa4, 0xae), 2));
                    p.setPen(QPen(QColor(0xb0, 0xbe, 0xc5), 3, Qt::SolidLine, Qt::RoundCap));
                    for (int i = 0; i < 5; ++i) {
                        const double y = 86 + i * 22;
                        p.drawLine(QPointF(160 + side * 22, y), QPointF(160 + side * 118, y - 6));
                    }
                }
                // The cover is the strip that shows below the pages, 10 high: outer edge 214 to
                // 228, inner edge 204 to 218, with the middle lowest like the pages.
                Draw(p,
                     Polygon({QPointF(20, 60), QPointF(20, 214), QPointF(160, 228),
                              QPointF(300, 214), QPointF(300, 60), QPointF(300, 204),
                              QPointF(160, 218), QPointF(20, 204)}),
                     QColor(0x1e, 0x88, 0xe5));
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QPointF c(150, 160);
                for (int side : {-1, 1}) {
                    // The bells come before the body, which covers their lower parts.
                    Draw(p, Circle(c + QPointF(side * 70, -92), 28), QColor(0xe5, 0x39, 0x35));
                    p.setPen(QPen(QColor(0x37, 0x47, 0x4f), 8, Qt::SolidLine, Qt::RoundCap));
                    p.drawLine(c + QPointF(side * 64, 86), c + QPointF(side * 84, 116));
                }
                Draw(p, Circle(c, 104), Ball(c, 104, QColor(0xe5, 0x39, 0x35)));
                Draw(p, Circle(c, 86), Qt::white);
                p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 4, Qt::SolidLine, Qt::RoundCap));
                for (int i = 0; i < 12; ++i) {
                    const double a = i * kPi / 6;
                    p.drawLine(c + QPointF(74 * std::cos(a), 74 * std::sin(a)),
                               c + QPointF(80 * std::cos(a), 80 * std::sin(a)));
                }
                p.setPen(QPen(QColor(0x26, 0x32, 0x38), 9, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(c, c + QPointF(0, -52));
                p.setPen(QPen(QColor(0x26, 0x32, 0x38), 7, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(c, c + QPointF(40, 14));
                Draw(p, Circle(c, 9), QColor(0xe5, 0x39, 0x35));
            });
        },
        [] {
            return Make(320, 260, [](QPainter& p) {
                // The plane is drawn level with its nose along +x and the whole painter is turned
                // by -30 degrees about the canvas centre, so it climbs to the right. Make adds the
                // shadow later on the finished image, so that still falls down and to the right.
                p.translate(160, 130);
                p.rotate(-30);
                const QColor white(0xfa, 0xfa, 0xfa), edge(0x78, 0x90, 0x9c),
                    blue(0x1e, 0x88, 0xe5);
                // Swept wings and tail, then the body over them; the nose points right.
                for (int side : {-1, 1}) {
                    // `side` mirrors the wing across the body's axis at y 0. The gradient spans
                    // both wings, -112 to 112, so one is lighter than the other.
                    Draw(p,
                         Polygon({QPointF(30, side * 10), QPointF(-30, side * 112),
                                  QPointF(-56, side * 112), QPointF(-20, side * 10)}),
                         Vertical(QRectF(0, -112, 1, 224), blue.lighter(130), blue), QPen(edge, 2));
                    Draw(p,
                         Polygon({QPointF(-96, side * 8), QPointF(-126, side * 44),
                                  QPointF(-140, side * 44), QPointF(-122, side * 8)}),
                         blue, QPen(edge, 2));
                }
                QPainterPath body;
                body.moveTo(-134, -9);
                body.lineTo(90, -14);
                body.cubicTo(126, -14, 140, -6, 144, 0);
                body.cubicTo(140, 6, 126, 14, 90, 14);
                body.lineTo(-134, 9);
                body.closeSubpath();
                Draw(p, body, Vertical(QRectF(0, -14, 1, 28), white, QColor(0xcf, 0xd8, 0xdc)),
                     QPen(edge, 2));
                Draw(
                    p,
                    Polygon({QPointF(112, -6), QPointF(128, -4), QPointF(128, 4), QPointF(112, 6)}),
                    QColor(0x4f, 0xc3, 0xf7));
                for (int i = 0; i < 7; ++i)
                    Draw(p, Circle(QPointF(-80 + i * 24, -1), 4), QColor(0x4f, 0xc3, 0xf7));
            });
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QPointF c(150, 150);
                const QPainterPath disc = Circle(c, 120);
                p.save();
                // Everything inside the badge may run past the disc and is cut here. The clip has
                // to be lifted before the rim is drawn, or the outer half of its 8 wide pen would
                // be lost.
                p.setClipPath(disc);
                p.fillRect(QRectF(0, 0, 300, 300),
                           Vertical(QRectF(0, 30, 1, 240), QColor(0x81, 0xd4, 0xfa),
                                    QColor(0xe1, 0xf5, 0xfe)));
                Draw(p, Circle(QPointF(204, 104), 28), QColor(0xff, 0xd5, 0x4f));
                Draw(p, Polygon({QPointF(10, 260), QPointF(120, 120), QPointF(230, 260)}),
                     QColor(0x54, 0x6e, 0x7a));
                Draw(p,
                     Polygon({QPointF(120, 120), QPointF(96, 150), QPointF(110, 146),
                              QPointF(124, 158), QPointF(138, 144), QPointF(146, 152)}),
                     Qt::white);
                Draw(p, Polygon({QPointF(110, 270), QPointF(206, 156), QPointF(300, 270)}),
                     QColor(0x37, 0x47, 0x4f));
                Draw(p, QPainterPath([] {
                         QPainterPath g;
                         g.addRect(QRectF(0, 230, 300, 70));
                         return g;
                     }()),
                     QColor(0x66, 0xbb, 0x6a));
                p.restore();
                Draw(p, disc, Qt::NoBrush, QPen(Qt::white, 8));
            });
        },
        [] {
            return Make(340, 240, [](QPainter& p) {
                const QColor frame(0xe5, 0x39, 0x35), tyre(0x26, 0x32, 0x38);
                const QPointF back(84, 160), front(256, 160);
                for (const QPointF& w : {back, front}) {
                    // Pen and brush are set anew for each wheel, as the spokes of the one before
                    // have changed the pen.
                    p.setPen(QPen(tyre, 9));
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(w, 56, 56);
                    p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 2));
                    // Spokes every 45 degrees. They stop at 50, just short of the tyre's inner
                    // edge at 56 - 4.5 = 51.5.
                    for (int i = 0; i < 8; ++i) {
                        const double a = i * kPi / 4;
                        p.drawLine(w, w + QPointF(50 * std::cos(a), 50 * std::sin(a)));
                    }
                }
                const QPointF pedal(160, 160), seat(136, 80), head(236, 74);
                p.setPen(QPen(frame, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF({back, pedal, seat, back}));
                p.drawPolyline(QPolygonF({seat, QPointF(224, 90), pedal}));
                p.drawLine(head, front);
                p.setPen(QPen(tyre, 8, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(seat + QPointF(-18, -12), seat + QPointF(16, -12));
                p.drawLine(head, head + QPointF(-20, -12));
                Draw(p, Circle(pedal, 10), tyre);
            });
        },
        [] {
            return Make(260, 320, [](QPainter& p) {
                const QPointF c(130, 118);
                p.setPen(QPen(QColor(0xff, 0xc1, 0x07), 8, Qt::SolidLine, Qt::RoundCap));
                // Seven rays from -180 to 0 degrees in steps of 30, so they fill the upper half
                // only. They start at 98, clear of the glass, whose top is 84 above `c`.
                for (int i = -3; i <= 3; ++i) {
                    const double a = (-90 + i * 30) * kPi / 180;
                    p.drawLine(c + QPointF(98 * std::cos(a), 98 * std::sin(a)),
                               c + QPointF(120 * std::cos(a), 120 * std::sin(a)));
                }
                QPainterPath bulb;
                bulb.moveTo(100, 210);
                bulb.cubicTo(100, 180, 50, 160, 50, 110);
                bulb.cubicTo(50, 60, 90, 34, 130, 34);
                bulb.cubicTo(170, 34, 210, 60, 210, 110);
                bulb.cubicTo(210, 160, 160, 180, 160, 210);
                bulb.closeSubpath();
                Draw(p, bulb, Ball(c, 90, QColor(0xff, 0xeb, 0x3b)),
                     QPen(QColor(0xf9, 0xa8, 0x25), 3));
                p.setPen(
                    QPen(QColor(0xf5, 0x7f, 0x17), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(QPolygonF({QPointF(112, 206), QPointF(112, 150), QPointF(122, 140),
                                          QPointF(130, 150), QPointF(138, 140), QPointF(148, 150),
                                          QPointF(148, 206)}));
                // Three rings 14 high at a pitch of 18 leave gaps of 4; the last ends at 260, and
                // the foot drawn next starts at 262.
                for (int i = 0; i < 3; ++i)
                    Draw(p, RoundRect(QRectF(98, 210 + i * 18, 64, 14), 6),
                         QColor(0x90, 0xa4, 0xae));
                Draw(p, RoundRect(QRectF(114, 262, 32, 14), 6), QColor(0x54, 0x6e, 0x7a));
            });
        },
    };
}

// ---- Cute ------------------------------------------------------------------------------------

std::vector<Picture> CutePictures() {
    // Shared by several animals. The entries that use them capture by value, as they run after
    // this function has returned.
    const QColor cream(0xff, 0xe0, 0xb2), pinkInner(0xf8, 0xbb, 0xd0);
    return {
        [=] {
            // The values are in Animal's order: head, inner colour, ears, muzzle, whiskers, then
            // patches and nose, which keep their defaults where they are left out. This one has
            // pointed ears and whiskers.
            return AnimalFace({QColor(0xff, 0xb7, 0x4d), pinkInner, 2, false, true});
        },
        [=] {
            return AnimalFace({QColor(0xa1, 0x88, 0x7f), cream, 1, true, false});
        },
        [=] {
            // Patches are given as false here only because the nose colour comes after them.
            return AnimalFace({QColor(0xf5, 0xf5, 0xf5), pinkInner, 3, false, true, false, kPink});
        },
        [=] {
            // The dark inner colour fills the ears, and the patches bring the white eyes with
            // them.
            return AnimalFace({QColor(0xfa, 0xfa, 0xfa), kInk, 1, false, false, true});
        },
        [=] {
            return AnimalFace({QColor(0xff, 0x8a, 0x50), Qt::white, 2, true, false});
        },
        [=] {
            return AnimalFace({QColor(0xf8, 0xbb, 0xd0), QColor(0xf4, 0x8f, 0xb1), 2, true, false,
                               false, QColor(0xec, 0x40, 0x7a)});
        },
        [] {
            // A chick: round and yellow with a beak and a tuft.
            return Make(280, 280, [](QPainter& p) {
                const QPointF c(140, 154);
                const QColor yellow(0xff, 0xd5, 0x4f);
                p.setPen(QPen(QColor(0xf9, 0xa8, 0x25), 5, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(c + QPointF(0, -96), c + QPointF(-10, -122));
                p.drawLine(c + QPointF(0, -96), c + QPointF(12, -120));
                Draw(p, Circle(c, 104), Ball(c, 104, yellow), QPen(QColor(0xf9, 0xa8, 0x25), 3));
                Eyes(p, c + QPointF(0, -14), 38, 12);
                Cheeks(p, c + QPointF(0, 22), 62, 15);
                // The beak takes the place of a mouth, so Smile is not called.
                Draw(p, Polygon({c + QPointF(-16, 8), c + QPointF(16, 8), c + QPointF(0, 30)}),
                     QColor(0xff, 0x70, 0x43));
                for (int side : {-1, 1}) {
                    QPainterPath wing;
                    wing.addEllipse(c + QPointF(side * 100, 30), 20, 34);
                    Draw(p, wing, yellow.darker(110));
                }
            });
        },
        [] {
            return Make(300, 280, [](QPainter& p) {
                const QPointF c(150, 160);
                const QColor green(0x66, 0xbb, 0x6a);
                for (int side : {-1, 1}) {
                    // The eyes are complete before the head is drawn, and the head's edge cuts
                    // across them: at 56 to the side it is about 75 above `c`, close to the eyes'
                    // centres at 78.
                    Draw(p, Circle(c + QPointF(side * 56, -78), 38),
                         Ball(c + QPointF(side * 56, -78), 38, green));
                    Draw(p, Circle(c + QPointF(side * 56, -78), 26), Qt::white);
                    Draw(p, Circle(c + QPointF(side * 56, -76), 14), kInk);
                    Draw(p, Circle(c + QPointF(side * 52, -82), 5), Qt::white);
                }
                QPainterPath head;
                head.addEllipse(c, 124, 84);
                Draw(p, head, Ball(c, 120, green), QPen(green.darker(150), 3));
                Cheeks(p, c + QPointF(0, 6), 80, 16);
                Smile(p, c + QPointF(0, 14), 40);
                Gloss(p, head, head.boundingRect(), 40);
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                const QPointF c(140, 160);
                const QColor brown(0x8d, 0x6e, 0x63);
                for (int side : {-1, 1})
                    Draw(p,
                         Polygon({c + QPointF(side * 60, -92), c + QPointF(side * 92, -140),
                                  c + QPointF(side * 96, -70)}),
                         brown.darker(115));
                QPainterPath body;
                body.addEllipse(c, 104, 124);
                Draw(p, body, Ball(c, 110, brown), QPen(brown.darker(150), 3));
                QPainterPath belly;
                belly.addEllipse(c + QPointF(0, 50), 62, 66);
                Draw(p, belly, QColor(0xd7, 0xcc, 0xc8));
                for (int side : {-1, 1}) {
                    // Three discs an eye, from large to small: a white one with an orange ring,
                    // the pupil 2 lower, and a glint shifted 5 towards the middle, so here the two
                    // eyes mirror each other.
                    Draw(p, Circle(c + QPointF(side * 40, -42), 36), Qt::white,
                         QPen(QColor(0xff, 0xb3, 0x00), 6));
                    Draw(p, Circle(c + QPointF(side * 40, -40), 16), kInk);
                    Draw(p, Circle(c + QPointF(side * 35, -46), 6), Qt::white);
                }
                Draw(p, Polygon({c + QPointF(-11, -10), c + QPointF(11, -10), c + QPointF(0, 10)}),
                     QColor(0xff, 0xa0, 0x00));
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                const QPointF c(140, 160);
                QPainterPath body;
                body.addEllipse(c, 100, 124);
                Draw(p, body, Ball(c, 110, QColor(0x37, 0x47, 0x4f)));
                QPainterPath face;
                // The white front has half sizes of 76 and 96 against the body's 100 and 124 and
                // is shifted 24 down; this leaves a dark hood above and a thin edge below.
                face.addEllipse(c + QPointF(0, 24), 76, 96);
                Draw(p, face, Qt::white);
                Eyes(p, c + QPointF(0, -28), 30, 11);
                Cheeks(p, c + QPointF(0, 4), 52, 13);
                Draw(p, Polygon({c + QPointF(-14, -8), c + QPointF(14, -8), c + QPointF(0, 12)}),
                     QColor(0xff, 0xa0, 0x00));
                for (int side : {-1, 1}) {
                    QPainterPath foot;
                    foot.addEllipse(c + QPointF(side * 36, 124), 26, 12);
                    Draw(p, foot, QColor(0xff, 0xa0, 0x00));
                }
            });
        },
        [=] {
            return AnimalFace({QColor(0xb0, 0xbe, 0xc5), pinkInner, 1, false, true});
        },
        [=] {
            return AnimalFace({QColor(0xd7, 0xa8, 0x6e), cream, 3, true, false});
        },
        [] {
            return FaceOn(CloudPath(QPointF(140, 150), 120), QColor(0xe3, 0xf2, 0xfd),
                          QPointF(140, 150));
        },
        [] {
            // The face is made a little smaller and set 10 below the star's centre, so that it
            // fits the star's body, whose inner radius is 62.
            return FaceOn(Star(QPointF(140, 150), 5, 128, 62), QColor(0xff, 0xd5, 0x4f),
                          QPointF(140, 160), 0.9);
        },
        [] {
            return FaceOn(Heart(QPointF(140, 150), 240), QColor(0xf0, 0x62, 0x92),
                          QPointF(140, 140));
        },
        [] {
            QPainterPath ghost;
            ghost.moveTo(50, 250);
            ghost.lineTo(50, 130);
            ghost.cubicTo(50, 40, 230, 40, 230, 130);
            ghost.lineTo(230, 250);
            // The hem goes from right to left in four waves of 45. Each has one curve pulled up to
            // 226 and one pulled down to 274, so it swings between 238 and 262, and after four the
            // path is at x 50, where it began.
            for (int i = 0; i < 4; ++i) {
                const double x = 230 - i * 45;
                ghost.quadTo(x - 11, 226, x - 22.5, 250);
                ghost.quadTo(x - 34, 274, x - 45, 250);
            }
            ghost.closeSubpath();
            return FaceOn(ghost, QColor(0xf5, 0xf5, 0xff), QPointF(140, 140));
        },
        [] {
            return Make(300, 300, [](QPainter& p) {
                const QPointF c(150, 150);
                for (int i = 0; i < 10; ++i) {
                    p.save();
                    p.translate(c);
                    p.rotate(36 * i);
                    Draw(p, RoundRect(QRectF(-12, -136, 24, 40), 12), QColor(0xff, 0xb3, 0x00));
                    p.restore();
                }
                Draw(p, Circle(c, 90), Ball(c, 90, QColor(0xff, 0xd5, 0x4f)),
                     QPen(QColor(0xff, 0xa0, 0x00), 3));
                Eyes(p, c + QPointF(0, -12), 32, 11);
                Cheeks(p, c + QPointF(0, 18), 54, 14);
                Smile(p, c + QPointF(0, 22), 14);
            });
        },
        [] {
            return Make(280, 300, [](QPainter& p) {
                const QRectF cup(70, 170, 140, 100);
                QPainterPath wrapper = Polygon(
                    {QPointF(60, 170), QPointF(220, 170), QPointF(196, 280), QPointF(84, 280)});
                Draw(p, wrapper, Vertical(cup, QColor(0x4f, 0xc3, 0xf7), QColor(0x02, 0x88, 0xd1)));
                p.setPen(QPen(QColor(255, 255, 255, 120), 4));
                // Five pleats. The step is 27 at the top and 19 at the bottom, about a sixth of
                // the wrapper's 160 and 112, so they draw together downwards with it.
                for (int i = 1; i < 6; ++i)
                    p.drawLine(QPointF(60 + i * 27, 172), QPointF(84 + i * 19, 278));
                QPainterPath cream;
                // Three ellipses stacked upwards, each smaller; winding fill and simplified() give
                // them one common outline, and the gradient covers their full height from 60 to
                // 196.
                cream.setFillRule(Qt::WindingFill);
                cream.addEllipse(QPointF(140, 160), 92, 36);
                cream.addEllipse(QPointF(140, 122), 70, 34);
                cream.addEllipse(QPointF(140, 88), 44, 28);
                Draw(p, cream.simplified(),
                     Vertical(QRectF(0, 60, 1, 136), QColor(0xfc, 0xe4, 0xec),
                              QColor(0xf4, 0x8f, 0xb1)),
                     QPen(QColor(0xec, 0x40, 0x7a), 2));
                Draw(p, Circle(QPointF(140, 54), 16), Ball(QPointF(140, 54), 16, kCherry));
                Eyes(p, QPointF(140, 214), 30, 9);
                Smile(p, QPointF(140, 236), 10);
            });
        },
        [] {
            // At the height of the face, y 170, this crescent runs from about x 26 to 130. The
            // face is therefore moved left to 92 and drawn at 0.7, which puts the eyes at 71 and
            // 113.
            const QPainterPath moon =
                Circle(QPointF(140, 150), 116).subtracted(Circle(QPointF(210, 110), 100));
            return FaceOn(moon, QColor(0xff, 0xe0, 0x82), QPointF(92, 170), 0.7);
        },
        [] {
            return Make(280, 280, [](QPainter& p) {
                const QColor paw(0x8d, 0x6e, 0x63);
                QPainterPath pad;
                pad.moveTo(140, 130);
                pad.cubicTo(200, 130, 230, 190, 214, 222);
                pad.cubicTo(200, 252, 170, 236, 140, 236);
                pad.cubicTo(110, 236, 80, 252, 66, 222);
                pad.cubicTo(50, 190, 80, 130, 140, 130);
                Draw(p, pad, Ball(QPointF(140, 190), 80, paw));
                const QPointF toes[] = {{60, 130}, {104, 78}, {176, 78}, {220, 130}};
                for (const QPointF& t : toes) {
                    QPainterPath toe;
                    toe.addEllipse(t, 26, 32);
                    Draw(p, toe, Ball(t, 30, paw));
                }
            });
        },
    };
}

// ---- Digital ---------------------------------------------------------------------------------

namespace {

QImage PixelArt(const char* const* rows, int rowCount, const QColor* colours, int cell) {
    // The first row sets the width, so the other rows must have at least that many characters: the
    // loops read `w` of them from each. `rowCount` is passed separately and must not exceed the
    // rows given.
    const int w = int(std::strlen(rows[0]));
    // A margin of 20 on each side. Eleven rows of 13 cells at 20 make 300 x 260.
    const int W = w * cell + 40, H = rowCount * cell + 40;
    return Make(W, H, [=](QPainter& p) {
        // Make has switched antialiasing on; here the cells should keep hard edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int y = 0; y < rowCount; ++y)
            for (int x = 0; x < w; ++x) {
                const char c = rows[y][x];
                // Digits are palette numbers counted from 1, so '1' takes colours[0]. Other
                // characters, such as a space, leave the cell transparent. The palette must have
                // an entry for the highest digit used, since its length is not known here.
                if (c < '1' || c > '9') continue;
                p.fillRect(QRectF(20 + x * cell, 20 + y * cell, cell, cell), colours[c - '1']);
            }
    });
}

void Chip(QPainter& p, QPointF c, double s, const QString& label) {
    // The contacts are drawn as full lines across the chip, six each way, and the body hides all
    // but the ends between 0.46 s and 0.62 s. At 210 that leaves stubs of about 34.
    p.setPen(QPen(QColor(0xb0, 0xbe, 0xc5), s * 0.05, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        const double t = -s * 0.36 + i * s * 0.144;
        p.drawLine(c + QPointF(t, -s * 0.62), c + QPointF(t, s * 0.62));
        p.drawLine(c + QPointF(-s * 0.62, t), c + QPointF(s * 0.62, t));
    }
    const QRectF body(c.x() - s * 0.46, c.y() - s * 0.46, s * 0.92, s * 0.92);
    Draw(p, RoundRect(body, s * 0.06),
         Vertical(body, QColor(0x37, 0x47, 0x4f), QColor(0x15, 0x1b, 0x1f)));
    const QRectF die = body.adjusted(s * 0.16, s * 0.16, -s * 0.16, -s * 0.16);
    Draw(p, RoundRect(die, s * 0.03), QColor(0x00, 0x96, 0x88), QPen(QColor(0x80, 0xcb, 0xc4), 2));
    // The font's size is only a start; FitText makes a long label smaller so that it keeps 8 from
    // the die's edges.
    Draw(p, FitText(label, Font(s * 0.3, QFont::Bold, kSans), die.adjusted(8, 8, -8, -8)),
         Qt::white);
}

}  // namespace

std::vector<Picture> DigitalPictures() {
    // Captured by value in two of the entries, which outlive this local.
    const QColor teal(0x00, 0xbc, 0xd4);
    return {
        [] { return Make(300, 300, [](QPainter& p) { Chip(p, QPointF(150, 150), 210, "CPU"); }); },
        [teal] {
            return Make(300, 300, [teal](QPainter& p) {
                const QPointF c(150, 150);
                p.setPen(QPen(teal, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                // The first point of each trace is at the chip and the last at its outer end; the
                // loop relies on that order to place the ring.
                const QPolygonF traces[] = {
                    QPolygonF(
                        {c + QPointF(-30, -40), c + QPointF(-30, -80), c + QPointF(-70, -120)}),
                    QPolygonF({c + QPointF(0, -40), c + QPointF(0, -126)}),
                    QPolygonF({c + QPointF(30, -40), c + QPointF(30, -70), c + QPointF(90, -110)}),
                    QPolygonF({c + QPointF(40, -20), c + QPointF(100, -20), c + QPointF(126, -50)}),
                    QPolygonF({c + QPointF(40, 10), c + QPointF(126, 10)}),
                    QPolygonF({c + QPointF(40, 30), c + QPointF(80, 30), c + QPointF(116, 80)}),
                    QPolygonF({c + QPointF(20, 40), c + QPointF(20, 126)}),
                    QPolygonF({c + QPointF(-20, 40), c + QPointF(-20, 80), c + QPointF(-70, 120)}),
                    QPolygonF({c + QPointF(-40, 20), c + QPointF(-126, 20)}),
                    QPolygonF(
                        {c + QPointF(-40, -10), c + QPointF(-86, -10), c + QPointF(-116, -60)})};
                // Draw leaves its own pen and brush behind, so the trace's are set again on each
                // pass.
                for (const QPolygonF& t : traces) {
                    p.setPen(QPen(teal, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.setBrush(Qt::NoBrush);
                    p.drawPolyline(t);
                    Draw(p, Circle(t.back(), 10), QColor(0x0d, 0x2b, 0x36), QPen(teal, 5));
                }
                // Drawn last: the body reaches 0.46 x 96 = 44 from the centre and hides the
                // traces' starts, which lie up to 40 out.
                Chip(p, c, 96, "");
            });
        },
        [] {
            // In the rows 1 is the red body, 2 a darker edge at the lower right and 3 a white
            // glint.
            static const char* rows[] = {" 1111   1111 ", "123311 111111", "1233111111111",
                                         "1331111111111", "1111111111112", " 11111111112 ",
                                         "  111111112  ", "   1111112   ", "    11112    ",
                                         "     112     ", "      1      "};
            static const QColor colours[] = {QColor(0xe5, 0x39, 0x35), QColor(0xb7, 0x1c, 0x1c),
                                             Qt::white};
            return PixelArt(rows, 11, colours, 20);
        },
        [] {
            // A small robot head.
            static const char* rows[] = {
                "     33     ", "     33     ",  "  11111111  ",  " 1222222221 ", " 1244224421 ",
                " 1244224421 ", "11222222221 1", "11222222221 1", " 1225555221 ", " 1222222221 ",
                "  11111111  ", "   1    1   ",  "  111  111  "};
            static const QColor colours[] = {QColor(0x37, 0x47, 0x4f), QColor(0x90, 0xa4, 0xae),
                                             QColor(0xe5, 0x39, 0x35), QColor(0x00, 0xe5, 0xff),
                                             QColor(0xff, 0xd5, 0x4f)};
            return PixelArt(rows, 13, colours, 20);
        },
        [] {
            return Make(300, 260, [](QPainter& p) {
                const QRectF screen(20, 20, 260, 220);
                Draw(p, RoundRect(screen, 14), QColor(0x0b, 0x14, 0x10),
                     QPen(QColor(0x2e, 0x7d, 0x32), 4));
                const QFont f = Font(26, QFont::Bold, kMono);
                // The fixed seed makes the digits the same on each call; each takes the lowest bit
                // of one random number.
                Random rnd(5);
                for (int row = 0; row < 6; ++row) {
                    QString line;
                    for (int i = 0; i < 12; ++i) line += (rnd.next() & 1) ? '1' : '0';
                    QPainterPath text;
                    text.addText(38, 60 + row * 33, f, line);
                    // The rows get brighter downwards. The green part is 40 above `shade`; in the
                    // last row that is 230 + 40 = 270 and has to be held at 255, as QColor takes
                    // no larger value.
                    const int shade = 120 + row * 22;
                    Draw(p, text, QColor(0x30, std::min(255, shade + 40), 0x60));
                }
            });
        },
        [] {
            return Make(280, 280, [](QPainter& p) {
                const QPointF c(140, 140);
                QRadialGradient glow(c, 130);
                // Up to 0.55 of the radius the glow keeps its full alpha of 120. The dark disc of
                // 92 covers that part, 130 x 0.55 = 71.5, so only the fading outer part is seen.
                glow.setColorAt(0.55, QColor(0x00, 0xe5, 0xff, 120));
                glow.setColorAt(1, QColor(0x00, 0xe5, 0xff, 0));
                p.setPen(Qt::NoPen);
                p.setBrush(glow);
                p.drawEllipse(c, 130, 130);
                Draw(p, Circle(c, 92), QColor(0x0d, 0x1b, 0x2a), QPen(QColor(0x00, 0xe5, 0xff), 5));
                p.setPen(QPen(QColor(0x00, 0xe5, 0xff), 14, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                p.drawArc(QRectF(c.x() - 52, c.y() - 48, 104, 104), 120 * 16, -420 * 16 / 1.4);
                p.drawLine(c + QPointF(0, -62), c + QPointF(0, -6));
            });
        },
        [] {
            return Make(300, 260, [](QPainter& p) {
                const QPointF c(150, 210);
                const QColor blue(0x1e, 0x88, 0xe5);
                for (int i = 0; i < 3; ++i) {
                    const double r = 56 + i * 52;
                    p.setPen(QPen(i == 2   ? blue.lighter(140)
                                  : i == 1 ? blue.lighter(115)
                                           : blue,
                                  22, Qt::SolidLine, Qt::RoundCap));
                    // In sixteenths of a degree: from 45 over 90 degrees, the quarter circle that
                    // faces up. The box is built from `r`, so the arcs share the centre `c`.
                    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
                }
                Draw(p, Circle(c, 20), blue);
            });
        },
        [teal] {
            return Make(300, 300, [teal](QPainter& p) {
                const QPointF c(150, 150);
                // Node 0 is the hub, 1 to 6 the outer ones, clockwise from the top. The lines and
                // sizes below depend on this numbering.
                std::vector<QPointF> nodes{c};
                for (int i = 0; i < 6; ++i) {
                    const double a = (-90 + 60 * i) * kPi / 180;
                    nodes.push_back(c + QPointF(100 * std::cos(a), 100 * std::sin(a)));
                }
                p.setPen(QPen(QColor(0x4d, 0xd0, 0xe1), 5));
                for (size_t i = 1; i < nodes.size(); ++i) {
                    p.drawLine(nodes[0], nodes[i]);
                    // Joins each outer node to the next: 1 gives 1 % 6 + 1 = 2, and 6 gives 1,
                    // which closes the ring without touching the hub's index 0.
                    p.drawLine(nodes[i], nodes[i % 6 + 1]);
                }
                Draw(p, RegularPolygon(c, 6, 120, -90), Qt::NoBrush,
                     QPen(QColor(0x4d, 0xd0, 0xe1, 120), 3));
                for (size_t i = 0; i < nodes.size(); ++i)
                    Draw(p, Circle(nodes[i], i == 0 ? 28 : 18), Ball(nodes[i], 22, teal),
                         QPen(Qt::white, 3));
            });
        },
        [] {
            return Make(380, 180, [](QPainter& p) {
                const QFont f = Font(84, QFont::Black, kCondensed);
                const QRectF box(20, 30, 340, 110);
                // The three boxes have equal size, so FitText gives the same scale and the copies
                // differ only in x: cyan 6 left, magenta 6 right. What the white text leaves
                // uncovered shows as coloured fringes.
                Draw(p, FitText("DIGITAL", f, box.translated(-6, 0)), QColor(0, 229, 255, 200));
                Draw(p, FitText("DIGITAL", f, box.translated(6, 0)), QColor(255, 23, 140, 200));
                const QPainterPath text = FitText("DIGITAL", f, box);
                Draw(p, text, Qt::white, QPen(QColor(0x1a, 0x1f, 0x26), 2));
                // Sliced bands shifted sideways, as a glitch.
                for (int i = 0; i < 3; ++i) {
                    const QRectF band(0, 50 + i * 28, 380, 8);
                    p.save();
                    p.setClipRect(band);
                    // Clear removes the text and fringes inside the clip down to transparency;
                    // painting a transparent colour in the normal mode would change nothing. The
                    // mode has to go back before the shifted text is drawn, or that would erase as
                    // well.
                    p.setCompositionMode(QPainter::CompositionMode_Clear);
                    p.fillRect(band, Qt::transparent);
                    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                    // Moved 10 left, 12 right, 10 left. The clip is still on, so only a slice of
                    // the shifted text is drawn.
                    Draw(p, text.translated(i % 2 ? 12 : -10, 0), Qt::white,
                         QPen(QColor(0x1a, 0x1f, 0x26), 2));
                    p.restore();
                }
            });
        },
        [] {
            return Make(320, 260, [](QPainter& p) {
                const QPainterPath cloud = CloudPath(QPointF(160, 120), 130);
                Draw(p, cloud,
                     Vertical(cloud.boundingRect(), QColor(0x4f, 0xc3, 0xf7),
                              QColor(0x01, 0x57, 0x9b)));
                p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                for (int i = 0; i < 3; ++i) {
                    const double x = 120 + i * 40;
                    p.drawPolyline(QPolygonF({QPointF(x, 140), QPointF(x, 190 + (i % 2) * 20),
                                              QPointF(x + (i - 1) * 20, 210 + (i % 2) * 20)}));
                    Draw(p, Circle(QPointF(x + (i - 1) * 20, 214 + (i % 2) * 20), 9),
                         QColor(0x01, 0x57, 0x9b), QPen(Qt::white, 4));
                }
                Draw(p, FitText("CLOUD", Font(40, QFont::Bold, kSans), QRectF(100, 94, 120, 40)),
                     Qt::white);
            });
        },
        [] {
            // 1 is the black outline and 2 the white inside. Twelve by 18 cells of 14 give 208 x
            // 292 with the margins.
            static const char* rows[] = {
                "1           ", "11          ", "121         ", "1221        ", "12221       ",
                "122221      ", "1222221     ", "12222221    ", "122222221   ", "1222222221  ",
                "12222222221 ", "122222111111", "1221221     ", "121 1221    ", "11  1221    ",
                "1    1221   ", "     1221   ", "      11    "};
            static const QColor colours[] = {Qt::black, Qt::white};
            return PixelArt(rows, 18, colours, 14);
        },
    };
}

}  // namespace clipart

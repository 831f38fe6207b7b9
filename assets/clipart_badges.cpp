// The lettered clip art: rubber stamps and seals ("Protection"), logos and badges
// ("Business") and feature tags ("Feature").
#include <QStringList>
#include <cmath>

#include "clipart_catalogue.h"
#include "clipart_paint.h"

namespace clipart {
namespace {

// Paints lettered pictures in code and hands them out as three lists of small functions, so
// nothing is drawn until a caller runs an entry. An entry picks words and colours and passes them
// to one of the painters above, or paints a canvas of its own. A painter makes an empty canvas,
// paints from back to front inside an inner block, and changes the finished image with WearInk or
// DropShadow after that block has ended the QPainter. Helpers that take a `QPainter&` draw into
// their caller's canvas, while the path builders return shapes alone. Several painters leave part
// of the picture to a function passed in.
const QColor kRed(0xc6, 0x28, 0x28);
const QColor kDarkRed(0x9e, 0x1b, 0x1b);
const QColor kBlue(0x1c, 0x5a, 0xb8);
const QColor kNavy(0x1a, 0x2f, 0x5e);
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kTeal(0x00, 0x83, 0x8f);
const QColor kPurple(0x6a, 0x1b, 0x9a);
const QColor kCharcoal(0x37, 0x3b, 0x42);
const QColor kOrange(0xef, 0x6c, 0x00);

// ---- rubber stamps ---------------------------------------------------------------------------

// Lines of capitals stacked in `area`, each fitted to its share of the height.
QPainterPath StampLines(const QStringList& lines, const QRectF& area, double margin) {
    QPainterPath out;
    // An empty list is harmless here: the division is done in doubles, the loop does not run and
    // the result is an empty path.
    const double lineH = area.height() / lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        // `margin` is a share of the line height and is taken off both above and below. With an
        // area 106 high, two lines and a margin of 0.06, lineH is 53 and the boxes are 53 * 0.88 =
        // 46.6 high.
        const QRectF box(area.left(), area.top() + i * lineH + lineH * margin, area.width(),
                         lineH * (1 - 2 * margin));
        // All lines go into one path, so the caller can fill or outline the whole text with a
        // single Draw.
        out.addPath(FitText(lines[i], Font(lineH * 1.3, QFont::Bold, kCondensed), box));
    }
    return out;
}

// A stamp pressed at `angle` with worn ink; `draw` paints it round the origin.
template <class F>
QImage Pressed(double angle, uint32_t seed, double wear, F draw) {
    // The canvas leaves room for the tilt. A one-line RectStamp at -12 degrees, 285 by 121 with
    // its pen, spans about 305 by 178 once turned. A larger stamp or a steeper angle needs this
    // checked again.
    const int W = 340, H = 240;
    QImage img = Canvas(W, H);
    {
        QPainter p(&img);
        Smooth(p);
        // Moving the origin to the middle before turning makes the stamp rotate about its own
        // centre. With y growing downward, a positive angle turns clockwise, so the negative
        // angles make the words climb to the right.
        p.translate(W / 2.0, H / 2.0);
        p.rotate(angle);
        // The callbacks draw their frames with drawRoundedRect and drawEllipse, which would fill
        // the shape if a brush were set.
        p.setBrush(Qt::NoBrush);
        draw(p);
    }
    // The inner block has destroyed the painter by now, which matters because an image must not be
    // altered while a QPainter is still active on it.
    WearInk(img, seed, wear);
    return img;
}

// A rectangular stamp: a heavy and a thin frame round one or two lines of capitals.
QImage RectStamp(const QStringList& lines, const QColor& ink, double angle, uint32_t seed,
                 bool hollow = false) {
    return Pressed(angle, seed, 0.55, [&](QPainter& p) {
        // Two or more lines share the taller frame of 150; a single line gets 112. The canvas is
        // fixed, so further lines shrink the letters and do not enlarge the stamp.
        const double bw = 276, bh = lines.size() == 1 ? 112 : 150;
        const QRectF outer(-bw / 2, -bh / 2, bw, bh);
        p.setPen(QPen(ink, 9, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRoundedRect(outer, 9, 9);
        p.setPen(QPen(ink, 3));
        p.drawRoundedRect(outer.adjusted(12, 12, -12, -12), 4, 4);
        // The text area is the frame less 26 at the sides and 22 above and below, which clears the
        // thin inner frame at 12. One line gets 224 by 68, two lines share 224 by 106.
        const QPainterPath text = StampLines(lines, outer.adjusted(26, 22, -26, -22), 0.06);
        // A hollow stamp strokes the outlines of the same letters with a 3.2 pen and leaves them
        // unfilled, so frame and text placement do not depend on the flag.
        if (hollow)
            Draw(p, text, Qt::NoBrush, QPen(ink, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            Draw(p, text, ink);
    });
}

// An oval stamp with small stars beside one or two lines.
QImage OvalStamp(const QStringList& lines, const QColor& ink, double angle, uint32_t seed) {
    return Pressed(angle, seed, 0.5, [&](QPainter& p) {
        const QRectF outer(-142, -86, 284, 172);
        p.setPen(QPen(ink, 8));
        p.drawEllipse(outer);
        p.setPen(QPen(ink, 2.5));
        p.drawEllipse(outer.adjusted(12, 12, -12, -12));
        // The text box just fits the inner ellipse, whose half axes are 130 and 74: its corner at
        // (98, 46) gives (98/130)² + (46/74)² = 0.95, and 1 would be on the line. A larger box
        // could let letters touch the ring.
        Draw(p, StampLines(lines, QRectF(-98, -46, 196, 92), 0.08), ink);
        // The stars sit between the text box, which ends at 98, and the inner ellipse, which
        // reaches 130 on this axis.
        Draw(p, Star(QPointF(-114, 0), 5, 9, 4), ink);
        Draw(p, Star(QPointF(114, 0), 5, 9, 4), ink);
    });
}

// A round seal: two rings with words along the top and bottom between them, and a mark in the
// middle drawn by `centre`.
template <class Centre>
QImage RoundSeal(const QString& top, const QString& bottom, const QColor& ink, uint32_t seed,
                 Centre centre, bool worn = true) {
    const int S = 300;
    QImage img = Canvas(S, S);
    {
        QPainter p(&img);
        Smooth(p);
        const QPointF c(S / 2.0, S / 2.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 8));
        // The rings set the room for everything else. Words and side stars run at radius 104,
        // halfway between the rings at 84 and 124, and the 3 wide pen leaves about 82 clear for
        // the central mark.
        p.drawEllipse(c, 138, 138);
        p.setPen(QPen(ink, 3));
        p.drawEllipse(c, 124, 124);
        p.drawEllipse(c, 84, 84);
        const QFont f = Font(27, QFont::Bold, kCondensed);
        // The top words are centred on -90 degrees and the bottom words on 90, because y grows
        // downward. The flag differs too, false above and true below, so angle and flag have to be
        // changed together.
        Draw(p, ArcText(top, f, c, 104, -90, false, 2), ink);
        Draw(p, ArcText(bottom, f, c, 104, 90, true, 2), ink);
        Draw(p, Star(c + QPointF(-104, 0), 5, 9, 4), ink);
        Draw(p, Star(c + QPointF(104, 0), 5, 9, 4), ink);
        // The mark is painted last with the painter untransformed, so it must place itself by the
        // `c` it is given. It should stay within the inner ring: the PROOF box of 124 by 48
        // reaches sqrt(62² + 24²) = 66 from the centre.
        centre(p, c);
    }
    // Without wear the seed has no effect.
    if (worn) WearInk(img, seed, 0.45);
    return img;
}

// Builds an open tick of three points: left end, low elbow and high right end. Offsets are shares
// of `size`, so size 70 gives a tick 73.5 wide and 56 high. It reaches further right than left of
// `c`, by 0.55 against 0.5. Being open, it is meant to be stroked.
QPainterPath Check(QPointF c, double size) {
    QPainterPath path;
    path.moveTo(c + QPointF(-0.5 * size, 0.02 * size));
    path.lineTo(c + QPointF(-0.15 * size, 0.38 * size));
    path.lineTo(c + QPointF(0.55 * size, -0.42 * size));
    return path;
}

// Clears the brush first, since drawPath would otherwise fill the open tick as if its ends were
// joined. The pen and the empty brush stay set on the caller's painter afterwards. Half of `width`
// is added around the size given by Check.
void StrokeCheck(QPainter& p, QPointF c, double size, const QColor& ink, double width) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(Check(c, size));
}

// Traces the outline clockwise in four curves from the top centre: right shoulder, down to the
// foot, up to the left shoulder and back. `c` is the middle of the w by h box, so the foot is at
// c.y + h/2. The left curves mirror the right ones in reverse order, so a change to one side needs
// its twin changed as well.
QPainterPath Shield(QPointF c, double w, double h) {
    QPainterPath path;
    const double x = c.x(), y = c.y() - h / 2;
    path.moveTo(x, y);
    path.cubicTo(x + w * 0.25, y + h * 0.08, x + w * 0.4, y + h * 0.08, x + w / 2, y + h * 0.06);
    path.cubicTo(x + w / 2, y + h * 0.55, x + w * 0.3, y + h * 0.82, x, y + h);
    path.cubicTo(x - w * 0.3, y + h * 0.82, x - w / 2, y + h * 0.55, x - w / 2, y + h * 0.06);
    path.cubicTo(x - w * 0.4, y + h * 0.08, x - w * 0.25, y + h * 0.08, x, y);
    path.closeSubpath();
    return path;
}

// A shield with a mark and a ribbon across its foot.
template <class Mark>
QImage ShieldBadge(const QString& word, const QColor& colour, Mark mark) {
    const int W = 300, H = 320;
    QImage img = Canvas(W, H);
    {
        QPainter p(&img);
        Smooth(p);
        const QPointF c(W / 2.0, 140);
        const QPainterPath outer = Shield(c, 220, 250);
        Draw(p, outer, Vertical(outer.boundingRect(), colour.lighter(135), colour.darker(135)));
        // The white line is a second, smaller shield, not an inset of the first. Being 32 narrower
        // and 28 lower in height, and moved down by 4, it leaves 16 at the sides, 18 at the top
        // and 10 at the foot.
        const QPainterPath inner = Shield(c + QPointF(0, 4), 188, 222);
        Draw(p, inner, Qt::NoBrush, QPen(QColor(255, 255, 255, 200), 4));
        Gloss(p, outer, outer.boundingRect(), 70);
        // The mark is centred 14 above the middle of the shield because the ribbon covers
        // everything from y = 206. With its centre at y = 126, a mark has 80 below it before it
        // runs under the band.
        mark(p, c + QPointF(0, -14));
        const QRectF band(40, 206, 220, 52);
        // The tails are painted before the band so that the band covers their inner ends. Both are
        // built from the same rectangle and have to move together.
        Draw(p, RibbonTails(band, 26, 14), colour.darker(170));
        Draw(p, RibbonBand(band), Vertical(band, kGoldLight, kGold), QPen(kGoldDark, 2));
        Draw(p, FitText(word, Font(40, QFont::Black, kCondensed), band.adjusted(12, 8, -12, -8)),
             colour.darker(160));
    }
    // The shadow is made from the finished picture, so it has to wait until the last shape is
    // painted and the painter has ended.
    DropShadow(img, 3, 5, 9, 110);
    return img;
}

// Draws a white lock sized by `size` around `c`. The `body` colour is used for the keyhole, not
// the lock: given the colour of the badge behind, it makes the keyhole look cut through. Pen and
// brush are changed on the caller's painter.
void Padlock(QPainter& p, QPointF c, double size, const QColor& body) {
    const QRectF box(c.x() - size * 0.42, c.y() - size * 0.05, size * 0.84, size * 0.62);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, size * 0.13, Qt::SolidLine, Qt::FlatCap));
    // drawArc counts in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the ellipse.
    // Its ends lie at c.y - 0.1 * size, while the box starts at c.y - 0.05 * size. The two short
    // lines close that gap, and the flat caps stop them exactly at the box.
    p.drawArc(QRectF(c.x() - size * 0.27, c.y() - size * 0.5, size * 0.54, size * 0.8), 0,
              180 * 16);
    p.drawLine(QPointF(c.x() - size * 0.27, c.y() - size * 0.1),
               QPointF(c.x() - size * 0.27, box.top()));
    p.drawLine(QPointF(c.x() + size * 0.27, c.y() - size * 0.1),
               QPointF(c.x() + size * 0.27, box.top()));
    Draw(p, RoundRect(box, size * 0.08), Qt::white);
    Draw(p, Circle(QPointF(c.x(), box.top() + box.height() * 0.42), size * 0.09), body);
    Draw(p,
         RoundRect(QRectF(c.x() - size * 0.035, box.top() + box.height() * 0.45, size * 0.07,
                          box.height() * 0.32),
                   2),
         body);
}

// Diagonal warning stripes behind a word, as on barrier tape.
QImage HazardBand(const QString& word) {
    const int W = 360, H = 200;
    QImage img = Canvas(W, H);
    {
        QPainter p(&img);
        Smooth(p);
        p.translate(W / 2.0, H / 2.0);
        p.rotate(-8);
        const QRectF band(-160, -62, 320, 124);
        const QPainterPath shape = RoundRect(band, 10);
        Draw(p, shape, QColor(0xff, 0xc1, 0x07));
        // save() comes after the turn, so restore() drops the clip, pen and brush but keeps the
        // tilt for the plate and the word.
        p.save();
        p.setClipPath(shape);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x21, 0x21, 0x21));
        // Stripes are 22 wide and repeat every 44, giving equal dark and yellow. The top edge is
        // shifted by 124, the height of the band, which makes the slant 45 degrees; a new band
        // height needs a new shift. The loop begins far left because of it: the stripe at x = -260
        // meets the top edge at -136. Whatever overshoots the band is cut off by the clip.
        for (int x = -260; x < 260; x += 44)
            p.drawPolygon(
                QPolygonF({QPointF(x, band.bottom()), QPointF(x + 22, band.bottom()),
                           QPointF(x + 22 + 124, band.top()), QPointF(x + 124, band.top())}));
        p.restore();
        // The plate hides the stripes behind the word and leaves them visible as a border, 22 at
        // the sides and 24 above and below.
        const QRectF plate = band.adjusted(22, 24, -22, -24);
        Draw(p, RoundRect(plate, 6), QColor(0xff, 0xc1, 0x07), QPen(QColor(0x21, 0x21, 0x21), 3));
        Draw(p, FitText(word, Font(70, QFont::Black, kCondensed), plate.adjusted(10, 8, -10, -8)),
             QColor(0x21, 0x21, 0x21));
    }
    DropShadow(img, 3, 4, 8, 100);
    return img;
}

// ---- badges ----------------------------------------------------------------------------------

// Two notched ribbon tails hanging from below a seal: `right` outlines the right one (offsets
// from `c`), the left one is its mirror.
void Tails(QPainter& p, QPointF c, std::initializer_list<QPointF> right, const QColor& colour) {
    // Mirroring flips x alone. The right tail is painted second, so it lies on top where the two
    // cross, as in Rosette, whose last point at x = -22 reaches over the centre line. GoldSeal
    // stops at x = 4 and keeps its tails 8 apart.
    for (int side : {-1, 1}) {
        std::vector<QPointF> points;
        for (const QPointF& r : right) points.push_back(c + QPointF(side * r.x(), r.y()));
        const QPainterPath tail = PathThrough(points);
        // The gradient spans the bounds of the tail itself, so both tails shade alike from top to
        // bottom.
        Draw(p, tail, Vertical(tail.boundingRect(), colour.lighter(118), colour.darker(145)));
    }
}

// A gold seal with a toothed edge, words round it and ribbon tails below.
QImage GoldSeal(const QString& top, const QString& bottom, const QString& middle,
                const QColor& ribbon) {
    const int S = 320;
    QImage img = Canvas(S, S);
    {
        QPainter p(&img);
        Smooth(p);
        // The centre is above the middle of the 320 canvas to make room for the tails. Their
        // lowest point is at 140 + 178 = 318, so moving the seal down or lengthening the tails
        // would cut them off.
        const QPointF c(S / 2.0, 140);
        // Tails first, behind the seal.
        Tails(p, c, {{40, 60}, {92, 168}, {62, 152}, {48, 178}, {4, 72}}, ribbon);
        const QPainterPath seal = Seal(c, 28, 124, 114);
        // The light centre is moved up and left by (30, 40), a distance of 50, so the gold looks
        // lit from that side and turns darkest toward the lower right.
        QRadialGradient g(c + QPointF(-30, -40), 170);
        g.setColorAt(0, kGoldLight);
        g.setColorAt(0.6, kGold);
        g.setColorAt(1, kGoldDark);
        Draw(p, seal, g, QPen(kGoldDark, 2));
        Draw(p, Circle(c, 100), Qt::NoBrush, QPen(QColor(255, 248, 220), 3));
        Draw(p, Circle(c, 70),
             Vertical(QRectF(c.x() - 70, c.y() - 70, 140, 140), ribbon.lighter(125),
                      ribbon.darker(125)),
             QPen(QColor(255, 248, 220), 3));
        const QFont f = Font(21, QFont::Bold, kCondensed);
        const QColor ink = QColor(0x5d, 0x3a, 0x05);
        // The words and side stars run at radius 85, midway between the circles at 70 and 100.
        Draw(p, ArcText(top, f, c, 85, -90, false, 1.5), ink);
        Draw(p, ArcText(bottom, f, c, 85, 90, true, 1.5), ink);
        // The box reaches sqrt(54² + 26²) = 60 from the centre, so the middle word stays inside
        // the coloured disc of radius 70.
        Draw(p,
             FitText(middle, Font(50, QFont::Black, kCondensed),
                     QRectF(c.x() - 54, c.y() - 26, 108, 52)),
             Qt::white);
        Draw(p, Star(c + QPointF(-85, 0), 5, 8, 3.5), ink);
        Draw(p, Star(c + QPointF(85, 0), 5, 8, 3.5), ink);
        // The gloss goes on after the lettering, so it lies over words and gold alike.
        Gloss(p, seal, seal.boundingRect(), 60);
    }
    DropShadow(img, 3, 5, 9, 110);
    return img;
}

// A rosette: a pleated disc with two tails and a word in the middle.
QImage Rosette(const QStringList& words, const QColor& colour, bool check = false) {
    const int S = 300;
    // The extra 20 in height is for the tails, whose lowest point is at 130 + 186 = 316.
    QImage img = Canvas(S, S + 20);
    {
        QPainter p(&img);
        Smooth(p);
        const QPointF c(S / 2.0, 130);
        Tails(p, c, {{18, 40}, {70, 176}, {44, 160}, {26, 186}, {-22, 52}}, colour);
        const QPainterPath pleats = Seal(c, 18, 120, 104);
        Draw(p, pleats, colour.darker(115));
        Draw(p, Circle(c, 96),
             Vertical(QRectF(c.x(), c.y() - 96, 1, 192), colour.lighter(130), colour.darker(120)));
        Draw(p, Circle(c, 80), Qt::white, QPen(colour.darker(130), 2));
        Draw(p, Circle(c, 72), Qt::NoBrush, QPen(colour, 2, Qt::DashLine));
        // With a tick, all the words are joined by spaces into one line under it. The lower
        // corners of that box are sqrt(58² + 42²) = 71.6 from the centre, just inside the dashed
        // ring at 72. The tick is lifted by 22 to stay clear of the line.
        if (check) {
            StrokeCheck(p, c + QPointF(0, -22), 44, colour, 11);
            Draw(p,
                 FitText(words.join(' '), Font(30, QFont::Black, kCondensed),
                         QRectF(c.x() - 58, c.y() + 12, 116, 30)),
                 colour.darker(130));
        } else {
            // Without a tick the words share a height of 100, less 4 above and below each. One
            // word gets a box 92 high; two get 42 each with a gap of 8 between them.
            const double lineH = 100.0 / words.size();
            for (int i = 0; i < words.size(); ++i)
                Draw(p,
                     FitText(words[i], Font(lineH, QFont::Black, kCondensed),
                             QRectF(c.x() - 60, c.y() - 50 + i * lineH + 4, 120, lineH - 8)),
                     colour.darker(130));
        }
        Gloss(p, Circle(c, 96), QRectF(c.x() - 96, c.y() - 96, 192, 192), 50);
    }
    DropShadow(img, 3, 5, 9, 110);
    return img;
}

// A ribbon banner with a word, optionally with stars above.
QImage Banner(const QString& word, const QColor& colour, int stars,
              const QColor& starColour = kGold) {
    const int W = 360, H = 200;
    QImage img = Canvas(W, H);
    {
        QPainter p(&img);
        Smooth(p);
        const QRectF band(54, 100, 252, 62);
        // The paint order gives the ribbon its depth: tails at the back, then the darker folds,
        // then the band over both.
        Draw(p, RibbonTails(band, 34, 16), colour.darker(160));
        // The folds between band and tails.
        for (int side : {-1, 1}) {
            // `side` points outward. In the third point the two 20s cancel, leaving it straight
            // below the corner of the band. On the right this gives the triangle (306, 162), (286,
            // 162), (306, 178).
            const double x = side < 0 ? band.left() : band.right();
            Draw(p,
                 Polygon({QPointF(x, band.bottom()), QPointF(x + side * -20, band.bottom()),
                          QPointF(x + side * -20 + side * 20, band.bottom() + 16)}),
                 colour.darker(210));
        }
        Draw(p, RibbonBand(band), Vertical(band, colour.lighter(125), colour.darker(115)));
        Draw(p, FitText(word, Font(44, QFont::Black, kCondensed), band.adjusted(14, 10, -14, -10)),
             Qt::white);
        for (int i = 0; i < stars; ++i) {
            // Stars stand 50 apart and are centred on the canvas; five have their centres at x =
            // 80, 130, 180, 230 and 280. With a count of 0 the loop does not run and the banner
            // stays plain.
            const double x = W / 2.0 + (i - (stars - 1) / 2.0) * 50;
            // The row forms an arch: five stars sit at y = 62, 56, 50, 56 and 62. The middle is
            // tested first because with three stars i = 1 is both the middle one and the second
            // one, and it must get the lift of 12.
            const double y = 62 - (i == stars / 2 ? 12 : (i == 1 || i == stars - 2) ? 6 : 0);
            const QPainterPath star = Star(QPointF(x, y), 5, 24, 10);
            Draw(p, star,
                 Vertical(star.boundingRect(), starColour.lighter(125), starColour.darker(110)),
                 QPen(starColour.darker(140), 1.5));
        }
    }
    DropShadow(img, 3, 5, 8, 100);
    return img;
}

// A logo: a mark drawn by `mark` above a word.
template <class Mark>
QImage Logo(const QString& word, const QColor& ink, Mark mark, const QString& family = kSans) {
    const int W = 320, H = 300;
    QImage img = Canvas(W, H);
    {
        QPainter p(&img);
        Smooth(p);
        // The mark is centred at y = 118 and the word box starts at 232, so a mark may reach 114
        // below its centre before it meets the word. It may leave pen and brush changed, as the
        // word is painted with an ink of its own.
        mark(p, QPointF(W / 2.0, 118));
        Draw(p, FitText(word, Font(46, QFont::Bold, family), QRectF(30, 232, 260, 50)), ink);
    }
    DropShadow(img, 2, 3, 6, 80);
    return img;
}

// A starburst with words.
QImage Burst(const QStringList& words, const QColor& colour, const QColor& text = Qt::white,
             int points = 20) {
    const int S = 300;
    QImage img = Canvas(S, S);
    {
        QPainter p(&img);
        Smooth(p);
        const QPointF c(S / 2.0, S / 2.0);
        const QPainterPath burst = Star(c, points, 136, 112);
        QRadialGradient g(c + QPointF(-30, -40), 190);
        g.setColorAt(0, colour.lighter(135));
        g.setColorAt(1, colour.darker(125));
        Draw(p, burst, g, QPen(colour.darker(150), 2));
        Draw(p, Circle(c, 98), Qt::NoBrush, QPen(QColor(255, 255, 255, 170), 3, Qt::DotLine));
        // The lines share a height of 130, less 4 above and below each: one word gets 122, two get
        // 57 each. The block is centred, running from 65 above `c` to 65 below.
        const double lineH = 130.0 / words.size();
        for (int i = 0; i < words.size(); ++i)
            Draw(p,
                 FitText(words[i], Font(lineH, QFont::Black, kCondensed),
                         QRectF(c.x() - 78, c.y() - 65 + i * lineH + 4, 156, lineH - 8)),
                 text);
        Gloss(p, burst, burst.boundingRect(), 55);
    }
    DropShadow(img, 3, 5, 9, 110);
    return img;
}

// A rounded label, like a sticker on a video.
template <class Extra>
QImage Pill(const QString& word, const QColor& colour, double width, Extra extra,
            const QColor& text = Qt::white) {
    const int W = 340, H = 160;
    QImage img = Canvas(W, H);
    {
        QPainter p(&img);
        Smooth(p);
        // The pill is centred on a canvas 340 wide, so `width` has to stay below that with room
        // for the outline and shadow. The height is fixed at 80.
        const QRectF r((W - width) / 2, 40, width, 80);
        // A radius of 40 is half the height and makes the ends full half circles. The inner line
        // keeps the same form: inset by 5 it is 70 high, with radius 35.
        const QPainterPath shape = RoundRect(r, 40);
        Draw(p, shape, Vertical(r, colour.lighter(125), colour.darker(120)),
             QPen(colour.darker(150), 2));
        Draw(p, RoundRect(r.adjusted(5, 5, -5, -5), 35), Qt::NoBrush,
             QPen(QColor(255, 255, 255, 110), 2));
        // `extra` paints its decoration on the finished pill and returns the rectangle left for
        // the word. It must therefore run after the background and before the text, and its box
        // must not overlap what it drew.
        const QRectF textBox = extra(p, r);
        Draw(p, FitText(word, Font(50, QFont::Black, kCondensed), textBox), text);
        Gloss(p, shape, r, 80);
    }
    DropShadow(img, 3, 5, 8, 110);
    return img;
}

// A price tag with a hole and a string.
QImage Tag(const QStringList& words, const QColor& colour, double angle) {
    const int W = 320, H = 260;
    QImage img = Canvas(W, H);
    {
        QPainter p(&img);
        Smooth(p);
        // From here on coordinates are relative to the middle of the tag, 10 below the centre of
        // the canvas, and everything drawn turns with `angle`, string and lettering included.
        p.translate(W / 2.0, H / 2.0 + 10);
        p.rotate(angle);
        QPainterPath tag;
        tag.moveTo(-120, -62);
        tag.lineTo(80, -62);
        tag.lineTo(130, 0);
        tag.lineTo(80, 62);
        tag.lineTo(-120, 62);
        tag.closeSubpath();
        QPainterPath rounded;
        rounded.addPath(tag);
        // The corners look soft because the outline pen has round joins; the path itself has sharp
        // corners.
        Draw(p, tag, Vertical(tag.boundingRect(), colour.lighter(125), colour.darker(115)),
             QPen(colour.darker(150), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        Draw(p, Circle(QPointF(88, 0), 11), QColor(255, 255, 255), QPen(colour.darker(160), 3));
        // The string, leaving through the hole.
        QPainterPath string;
        // The string starts at the centre of the hole and is painted after it, so it shows against
        // the white.
        string.moveTo(88, 0);
        string.cubicTo(120, -40, 110, -90, 150, -110);
        Draw(p, string, Qt::NoBrush,
             QPen(QColor(0x6d, 0x4c, 0x41), 3, Qt::SolidLine, Qt::RoundCap));
        // The words share a height of 100, less 3 above and below each. The boxes end at x = -105
        // + 165 = 60, short of the hole, whose left edge is at 88 - 11 = 77.
        const double lineH = 100.0 / words.size();
        for (int i = 0; i < words.size(); ++i)
            Draw(p,
                 FitText(words[i], Font(lineH, QFont::Black, kCondensed),
                         QRectF(-105, -50 + i * lineH + 3, 165, lineH - 6)),
                 Qt::white);
        Gloss(p, tag, tag.boundingRect(), 60);
    }
    DropShadow(img, 3, 5, 8, 110);
    return img;
}

// Traces a flame `h` high around `c`: from the foot up the left side to the main tip at (-0.12h,
// -0.5h), through a dip to a lower tip at (0.1h, -0.3h), and down the right side to the foot. At h
// = 58 the tips are 29 and 17.4 above the centre.
QPainterPath Flame(QPointF c, double h) {
    QPainterPath f;
    f.moveTo(c.x(), c.y() + h * 0.5);
    f.cubicTo(c.x() - h * 0.45, c.y() + h * 0.5, c.x() - h * 0.5, c.y() - h * 0.05,
              c.x() - h * 0.12, c.y() - h * 0.5);
    f.cubicTo(c.x() - h * 0.1, c.y() - h * 0.2, c.x() + h * 0.05, c.y() - h * 0.15, c.x() + h * 0.1,
              c.y() - h * 0.3);
    f.cubicTo(c.x() + h * 0.35, c.y() - h * 0.05, c.x() + h * 0.45, c.y() + h * 0.5, c.x(),
              c.y() + h * 0.5);
    f.closeSubpath();
    return f;
}

// Draws a crown `w` wide, with its height fixed at 0.62 of that, centred on `c`. The balls sit on
// the points and stick out beyond the nominal box by their radius of 0.06w, or 7.2 at a width of
// 120, so a caller must leave room at the top and sides.
void Crown(QPainter& p, QPointF c, double w, const QColor& colour) {
    const double h = w * 0.62;
    QPainterPath crown;
    crown.moveTo(c.x() - w / 2, c.y() + h / 2);
    crown.lineTo(c.x() - w / 2, c.y() - h * 0.2);
    crown.lineTo(c.x() - w * 0.25, c.y() + h * 0.08);
    crown.lineTo(c.x(), c.y() - h / 2);
    crown.lineTo(c.x() + w * 0.25, c.y() + h * 0.08);
    crown.lineTo(c.x() + w / 2, c.y() - h * 0.2);
    crown.lineTo(c.x() + w / 2, c.y() + h / 2);
    crown.closeSubpath();
    Draw(p, crown, Vertical(crown.boundingRect(), colour.lighter(130), colour.darker(120)),
         QPen(colour.darker(150), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The exact comparison with 0 is sound because x comes straight from the listed values and is
    // not computed. It picks the taller middle point; the outer two are at 0.2h above the centre.
    for (double x : {-0.5, 0.0, 0.5})
        Draw(p, Circle(QPointF(c.x() + x * w, c.y() - (x == 0 ? h / 2 : h * 0.2)), w * 0.06),
             Qt::white);
    // The base band is painted last, over the lower 0.22h of the crown, and ends level with its
    // bottom edge.
    Draw(p, RoundRect(QRectF(c.x() - w / 2, c.y() + h * 0.28, w, h * 0.22), 2), colour.darker(125));
}

}  // namespace

// ---- Protection ------------------------------------------------------------------------------

std::vector<Picture> ProtectionPictures() {
    // The entries run when called, not when the list is built, and each call paints a new image.
    // No wear seed appears twice in this list; the shields and the hazard band take none.
    return {
        [] { return RectStamp({"CONFIDENTIAL"}, kRed, -8, 11); },
        [] { return RectStamp({"COPYRIGHT ©"}, kBlue, -6, 12); },
        [] { return RectStamp({"DRAFT"}, QColor(0x3f, 0x51, 0xb5), -7, 13); },
        [] { return RectStamp({"SAMPLE"}, kRed, 8, 14); },
        [] {
            return RectStamp({"DO NOT", "COPY"}, kRed, -5, 15);
        },
        [] { return RectStamp({"TOP SECRET"}, kDarkRed, -10, 16); },
        [] {
            return RoundSeal("APPROVED", "QUALITY CHECKED", kGreen, 17,
                             [](QPainter& p, QPointF c) { StrokeCheck(p, c, 70, kGreen, 15); });
        },
        [] {
            return RoundSeal("ORIGINAL", "CERTIFIED", kTeal, 18,
                             [](QPainter& p, QPointF c) { Draw(p, Star(c, 5, 52, 22), kTeal); });
        },
        [] { return RectStamp({"PREVIEW"}, kTeal, 0, 19, true); },
        [] {
            return ShieldBadge("PROTECTED", QColor(0x37, 0x61, 0x8e), [](QPainter& p, QPointF c) {
                // The keyhole gets the base colour of the shield, so the two colour values have to
                // be changed together.
                Padlock(p, c, 96, QColor(0x37, 0x61, 0x8e));
            });
        },
        [] { return RectStamp({"PRIVATE"}, kPurple, 7, 21); },
        [] {
            return OvalStamp({"NOT FOR", "SALE"}, kRed, -6, 22);
        },
        [] { return RectStamp({"COPY"}, kCharcoal, -4, 23); },
        [] {
            return RoundSeal("COPYRIGHT", "PROTECTED", kRed, 24, [](QPainter& p, QPointF c) {
                // The sign is a non-ASCII character in a plain string literal, which QString reads
                // as UTF-8, so the source has to stay saved in that encoding.
                Draw(p, TextPath("©", Font(128, QFont::Bold, kSans), c), kRed);
            });
        },
        [] { return HazardBand("RESTRICTED"); },
        [] {
            return RoundSeal("PROOF", "FOR APPROVAL", kBlue, 26, [](QPainter& p, QPointF c) {
                Draw(p,
                     FitText("PROOF", Font(40, QFont::Black, kCondensed),
                             QRectF(c.x() - 62, c.y() - 24, 124, 48)),
                     kBlue);
            });
        },
        [] {
            return RectStamp({"DO NOT", "DISTRIBUTE"}, kDarkRed, 6, 27);
        },
        [] { return RectStamp({"VOID"}, kRed, -12, 28); },
        [] {
            return ShieldBadge("SECURED", kGreen, [](QPainter& p, QPointF c) {
                // ShieldBadge has already raised the centre by 14; adding 6 leaves the tick 8
                // above the middle of the shield.
                StrokeCheck(p, c + QPointF(0, 6), 80, Qt::white, 16);
            });
        },
    };
}

// ---- Business --------------------------------------------------------------------------------

std::vector<Picture> BusinessPictures() {
    // The captureless entries refer to nothing local to this function, so the list can outlive the
    // call that made it.
    return {
        [] { return GoldSeal("PREMIUM", "QUALITY", "★", kNavy); },
        [] {
            return Rosette({"BEST", "SELLER"}, kRed);
        },
        [] { return GoldSeal("MONEY BACK", "GUARANTEE", "100%", kDarkRed); },
        [] {
            // An isometric cube of three faces.
            return Logo("COMPANY", kNavy, [](QPainter& p, QPointF c) {
                // The outer corners form a regular hexagon of radius 84, with 0.866 standing for
                // cos 30°, so the side corners are 72.7 from the centre line. The three faces meet
                // at `c`, the near corner of the cube, and a light top with a dark right side
                // gives the depth.
                const double r = 84;
                const QPointF top(c.x(), c.y() - r), ur(c.x() + r * 0.866, c.y() - r / 2),
                    lr(c.x() + r * 0.866, c.y() + r / 2), bottom(c.x(), c.y() + r),
                    ll(c.x() - r * 0.866, c.y() + r / 2), ul(c.x() - r * 0.866, c.y() - r / 2);
                Draw(p, Polygon({top, ur, c, ul}), QColor(0x4f, 0xc3, 0xf7));
                Draw(p, Polygon({ul, c, bottom, ll}), QColor(0x1e, 0x88, 0xe5));
                Draw(p, Polygon({c, ur, lr, bottom}), QColor(0x0d, 0x47, 0xa1));
            });
        },
        [] {
            return Logo("GROWTH", QColor(0x1b, 0x5e, 0x20), [](QPainter& p, QPointF c) {
                const QColor shades[] = {QColor(0xa5, 0xd6, 0xa7), QColor(0x66, 0xbb, 0x6a),
                                         QColor(0x2e, 0x7d, 0x32)};
                // The bars are 50, 90 and 130 high and stand on one base line at c.y + 80, so the
                // height is subtracted to find the top. They start 56 apart and are 44 wide,
                // leaving gaps of 12.
                for (int i = 0; i < 3; ++i) {
                    const double h = 50 + 40 * i;
                    Draw(p, RoundRect(QRectF(c.x() - 80 + 56 * i, c.y() + 80 - h, 44, h), 5),
                         shades[i]);
                }
                QPainterPath arrow;
                arrow.moveTo(c + QPointF(-92, 40));
                arrow.lineTo(c + QPointF(-30, -10));
                arrow.lineTo(c + QPointF(10, 10));
                arrow.lineTo(c + QPointF(78, -62));
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(kOrange, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPath(arrow);
                // The head is a separate triangle that covers the end of the line at (78, -62). If
                // that last point moves, the head has to move with it.
                Draw(p, Polygon({c + QPointF(96, -82), c + QPointF(58, -72), c + QPointF(88, -44)}),
                     kOrange);
            });
        },
        [] {
            return Logo("BRAND", QColor(0x45, 0x27, 0xa0), [](QPainter& p, QPointF c) {
                const QColor colours[] = {QColor(233, 30, 99, 190), QColor(33, 150, 243, 190),
                                          QColor(255, 193, 7, 190)};
                for (int i = 0; i < 3; ++i) {
                    // The angles are -90, 30 and 150 degrees: one circle at the top and two below.
                    // Centres 34 from the middle with radius 54 make the circles overlap, and the
                    // alpha of 190 lets the colours mix there. Adding 6 to y evens out the mark,
                    // which then reaches 82 above `c` and 77 below.
                    const double a = (-90 + 120 * i) * kPi / 180;
                    Draw(p, Circle(c + QPointF(34 * std::cos(a), 34 * std::sin(a) + 6), 54),
                         colours[i]);
                }
            });
        },
        [] { return Rosette({"CERTIFIED"}, kBlue, true); },
        [] { return Banner("TOP RATED", kRed, 5); },
        [] {
            return Logo("GLOBAL", kTeal, [](QPainter& p, QPointF c) {
                const QPainterPath globe = Circle(c, 88);
                QRadialGradient g(c + QPointF(-30, -30), 130);
                g.setColorAt(0, QColor(0x80, 0xde, 0xea));
                g.setColorAt(1, QColor(0x00, 0x83, 0x8f));
                Draw(p, globe, g);
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(QColor(255, 255, 255, 210), 3));
                // Ellipses of full height and reduced width, 30.8 and 66 to either side, look like
                // meridians on a ball.
                for (double k : {0.35, 0.75}) p.drawEllipse(c, 88 * k, 88);
                p.drawLine(c + QPointF(0, -88), c + QPointF(0, 88));
                for (double y : {-44.0, 0.0, 44.0}) {
                    // Half the chord at height y, by Pythagoras, so the parallels end on the rim:
                    // 88 at the middle and 76.2 at 44 above and below.
                    const double half = std::sqrt(88 * 88 - y * y);
                    p.drawLine(c + QPointF(-half, y), c + QPointF(half, y));
                }
                // The rim is drawn last to cover the ends of the lines.
                p.drawEllipse(c, 88, 88);
            });
        },
        [] {
            return ShieldBadge("OFFICIAL", kNavy, [](QPainter& p, QPointF c) {
                Draw(p, Star(c, 5, 56, 23),
                     Vertical(QRectF(c.x(), c.y() - 56, 1, 112), kGoldLight, kGold));
            });
        },
        [] { return Tag({"SALE"}, kRed, -14); },
        [] {
            return Logo("ECO", QColor(0x2e, 0x7d, 0x32), [](QPainter& p, QPointF c) {
                QPainterPath leaf;
                // Two curves run from the stalk end at (-70, 70) to the tip at (84, -84) and back.
                // The vein starts a little outside the leaf and stops short of the tip.
                leaf.moveTo(c + QPointF(-70, 70));
                leaf.cubicTo(c + QPointF(-90, -40), c + QPointF(0, -90), c + QPointF(84, -84));
                leaf.cubicTo(c + QPointF(90, 0), c + QPointF(30, 80), c + QPointF(-70, 70));
                Draw(p, leaf,
                     Vertical(leaf.boundingRect(), QColor(0x9c, 0xcc, 0x65),
                              QColor(0x33, 0x69, 0x1e)));
                QPainterPath vein;
                vein.moveTo(c + QPointF(-76, 80));
                vein.cubicTo(c + QPointF(-30, 20), c + QPointF(20, -30), c + QPointF(70, -70));
                Draw(p, vein, Qt::NoBrush,
                     QPen(QColor(255, 255, 255, 200), 5, Qt::SolidLine, Qt::RoundCap));
            });
        },
        [] { return Banner("EXCLUSIVE", QColor(0x6a, 0x1b, 0x9a), 0); },
        [] {
            return Logo(
                "LUXURY", QColor(0x4a, 0x35, 0x10),
                [](QPainter& p, QPointF c) {
                    const QPointF a(c.x() - 90, c.y() - 30), b(c.x() - 50, c.y() - 74),
                        d(c.x() + 50, c.y() - 74), e(c.x() + 90, c.y() - 30), f(c.x(), c.y() + 84);
                    // The whole outline is filled first, so a fine seam between two facets shows
                    // gem colour and not the background. The six facets then cover it, sharing the
                    // inner points at c.x - 24 and c.x + 24 on the line from `a` to `e`. Those
                    // points are written out in several facets and must be changed in all of them.
                    Draw(p, Polygon({a, b, d, e, f}), QColor(0x80, 0xde, 0xea));
                    Draw(p, Polygon({a, b, QPointF(c.x() - 24, c.y() - 30)}),
                         QColor(0xb2, 0xeb, 0xf2));
                    Draw(p,
                         Polygon({b, d, QPointF(c.x() + 24, c.y() - 30),
                                  QPointF(c.x() - 24, c.y() - 30)}),
                         QColor(0xe0, 0xf7, 0xfa));
                    Draw(p, Polygon({d, e, QPointF(c.x() + 24, c.y() - 30)}),
                         QColor(0x4d, 0xd0, 0xe1));
                    Draw(p, Polygon({a, QPointF(c.x() - 24, c.y() - 30), f}),
                         QColor(0x26, 0xc6, 0xda));
                    Draw(p,
                         Polygon(
                             {QPointF(c.x() - 24, c.y() - 30), QPointF(c.x() + 24, c.y() - 30), f}),
                         QColor(0x00, 0xac, 0xc1));
                    Draw(p, Polygon({QPointF(c.x() + 24, c.y() - 30), e, f}),
                         QColor(0x00, 0x83, 0x8f));
                },
                kBookSerif);
        },
        [] { return GoldSeal("SATISFACTION", "GUARANTEED", "100%", kGreen); },
    };
}

// ---- Feature ---------------------------------------------------------------------------------

std::vector<Picture> FeaturePictures() {
    // For pills without decoration: draws nothing and returns the pill less a margin. The entry
    // that uses it captures a copy, because it runs after this function has returned and a
    // reference would dangle.
    const auto plain = [](QPainter&, const QRectF& r) { return r.adjusted(24, 14, -24, -14); };
    return {
        [] { return Burst({"NEW"}, kRed); },
        [] {
            return Pill("HOT", kOrange, 220, [](QPainter& p, const QRectF& r) {
                const QPainterPath flame = Flame(QPointF(r.left() + 52, r.center().y()), 58);
                Draw(p, flame,
                     Vertical(flame.boundingRect(), QColor(0xff, 0xeb, 0x3b),
                              QColor(0xd8, 0x43, 0x15)));
                // The flame is centred 52 from the left and reaches at most 29 to either side, so
                // text from 86 on stays clear of it. On a pill 220 wide the box is 104 by 52 and
                // ends 30 before the right edge.
                return QRectF(r.left() + 86, r.top() + 14, r.width() - 116, r.height() - 28);
            });
        },
        [] {
            const int W = 300, H = 220;
            QImage img = Canvas(W, H);
            {
                QPainter p(&img);
                Smooth(p);
                const QRectF r(40, 40, 220, 140);
                Draw(p, RoundRect(r, 18),
                     Vertical(r, QColor(0x37, 0x47, 0x4f), QColor(0x10, 0x15, 0x18)),
                     QPen(QColor(0xb0, 0xbe, 0xc5), 4));
                // The gradient is spread over the whole plate, y from 40 to 180, while the letters
                // have the part from 64 to 156, so they show its middle range and not the two end
                // colours.
                Draw(p, FitText("HD", Font(120, QFont::Black, kSans), r.adjusted(28, 24, -28, -24)),
                     Vertical(r, Qt::white, QColor(0xb0, 0xbe, 0xc5)));
                Gloss(p, RoundRect(r, 18), r, 50);
            }
            DropShadow(img, 3, 5, 8, 110);
            return img;
        },
        [] {
            const int W = 320, H = 240;
            QImage img = Canvas(W, H);
            {
                QPainter p(&img);
                Smooth(p);
                const QRectF r(30, 40, 260, 160);
                Draw(p, RoundRect(r, 16), Vertical(r, QColor(0x21, 0x21, 0x21), Qt::black),
                     QPen(kGold, 4));
                // Here the gradient covers just the height of the text box, 54 to 146, so it runs
                // its full range from light to dark gold there. The second line starts at 152,
                // below that box.
                Draw(p, FitText("4K", Font(120, QFont::Black, kSans), QRectF(50, 54, 220, 92)),
                     Vertical(QRectF(50, 54, 1, 92), kGoldLight, kGold));
                Draw(p,
                     FitText("ULTRA HD", Font(40, QFont::Bold, kCondensed),
                             QRectF(60, 152, 200, 34)),
                     Qt::white);
            }
            DropShadow(img, 3, 5, 8, 110);
            return img;
        },
        [] { return Tag({"FREE"}, kGreen, 12); },
        [] {
            return Pill("LIVE", QColor(0xe5, 0x39, 0x35), 210, [](QPainter& p, const QRectF& r) {
                const QPointF dot(r.left() + 44, r.center().y());
                Draw(p, Circle(dot, 17), Qt::white);
                Draw(p, Circle(dot, 10), QColor(0xe5, 0x39, 0x35));
                // The dot ends at 44 + 17 = 61 from the left, so the word starts at 72 and has 210
                // - 100 = 110 in width.
                return QRectF(r.left() + 72, r.top() + 16, r.width() - 100, r.height() - 32);
            });
        },
        [] { return Banner("BEST CHOICE", kTeal, 3); },
        [] { return GoldSeal("LIMITED", "EDITION", "★", kDarkRed); },
        [] { return Tag({"BONUS"}, QColor(0x8e, 0x24, 0xaa), -10); },
        [] {
            const int S = 300;
            QImage img = Canvas(S, S);
            {
                QPainter p(&img);
                Smooth(p);
                // The disc is moved down by 20 to make room for the crown: it spans y = 60 to 280.
                const QPointF c(S / 2.0, S / 2.0 + 20);
                const QPainterPath disc = Circle(c, 110);
                Draw(p, disc,
                     Vertical(QRectF(c.x(), c.y() - 110, 1, 220), QColor(0x42, 0x42, 0x42),
                              QColor(0x10, 0x10, 0x10)),
                     QPen(kGold, 6));
                Draw(p, Circle(c, 96), Qt::NoBrush, QPen(kGoldDark, 2));
                // The offset comes to -118, which puts the crown's centre at y = 52. At 120 wide
                // it is 74.4 high and ends near y = 89, so it overlaps the top of the disc by
                // about 29 and looks as if it rests on it. The top ball reaches up to about y = 8.
                Crown(p, c + QPointF(0, -150 + 20 + 12), 120, kGold);
                Draw(p,
                     FitText("VIP", Font(90, QFont::Black, kBookSerif),
                             QRectF(c.x() - 80, c.y() - 30, 160, 80)),
                     Vertical(QRectF(c.x(), c.y() - 30, 1, 80), kGoldLight, kGold));
                Gloss(p, disc, disc.boundingRect(), 45);
            }
            DropShadow(img, 3, 5, 8, 110);
            return img;
        },
        [] {
            return Pill(
                "TRENDING", QColor(0x1e, 0x88, 0xe5), 300, [](QPainter& p, const QRectF& r) {
                    QPainterPath arrow;
                    // The arrow is laid out from its lower left end, 14 below the middle, and
                    // climbs to 18 above it. Its head reaches 22 + 54 = 76 from the left, which is
                    // why the text box starts at 78.
                    const QPointF o(r.left() + 22, r.center().y() + 14);
                    arrow.moveTo(o);
                    arrow.lineTo(o + QPointF(16, -14));
                    arrow.lineTo(o + QPointF(28, -4));
                    arrow.lineTo(o + QPointF(46, -24));
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.drawPath(arrow);
                    Draw(
                        p,
                        Polygon({o + QPointF(54, -32), o + QPointF(34, -30), o + QPointF(52, -12)}),
                        Qt::white);
                    return QRectF(r.left() + 78, r.top() + 18, r.width() - 104, r.height() - 36);
                });
        },
        [plain] { return Pill("BETA", QColor(0x5e, 0x35, 0xb1), 200, plain); },
        [] {
            return ShieldBadge("PRO", QColor(0x26, 0x32, 0x38), [](QPainter& p, QPointF c) {
                Draw(p, Star(c, 5, 58, 24),
                     Vertical(QRectF(c.x(), c.y() - 58, 1, 116), kGoldLight, kGold));
            });
        },
        [] {
            return Burst({"SPECIAL", "OFFER"}, QColor(0xff, 0x8f, 0x00), Qt::white, 24);
        },
        [] {
            return Pill(
                "SUBSCRIBE", QColor(0xd3, 0x2f, 0x2f), 310, [](QPainter& p, const QRectF& r) {
                    // The white plate is 44 high and set 18 from the top, which centres it in the
                    // pill of 80. The triangle on it takes the colour of the pill, so it seems cut
                    // out; a new pill colour has to be set in both places.
                    const QRectF play(r.left() + 20, r.top() + 18, 56, 44);
                    Draw(p, RoundRect(play, 12), Qt::white);
                    Draw(p,
                         Polygon({play.center() + QPointF(-9, -12), play.center() + QPointF(14, 0),
                                  play.center() + QPointF(-9, 12)}),
                         QColor(0xd3, 0x2f, 0x2f));
                    return QRectF(r.left() + 88, r.top() + 18, r.width() - 112, r.height() - 36);
                });
        },
    };
}

}  // namespace clipart

// The animated clip art: labels that blink, tickers that scroll, things that spin, pulse,
// bounce, fill up and sparkle. Each animation is drawn frame by frame with its own delays and
// loops seamlessly.
#include <QStringList>
#include <cmath>

#include "clipart_catalogue.h"
#include "clipart_paint.h"

namespace clipart {
namespace {

// Builds a list of animations as callables. Calling one runs a frame loop that gives each frame a
// fresh canvas and painter, hands them to a drawing lambda and collects the image with its delay.
// The lambdas work out their picture from the frame index or the loop position alone, so frames
// share no state and a frame can be understood by itself. The templates and factories cover the
// patterns that recur (blinking, scrolling, turning, pulsing, bouncing, filling), while one-off
// pictures are written inline where the list is put together. The list is in a fixed order,
// numbered by the section comments.
const QColor kTeal(0x00, 0xac, 0xc1);
const QColor kBlue(0x1e, 0x88, 0xe5);
const QColor kGreen(0x43, 0xa0, 0x47);
const QColor kOrange(0xfb, 0x8c, 0x00);

// `count` frames of `w` x `h`, each drawn by `draw(p, t, i)` with t = i / count, all shown for
// `delay` hundredths of a second unless `delays` says otherwise.
template <class F>
std::vector<gif::Frame> Frames(int w, int h, int count, int delay, F draw,
                               const std::vector<int>& delays = {}) {
    // With a count of 10, t runs 0, 0.1 ... 0.9 and never reaches 1. A motion with period 1
    // therefore doesn't show its starting pose twice when the GIF goes back to frame 0.
    std::vector<gif::Frame> out;
    for (int i = 0; i < count; ++i) {
        QImage img = Canvas(w, h);
        {
            // The inner scope ends the painter before the image is stored, so no painter is still
            // active on the image while it is being copied.
            QPainter p(&img);
            Smooth(p);
            draw(p, double(i) / count, i);
        }
        // A list shorter than `count` is allowed: frames past its end fall back to `delay`.
        // Entries beyond `count` are ignored.
        out.push_back({img, i < int(delays.size()) ? delays[size_t(i)] : delay});
    }
    return out;
}

// Periodic in t with period 1, so callers may add a phase or multiply t by a whole number and
// still end where they began. For example, Wave(0.25) is 0.5 and Wave(1.25) is 0.5 too.
double Wave(double t) { return 0.5 - 0.5 * std::cos(2 * kPi * t); }  // 0 -> 1 -> 0 over a loop

// ---- labels ----------------------------------------------------------------------------------

// A rounded label with a dot that blinks: on for longer than off.
Animation BlinkDot(const QString& word, const QColor& back, const QColor& dot) {
    // Captured by value because the lambda runs after this function has returned and its reference
    // parameters may be gone. The other factories do the same.
    return [=] {
        // Both frames have an entry in the delay list below, so the 60 given here takes no effect:
        // the lit frame lasts 0.7 s and the dark one 0.4 s.
        return Frames(
            200, 90, 2, 60,
            [=](QPainter& p, double, int i) {
                const QRectF r(8, 14, 184, 62);
                Draw(p, RoundRect(r, 14), Vertical(r, back.lighter(130), back), QPen(Qt::white, 3));
                if (i == 0) {
                    Draw(p, Circle(QPointF(44, 45), 16), Ball(QPointF(44, 45), 16, dot),
                         QPen(dot.darker(140), 1.5));
                }
                Draw(p, FitText(word, Font(40, QFont::Black, kCondensed), QRectF(72, 26, 108, 38)),
                     Qt::white);
            },
            {70, 40});
    };
}

// A word that flashes between two colour sets.
Animation BlinkWord(const QString& word, const QColor& a, const QColor& b) {
    return [=] {
        return Frames(220, 100, 4, 25, [=](QPainter& p, double, int i) {
            // The colours swap on odd frames. The frame count has to stay even, or the last and
            // first frames would look alike and one flash would last twice as long. Four frames of
            // 25 make two flashes a second.
            const QColor back = i % 2 ? b : a, ink = i % 2 ? a : b;
            const QRectF r(10, 12, 200, 76);
            Draw(p, RoundRect(r, 10), back, QPen(ink, 5));
            Draw(p, FitText(word, Font(56, QFont::Black, kCondensed), r.adjusted(16, 10, -16, -10)),
                 ink);
        });
    };
}

// A neon sign that flickers on.
Animation Neon(const QString& word, const QColor& glow) {
    return [=] {
        return Frames(240, 110, 6, 12,
                      [=](QPainter& p, double, int i) {
                          // Frames 1 and 3 are the dark ones. Their delays, 8 and 6, are the
                          // shortest in the list, which makes them read as a flicker before the
                          // long lit hold of 90 on frame 4.
                          const bool on = i != 1 && i != 3;
                          const QRectF r(8, 8, 224, 94);
                          Draw(p, RoundRect(r, 16), QColor(0x12, 0x14, 0x18),
                               QPen(QColor(0x45, 0x4b, 0x56), 4));
                          const QPainterPath text = FitText(word, Font(60, QFont::Bold, kSans),
                                                            r.adjusted(24, 16, -24, -16));
                          if (on) {
                              // Three translucent strokes, 12, 8 and 4 wide, lie over each other,
                              // so the colour builds up towards the letter outline and thins out
                              // away from it. The bright 3-wide line goes on last, on top of the
                              // glow.
                              for (int k = 3; k >= 1; --k)
                                  Draw(p, text, Qt::NoBrush,
                                       QPen(QColor(glow.red(), glow.green(), glow.blue(), 60),
                                            4.0 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                              Draw(p, text, Qt::NoBrush, QPen(glow.lighter(160), 3));
                          } else {
                              Draw(p, text, Qt::NoBrush, QPen(glow.darker(250), 3));
                          }
                      },
                      {40, 8, 12, 6, 90, 20});
    };
}

// A bar with a fixed label at its left and words scrolling through the rest.
Animation Ticker(const QString& label, const QString& text, const QColor& colour) {
    return [=] {
        const QFont f = Font(28, QFont::Bold, kSans);
        // The text is measured with the same font and separator that are used to draw it. If
        // either differs from the drawing call below, the spacing between copies no longer fits
        // the words.
        QPainterPath probe;
        probe.addText(0, 0, f, text + "   •   ");
        // The bounding box covers only the glyph outlines, so the blanks after the bullet add
        // nothing to it. The extra 20 supplies the gap before the next copy.
        const double period = std::ceil(probe.boundingRect().width() + 20);
        const int step = 8;
        // The frame count follows from the text length so that the speed stays near 8 pixels a
        // frame. A period of 500 gives 62 frames of about 8.06 pixels each; the division rounds
        // down, so the real step is never below 8 unless the minimum of 2 frames applies.
        const int count = std::max(2, int(period / step));
        return Frames(360, 64, count, 5, [=](QPainter& p, double, int i) {
            const QRectF bar(2, 8, 356, 48);
            Draw(p, RoundRect(bar, 8), QColor(0x1c, 0x20, 0x26), QPen(colour, 2));
            p.save();
            // Keeps the words within the part of the bar to the right of the label, and off the
            // bar's border.
            p.setClipRect(QRectF(112, 10, 244, 44));
            // Dividing by `count` rather than moving by `step` makes the shift after a whole loop
            // exactly one period, so the copy that started one period further right ends up where
            // this one began.
            const double x = 112 + 6 - i * period / count;
            // Copies are laid one period apart until the right edge is passed. None is needed to
            // the left of x: at frame 0 x is 118 and the copy before it would end near 98, outside
            // the clip.
            for (double start = x; start < 360; start += period) {
                QPainterPath t;
                t.addText(start, 42, f, text + "   •   ");
                Draw(p, t, Qt::white);
            }
            // Drops the clip, which would otherwise cut away the label, as that lies almost wholly
            // to the left of 112. The label is painted after the words and covers the first 2
            // pixels of the clipped area, hiding the edge where the words vanish.
            p.restore();
            const QRectF tag(2, 8, 112, 48);
            Draw(p, RoundRect(tag, 8), Vertical(tag, colour.lighter(125), colour.darker(110)));
            Draw(p,
                 FitText(label, Font(26, QFont::Black, kCondensed), tag.adjusted(8, 10, -8, -10)),
                 Qt::white);
        });
    };
}

// ---- turning things --------------------------------------------------------------------------

// `shape(p, c)` drawn turning through `symmetry` degrees over the loop, which looks like a
// full turn for a shape of that symmetry.
template <class Shape>
Animation Spin(double symmetry, int count, Shape shape, int size = 160) {
    return [=] {
        return Frames(size, size, count, 6, [=](QPainter& p, double t, int) {
            // Moves the origin to the middle of the canvas so that the rotation turns the shape
            // about its own centre. Shapes passed in are therefore drawn around (0, 0) and use
            // negative coordinates.
            p.translate(size / 2.0, size / 2.0);
            // The angle per frame is symmetry / count: 72 degrees over 10 frames gives 7.2
            // degrees. The symmetry must match the shape's repeat angle, or the shape jumps when
            // the loop restarts.
            p.rotate(symmetry * t);
            shape(p, QPointF(0, 0));
        });
    };
}

void StarShape(QPainter& p, QPointF c) {
    const QPainterPath star = Star(c, 5, 70, 30);
    Draw(p, star, Vertical(star.boundingRect(), kGoldLight, kGold), QPen(kGoldDark, 3));
}

void GearShape(QPainter& p, QPointF c, const QColor& colour) {
    QPainterPath gear;
    // Ten teeth at 36 degrees each close the circle, which is why the gear is spun through 36
    // degrees. Changing the number of teeth means changing both angles.
    for (int i = 0; i < 10; ++i) {
        QPainterPath tooth;
        // The tooth reaches from 74 down to 44 units from the centre, well inside the disc of
        // radius 56, so that the two overlap and merge without a gap.
        tooth.addRoundedRect(QRectF(-11, -74, 22, 30), 4, 4);
        QTransform t;
        // Qt applies the later call to the points first: the tooth is turned about the origin and
        // then moved to c. In the other order the offset itself would be rotated.
        t.translate(c.x(), c.y());
        t.rotate(36 * i);
        gear.addPath(t.map(tooth));
    }
    gear.addEllipse(c, 56, 56);
    // Merging the overlapping teeth and disc first leaves a single outline; otherwise the pen
    // would also trace the edges inside the gear. The hole is cut afterwards.
    gear = gear.simplified().subtracted(Circle(c, 22));
    Draw(p, gear, Ball(c, 70, colour), QPen(colour.darker(160), 2));
}

// The word's box is 1.2 r by 0.6 r, so its corners lie about 0.67 r from c, inside the smaller
// star radius of 0.82 r. The word thus stays clear of the notches at whatever r is passed.
void BurstWord(QPainter& p, QPointF c, const QString& word, const QColor& colour, double r = 72) {
    const QPainterPath burst = Star(c, 16, r, r * 0.82);
    Draw(p, burst, Ball(c, r, colour), QPen(colour.darker(150), 2));
    Draw(p,
         FitText(word, Font(40, QFont::Black, kCondensed),
                 QRectF(c.x() - r * 0.6, c.y() - r * 0.3, r * 1.2, r * 0.6)),
         Qt::white);
}

Animation RingLoader(const QColor& colour) {
    return [=] {
        return Frames(120, 120, 12, 5, [=](QPainter& p, double t, int) {
            const QRectF r(18, 18, 84, 84);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colour.lighter(170), 12));
            p.drawEllipse(r);
            p.setPen(QPen(colour, 12, Qt::SolidLine, Qt::RoundCap));
            // drawArc counts in sixteenths of a degree, counter-clockwise from 3 o'clock. The
            // negative start makes the 110 degree arc travel clockwise: at t = 0.25 it starts at
            // -90 degrees, which is 6 o'clock.
            p.drawArc(r, int(-360 * 16 * t), 110 * 16);
        });
    };
}

Animation DotRing(const QColor& colour) {
    return [=] {
        return Frames(120, 120, 8, 8, [=](QPainter& p, double, int i) {
            for (int k = 0; k < 8; ++k) {
                // Dot 0 sits at the top, and since y grows downwards a rising k goes clockwise.
                const double a = (-90 + 45 * k) * kPi / 180;
                // How many frames ago dot k was the leading one. Adding 8 keeps the remainder from
                // going negative: for i = 0 and k = 1 the result is 7, the oldest. Age shrinks the
                // dot from radius 11 to 5.4 as well as fading it.
                const int age = (i - k + 8) % 8;
                // A GIF pixel is either there or not: the tail fades towards a light tint.
                const QColor c = Mix(colour, QColor(0xe0, 0xe4, 0xe8), age / 8.0);
                Draw(p,
                     Circle(QPointF(60 + 40 * std::cos(a), 60 + 40 * std::sin(a)), 11 - age * 0.8),
                     c);
            }
        });
    };
}

// ---- pulsing and bouncing --------------------------------------------------------------------

template <class Shape>
Animation Pulse(int count, double low, Shape shape, int w = 160, int h = 160) {
    return [=] {
        return Frames(w, h, count, 6, [=](QPainter& p, double t, int) {
            // Goes from `low` at t = 0 to 1 at t = 0.5 and back. Because the scale never exceeds
            // 1, the canvas only has to hold the shape at its drawn size.
            const double k = low + (1 - low) * Wave(t);
            // Translating before scaling keeps the centre of the canvas fixed, so the shape grows
            // evenly in all directions. Pen widths scale with it.
            p.translate(w / 2.0, h / 2.0);
            p.scale(k, k);
            shape(p, QPointF(0, 0));
        });
    };
}

void HeartShape(QPainter& p, QPointF c, const QColor& colour) {
    const QPainterPath heart = Heart(c, 140);
    Draw(p, heart, Ball(c, 70, colour), QPen(colour.darker(150), 3));
}

void ButtonShape(QPainter& p, QPointF c, const QString& word, const QColor& colour, double w) {
    // The corner radius of 30 used below is half the fixed height of 60, giving fully round ends.
    // A change of height needs a matching change of radius.
    const QRectF r(c.x() - w / 2, c.y() - 30, w, 60);
    Draw(p, RoundRect(r, 30), Vertical(r, colour.lighter(125), colour.darker(115)),
         QPen(Qt::white, 3));
    Draw(p, FitText(word, Font(36, QFont::Black, kCondensed), r.adjusted(20, 12, -20, -12)),
         Qt::white);
}

void ArrowShape(QPainter& p, QPointF c, double turn, const QColor& colour) {
    // Unlike the spinning shapes, this one sets its own position and angle, so it saves and
    // restores the painter and the caller can go on drawing in its own coordinates.
    p.save();
    p.translate(c);
    p.rotate(turn);
    // Drawn pointing down, with the tip at (0, 50). A positive turn is clockwise on screen, so 90
    // points left, 180 up and -90 right.
    const QPainterPath arrow =
        Polygon({QPointF(-22, -50), QPointF(22, -50), QPointF(22, 0), QPointF(46, 0),
                 QPointF(0, 50), QPointF(-46, 0), QPointF(-22, 0)});
    Draw(p, arrow, Vertical(arrow.boundingRect(), colour.lighter(130), colour.darker(110)),
         QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
}

// An arrow pointing `turn` degrees from down, bouncing towards where it points.
Animation BounceArrow(double turn, const QColor& colour) {
    return [=] {
        return Frames(140, 160, 10, 5, [=](QPainter& p, double t, int) {
            const double a = turn * kPi / 180;
            // The absolute value gives one hop per loop, from 0 to 18 and back to 0, with a sharp
            // change of direction at 0 that looks like a bounce instead of a smooth sway.
            const double d = 18 * std::abs(std::sin(kPi * t));
            // (-sin a, cos a) is the arrow's own direction: a turn of 0 gives (0, 1), downwards,
            // and -90 gives (1, 0), to the right. The offset thus runs along the arrow for
            // whatever turn is passed.
            ArrowShape(p, QPointF(70 - std::sin(a) * d, 80 + std::cos(a) * d - 0), turn, colour);
        });
    };
}

// ---- meters ----------------------------------------------------------------------------------

Animation Equalizer(bool rainbow) {
    return [=] {
        return Frames(180, 140, 12, 7, [=](QPainter& p, double t, int) {
            for (int b = 0; b < 7; ++b) {
                // The multiplier is 1, 2 or 3, and being whole it brings each bar back to its
                // starting level at the end of the loop. The 0.17 offset keeps bars with the same
                // multiplier from moving together.
                const double level = 0.25 + 0.75 * Wave(t * (b % 3 + 1) + b * 0.17);
                // The level lies between 0.25 and 1, so a bar shows from 3 cells (2.75 rounded) to
                // 8 and is never empty.
                const int cells = int(std::lround(1 + level * 7));
                for (int k = 0; k < cells; ++k) {
                    QColor c = rainbow ? QColor::fromHsv((b * 45) % 360, 200, 240) : kTeal;
                    // In the plain version the cells with index 6 and 7, the top two of a full
                    // bar, change colour like an overload zone.
                    if (!rainbow && k >= 6) c = kOrange;
                    p.fillRect(QRectF(14 + b * 23, 122 - k * 14, 18, 10), c);
                }
            }
        });
    };
}

Animation ProgressBar(const QString& word, const QColor& colour, bool percent) {
    return [=] {
        return Frames(
            260, 90, 11, 12,
            [=](QPainter& p, double, int i) {
                // Taken from the index because t would stop at 10/11: eleven frames divided by 10
                // include both 0 and exactly 1. The delays hold the empty bar for 0.3 s and the
                // full one for 0.8 s.
                const double f = i / 10.0;
                const QRectF bar(10, 44, 240, 38);
                Draw(p, RoundRect(bar, 19), QColor(0x26, 0x2b, 0x33), QPen(Qt::white, 3));
                // At 0 the filling would have no width, so nothing is drawn instead of a
                // degenerate rounded rectangle.
                if (f > 0)
                    Draw(p,
                         RoundRect(QRectF(bar.left() + 5, bar.top() + 5, (bar.width() - 10) * f,
                                          bar.height() - 10),
                                   14),
                         Vertical(bar, colour.lighter(140), colour));
                // With `percent` set, `word` is not used and callers may pass an empty string.
                const QString label = percent ? QString::number(int(f * 100)) + " %" : word;
                Draw(p, FitText(label, Font(36, QFont::Black, kCondensed), QRectF(10, 4, 240, 34)),
                     colour, QPen(Qt::white, 2));
            },
            {30, 12, 12, 12, 12, 12, 12, 12, 12, 12, 80});
    };
}

}  // namespace

std::vector<Animation> AnimatedPictures() {
    // The position in this list is what the section numbers below count, starting from 1 and
    // ending at 73. Adding or removing an entry in the middle shifts the numbers of those after
    // it.
    std::vector<Animation> a;
    // 1-6: blinking labels.
    a.push_back(BlinkDot("REC", QColor(0x26, 0x2b, 0x33), kCherry));
    a.push_back(BlinkDot("LIVE", kCherry, Qt::white));
    a.push_back(BlinkWord("ON AIR", kCherry, Qt::white));
    a.push_back([] {
        return Frames(160, 160, 4, 25, [](QPainter& p, double, int i) {
            BurstWord(p, QPointF(80, 80), "NEW", i % 2 ? kOrange : kCherry);
        });
    });
    a.push_back(BlinkWord("HOT", kOrange, QColor(0xff, 0xeb, 0x3b)));
    a.push_back(BlinkWord("SALE", QColor(0xd3, 0x2f, 0x2f), kGoldLight));
    // 7-12: tickers.
    a.push_back(Ticker("BREAKING", "NEWS UPDATE EVERY HOUR", kCherry));
    a.push_back(Ticker("CHANNEL", "SUBSCRIBE NOW FOR MORE VIDEOS", QColor(0xd3, 0x2f, 0x2f)));
    a.push_back(Ticker("OFFER", "SPECIAL OFFER - TODAY ONLY", kOrange));
    a.push_back(Ticker("HELLO", "WELCOME TO OUR CHANNEL", kTeal));
    a.push_back(Ticker("THANKS", "THANK YOU FOR WATCHING", kBlue));
    a.push_back(Ticker("FOLLOW", "FOLLOW US FOR DAILY UPDATES", QColor(0x8e, 0x24, 0xaa)));
    // 13-21: turning.
    a.push_back(Spin(72, 10, StarShape));
    // 36 degrees matches the gear's ten teeth. Over 8 frames each step is 4.5 degrees.
    a.push_back(
        Spin(36, 8, [](QPainter& p, QPointF c) { GearShape(p, c, QColor(0x90, 0xa4, 0xae)); }));
    // The word has no rotational symmetry, so this one needs the full 360 degrees, and 24 frames
    // to keep the steps down to 15 degrees.
    a.push_back(Spin(360, 24, [](QPainter& p, QPointF c) { BurstWord(p, c, "SALE", kCherry); }));
    a.push_back(RingLoader(kBlue));
    a.push_back(RingLoader(kGreen));
    a.push_back(RingLoader(kOrange));
    a.push_back([] {
        return Frames(160, 160, 16, 5, [](QPainter& p, double t, int) {
            // The cosine is the visible width of a turning disc, and its sign tells which side
            // faces the viewer. That sign also picks the colour and the character below.
            const double k = std::cos(2 * kPi * t);
            p.translate(80, 80);
            // At a quarter turn the width would drop to zero and the coin would disappear. The
            // floor of 0.06 leaves a sliver about 8 pixels wide out of 132.
            p.scale(std::max(0.06, std::abs(k)), 1);
            const QPainterPath coin = Circle(QPointF(0, 0), 66);
            Draw(p, coin, Ball(QPointF(0, 0), 66, k >= 0 ? kGold : kGoldDark.lighter(120)),
                 QPen(kGoldDark, 4));
            Draw(p, Circle(QPointF(0, 0), 52), Qt::NoBrush, QPen(kGoldLight, 3));
            Draw(p,
                 FitText(k >= 0 ? "$" : "★", Font(70, QFont::Black, kSans),
                         QRectF(-34, -38, 68, 76)),
                 kGoldDark);
        });
    });
    a.push_back(Spin(90, 9, [](QPainter& p, QPointF c) {
        const QColor colours[] = {kCherry, kBlue, kGreen, QColor(0xff, 0xca, 0x28)};
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.rotate(90 * i);
            // Each blade is two triangles sharing the edge from the centre to (46, -34); the
            // darker one makes it look folded. The fixed points assume that c is the origin.
            Draw(p, Polygon({c, QPointF(0, -70), QPointF(46, -34)}), colours[i]);
            Draw(p, Polygon({c, QPointF(46, -34), QPointF(0, -24)}), colours[i].darker(130));
            p.restore();
        }
        Draw(p, Circle(c, 8), Qt::white, QPen(kInk, 2));
    }));
    a.push_back(Spin(60, 8, [](QPainter& p, QPointF c) {
        p.setPen(QPen(QColor(0x4f, 0xc3, 0xf7), 9, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 6; ++i) {
            p.save();
            // Six arms 60 degrees apart, matching the angle the flake is spun through. Each is a
            // stem with two side branches that start at its middle.
            p.rotate(60 * i);
            p.drawLine(c, QPointF(0, -66));
            p.drawLine(QPointF(0, -36), QPointF(-18, -54));
            p.drawLine(QPointF(0, -36), QPointF(18, -54));
            p.restore();
        }
    }));
    // 22-29: pulsing.
    a.push_back(Pulse(10, 0.78, [](QPainter& p, QPointF c) { HeartShape(p, c, kCherry); }));
    a.push_back(Pulse(8, 0.7, [](QPainter& p, QPointF c) { HeartShape(p, c, kPink); }));
    a.push_back(Pulse(10, 0.75, StarShape));
    a.push_back([] {
        return Frames(160, 160, 12, 6, [](QPainter& p, double t, int) {
            const QPointF c(80, 80);
            for (double phase : {0.0, 0.5}) {
                // The second ring runs half a loop ahead and wraps to 0 at the end. While its
                // radius grows from 26 towards 74 its alpha falls from 200 towards 0, so the jump
                // back to the small radius happens when the ring is almost invisible.
                const double f = std::fmod(t + phase, 1.0);
                QColor ring = kCherry;
                ring.setAlpha(int(200 * (1 - f)));
                Draw(p, Circle(c, 26 + 48 * f), Qt::NoBrush, QPen(ring, 6));
            }
            Draw(p, Circle(c, 24), Ball(c, 24, kCherry), QPen(Qt::white, 3));
        });
    });
    a.push_back(Pulse(
        10, 0.85,
        [](QPainter& p, QPointF c) {
            // The button is 170 wide at full scale, which fits the 220 canvas passed below; the
            // default canvas of 160 would cut it off. The same holds for the 220 wide button after
            // it, on 260.
            ButtonShape(p, c, "  LIKE", kPink, 170);
            Draw(p, Heart(c + QPointF(-48, 2), 30), Qt::white);
        },
        220, 110));
    a.push_back(Pulse(
        10, 0.85,
        [](QPainter& p, QPointF c) {
            ButtonShape(p, c, "SUBSCRIBE", QColor(0xd3, 0x2f, 0x2f), 220);
        },
        260, 110));
    a.push_back([] {
        return Frames(160, 160, 14, 6, [](QPainter& p, double t, int) {
            for (int k = 0; k < 3; ++k) {
                // Three rings a third of a loop apart. At t = 0.5 the last has 0.5 + 0.67 wrapped
                // to 0.17, which puts it at radius 21 with alpha 191.
                const double f = std::fmod(t + k / 3.0, 1.0);
                QColor ring = kTeal;
                ring.setAlpha(int(230 * (1 - f)));
                Draw(p, Circle(QPointF(80, 80), 10 + 66 * f), Qt::NoBrush, QPen(ring, 5));
            }
            Draw(p, Circle(QPointF(80, 80), 10), kTeal);
        });
    });
    a.push_back(Pulse(
        8, 0.8, [](QPainter& p, QPointF c) { BurstWord(p, c, "NEW", QColor(0x1e, 0x88, 0xe5)); }));
    // 30-33: bouncing.
    a.push_back(BounceArrow(0, kGreen));
    // A turn of -90 makes the arrow point to the right and bounce in that direction.
    a.push_back(BounceArrow(-90, kBlue));
    a.push_back([] {
        return Frames(140, 180, 12, 5, [](QPainter& p, double t, int) {
            const double h = std::abs(std::sin(kPi * t));
            // The centre of the ball: 120 on the floor and 20 at the top. Its lowest point, y +
            // 30, therefore rests at 150 when h is 0.
            const double y = 150 - 30 - 100 * h;
            // Flattens the ball only near the floor: h = 0 gives 0.85 and h = 0.15 gives 1, so the
            // change starts without a jump.
            const double squash = h < 0.15 ? 1.0 - (0.15 - h) * 1.0 : 1.0;
            QPainterPath shadow;
            // Drawn before the painter is moved, so the shadow stays on the floor. It narrows from
            // a half-width of 26 to 16 as the ball rises.
            shadow.addEllipse(QPointF(70, 162), 26 - 10 * h, 6);
            Draw(p, shadow, QColor(0, 0, 0, 90));
            // The origin goes to the ball's lowest point rather than its centre, so squashing
            // leaves the point of contact where it is. The width grows by the inverse factor,
            // about 1.18 at the floor.
            p.translate(70, y + 30);
            p.scale(1 / squash, squash);
            Draw(p, Circle(QPointF(0, -30), 30), Ball(QPointF(0, -30), 30, kCherry));
        });
    });
    a.push_back([] {
        return Frames(270, 120, 10, 5, [](QPainter& p, double t, int) {
            ButtonShape(p, QPointF(182, 60), "CLICK HERE", kOrange, 166);
            // The arrow's tip moves from x = 86 to 100, just touching the button, whose left edge
            // is at 99. The arrow is painted second and so stays on top.
            const double d = 14 * std::abs(std::sin(kPi * t));
            ArrowShape(p, QPointF(36 + d, 60), -90, kBlue);
        });
    });
    // 34-43: meters and instruments.
    a.push_back(Equalizer(false));
    a.push_back(Equalizer(true));
    a.push_back([] {
        return Frames(160, 160, 16, 6, [](QPainter& p, double t, int) {
            const QPointF c(80, 80);
            Draw(p, Circle(c, 72), QColor(0x0b, 0x2a, 0x1a), QPen(QColor(0x4c, 0xaf, 0x50), 4));
            p.setPen(QPen(QColor(0x4c, 0xaf, 0x50, 140), 2));
            p.setBrush(Qt::NoBrush);
            for (double r : {24.0, 48.0}) p.drawEllipse(c, r, r);
            p.drawLine(c + QPointF(-70, 0), c + QPointF(70, 0));
            p.drawLine(c + QPointF(0, -70), c + QPointF(0, 70));
            const double a = 360 * t;
            // Conical gradients run counter-clockwise, so the negated angle turns the bright edge
            // clockwise. The stops fade out over 0.18 of a turn, about 65 degrees, on the side the
            // beam has just left.
            QConicalGradient sweep(c, -a);
            sweep.setColorAt(0, QColor(0x69, 0xf0, 0xae, 220));
            sweep.setColorAt(0.18, QColor(0x69, 0xf0, 0xae, 0));
            sweep.setColorAt(1, QColor(0x69, 0xf0, 0xae, 0));
            Draw(p, Circle(c, 68), sweep);
            const QPointF blip(c.x() + 30, c.y() - 34);
            const double since = std::fmod(t - 0.13 + 1, 1.0);
            Draw(p, Circle(blip, 6), QColor(0xb9, 0xf6, 0xca, int(255 * (1 - since))));
        });
    });
    a.push_back([] {
        return Frames(160, 160, 12, 25, [](QPainter& p, double t, int) {
            const QPointF c(80, 80);
            Draw(p, Circle(c, 70), Qt::white, QPen(kInk, 8));
            p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 12; ++i) {
                const double a = i * kPi / 6;
                p.drawLine(c + QPointF(54 * std::cos(a), 54 * std::sin(a)),
                           c + QPointF(62 * std::cos(a), 62 * std::sin(a)));
            }
            // Angle 0 points to 3 o'clock, so 90 degrees are taken off to count from 12. The
            // minute hand makes one turn while the hour hand moves 30 degrees on from 2 o'clock:
            // at t = 0.25 the clock reads 2:15.
            const double m = (t * 360 - 90) * kPi / 180, h = (t * 30 + 60 - 90) * kPi / 180;
            p.setPen(QPen(kInk, 8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c, c + QPointF(32 * std::cos(h), 32 * std::sin(h)));
            p.setPen(QPen(kCherry, 5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c, c + QPointF(50 * std::cos(m), 50 * std::sin(m)));
            Draw(p, Circle(c, 6), kCherry);
        });
    });
    a.push_back([] {
        return Frames(
            140, 180, 10, 15,
            [](QPainter& p, double, int i) {
                // The origin is the neck of the glass, so the turn below pivots about its middle.
                p.translate(70, 90);
                // Frames 8 and 9 show the glass at 60 and 120 degrees. The 180 degree position
                // needs no frame of its own: a turned glass with its sand on top is what frame 0
                // shows.
                if (i >= 8) p.rotate((i - 7) * 60.0);
                // Reaches 1 at frame 7 and is capped there, so the sand stays put while the glass
                // turns.
                const double f = std::min(1.0, i / 7.0);
                const QColor wood(0x8d, 0x6e, 0x63), sand(0xff, 0xca, 0x28);
                const QPainterPath glass =
                    Polygon({QPointF(-44, -66), QPointF(44, -66), QPointF(6, 0), QPointF(44, 66),
                             QPointF(-44, 66), QPointF(-6, 0)});
                Draw(p, glass, QColor(0xe1, 0xf5, 0xfe, 200), QPen(QColor(0x90, 0xa4, 0xae), 3));
                p.save();
                // The sand is drawn as a plain rectangle, triangle and strip, and this clip gives
                // it the shape of the glass. It has to be lifted again before the wooden ends,
                // which lie outside the glass.
                p.setClipPath(glass);
                // The surface sinks from -60 to -2 while the lower edge stays at the neck, y = 0.
                p.fillRect(QRectF(-50, -60 + 58 * f, 100, 60 - 58 * f), sand);
                // The tip of the heap rises from 66, where the triangle is flat and shows nothing,
                // to 16.
                Draw(p, Polygon({QPointF(-44, 66), QPointF(44, 66), QPointF(0, 66 - 50 * f)}),
                     sand);
                if (i < 8) p.fillRect(QRectF(-2, 0, 4, 66), sand);
                p.restore();
                Draw(p, RoundRect(QRectF(-54, -80, 108, 14), 5), wood);
                Draw(p, RoundRect(QRectF(-54, 66, 108, 14), 5), wood);
            },
            {15, 15, 15, 15, 15, 15, 15, 30, 8, 8});
    });
    a.push_back(ProgressBar("LOADING", kBlue, false));
    a.push_back(ProgressBar("", kGreen, true));
    a.push_back([] {
        return Frames(200, 110, 5, 35,
                      [](QPainter& p, double, int i) {
                          const QRectF body(14, 20, 160, 72);
                          Draw(p, RoundRect(body, 12), QColor(0x26, 0x2b, 0x33),
                               QPen(Qt::white, 5));
                          Draw(p, RoundRect(QRectF(174, 42, 14, 28), 4), Qt::white);
                          // Frame i shows i cells, from an empty battery to a full one with four.
                          // A lone cell is drawn red as a low-charge warning.
                          for (int k = 0; k < i; ++k)
                              Draw(p, RoundRect(QRectF(26 + k * 36, 32, 28, 48), 4),
                                   k == 0 && i == 1 ? kCherry : kGreen);
                          // The bolt appears only on the full frame, which also has the longest
                          // delay, 80.
                          if (i == 4)
                              Draw(p,
                                   Polygon({QPointF(100, 24), QPointF(78, 60), QPointF(96, 60),
                                            QPointF(86, 88), QPointF(112, 50), QPointF(94, 50)}),
                                   QColor(0xff, 0xeb, 0x3b), QPen(kInk, 2));
                      },
                      {35, 35, 35, 35, 80});
    });
    a.push_back([] {
        return Frames(180, 150, 4, 30,
                      [](QPainter& p, double, int i) {
                          const QPointF c(90, 128);
                          for (int k = 0; k < 3; ++k) {
                              // Radii of 40, 74 and 108. With a pen 16 wide the spacing of 34
                              // leaves gaps of 18 between the arcs.
                              const double r = 40 + k * 34;
                              p.setPen(QPen(k < i ? kBlue : QColor(0xb0, 0xbe, 0xc5, 160), 16,
                                            Qt::SolidLine, Qt::RoundCap));
                              // Starts at 45 degrees and spans 90, both in sixteenths, which
                              // centres the arc on straight up.
                              p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16,
                                        90 * 16);
                          }
                          Draw(p, Circle(c, 14), kBlue);
                      },
                      {30, 30, 30, 70});
    });
    a.push_back([] {
        return Frames(240, 110, 20, 5, [](QPainter& p, double t, int) {
            Draw(p, RoundRect(QRectF(4, 4, 232, 102), 12), QColor(0x0b, 0x14, 0x10),
                 QPen(QColor(0x2e, 0x7d, 0x32), 3));
            // One beat drawn once, its bright head moving along.
            auto beat = [](double x) {
                const double u = std::fmod(x, 120.0);
                if (u < 40) return 0.0;
                if (u < 50) return -(u - 40) * 1.5;
                if (u < 58) return -15 + (u - 50) * 7.5;
                if (u < 66) return 45 - (u - 58) * 8.5;
                if (u < 72) return -23 + (u - 66) * 3.8;
                return 0.0;
            };
            const double head = 8 + 224 * t;
            for (double x = 8; x < 232; x += 2) {
                // The distance from x back to the head, wrapped round the 224 wide trace. With the
                // head at 8, the point x = 230 has age 2, so the tail carries on at the right edge
                // when the head starts again at the left.
                const double age = std::fmod(head - x + 224, 224.0);
                QColor c(0x69, 0xf0, 0xae);
                // The tail is gone about 159 pixels behind the head, which leaves a dark stretch
                // in front of it. Because alpha differs from place to place, the line is drawn in
                // pieces 2 pixels long.
                c.setAlpha(int(std::max(0.0, 255 - age * 1.6)));
                p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(x, 56 - beat(x)), QPointF(x + 2, 56 - beat(x + 2)));
            }
            Draw(p, Circle(QPointF(head, 56 - beat(head)), 5), Qt::white);
        });
    });
    // 44-48: celebration.
    for (const QColor& colour : {kPink, kGold})
        a.push_back([colour] {
            // The colour is captured by value at both levels because the loop's reference ends
            // long before the animation is drawn.
            return Frames(180, 180, 12, 6, [colour](QPainter& p, double t, int) {
                const QPointF c(90, 90);
                const double r = 20 + 66 * t;
                for (int i = 0; i < 16; ++i) {
                    const double ang = 2 * kPi * i / 16;
                    // The growing term pulls the rays downwards as the burst ages, as if the
                    // sparks were falling.
                    const QPointF dir(std::cos(ang), std::sin(ang) + 0.25 * t);
                    QColor ray = i % 2 ? colour : colour.lighter(140);
                    // Squaring t keeps the rays bright at first and drops them late: alpha is 191
                    // at t = 0.5 and 40 on the last frame.
                    ray.setAlpha(int(255 * (1 - t * t)));
                    p.setPen(QPen(ray, 4, Qt::SolidLine, Qt::RoundCap));
                    p.drawLine(c + dir * r * 0.55, c + dir * r);
                    Draw(p, Circle(c + dir * r, 4), ray);
                }
            });
        });
    a.push_back([] {
        return Frames(200, 160, 12, 8, [](QPainter& p, double t, int) {
            const QPointF at[] = {{40, 40}, {110, 30}, {170, 60}, {70, 110}, {150, 120}, {30, 130}};
            for (int i = 0; i < 6; ++i) {
                // An offset of a sixth of a loop per star makes them swell one after another, and
                // none shrinks below 0.3 of its size.
                const double k = 0.3 + 0.7 * Wave(t + i / 6.0);
                Draw(p, Star(at[i], 4, 24 * k, 5 * k), i % 2 ? kGoldLight : Qt::white,
                     QPen(kGold, 1.5));
            }
        });
    });
    a.push_back([] {
        return Frames(160, 160, 16, 8, [](QPainter& p, double t, int) {
            const QPointF c(80, 80);
            const QPainterPath globe = Circle(c, 70);
            Draw(
                p, globe,
                Vertical(QRectF(0, 10, 1, 140), QColor(0x1a, 0x23, 0x7e), QColor(0x39, 0x49, 0xab)),
                QPen(QColor(0xc5, 0xca, 0xe9), 4));
            p.save();
            p.setClipPath(globe);
            // Made anew with the same seed in each frame, since a flake must get the same values
            // every time. The number and order of draws per flake matter: an extra one would
            // change all the flakes after it.
            Random rnd(3);
            for (int i = 0; i < 26; ++i) {
                const double x = rnd.range(10, 150), y0 = rnd.range(0, 160),
                             speed = rnd.range(1, 2) > 1.5 ? 2 : 1;
                // The speed is a whole number, 1 or 2, so each flake falls a whole number of 160
                // pixel heights per loop: y0 = 100 at speed 2 and t = 0.5 is back at 100. The wrap
                // from 160 to 0 is hidden, as the globe only covers 10 to 150.
                const double y = std::fmod(y0 + 160 * t * speed, 160.0);
                Draw(p,
                     Circle(QPointF(x + 4 * std::sin(2 * kPi * (t + i * 0.1)), y),
                            rnd.range(2, 4.5)),
                     Qt::white);
            }
            p.restore();
        });
    });
    a.push_back(Spin(90, 10, [](QPainter& p, QPointF c) {
        p.scale(1, 1);
        Draw(p, Star(c, 4, 70, 12), kGoldLight, QPen(kGold, 2));
        Draw(p, Star(c, 4, 36, 8, -45), Qt::white);
    }));
    // 49-51: words.
    a.push_back([] {
        // The index of the frame picks the word, so the list and the frame count of 4 must change
        // together.
        const QStringList words{"3", "2", "1", "GO!"};
        return Frames(
            160, 160, 4, 100,
            [words](QPainter& p, double, int i) {
                const QColor colour = i == 3 ? kGreen : kCherry;
                Draw(p, Circle(QPointF(80, 80), 70), Ball(QPointF(80, 80), 70, colour),
                     QPen(Qt::white, 5));
                Draw(p,
                     FitText(words[i], Font(90, QFont::Black, kCondensed), QRectF(30, 34, 100, 92)),
                     Qt::white);
            },
            {100, 100, 100, 120});
    });
    a.push_back([] {
        const QString word = "HELLO!";
        // One frame for each letter, then four more for the finished word. The first of those,
        // index 6 here, waits 0.4 s.
        std::vector<int> delays(size_t(word.size() + 4), 14);
        delays[size_t(word.size())] = 40;
        return Frames(
            260, 100, int(word.size()) + 4, 14,
            [word](QPainter& p, double, int i) {
                Draw(p, RoundRect(QRectF(4, 14, 252, 72), 10), QColor(0x26, 0x2b, 0x33),
                     QPen(kTeal, 3));
                const int shown = std::min(int(word.size()), i + 1);
                const QFont f = Font(44, QFont::Bold, QStringLiteral("DejaVu Sans Mono"));
                QPainterPath text;
                text.addText(24, 66, f, word.left(shown));
                Draw(p, text, Qt::white);
                // 27.5 is the assumed advance of one letter, which works only with a fixed-width
                // font. It has to be changed together with the font or its size, or the cursor
                // drifts away from the text.
                const double x = 24 + shown * 27.5;
                // The cursor stays on while letters appear, then blinks: on in frames 6 and 8, off
                // in 7 and 9.
                if (i < int(word.size()) || i % 2 == 0) p.fillRect(QRectF(x + 2, 30, 5, 42), kTeal);
            },
            delays);
    });
    a.push_back([] {
        return Frames(220, 120, 12, 8, [](QPainter& p, double t, int) {
            // The gradient is 220 wide and moves 440 over the loop. That is two whole repeats, so
            // the colours end up where they started.
            QLinearGradient g(QPointF(-220 + 440 * t, 0), QPointF(440 * t, 0));
            g.setSpread(QGradient::RepeatSpread);
            for (int k = 0; k <= 6; ++k)
                g.setColorAt(k / 6.0, QColor::fromHsv((k * 60) % 360, 220, 255));
            Draw(p, FitText("WOW!", Font(90, QFont::Black, kCondensed), QRectF(10, 10, 200, 100)),
                 g, QPen(Qt::white, 3));
        });
    });
    // 52-57: moving things.
    a.push_back([] {
        return Frames(200, 170, 10, 6, [](QPainter& p, double t, int) {
            // The origin is the point the bell hangs from, so it swings about its top by up to 16
            // degrees either way.
            p.translate(100, 16);
            p.rotate(16 * std::sin(2 * kPi * t));
            QPainterPath bell;
            bell.moveTo(0, 10);
            bell.cubicTo(40, 10, 44, 60, 46, 100);
            bell.cubicTo(48, 118, 64, 124, 66, 132);
            bell.lineTo(-66, 132);
            bell.cubicTo(-64, 124, -48, 118, -46, 100);
            bell.cubicTo(-44, 60, -40, 10, 0, 10);
            // Follows the same sine 0.6 radians later, so the clapper isn't in step with the bell.
            // It is drawn first so that the bell covers its upper part.
            Draw(p, Circle(QPointF(16 * std::sin(2 * kPi * t - 0.6), 138), 12), kGoldDark);
            Draw(p, bell, Ball(QPointF(0, 70), 80, kGold), QPen(kGoldDark, 2));
            Draw(p, Circle(QPointF(0, 6), 9), Qt::NoBrush, QPen(kGoldDark, 4));
        });
    });
    a.push_back([] {
        return Frames(200, 160, 12, 6, [](QPainter& p, double t, int) {
            p.setPen(QPen(QColor(0x79, 0x55, 0x48), 7, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(22, 14), QPointF(22, 156));
            // A teal banner with a gold star, rippling from the pole outwards.
            auto lift = [t](double x) {
                return 8 * std::sin(2 * kPi * (t - x / 150.0)) * (x / 150.0);
            };
            for (int x = 0; x < 150; x += 3) {
                const double shade = 0.82 + 0.18 * std::cos(2 * kPi * (t - x / 150.0));
                const QColor c =
                    QColor::fromRgbF(float(0.0 * shade), float(0.67 * shade), float(0.76 * shade));
                // Strips are placed every 3 pixels but are 3.5 wide, and the overlap hides gaps
                // between neighbours.
                p.fillRect(QRectF(26 + x, 20 + lift(x), 3.5, 90), c);
            }
            // The star's centre at x = 100 is 74 from the cloth's start at 26, so it rises and
            // falls with the strip behind it.
            Draw(p, Star(QPointF(100, 65 + lift(74)), 5, 26, 11), kGoldLight, QPen(kGoldDark, 1.5));
        });
    });
    a.push_back([] {
        return Frames(140, 180, 16, 6, [](QPainter& p, double t, int) {
            // The fixed seed gives each bubble the same place, size and phase in every frame. The
            // three draws below must keep their order.
            Random rnd(9);
            for (int i = 0; i < 9; ++i) {
                const double x = rnd.range(20, 120), r = rnd.range(6, 16), phase = rnd.unit();
                const double f = std::fmod(t + phase, 1.0);
                // Doubling f gives two whole sideways swings per rise, so x is the same at the
                // bottom as it was at the top.
                const QPointF c(x + 6 * std::sin(2 * kPi * (f * 2 + phase)), 170 - 160 * f);
                Draw(p, Circle(c, r), QColor(0x81, 0xd4, 0xfa, 170),
                     QPen(QColor(0x03, 0x9b, 0xe5), 3));
                Draw(p, Circle(c + QPointF(-r * 0.35, -r * 0.35), r * 0.25),
                     QColor(255, 255, 255, 220));
            }
        });
    });
    a.push_back([] {
        return Frames(160, 160, 12, 6, [](QPainter& p, double t, int) {
            const QPointF c(80, 80);
            for (int k = 0; k < 3; ++k) {
                p.save();
                p.translate(c);
                // An ellipse repeats after 180 degrees, so three orbits 60 degrees apart are
                // evenly spread.
                p.rotate(60 * k);
                p.setPen(QPen(kTeal, 3));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QPointF(0, 0), 70, 24);
                // The particles are a third of an orbit apart and each completes one orbit per
                // loop. Their positions are worked out in the rotated coordinates, which keeps
                // them on their own ellipse.
                const double a = 2 * kPi * (t + k / 3.0);
                Draw(p, Circle(QPointF(70 * std::cos(a), 24 * std::sin(a)), 8),
                     Ball(QPointF(0, 0), 8, kBlue));
                p.restore();
            }
            Draw(p, Circle(c, 16), Ball(c, 16, kCherry));
        });
    });
    a.push_back([] {
        return Frames(160, 160, 8, 6, [](QPainter& p, double t, int) {
            const QPointF c(80, 92);
            for (int k = 0; k < 2; ++k) {
                // Two beams on opposite sides, turning clockwise. Each fades out over a tenth of a
                // turn, 36 degrees.
                const double a = 360 * t + 180 * k;
                QConicalGradient beam(c, -a);
                beam.setColorAt(0, QColor(255, 82, 82, 200));
                beam.setColorAt(0.1, QColor(255, 82, 82, 0));
                beam.setColorAt(1, QColor(255, 82, 82, 0));
                Draw(p, Circle(c, 76), beam);
            }
            Draw(p, RoundRect(QRectF(40, 120, 80, 20), 5), QColor(0x45, 0x5a, 0x64));
            QPainterPath dome;
            dome.moveTo(48, 122);
            dome.lineTo(48, 90);
            // Starts at the left, at (48, 90) where the line before it ended, and goes clockwise
            // over the top to (112, 90). A positive sweep would run underneath instead.
            dome.arcTo(QRectF(48, 58, 64, 64), 180, -180);
            dome.lineTo(112, 122);
            dome.closeSubpath();
            Draw(p, dome, Ball(c, 40, kCherry), QPen(kCherry.darker(150), 2));
        });
    });
    a.push_back([] {
        return Frames(160, 160, 12, 8, [](QPainter& p, double t, int) {
            const QPointF c(80, 80);
            const QPainterPath globe = Circle(c, 70);
            Draw(p, globe, Ball(c, 70, QColor(0x02, 0x88, 0xd1)));
            p.save();
            p.setClipPath(globe);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 255, 255, 200), 3));
            for (int k = 0; k < 4; ++k) {
                // In one loop a meridian moves only a quarter of the way, to where the next one
                // started. The four lines are alike, so the globe seems to go on turning with a
                // quarter of the frames.
                const double phase = std::fmod(t / 4 + k / 4.0, 1.0);
                const double w = 70 * std::cos(kPi * (phase - 0.5));
                // The half pixel keeps a meridian seen edge-on, where w is 0, from becoming an
                // ellipse without width.
                p.drawEllipse(c, std::abs(w) * 1.0 + 0.5, 70);
            }
            for (double y : {-35.0, 0.0, 35.0}) {
                // Half the chord at height y, so each parallel ends on the rim: at 35 above or
                // below the middle it is about 60.6.
                const double half = std::sqrt(70 * 70 - y * y);
                p.drawLine(c + QPointF(-half, y), c + QPointF(half, y));
            }
            // The clip is lifted before the rim is drawn, as it would cut off the outer half of
            // the stroke.
            p.restore();
            Draw(p, globe, Qt::NoBrush, QPen(QColor(0xb3, 0xe5, 0xfc), 3));
        });
    });
    // 58-59: dot loaders.
    a.push_back([] {
        return Frames(160, 80, 9, 9, [](QPainter& p, double, int i) {
            for (int k = 0; k < 3; ++k) {
                // Integer division lights each dot for three frames in a row, about 0.27 s.
                const bool lit = (i / 3) == k;
                Draw(p, Circle(QPointF(40 + 40 * k, 40), lit ? 16 : 11),
                     lit ? kBlue : kBlue.lighter(160));
            }
        });
    });
    a.push_back([] {
        return Frames(160, 90, 12, 5, [](QPainter& p, double t, int) {
            for (int k = 0; k < 3; ++k) {
                // The negative half of the sine is cut to 0, so each dot rests for half the loop
                // between hops. The dots follow each other 0.15 of a loop apart.
                const double h = std::max(0.0, std::sin(2 * kPi * (t - k * 0.15)));
                Draw(p, Circle(QPointF(40 + 40 * k, 62 - 30 * h), 13),
                     Ball(QPointF(40 + 40 * k, 62 - 30 * h), 13, kPink));
            }
        });
    });
    // 60-64.
    a.push_back(Spin(30, 8, [](QPainter& p, QPointF c) {
        // Twelve rays 30 degrees apart, the same angle the sun is spun through. Their bases start
        // at 46, leaving a gap round the disc of radius 40.
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.rotate(30 * i);
            Draw(p, Polygon({QPointF(-9, -46), QPointF(0, -74), QPointF(9, -46)}),
                 QColor(0xff, 0xb3, 0x00));
            p.restore();
        }
        Draw(p, Circle(c, 40), Ball(c, 40, QColor(0xff, 0xd5, 0x4f)),
             QPen(QColor(0xff, 0xa0, 0x00), 3));
    }));
    a.push_back([] {
        return Frames(120, 170, 8, 7, [](QPainter& p, double t, int) {
            // The tip sways once per loop while the height changes twice, so the two movements
            // don't look tied together. Both are whole cycles and come back to the start.
            const double sway = 14 * std::sin(2 * kPi * t),
                         stretch = 1 + 0.14 * std::sin(4 * kPi * t + 0.7);
            // From the large outer flame to the small inner one, at sizes 1, 0.72 and 0.44, so
            // that later layers lie on top. All three share the base point, and the inner tips
            // sway further, by 1 + layer.
            for (int layer = 0; layer < 3; ++layer) {
                const double s = 1.0 - layer * 0.28;
                const double h = 140 * s * stretch, w = 46 * s;
                const QPointF base(60, 160);
                QPainterPath f;
                f.moveTo(base);
                f.cubicTo(base + QPointF(-w * 1.4, -h * 0.2), base + QPointF(-w * 0.6, -h * 0.7),
                          base + QPointF(sway * (1 + layer), -h));
                f.cubicTo(base + QPointF(w * 0.7, -h * 0.65), base + QPointF(w * 1.4, -h * 0.2),
                          base);
                const QColor colours[] = {QColor(0xff, 0x57, 0x22), QColor(0xff, 0x98, 0x00),
                                          QColor(0xff, 0xeb, 0x3b)};
                Draw(p, f, colours[layer]);
            }
        });
    });
    a.push_back([] {
        return Frames(160, 180, 16, 6, [](QPainter& p, double t, int) {
            Random rnd(4);
            for (int i = 0; i < 6; ++i) {
                const double x = rnd.range(30, 130), size = rnd.range(22, 40), phase = rnd.unit();
                const double f = std::fmod(t + phase, 1.0);
                QColor c = i % 2 ? kCherry : kPink;
                // Fully opaque until f is about 0.55, then fading out towards the top: at f = 0.8
                // alpha is 112.
                c.setAlpha(int(255 * std::min(1.0, (1 - f) * 2.2)));
                const QPointF at(x + 10 * std::sin(2 * kPi * (f + phase)), 160 - 120 * f);
                Draw(p, Heart(at, size), c);
            }
        });
    });
    a.push_back(Spin(60, 10, [](QPainter& p, QPointF c) {
        const QPainterPath hex = RegularPolygon(c, 6, 70);
        Draw(p, hex,
             Vertical(hex.boundingRect(), QColor(0x4d, 0xd0, 0xe1), QColor(0x00, 0x60, 0x64)),
             QPen(Qt::white, 4));
        Draw(p, RegularPolygon(c, 6, 40), Qt::NoBrush, QPen(Qt::white, 6));
    }));
    a.push_back([] {
        return Frames(
            200, 160, 8, 5,
            [](QPainter& p, double, int i) {
                // One angle for each of the 8 frames; with more frames than entries the lookup
                // would run past the end. The zeros at the end and the start give a short rest
                // between shakes.
                const double shake[] = {0, -8, 8, -6, 6, -3, 0, 0};
                p.translate(100, 80);
                p.rotate(shake[i]);
                const QPainterPath tag = RoundRect(QRectF(-76, -40, 152, 80), 16);
                Draw(p, tag,
                     Vertical(QRectF(0, -40, 1, 80), kCherry.lighter(130), kCherry.darker(110)),
                     QPen(Qt::white, 4));
                Draw(p,
                     FitText("NEW", Font(60, QFont::Black, kCondensed), QRectF(-56, -26, 112, 52)),
                     Qt::white);
            },
            {});
    });
    // 65-67.
    a.push_back(Ticker("LIVE", "LIVE NOW - JOIN THE STREAM", kCherry));
    a.push_back(Neon("OPEN", QColor(0xff, 0x40, 0x81)));
    a.push_back(BounceArrow(180, kOrange));
    // 68-73.
    a.push_back(BounceArrow(90, QColor(0x8e, 0x24, 0xaa)));
    a.push_back(DotRing(QColor(0x54, 0x6e, 0x7a)));
    a.push_back(DotRing(kTeal));
    a.push_back(Spin(20, 8, [](QPainter& p, QPointF c) {
        const QPainterPath pleats = Seal(c, 18, 72, 62);
        Draw(p, pleats, QColor(0x1e, 0x88, 0xe5).darker(115));
        Draw(p, Circle(c, 56), Ball(c, 56, kBlue));
        Draw(p, Circle(c, 44), Qt::white);
        Draw(p, FitText("BEST", Font(36, QFont::Black, kCondensed), QRectF(-34, -16, 68, 32)),
             kBlue.darker(130));
    }));
    a.push_back([] {
        return Frames(220, 100, 6, 8, [](QPainter& p, double, int i) {
            for (int k = 0; k < 4; ++k) {
                // Frames since chevron k was lit, with 6 added to keep the remainder positive.
                // Alpha goes 255, 185, 115 and then stays at 40. As there are six frames for four
                // chevrons, the trail dies down before the first lights up again.
                const int lit = (i + 6 - k) % 6;
                QColor c = kGreen;
                c.setAlpha(lit < 3 ? 255 - lit * 70 : 40);
                p.setPen(QPen(c, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                const double x = 30 + k * 44;
                p.drawPolyline(QPolygonF({QPointF(x, 22), QPointF(x + 28, 50), QPointF(x, 78)}));
            }
        });
    });
    a.push_back([] {
        return Frames(180, 160, 10, 6, [](QPainter& p, double t, int) {
            const QRectF r(20, 40, 130, 90);
            Draw(p, RoundRect(r, 8), Qt::white, QPen(QColor(0x90, 0xa4, 0xae), 4));
            p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            // The flap runs from the two upper corners, set in by 6, to a point at x = 85, the
            // middle of the envelope.
            p.drawPolyline(QPolygonF(
                {r.topLeft() + QPointF(6, 6), QPointF(85, 92), r.topRight() + QPointF(-6, 6)}));
            // Badge size and height both peak at t = 0.5, where the radius is 24 and the badge is
            // 8 pixels up. The digit follows the height but keeps its size.
            const double k = 0.85 + 0.15 * Wave(t), lift = 8 * std::abs(std::sin(kPi * t));
            const QPointF badge(146, 44 - lift);
            Draw(p, Circle(badge, 24 * k), Ball(badge, 24, kCherry), QPen(Qt::white, 3));
            Draw(p,
                 FitText("1", Font(30, QFont::Black, kSans),
                         QRectF(badge.x() - 12, badge.y() - 14, 24, 28)),
                 Qt::white);
        });
    });
    return a;
}

}  // namespace clipart

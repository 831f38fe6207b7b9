// One palette and painted artwork for every window of the suite.
#include "ui/skin/skin.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <cmath>

namespace skin {

// Supplies the shared look and window behaviour of the program's Qt widgets: gradient grounds,
// glyphs drawn as lines and shapes, buttons, slider parts, a dialog palette with style sheets, and
// the sizing and placing of windows. The widgets paint themselves from their current state, and
// the buttons leave their symbols to PaintGlyph, which scales one set of unit coordinates to the
// rectangle it gets. SkinDialog keeps the size it was designed for and, when scrolling is switched
// on and the screen is too small, moves its controls onto a scrolled page as it is shown. The
// picture and screen helpers at the end are plain geometry.
void PaintBackground(QPainter& p, const QRect& rect) {
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, kBackgroundTop);
    g.setColorAt(1, kBackgroundBottom);
    p.fillRect(rect, g);
}

namespace {

// Closed, so the same path serves for filling and for an outline with three joined corners; the
// flip glyphs use it both ways.
QPainterPath Triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

// A loudspeaker body facing right, centred a little left of `c`.
QPainterPath Speaker(QPointF c, qreal h) {
    // The unit h is the glyph's half size from PaintGlyph. The body ends at 0.05 h right of the
    // centre, which leaves the right half free for the sound waves or the mute cross.
    QPainterPath path;
    path.moveTo(c.x() - h * 1.0, c.y() - h * 0.35);
    path.lineTo(c.x() - h * 0.5, c.y() - h * 0.35);
    path.lineTo(c.x() + h * 0.05, c.y() - h * 0.85);
    path.lineTo(c.x() + h * 0.05, c.y() + h * 0.85);
    path.lineTo(c.x() - h * 0.5, c.y() + h * 0.35);
    path.lineTo(c.x() - h * 1.0, c.y() + h * 0.35);
    path.closeSubpath();
    return path;
}

}  // namespace

void PaintGlyph(QPainter& p, Glyph glyph, const QRectF& r, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, so a glyph keeps its proportions and sits centred in an
    // oblong rectangle.
    const qreal s = std::min(r.width(), r.height());
    const QPointF c = r.center();
    // The stroke is an eleventh of the size but at least 1.4 pixels, so small glyphs stay
    // readable: a size of 12 would give 1.09 and gets 1.4, a size of 60 gets 5.45.
    const qreal w = std::max<qreal>(1.4, s / 11);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The unit of all shapes below: for a size of 60 it is 19.2 pixels. The furthest shapes reach
    // 1.4 units, which is 0.448 of the size, and half a stroke of s / 11 brings them to about
    // 0.494, just inside the rectangle.
    const qreal h = s * 0.32;
    // Maps unit coordinates around the centre to painter coordinates, with y growing downwards:
    // pt(0, -1) is the top. Cases that need a filled shape set the brush themselves, and the
    // restore at the end drops it again.
    const auto pt = [&](qreal dx, qreal dy) { return QPointF(c.x() + dx * h, c.y() + dy * h); };
    switch (glyph) {
        case Glyph::Play:
            p.fillPath(Triangle(pt(-0.7, -1), pt(1, 0), pt(-0.7, 1)), color);
            break;
        case Glyph::Pause:
            // The bars cover -0.8 to -0.25 and 0.25 to 0.8 units, so they lie evenly around the
            // centre with a gap of half a unit.
            p.fillRect(QRectF(c.x() - h * 0.8, c.y() - h, h * 0.55, 2 * h), color);
            p.fillRect(QRectF(c.x() + h * 0.25, c.y() - h, h * 0.55, 2 * h), color);
            break;
        case Glyph::Stop:
            p.fillRect(QRectF(c.x() - h * 0.8, c.y() - h * 0.8, 1.6 * h, 1.6 * h), color);
            break;
        case Glyph::Add:
            p.drawLine(pt(-1, 0), pt(1, 0));
            p.drawLine(pt(0, -1), pt(0, 1));
            break;
        case Glyph::Remove: {
            // A waste bin.
            p.drawLine(pt(-1, -0.7), pt(1, -0.7));
            p.drawLine(pt(-0.3, -0.7), pt(-0.3, -1));
            p.drawLine(pt(-0.3, -1), pt(0.3, -1));
            p.drawLine(pt(0.3, -1), pt(0.3, -0.7));
            QPainterPath bin;
            // The path is left unclosed, so the bin has no line along its top; the lid is the
            // separate line above it.
            bin.moveTo(pt(-0.75, -0.45));
            bin.lineTo(pt(-0.6, 1));
            bin.lineTo(pt(0.6, 1));
            bin.lineTo(pt(0.75, -0.45));
            p.drawPath(bin);
            p.drawLine(pt(-0.2, -0.2), pt(-0.2, 0.7));
            p.drawLine(pt(0.2, -0.2), pt(0.2, 0.7));
            break;
        }
        case Glyph::Clear:
        case Glyph::Cancel:
            p.drawLine(pt(-0.85, -0.85), pt(0.85, 0.85));
            p.drawLine(pt(-0.85, 0.85), pt(0.85, -0.85));
            break;
        case Glyph::Ok:
            p.drawPolyline(QPolygonF({pt(-1, 0), pt(-0.2, 0.8), pt(1, -0.8)}));
            break;
        case Glyph::MenuArrow:
            p.fillPath(Triangle(pt(-0.6, -0.3), pt(0.6, -0.3), pt(0, 0.4)), color);
            break;
        case Glyph::Run: {
            p.drawEllipse(c, h * 1.4, h * 1.4);
            p.fillPath(Triangle(pt(-0.5, -0.8), pt(0.8, 0), pt(-0.5, 0.8)), color);
            break;
        }
        case Glyph::Snapshot: {
            p.drawRoundedRect(QRectF(pt(-1, -0.55), pt(1, 0.9)), h * 0.2, h * 0.2);
            p.drawLine(pt(-0.35, -0.55), pt(-0.2, -0.85));
            p.drawLine(pt(-0.2, -0.85), pt(0.3, -0.85));
            p.drawLine(pt(0.3, -0.85), pt(0.45, -0.55));
            p.drawEllipse(pt(0, 0.18), h * 0.4, h * 0.4);
            break;
        }
        case Glyph::Effect: {
            // A magic wand with a spark.
            p.drawLine(pt(-0.9, 0.9), pt(0.3, -0.3));
            QPainterPath star;
            const QPointF sc = pt(0.55, -0.55);
            for (int i = 0; i < 8; ++i) {
                const qreal a = i * M_PI / 4;
                // Eight points 45 degrees apart alternate between a long and a short radius, which
                // gives four spikes: even steps fall on 0, 90, 180 and 270 degrees, odd ones form
                // the notches between them.
                const qreal rr = (i % 2 == 0) ? h * 0.55 : h * 0.18;
                const QPointF q(sc.x() + rr * std::cos(a), sc.y() + rr * std::sin(a));
                if (i == 0)
                    star.moveTo(q);
                else
                    star.lineTo(q);
            }
            star.closeSubpath();
            p.fillPath(star, color);
            break;
        }
        case Glyph::Sound:
            p.fillPath(Speaker(c, h), color);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // Starting at -45 and sweeping 90 draws the quarter that faces right, away from the
            // loudspeaker.
            p.drawArc(QRectF(pt(-0.45, -0.6), pt(0.75, 0.6)), -45 * 16, 90 * 16);
            p.drawArc(QRectF(pt(-0.8, -1), pt(1.1, 1)), -45 * 16, 90 * 16);
            break;
        case Glyph::Mute:
            p.fillPath(Speaker(c, h), color);
            p.drawLine(pt(0.4, -0.4), pt(1.0, 0.4));
            p.drawLine(pt(0.4, 0.4), pt(1.0, -0.4));
            break;
        case Glyph::Text: {
            p.drawLine(pt(-0.9, -0.9), pt(0.9, -0.9));
            p.drawLine(pt(0, -0.9), pt(0, 1));
            p.drawLine(pt(-0.35, 1), pt(0.35, 1));
            break;
        }
        case Glyph::Image: {
            p.drawRoundedRect(QRectF(pt(-1, -0.8), pt(1, 0.8)), h * 0.12, h * 0.12);
            QPainterPath hills;
            hills.moveTo(pt(-0.85, 0.65));
            hills.lineTo(pt(-0.3, 0));
            hills.lineTo(pt(0.1, 0.4));
            hills.lineTo(pt(0.45, 0.1));
            hills.lineTo(pt(0.85, 0.65));
            hills.closeSubpath();
            p.fillPath(hills, color);
            p.setBrush(color);
            p.drawEllipse(pt(0.45, -0.4), h * 0.15, h * 0.15);
            break;
        }
        case Glyph::Shape:
            p.drawRect(QRectF(pt(-1, -0.2), pt(0.1, 0.9)));
            p.drawEllipse(pt(0.4, -0.35), h * 0.6, h * 0.6);
            break;
        case Glyph::Folder: {
            QPainterPath f;
            f.moveTo(pt(-1, -0.7));
            f.lineTo(pt(-0.35, -0.7));
            f.lineTo(pt(-0.15, -0.45));
            f.lineTo(pt(1, -0.45));
            f.lineTo(pt(1, 0.8));
            f.lineTo(pt(-1, 0.8));
            f.closeSubpath();
            p.drawPath(f);
            p.drawLine(pt(-1, -0.15), pt(1, -0.15));
            break;
        }
        case Glyph::Web:
            p.drawEllipse(c, h, h);
            p.drawEllipse(c, h * 0.42, h);
            p.drawLine(pt(-1, 0), pt(1, 0));
            break;
        case Glyph::Options: {
            // A cog: eight teeth around a ring.
            p.setPen(QPen(color, w * 1.6, Qt::SolidLine, Qt::FlatCap));
            for (int i = 0; i < 8; ++i) {
                const qreal a = i * M_PI / 4;
                p.drawLine(QPointF(c.x() + h * 0.6 * std::cos(a), c.y() + h * 0.6 * std::sin(a)),
                           QPointF(c.x() + h * 1.0 * std::cos(a), c.y() + h * 1.0 * std::sin(a)));
            }
            // Back to the common pen, or the ring and the hub would be drawn with the thick one.
            p.setPen(pen);
            p.drawEllipse(c, h * 0.62, h * 0.62);
            p.drawEllipse(c, h * 0.22, h * 0.22);
            break;
        }
        case Glyph::Info:
            p.drawEllipse(c, h, h);
            p.drawLine(pt(0, -0.1), pt(0, 0.55));
            p.setBrush(color);
            // The dot is sized from the stroke width instead of the unit, so it keeps matching the
            // stem where the minimum stroke applies.
            p.drawEllipse(pt(0, -0.45), w * 0.4, w * 0.4);
            break;
        case Glyph::Browse:
            for (qreal dx : {-0.6, 0.0, 0.6}) {
                p.setBrush(color);
                p.drawEllipse(pt(dx, 0), w * 0.5, w * 0.5);
            }
            break;
        case Glyph::Back:
            p.drawLine(pt(-0.9, 0), pt(0.9, 0));
            p.drawPolyline(QPolygonF({pt(-0.2, -0.7), pt(-0.9, 0), pt(-0.2, 0.7)}));
            break;
        case Glyph::Reset:
            // The arc runs anticlockwise from 60 to 340 degrees and leaves 80 degrees open on the
            // right. The arrow head sits at its 60-degree start and points into the gap.
            p.drawArc(QRectF(pt(-0.85, -0.85), pt(0.85, 0.85)), 60 * 16, 280 * 16);
            p.fillPath(Triangle(pt(0.2, -1.15), pt(0.75, -0.75), pt(0.15, -0.45)), color);
            break;
        case Glyph::FlipHorizontal:
            p.drawLine(pt(0, -1), pt(0, 1));
            // One half is filled and the other outlined, so that the pair reads as a picture and
            // its mirror image across the line.
            p.fillPath(Triangle(pt(-0.2, -0.6), pt(-1, 0), pt(-0.2, 0.6)), color);
            p.drawPath(Triangle(pt(0.2, -0.6), pt(1, 0), pt(0.2, 0.6)));
            break;
        case Glyph::FlipVertical:
            p.drawLine(pt(-1, 0), pt(1, 0));
            p.fillPath(Triangle(pt(-0.6, -0.2), pt(0, -1), pt(0.6, -0.2)), color);
            p.drawPath(Triangle(pt(-0.6, 0.2), pt(0, 1), pt(0.6, 0.2)));
            break;
        case Glyph::Tray: {
            p.drawRoundedRect(QRectF(pt(-1, -1), pt(1, 1)), h * 0.4, h * 0.4);
            p.fillPath(Triangle(pt(-0.3, -0.45), pt(0.5, 0), pt(-0.3, 0.45)), color);
            break;
        }
        case Glyph::Up:
            p.fillPath(Triangle(pt(-0.9, 0.5), pt(0, -0.6), pt(0.9, 0.5)), color);
            break;
        case Glyph::Down:
            p.fillPath(Triangle(pt(-0.9, -0.5), pt(0, 0.6), pt(0.9, -0.5)), color);
            break;
        case Glyph::Previous:
            p.fillPath(Triangle(pt(0.6, -0.9), pt(-0.6, 0), pt(0.6, 0.9)), color);
            p.drawLine(pt(-0.8, -0.9), pt(-0.8, 0.9));
            break;
        case Glyph::Next:
            p.fillPath(Triangle(pt(-0.6, -0.9), pt(0.6, 0), pt(-0.6, 0.9)), color);
            p.drawLine(pt(0.8, -0.9), pt(0.8, 0.9));
            break;
        case Glyph::Lock:
        case Glyph::Unlock: {
            // A padlock; its shackle lifted off one side when open.
            p.setBrush(color);
            p.drawRoundedRect(QRectF(pt(-0.85, -0.1), pt(0.85, 1.0)), h * 0.15, h * 0.15);
            p.setBrush(Qt::NoBrush);
            const qreal lift = glyph == Glyph::Unlock ? 0.4 : 0;
            QPainterPath shackle;
            shackle.moveTo(pt(-0.5, -0.1 - lift));
            shackle.lineTo(pt(-0.5, -0.45 - lift));
            // Sweeps from the left end over the top to the right end. The box is centred at -0.45
            // - lift, the height where the left leg stops, so the leg and the arc join without a
            // step.
            shackle.arcTo(QRectF(pt(-0.5, -0.95 - lift), pt(0.5, 0.05 - lift)), 180, -180);
            shackle.lineTo(pt(0.5, glyph == Glyph::Unlock ? -0.55 : -0.1));
            p.drawPath(shackle);
            break;
        }
        case Glyph::Eye:
        case Glyph::EyeHidden: {
            QPainterPath eye;
            eye.moveTo(pt(-1, 0));
            // A quadratic curve rises to half the height of its control point, so the lids peak at
            // 0.55 units and leave room for a pupil of radius 0.33.
            eye.quadTo(pt(0, -1.1), pt(1, 0));
            eye.quadTo(pt(0, 1.1), pt(-1, 0));
            p.drawPath(eye);
            if (glyph == Glyph::Eye) {
                p.setBrush(color);
                p.drawEllipse(c, h * 0.33, h * 0.33);
            } else {
                p.drawLine(pt(-0.9, 0.9), pt(0.9, -0.9));
            }
            break;
        }
        case Glyph::Italic:
            p.drawLine(pt(-0.1, -0.9), pt(0.7, -0.9));
            p.drawLine(pt(-0.7, 0.9), pt(0.1, 0.9));
            p.drawLine(pt(0.3, -0.9), pt(-0.3, 0.9));
            break;
        case Glyph::AlignLeft:
        case Glyph::AlignCenter:
        case Glyph::AlignRight: {
            // Shares of the full line width of 2 units: the long lines measure 2, the short ones
            // 1.2. A short line therefore starts at -1 when aligned left, at -0.2 when aligned
            // right and at -0.6 when centred.
            const qreal widths[] = {1.0, 0.6, 1.0, 0.6};
            for (int i = 0; i < 4; ++i) {
                const qreal len = 2 * widths[i];
                const qreal x0 = glyph == Glyph::AlignLeft    ? -1
                                 : glyph == Glyph::AlignRight ? 1 - len
                                                              : -len / 2;
                // The four lines fall at -0.8, -0.25, 0.3 and 0.85, close to even around the
                // centre.
                const qreal y = -0.8 + i * 0.55;
                p.drawLine(pt(x0, y), pt(x0 + len, y));
            }
            break;
        }
        case Glyph::Font: {
            // A capital A with a small a beside it.
            p.drawPolyline(QPolygonF({pt(-1, 0.9), pt(-0.4, -0.9), pt(0.2, 0.9)}));
            p.drawLine(pt(-0.75, 0.25), pt(-0.05, 0.25));
            p.drawEllipse(pt(0.65, 0.55), h * 0.32, h * 0.35);
            p.drawLine(pt(0.97, 0.15), pt(0.97, 0.9));
            break;
        }
        case Glyph::Dot:
            p.setBrush(color);
            p.drawEllipse(c, h * 0.45, h * 0.45);
            break;
        case Glyph::SwitchLeft:
        case Glyph::SwitchRight: {
            // A slide switch: a pill with its knob at one end.
            const QRectF pill(pt(-1.4, -0.75), pt(1.4, 0.75));
            p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            p.setBrush(color);
            const qreal side = glyph == Glyph::SwitchLeft ? -0.7 : 0.7;
            p.drawEllipse(pt(side, 0), h * 0.48, h * 0.48);
            break;
        }
        case Glyph::None:
            break;
    }
    p.restore();
}

// The caption is kept as the button's text, and an empty one makes paintEvent draw the glyph
// alone. The button takes no keyboard focus, so a click leaves the focus with the control that had
// it.
ImageButton::ImageButton(Glyph glyph, const QString& caption, QWidget* parent, bool primary)
    : QAbstractButton(parent), glyph_(glyph), primary_(primary) {
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

bool ImageButton::event(QEvent* e) {
    // A button without a caption gives assistive tools nothing to read, so its tooltip doubles as
    // the accessible name and follows each change of it. Buttons with a caption are left alone.
    if (e->type() == QEvent::ToolTipChange && text().isEmpty()) setAccessibleName(toolTip());
    return QAbstractButton::event(e);
}

void ImageButton::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void ImageButton::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = isEnabled();
    // A checked button is drawn as pressed for as long as it stays checked.
    const bool down = isDown() || isChecked();
    // A quarter of the height up to 5: a button 16 pixels high has r.height() = 15 and gets 3.75,
    // from 21 pixels on it is 5.
    const qreal radius = std::min<qreal>(5, r.height() / 4);

    // The condition groups as (enabled or current), so the current button keeps the full text
    // colour even while it is disabled.
    QColor fg = enabled || current_ ? kText : QColor(0x6a, 0x70, 0x7a);
    if (primary_ && enabled && !current_) fg = kOnAccent;
    // The order of the branches decides between the looks: current wins over toolbar, and a
    // primary button in the toolbar still gets the raised look of the last branch.
    if (current_) {
        // Sunk into the row with an accent rule below the caption.
        p.setPen(QPen(kAccent, 1));
        p.setBrush(QColor(0x1a, 0x1e, 0x23));
        p.drawRoundedRect(r, radius, radius);
        p.fillRect(QRectF(r.left() + radius, r.bottom() - 3, r.width() - 2 * radius, 2), kAccent);
    } else if (toolbar_ && !primary_) {
        // Flat in the strip; a soft plate shows on hover and press.
        if (enabled && (hover_ || down)) {
            p.setPen(QPen(QColor(0x4a, 0x52, 0x5e), 1));
            p.setBrush(down ? QColor(0x1a, 0x1e, 0x23) : QColor(0x36, 0x3d, 0x47));
            p.drawRoundedRect(r, radius, radius);
        }
        if (enabled && hover_) fg = kAccent.lighter(150);
    } else {
        QColor top, bottom;
        if (primary_) {
            top = kAccentTop;
            bottom = kAccentBottom;
        } else {
            top = QColor(0x45, 0x4c, 0x58);
            bottom = QColor(0x33, 0x39, 0x42);
        }
        // Disabled beats pressed, and pressed beats hover. Swapping the two ends of the gradient
        // when pressed puts the dark end on top, which makes the button look pushed in.
        if (!enabled) {
            top = bottom = QColor(0x2f, 0x34, 0x3b);
        } else if (down) {
            std::swap(top, bottom);
            top = top.darker(115);
            bottom = bottom.darker(115);
        } else if (hover_) {
            top = top.lighter(115);
            bottom = bottom.lighter(115);
        }
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        // The border is derived from the bottom shade after the state has changed it, so it
        // follows hover and press as well.
        p.setPen(QPen(enabled ? bottom.darker(140) : QColor(0x3a, 0x40, 0x48), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, radius, radius);
        if (enabled && !down) {
            // A one-pixel highlight along the top edge.
            p.setPen(QPen(QColor(255, 255, 255, primary_ ? 60 : 28), 1));
            p.drawLine(QPointF(r.left() + radius, r.top() + 1),
                       QPointF(r.right() - radius, r.top() + 1));
        }
    }

    // Glyph and caption move down by one pixel while pressed; the frame stays where it is.
    const QPointF shift = down ? QPointF(0, 1) : QPointF(0, 0);
    if (text().isEmpty()) {
        PaintGlyph(p, glyph_, r.translated(shift), fg);
        return;
    }
    QFont f = font();
    f.setFamily(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    // Measured on the rectangle that was cut by one pixel, so a button has to be at least 51 high
    // and at most 101 wide to get the stacked layout.
    const bool tall = r.height() >= 50 && r.width() <= 100;
    int pixels = tall ? 15 : (r.height() >= 50 ? 14 : 12);
    f.setPixelSize(pixels);
    // A caption too long for a narrow button is set smaller rather than cut off.
    const qreal room =
        r.width() - 8 - (tall || glyph_ == Glyph::None ? 0 : std::min(r.height() * 0.62, 24.0) + 7);
    // The size stops at 9 pixels even if the caption is still too wide. For a button of 100 x 25
    // with a glyph, r is 99 x 24, the glyph takes 14.88 + 7, and the caption has 99 - 8 - 21.88 =
    // 69.12 pixels of room.
    while (pixels > 9 && QFontMetricsF(f).horizontalAdvance(text()) > room)
        f.setPixelSize(--pixels);
    p.setFont(f);
    p.setPen(fg);
    if (tall) {
        // Glyph above, caption below (the large Run button).
        const qreal g = r.height() * 0.5;
        PaintGlyph(
            p, glyph_,
            QRectF(r.center().x() - g / 2, r.top() + r.height() * 0.1, g, g).translated(shift), fg);
        p.drawText(QRectF(r.left(), r.top() + r.height() * 0.64, r.width(), r.height() * 0.3)
                       .translated(shift),
                   Qt::AlignCenter, text());
        return;
    }
    // Glyph and caption side by side, centred together.
    const qreal g = glyph_ == Glyph::None ? 0 : std::min(r.height() * 0.62, 24.0);
    const qreal gap = g > 0 ? 7 : 0;
    // Measured through the painter, so it reflects the font size that the loop above settled on.
    const qreal tw = p.fontMetrics().horizontalAdvance(text());
    const qreal total = g + gap + tw;
    // At least 4 pixels are kept on the left, so a caption that is still too wide runs over to the
    // right. With a glyph of 14.88, the gap of 7 and a caption of 50 in a width of 99, the pair
    // starts 13.56 from the left edge.
    const qreal x0 = r.left() + std::max<qreal>(4, (r.width() - total) / 2);
    if (g > 0)
        PaintGlyph(p, glyph_, QRectF(x0, r.center().y() - g / 2, g, g).translated(shift), fg);
    p.drawText(
        QRectF(x0 + g + gap, r.top(), r.right() - (x0 + g + gap), r.height()).translated(shift),
        Qt::AlignLeft | Qt::AlignVCenter, text());
}

SliderPart::SliderPart(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    // The bars are left without a cursor of their own and show the one of the widget they lie in.
    if (kind_ == PositionKnob || kind_ == VolumeKnob) setCursor(Qt::PointingHandCursor);
}

void SliderPart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    switch (kind_) {
        case PositionBar:
        case VolumeBar: {
            // The filled part of the track, drawn over the track the background carries.
            const qreal th = 6;
            // As high as the six-pixel tracks in the main background and centred in the widget, so
            // the two line up when the widget is centred on the track. The bar spans the whole
            // widget, whose width therefore decides how much of the track looks filled.
            const QRectF bar(r.left(), r.center().y() - th / 2, r.width(), th);
            QLinearGradient g(bar.topLeft(), bar.topRight());
            // The gradient is stretched over the current width, so the brightest point stays at
            // the bar's right end at any length.
            g.setColorAt(0, kAccent.darker(130));
            g.setColorAt(1, kAccent.lighter(115));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(bar, 3, 3);
            break;
        }
        case PositionKnob:
        case VolumeKnob: {
            const QRectF k = r.adjusted(1, 1, -1, -1);
            QLinearGradient g(k.topLeft(), k.bottomLeft());
            g.setColorAt(0, QColor(0xf4, 0xf6, 0xf8));
            g.setColorAt(1, QColor(0xb8, 0xbf, 0xc8));
            p.setPen(QPen(QColor(0x14, 0x17, 0x1b), 1));
            p.setBrush(g);
            if (kind_ == PositionKnob)
                p.drawRoundedRect(k, 3, 3);
            else
                p.drawEllipse(k);
            break;
        }
    }
}

namespace {
// The ground of the dialogs' buttons and header sections.
const QColor kDialogButton(0x3a, 0x41, 0x4c);
}  // namespace

QPalette DialogPalette() {
    const QColor window = kBackgroundBottom;
    const QColor button = kDialogButton;
    QPalette pal;
    // Both groups get the same colours, so a dialog does not change its look when another window
    // becomes active.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, window);
        pal.setColor(group, QPalette::WindowText, kText);
        // Fields are light with dark text while the window around them is dark with light text.
        // Base and Text, and Window and WindowText, have to change in pairs to stay readable.
        pal.setColor(group, QPalette::Base, kListRow);
        pal.setColor(group, QPalette::AlternateBase, QColor(0xd6, 0xd9, 0xde));
        pal.setColor(group, QPalette::Text, kDarkText);
        pal.setColor(group, QPalette::PlaceholderText, QColor(0x5b, 0x63, 0x6e));
        pal.setColor(group, QPalette::Button, button);
        pal.setColor(group, QPalette::ButtonText, kText);
        pal.setColor(group, QPalette::BrightText, Qt::white);
        pal.setColor(group, QPalette::Highlight, kAccent);
        pal.setColor(group, QPalette::HighlightedText, kOnAccent);
        pal.setColor(group, QPalette::ToolTipBase, kBackgroundTop);
        pal.setColor(group, QPalette::ToolTipText, kText);
        pal.setColor(group, QPalette::Link, QColor(0x0b, 0x6b, 0x66));
        // The bevel shades are computed from the button colour, from lightest to darkest Light,
        // Midlight, Mid and Dark, so they follow when that colour changes.
        pal.setColor(group, QPalette::Light, button.lighter(140));
        pal.setColor(group, QPalette::Midlight, button.lighter(120));
        pal.setColor(group, QPalette::Mid, button.darker(120));
        pal.setColor(group, QPalette::Dark, button.darker(160));
        pal.setColor(group, QPalette::Shadow, QColor(0x10, 0x12, 0x16));
    }
    // Disabled roles that are not set here keep the values of the application's default palette.
    pal.setColor(QPalette::Disabled, QPalette::Window, window);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa1, 0xab));
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0xc4, 0xc9, 0xd0));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x4a, 0x52, 0x5e));
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2f, 0x34, 0x3b));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa1, 0xab));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x59, 0x61, 0x6e));
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, kText);
    return pal;
}

QString DialogStyleSheet() {
    // The seven markers are filled by one arg call in the order of its arguments, so a new colour
    // needs the next number and a place at the end. Rules of equal weight are decided by their
    // order: the default button's rule comes after hover and pressed and overrides them, which is
    // why it has a hover rule of its own, and the disabled rule follows so that a disabled default
    // button turns grey.
    return QStringLiteral(
               "QDialog { background: %1; }"
               "QLabel, QCheckBox, QRadioButton, QGroupBox { color: %2; background: transparent; }"
               "QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: #9aa1ab; }"
               "QLineEdit, QComboBox, QSpinBox, QAbstractItemView { color: %3; background: %4;"
               "  border: 1px solid #59616e; selection-background-color: %5;"
               "  selection-color: %7; }"
               "QLineEdit, QComboBox, QSpinBox { border-radius: 3px; padding: 2px 4px;"
               "  min-height: 18px; }"
               "QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled { color: #4a525e;"
               "  background: #c4c9d0; }"
               "QComboBox QAbstractItemView { border: 1px solid #14171b; }"
               "QHeaderView::section { color: %2; background: %6; border: none;"
               "  border-right: 1px solid %1; padding: 3px 6px; }"
               "QPushButton { color: %2; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
               "  stop:0 #454c58, stop:1 #333942); border: 1px solid #23272e; border-radius: 4px;"
               "  padding: 4px 14px; min-width: 64px; min-height: 18px; }"
               "QPushButton:hover { background: #4c5461; }"
               "QPushButton:pressed { background: #2a2f37; }"
               "QPushButton:default { color: %7; background: %5; border-color: #117a75; }"
               "QPushButton:default:hover { background: #22bdb6; }"
               "QPushButton:disabled { color: #9aa1ab; background: #2f343b; border-color: #2a2f37; "
               "}"
               "QToolButton { color: %2; background: transparent; border: 1px solid transparent;"
               "  border-radius: 3px; padding: 2px; }"
               "QToolButton:hover { background: %6; border-color: #4a5260; }")
        .arg(kBackgroundBottom.name(), kText.name(), kDarkText.name(), kListRow.name(),
             kAccent.name(), kDialogButton.name(), kOnAccent.name());
}

QString MenuStyle() {
    // The 24 pixels of padding on the left leave room for the indicator, which ends at 6 + 12 =
    // 18. The rule for an item both disabled and selected is the more specific one, so a greyed
    // entry under the pointer does not light up in the accent colour.
    return QStringLiteral(
               "QMenu { background: #2b3039; color: #e6e9ee; border: 1px solid #14171b; padding: "
               "4px 0; }"
               "QMenu::item { padding: 4px 26px 4px 24px; }"
               "QMenu::item:selected { background: %1; color: %2; }"
               "QMenu::item:disabled { color: #6a707a; }"
               "QMenu::item:disabled:selected { background: #363d47; }"
               "QMenu::separator { height: 1px; background: #3a414c; margin: 4px 8px; }"
               "QMenu::indicator { width: 12px; height: 12px; left: 6px; }")
        .arg(kAccent.name(), kOnAccent.name());
}

QString MenuBarStyle() {
    // The arg call belongs to the menu bar's text alone; MenuStyle fills its own markers before
    // the two are joined. With both in one sheet, the menus opened from the bar share its look.
    return QStringLiteral(
               "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f353e,"
               " stop:1 #23272e); color: #e6e9ee; border-bottom: 1px solid #14171b; }"
               "QMenuBar::item { background: transparent; padding: 3px 10px; }"
               "QMenuBar::item:selected { background: #363d47; }"
               "QMenuBar::item:pressed { background: %1; color: %2; }")
               .arg(kAccent.name(), kOnAccent.name()) +
           MenuStyle();
}

QString ScrollBarStyle() {
    // Zero height for the line parts removes the arrow buttons. The handle is 17 - 2 * 3 = 11
    // pixels wide and at least 24 long, so it can still be grabbed in a very long list.
    return QStringLiteral(
        "QScrollBar:vertical { background: #c4c9d0; width: 17px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: #7c8591; min-height: 24px; border-radius: 4px;"
        " margin: 2px 3px; }"
        "QScrollBar::handle:vertical:hover { background: #19a7a1; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

// The designed size is stored apart from the widget's own size, because fitScreen may fix a
// smaller one and has to measure against the design again at a later show.
SkinDialog::SkinDialog(const QString& caption, int width, int height, QWidget* parent)
    : QDialog(parent), designed_(width, height) {
    setWindowTitle(caption);
    setFixedSize(width, height);
}

void SkinDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintBackground(p, rect());
}

void SkinDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns, and must not resize or move the dialog. Each show by the program fits it again, so
    // scrolling has to be switched on before that.
    if (scrolls_ && !event->spontaneous()) fitScreen();
}

namespace {

// Carries a dialog's controls inside the scroll area. It paints the gradient over its full
// designed height, so the ground scrolls along with the controls instead of standing still behind
// them.
class BackgroundPage : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintBackground(p, rect());
    }
};

}  // namespace

// Gives the largest size a window should take: the screen's free area less 48 pixels each way for
// the window's frame. A free area of 1366 x 768 leaves 1318 x 720, and without a screen the
// assumed 1024 x 600 leaves 976 x 552. Neither side falls below 320 x 240, even on a smaller
// screen.
QSize ScreenRoom(const QScreen* screen) {
    constexpr int kFrame = 48;
    const QSize free = screen ? screen->availableGeometry().size() : QSize(1024, 600);
    return (free - QSize(kFrame, kFrame)).expandedTo(QSize(320, 240));
}

void SkinDialog::fitScreen() {
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = ScreenRoom(where);
    // A dialog that fits and has no page yet stays untouched. Once the page exists the controls
    // remain on it, and later calls go on to the sizing, which gives the full designed size back
    // on a larger screen.
    if (!page_ && designed_.width() <= room.width() && designed_.height() <= room.height()) return;
    if (!page_) {
        // Made without a parent; the scroll area takes ownership in setWidget below.
        page_ = new BackgroundPage;
        page_->setFixedSize(designed_);
        // The controls move onto the page as they are: places, shown or hidden.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Child windows such as open dialogs are left out, since giving them a new parent this
            // way would turn them into controls embedded in the page.
            if (w->isWindow()) continue;
            // Both values are read first because setParent hides the widget and moves it to the
            // page's corner. isHidden tells the widget's own setting, regardless of whether its
            // parent is on screen yet.
            const bool hidden = w->isHidden();
            const QRect at = w->geometry();
            w->setParent(page_);
            w->setGeometry(at);
            w->setVisible(!hidden);
        }
        // Created after the loop, or the scroll area would be found among the dialog's children
        // and moved onto its own page.
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("fitScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page_);
        scroll->viewport()->setAutoFillBackground(false);
        // Children added while the dialog is already being shown do not appear by themselves.
        scroll->show();
    }
    // The page's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area. The cast rests on the page having been placed by setWidget.
    auto* scroll = static_cast<QScrollArea*>(page_->parentWidget()->parentWidget());
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    QSize size = designed_;
    // Height goes first, because the vertical bar it brings adds width that the next check must
    // see. With room for 1318 x 720 and a bar of 17, a design of 700 x 800 becomes 717 x 720.
    if (size.height() > room.height()) {
        size.setHeight(room.height());
        size.rwidth() += bar;  // the controls keep their width beside the scroll bar
    }
    // A horizontal bar needs height in turn, as far as there is room: a design of 1400 x 600
    // becomes 1318 x 617, while 1400 x 800 is held at 1318 x 720.
    if (size.width() > room.width())
        size = QSize(room.width(), std::min(size.height() + bar, room.height()));
    setFixedSize(size);
    // Must follow setFixedSize, as rect() then gives the new size for the scroll area to fill.
    scroll->setGeometry(rect());
    if (where) {
        // Centres the dialog again after the change of size, within the area that panels leave
        // free and counted from that area's own corner.
        const QRect free = where->availableGeometry();
        move(free.x() + (free.width() - width()) / 2, free.y() + (free.height() - height()) / 2);
    }
}

void CentreOnScreen(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // Without any screen the window stays where it is.
    if (!screen) return;
    const QRect g = screen->geometry();
    w->move(g.width() / 2 - w->width() / 2, g.height() / 2 - w->height() / 2);
}

// Finds the largest rectangle of the given width-to-height ratio centred in the area. It tries the
// full width and falls back to the full height: in 400 x 300 a ratio of 16:9 gives 400 x 225, set
// 37 pixels down, and 9:16 would need a height of 711, so it becomes 169 x 300, set 115 pixels in.
// A ratio of zero or less, or an empty area, returns the area unchanged.
QRect FitPicture(const QRect& area, double ratio) {
    if (ratio <= 0 || area.isEmpty()) return area;
    int w = area.width();
    int h = int(std::lround(w / ratio));
    if (h > area.height()) {
        h = area.height();
        w = int(std::lround(h * ratio));
    }
    return QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

}  // namespace skin

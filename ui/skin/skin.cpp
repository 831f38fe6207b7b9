#include "ui/skin/skin.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace skin {

void PaintBackground(QPainter& p, const QRect& rect) {
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, kBackgroundTop);
    g.setColorAt(1, kBackgroundBottom);
    p.fillRect(rect, g);
}

void PaintGlyph(QPainter& p, Glyph glyph, const QRectF& r, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(r.width(), r.height());
    const QPointF c = r.center();
    QPen pen(color, std::max<qreal>(1.5, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal h = s * 0.32;
    switch (glyph) {
        case Glyph::Play: {
            QPainterPath path;
            path.moveTo(c.x() - h * 0.7, c.y() - h);
            path.lineTo(c.x() + h, c.y());
            path.lineTo(c.x() - h * 0.7, c.y() + h);
            path.closeSubpath();
            p.fillPath(path, color);
            break;
        }
        case Glyph::Pause:
            p.fillRect(QRectF(c.x() - h * 0.8, c.y() - h, h * 0.55, 2 * h), color);
            p.fillRect(QRectF(c.x() + h * 0.25, c.y() - h, h * 0.55, 2 * h), color);
            break;
        case Glyph::Stop: p.fillRect(QRectF(c.x() - h * 0.8, c.y() - h * 0.8, 1.6 * h, 1.6 * h), color); break;
        case Glyph::Add:
            p.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
            break;
        case Glyph::Remove: p.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y())); break;
        case Glyph::Clear:
        case Glyph::Cancel:
            p.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
            p.drawLine(QPointF(c.x() - h, c.y() + h), QPointF(c.x() + h, c.y() - h));
            break;
        case Glyph::Ok:
            p.drawPolyline(QPolygonF({QPointF(c.x() - h, c.y()), QPointF(c.x() - h * 0.2, c.y() + h * 0.8),
                                      QPointF(c.x() + h, c.y() - h * 0.8)}));
            break;
        case Glyph::MenuArrow: {
            QPainterPath path;
            path.moveTo(c.x() - h * 0.6, c.y() - h * 0.3);
            path.lineTo(c.x() + h * 0.6, c.y() - h * 0.3);
            path.lineTo(c.x(), c.y() + h * 0.4);
            path.closeSubpath();
            p.fillPath(path, color);
            break;
        }
        case Glyph::Run: {
            p.drawEllipse(c, h * 1.4, h * 1.4);
            QPainterPath path;
            path.moveTo(c.x() - h * 0.5, c.y() - h * 0.8);
            path.lineTo(c.x() + h * 0.8, c.y());
            path.lineTo(c.x() - h * 0.5, c.y() + h * 0.8);
            path.closeSubpath();
            p.fillPath(path, color);
            break;
        }
        case Glyph::None: break;
        default: p.drawEllipse(c, h * 0.7, h * 0.7); break;
    }
    p.restore();
}

ImageButton::ImageButton(Glyph glyph, const QString& caption, QWidget* parent, bool primary)
    : QAbstractButton(parent), glyph_(glyph), primary_(primary) {
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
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
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor base = primary_ ? kAccent : QColor(0x3a, 0x40, 0x4b);
    if (!isEnabled()) base = QColor(0x33, 0x37, 0x3f);
    else if (isDown()) base = base.darker(125);
    else if (hover_) base = base.lighter(120);
    p.setPen(QPen(base.lighter(130), 1));
    p.setBrush(base);
    p.drawRoundedRect(r, 4, 4);
    const QColor fg = isEnabled() ? kText : QColor(0x70, 0x76, 0x80);
    if (text().isEmpty()) {
        PaintGlyph(p, glyph_, r, fg);
    } else {
        const qreal g = std::min(r.height(), 28.0);
        QRectF glyphRect(r.left() + 6, r.center().y() - g / 2, glyph_ == Glyph::None ? 0 : g, g);
        PaintGlyph(p, glyph_, glyphRect, fg);
        p.setPen(fg);
        QRectF tr = r.adjusted(glyphRect.width() + 8, 0, -4, 0);
        p.drawText(tr, Qt::AlignCenter, text());
    }
}

SkinDialog::SkinDialog(const QString& caption, int width, int height, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setFixedSize(width, height);
}

void SkinDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintBackground(p, rect());
}

void CentreOnScreen(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect g = screen->geometry();
    w->move(g.width() / 2 - w->width() / 2, g.height() / 2 - w->height() / 2);
}

}  // namespace skin

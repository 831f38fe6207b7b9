// Painted pictures of the main program.
#include "ui/skin/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "ui/skin/skin.h"

namespace skin {

namespace {

// Paints the program's fixed pictures in code: the main window's background, the list's row
// grounds and shading, the splash picture and the program icon. Pictures of a fixed size are
// painted on the first request and kept in function-local statics, so the references handed out
// stay good until the program ends. A background at another size and the icon images are painted
// anew on each call. The remaining painters draw with the caller's painter and put its state back
// afterwards. Fonts and pixmaps are used throughout, so the Qt application object has to exist
// before the first call.
QFont UiFont(int pixelSize, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The product mark: a teal rounded square with a play triangle and a stamp ring.
void PaintMark(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kAccent.lighter(125));
    g.setColorAt(1, kAccent.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    const QPointF c = r.center();
    const qreal s = r.width();
    // The ring's line is 6% of the mark's width but at least one pixel: a 16-pixel icon would get
    // 0.96 and is raised to 1, the splash's 96-pixel mark gets 5.76.
    p.setPen(QPen(QColor(255, 255, 255, 200), std::max<qreal>(1.0, s * 0.06)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, s * 0.32, s * 0.32);
    QPainterPath tri;
    // The tip reaches further right (0.17) than the flat side reaches left (0.11), because a
    // triangle centred by its bounding box looks pushed to the left inside the ring.
    tri.moveTo(c.x() - s * 0.11, c.y() - s * 0.16);
    tri.lineTo(c.x() + s * 0.17, c.y());
    tri.lineTo(c.x() - s * 0.11, c.y() + s * 0.16);
    tri.closeSubpath();
    p.fillPath(tri, Qt::white);
    p.restore();
}

void PaintPanel(QPainter& p, const QRect& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3a, 0x41, 0x4c), 1));
    p.setBrush(QColor(0x24, 0x29, 0x30));
    // The half-pixel inset puts the middle of the one-pixel line on pixel centres, which keeps the
    // border sharp under antialiasing and inside r.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.restore();
}

}  // namespace

void PaintCaption(QPainter& p, const QRect& rect, const QString& text, int pixelSize,
                  Qt::Alignment align) {
    p.save();
    p.setFont(UiFont(pixelSize, true));
    p.setPen(QColor(0xaa, 0xb2, 0xbe));
    p.drawText(rect, align, text);
    p.restore();
}

namespace {

// The main window's background at `size`: what lies below the display moves down with the
// window's extra height, the display's panel and the list well grow.
QImage PaintMainBackground(QSize size) {
    // Extra size over the 837 x 520 design, both 0 at that size. A window of 1000 x 600 gives dw =
    // 163 and dh = 80, so the list well becomes 408 + 80 = 488 high.
    const int dw = size.width() - 837, dh = size.height() - 520;
    QImage im(size, QImage::Format_RGB32);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    PaintBackground(p, im.rect());
    // Tool strip above the list.
    QLinearGradient strip(0, 22, 0, 82);
    strip.setColorAt(0, QColor(0x2c, 0x32, 0x3b));
    strip.setColorAt(1, QColor(0x23, 0x28, 0x2f));
    p.fillRect(QRect(0, 22, 436, 60), strip);
    p.fillRect(QRect(0, 81, 436, 1), QColor(0x14, 0x17, 0x1b));
    // The list well.
    p.fillRect(QRect(0, 82, 436, 408 + dh), QColor(0xcf, 0xd3, 0xd9));
    // Divider between list and preview.
    p.fillRect(QRect(435, 22, 1, 498 + dh), QColor(0x14, 0x17, 0x1b));
    // Preview header, the frame around the display and the transport band.
    PaintCaption(p, QRect(446, 24, 300, 22), QStringLiteral("PREVIEW"), 11);
    // The preview surface's place while nothing plays.
    PaintPanel(p, QRect(436, 47, 400 + dw, 300 + dh));
    // Half of the extra size keeps the glyph in the middle of the growing panel: at the design
    // size its centre is 606 + 30 = 636 = 436 + 400 / 2 across and 167 + 30 = 197 = 47 + 300 / 2
    // down.
    PaintGlyph(p, Glyph::Play, QRectF(606 + dw / 2, 167 + dh / 2, 60, 60),
               QColor(0x3a, 0x41, 0x4c));
    // From here on all coordinates are those of the 520-high design and the painter moves them
    // down. Parts that stretch add dh to their own height and must be painted before this line, or
    // they would be shifted as well.
    p.translate(0, dh);
    PaintPanel(p, QRect(440, 350, 392, 58));
    // Position track.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x17, 0x1b));
    p.drawRoundedRect(QRectF(446, 361, 381, 6), 3, 3);
    // Volume track.
    p.drawRoundedRect(QRectF(772, 386, 50, 6), 3, 3);
    // Watermark section.
    PaintCaption(p, QRect(449, 409, 280, 14), QStringLiteral("ADD WATERMARK"), 11);
    PaintCaption(p, QRect(745, 409, 82, 14), QStringLiteral("CONVERT"), 11,
                 Qt::AlignHCenter | Qt::AlignVCenter);
    // Bottom bar.
    QLinearGradient bar(0, 490, 0, 520);
    bar.setColorAt(0, QColor(0x2c, 0x32, 0x3b));
    bar.setColorAt(1, QColor(0x1d, 0x21, 0x27));
    p.fillRect(QRect(0, 490, 436, 30), bar);
    p.fillRect(QRect(0, 490, 436, 1), QColor(0x14, 0x17, 0x1b));
    // Brand in the lower right, below the editor buttons.
    PaintMark(p, QRectF(449, 470, 34, 34));
    p.setFont(UiFont(17, true));
    p.setPen(kText);
    p.drawText(QRect(491, 468, 240, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tirel Stampora Pro"));
    p.setFont(UiFont(11));
    p.setPen(QColor(0x8a, 0x92, 0x9e));
    p.drawText(QRect(491, 488, 240, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tirelcraft Digital Studio"));
    return im;
}

}  // namespace

const QImage& MainBackground() {
    static const QImage img = PaintMainBackground(QSize(837, 520));
    return img;
}

QImage MainBackground(QSize size) {
    // QImage shares its pixels between copies, so the design size costs neither painting nor a
    // pixel copy; any other size is painted again at each call.
    return size == QSize(837, 520) ? MainBackground() : PaintMainBackground(size);
}

const QImage& ListRow(bool highlighted) {
    static const QImage normal = [] {
        QImage im(417, 81, QImage::Format_RGB32);
        QPainter p(&im);
        QLinearGradient g(0, 0, 0, 81);
        g.setColorAt(0, QColor(0xf0, 0xf1, 0xf3));
        g.setColorAt(1, QColor(0xe1, 0xe4, 0xe8));
        p.fillRect(im.rect(), g);
        p.fillRect(QRect(0, 80, 417, 1), QColor(0xc4, 0xc9, 0xd0));
        // Painted after the separator and over its left part: the thumbnail's ground covers rows 1
        // to 80, and the separator is row 80.
        p.fillRect(QRect(1, 1, 102, 80), QColor(0x20, 0x24, 0x2a));
        return im;
    }();
    static const QImage lit = [] {
        QImage im(417, 81, QImage::Format_RGB32);
        QPainter p(&im);
        QLinearGradient g(0, 0, 0, 81);
        g.setColorAt(0, QColor(0xe2, 0xf6, 0xf5));
        g.setColorAt(1, QColor(0xc6, 0xea, 0xe8));
        p.fillRect(im.rect(), g);
        p.fillRect(QRect(0, 80, 417, 1), QColor(0x8e, 0xcf, 0xcb));
        // The accent strip takes the last four columns, 413 to 416, and runs over the separator
        // because it is painted later.
        p.fillRect(QRect(413, 0, 4, 81), kAccent);
        p.fillRect(QRect(1, 1, 102, 80), QColor(0x20, 0x24, 0x2a));
        return im;
    }();
    return highlighted ? lit : normal;
}

const QImage& ListShadow() {
    static const QImage img = [] {
        QImage im(435, 408, QImage::Format_RGB32);
        im.fill(Qt::white);
        QPainter p(&im);
        // A soft inner shadow along the top and left edges, as if the list sits in a well.
        QLinearGradient top(0, 0, 0, 10);
        top.setColorAt(0, QColor(0x9a, 0x9a, 0x9a));
        top.setColorAt(1, QColor(0xff, 0xff, 0xff));
        p.fillRect(QRect(0, 0, 435, 10), top);
        // Multiplying lets the left shade deepen the top one where they meet instead of replacing
        // it: near the corner 0x9a times 0xc0 over 255 gives about 0x74. White leaves the picture
        // unchanged, so each gradient ends in it.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        QLinearGradient left(0, 0, 6, 0);
        left.setColorAt(0, QColor(0xc0, 0xc0, 0xc0));
        left.setColorAt(1, QColor(0xff, 0xff, 0xff));
        p.fillRect(QRect(0, 0, 6, 408), left);
        QLinearGradient bottom(0, 400, 0, 408);
        bottom.setColorAt(0, QColor(0xff, 0xff, 0xff));
        bottom.setColorAt(1, QColor(0xc8, 0xc8, 0xc8));
        p.fillRect(QRect(0, 400, 435, 8), bottom);
        return im;
    }();
    return img;
}

const QImage& SplashPicture() {
    static const QImage img = [] {
        QImage im(450, 220, QImage::Format_RGB32);
        QPainter p(&im);
        p.setRenderHint(QPainter::Antialiasing);
        PaintBackground(p, im.rect());
        // Centred close to the mark, whose middle is (88, 110). Both stops have the same colour
        // and differ in opacity, so beyond 160 pixels the fill changes nothing.
        QRadialGradient glow(QPointF(90, 110), 160);
        glow.setColorAt(0, QColor(0x19, 0xa7, 0xa1, 90));
        glow.setColorAt(1, QColor(0x19, 0xa7, 0xa1, 0));
        p.fillRect(im.rect(), glow);
        PaintMark(p, QRectF(40, 62, 96, 96));
        p.setPen(kText);
        p.setFont(UiFont(30, true));
        p.drawText(QRect(156, 66, 280, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Stampora Pro"));
        p.setFont(UiFont(13));
        p.setPen(QColor(0xaa, 0xb2, 0xbe));
        p.drawText(QRect(158, 108, 280, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Watermarks for your videos"));
        p.setPen(kAccent);
        p.drawText(QRect(158, 130, 280, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Tirelcraft Digital Studio"));
        p.setPen(QPen(QColor(0x3a, 0x41, 0x4c), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, 449, 219));
        p.fillRect(QRect(0, 214, 450, 6), kAccent);
        return im;
    }();
    return img;
}

QImage ProgramIconImage(int size) {
    QImage im(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the mark's rounded corners leave some of them
    // unpainted.
    im.fill(Qt::transparent);
    QPainter p(&im);
    PaintMark(p, QRectF(0, 0, size, size));
    p.end();
    return im;
}

const std::vector<int>& ProgramIconSizes() {
    static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
    return sizes;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : ProgramIconSizes()) icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

void PaintEmptyListHint(QPainter& p, const QRect& rect) {
    p.save();
    p.setFont(UiFont(13));
    p.setPen(QColor(0x7a, 0x82, 0x8e));
    // The glyph spans 56 to 16 pixels above the centre, clear of the two centred lines of text
    // below. PaintGlyph restores the painter, so the pen set above still colours the text.
    PaintGlyph(p, Glyph::Add, QRectF(rect.center().x() - 20, rect.center().y() - 56, 40, 40),
               QColor(0x9a, 0xa2, 0xae));
    p.drawText(rect, Qt::AlignCenter,
               QStringLiteral("Add videos with \u201cAdd Video\u201d\nor drop them here"));
    p.restore();
}

void PaintMissingThumbnail(QPainter& p, const QRect& r) {
    p.save();
    p.fillRect(r, QColor(0x20, 0x24, 0x2a));
    PaintGlyph(p, Glyph::Image, QRectF(r).adjusted(30, 20, -30, -20), QColor(0x70, 0x76, 0x80));
    p.restore();
}

}  // namespace skin

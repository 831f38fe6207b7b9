/*
 * Draws and styles the installer's windows with hand-placed pixel geometry, with no layouts. One
 * style sheet covers the standard controls, while the header band and the side picture paint
 * themselves and share one routine for the mark, which scales to the rectangle it is given. The
 * small factories at the end make labels and buttons at fixed positions, and a button's "primary"
 * property is what links it to the accent rules in the style sheet. The accent colour comes from
 * the skin in both the painted and the styled parts.
 */
#include "setup/wizard_look.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "ui/skin/skin.h"

namespace install {

namespace {

// The product's mark: a teal stamp with a white "S", as on the program's icon.
void PaintMark(QPainter& p, const QRectF& r) {
    // Painter state is saved here and restored at the end, so the smoothing, pen, brush and font
    // set for the mark don't leak into the caller's later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(skin::kAccent);
    // Sizes are fractions of the rectangle, so the mark keeps its proportions: a 40 pixel mark
    // gets 8.8 pixel corners, an 80 pixel one 17.6.
    p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    p.setPen(QPen(Qt::white, r.width() * 0.05, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(
        r.adjusted(r.width() * 0.1, r.width() * 0.1, -r.width() * 0.1, -r.width() * 0.1),
        r.width() * 0.14, r.width() * 0.14);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setPixelSize(int(r.height() * 0.52));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("S"));
    p.restore();
}

}  // namespace

QString WizardStyleSheet() {
    const QString accent = skin::kAccent.name();
    // Every %1 takes the accent as "#rrggbb". A radio indicator is 12 pixels plus a 1 pixel border
    // on each side, 14 in all, so its radius of 7 makes it a circle.
    return QStringLiteral(
               "QWidget { font-family: 'Liberation Sans'; font-size: 11px; color: #1f2329; }"
               "QLineEdit, QPlainTextEdit, QListWidget { background: white;"
               "  border: 1px solid #b9c0ca; border-radius: 3px; padding: 2px 4px;"
               "  selection-background-color: %1; }"
               "QLineEdit:disabled, QListWidget:disabled { background: #eef0f3; color: #8a93a0; }"
               "QProgressBar { background: #eef0f3; border: 1px solid #b9c0ca; border-radius: 3px;"
               "  text-align: center; height: 18px; }"
               "QProgressBar::chunk { background: %1; border-radius: 2px; }"
               "QPushButton { background: #f4f5f7; border: 1px solid #b9c0ca; border-radius: 4px;"
               "  padding: 4px 12px; min-width: 62px; }"
               "QPushButton:hover { border-color: %1; }"
               "QPushButton:disabled { color: #a3aab4; border-color: #d5d9df; }"
               "QPushButton[primary=\"true\"] { background: %1; color: white; border-color: %1;"
               "  font-weight: bold; }"
               "QPushButton[primary=\"true\"]:disabled { background: #9fd6d3; border-color: "
               "#9fd6d3; }"
               "QCheckBox::indicator:checked, QRadioButton::indicator:checked {"
               "  background: %1; border: 1px solid %1; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 12px; height: 12px;"
               "  border: 1px solid #8a93a0; background: white; }"
               "QRadioButton::indicator { border-radius: 7px; }")
        .arg(accent);
}

HeaderBand::HeaderBand(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), title_(title), subtitle_(subtitle) {
    setGeometry(0, 0, 496, 58);
}

void HeaderBand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, height() - 2, width(), 2), skin::kAccent);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x23, 0x29));
    // At the band's width of 496 both texts end at x = 426 (20 + 406 here, 36 + 390 for the
    // subtitle), which leaves 12 pixels before the mark at 438. Change an indent and its width
    // together.
    p.drawText(QRect(20, 10, width() - 90, 18), Qt::AlignLeft | Qt::AlignVCenter, title_);
    f.setBold(false);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(QColor(0x4a, 0x52, 0x60));
    p.drawText(QRect(36, 30, width() - 106, 18), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
    PaintMark(p, QRectF(width() - 58, 8, 40, 40));
}

SidePicture::SidePicture(QWidget* parent) : QWidget(parent) { setGeometry(0, 0, 164, 314); }

void SidePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, skin::kBackgroundTop);
    g.setColorAt(1, skin::kBackgroundBottom);
    p.fillRect(rect(), g);
    // A few soft teal film frames drifting down the picture.
    p.setPen(Qt::NoPen);
    // Frames alternate between x = 18 and 58 and step down by 30 from y = 150 to 270, while their
    // alpha rises from 26 to 58. The texts are drawn afterwards, so the bottom line stays readable
    // over the last frame.
    for (int i = 0; i < 5; ++i) {
        QColor c = skin::kAccent;
        c.setAlpha(26 + i * 8);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(18 + (i % 2) * 40, 150 + i * 30, 96, 22), 4, 4);
    }
    // Centred by hand for the fixed width: (164 - 80) / 2 = 42.
    PaintMark(p, QRectF(42, 36, 80, 80));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(skin::kText);
    p.drawText(QRect(0, 124, width(), 22), Qt::AlignCenter, QStringLiteral("Stampora Pro"));
    f.setBold(false);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(0xaa, 0xb2, 0xbd));
    p.drawText(QRect(0, height() - 30, width(), 18), Qt::AlignCenter,
               QStringLiteral("Tirelcraft Digital Studio"));
}

QLabel* Text(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(false);
    // A height of zero or less becomes 18 pixels, one line of text, as wrapping is off.
    l->setGeometry(x, y, w, h > 0 ? h : 18);
    return l;
}

QPushButton* Button(const QString& text, QWidget* parent, int x, int y, bool primary) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, 82, 26);
    // The style sheet selects on this property, so it is set before the button is first shown;
    // changing it later needs the style to be applied again.
    if (primary) b->setProperty("primary", true);
    return b;
}

}  // namespace install

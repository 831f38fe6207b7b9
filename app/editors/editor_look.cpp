/*
 * Gives the editor windows their common look. The style sheets are strings for stock Qt controls,
 * while the Paint functions draw with a painter the caller has open and restore its state before
 * returning. ColourSwatch holds one colour and passes a click on through its callback; it does not
 * change the colour itself, so whoever handles the click has to call setColour.
 */
#include "editors/editor_look.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ui/skin/form_style.h"
#include "ui/skin/skin.h"

namespace editor_look {

QString StyleSheet() {
    // The form's rules come first because Qt lets the later of two equally specific rules win.
    // arg() binds tighter than +, so it fills %1 to %3 in this literal only and leaves the form's
    // text alone.
    return form_look::FormStyleSheet() +
           QStringLiteral(
               "QLabel { font-size: 12px; }"
               "QCheckBox:disabled, QRadioButton:disabled { color: #6b7380; }"
               "QCheckBox::indicator:disabled, QCheckBox::indicator:checked:disabled {"
               "  background: #4a5260; border: 1px solid #59616e; }"
               "QPlainTextEdit { color: #1f2329; background: %1;"
               "  border: 1px solid #59616e; border-radius: 3px; padding: 0 2px;"
               "  selection-background-color: %2; selection-color: %3; }"
               "QComboBox::drop-down { width: 14px; border-left: 1px solid #8a93a0;"
               "  background: #cfd3d9; }"
               "QComboBox::down-arrow { image: none; width: 0; height: 0;"
               "  border-left: 3px solid transparent; border-right: 3px solid transparent;"
               "  border-top: 4px solid #3a404a; }"
               "QToolTip { color: #1f2329; background: #e4e6ea; border: 1px solid #59616e; }")
               .arg(skin::kListRow.name(), skin::kAccent.name(), skin::kOnAccent.name());
}

QString HorizontalScrollBarStyle() {
    return QStringLiteral(
        "QScrollBar:horizontal { background: #23272e; height: 14px; margin: 0; border: none; }"
        "QScrollBar::handle:horizontal { background: #59616e; min-width: 30px;"
        "  border-radius: 4px; margin: 3px 2px; }"
        "QScrollBar::handle:horizontal:hover { background: #19a7a1; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }");
}

QLabel* Caption(const QString& text, QWidget* parent, const QRect& r, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

void PaintGroove(QPainter& p, const QRect& track, int filledTo) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal mid = track.center().y() + 0.5;
    const QRectF groove(track.left() + 2, mid - 2, track.width() - 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x17, 0x1c));
    p.drawRoundedRect(groove, 2, 2);
    // The default of -1 lies left of the groove of a track inside the window, so nothing is
    // filled. The right end is not limited here: filledTo has to stay within the track.
    if (filledTo > groove.left()) {
        p.setBrush(skin::kAccent);
        p.drawRoundedRect(QRectF(groove.left(), mid - 2, filledTo - groove.left(), 4), 2, 2);
    }
    p.restore();
}

void PaintSection(QPainter& p, const QRect& r, const QString& title) {
    p.save();
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(skin::kAccent.lighter(130));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, title);
    // fontMetrics() measures with the painter's current font, so setFont has to come before this
    // or the rule would start at the wrong distance.
    const int x = r.left() + p.fontMetrics().horizontalAdvance(title) + 6;
    p.setPen(QColor(0x44, 0x4b, 0x56));
    p.drawLine(x, r.center().y(), r.right(), r.center().y());
    p.restore();
}

QColor ColourOf(TColor c) { return QColor(TColorToRgb(c)); }
// QColor::rgb() answers an opaque value, so any transparency of the colour is dropped here.
TColor TColorOf(const QColor& c) { return RgbToTColor(c.rgb()); }

}  // namespace editor_look

ColourSwatch::ColourSwatch(const QColor& colour, QWidget* parent)
    : QWidget(parent), colour_(colour) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to choose a colour"));
}

void ColourSwatch::setColour(const QColor& c) {
    colour_ = c;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on pixel centres, so it stays sharp
    // and whole.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Disabled, the colour turns grey: a dimmed colour would read as another colour.
    const int grey = qGray(colour_.rgb());
    p.setOpacity(isEnabled() ? 1.0 : 0.35);
    p.setPen(QPen(QColor(0xe6, 0xe9, 0xee), 1));
    // qGray weighs red, green and blue 11, 16 and 5 out of 32: (200, 100, 50) becomes 126.
    p.setBrush(isEnabled() ? colour_ : QColor(grey, grey, grey));
    p.drawRoundedRect(r, 3, 3);
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent* e) {
    // The left button only: a right click is no request for the dialog.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && clicked)
        clicked();
}

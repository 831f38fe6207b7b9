/*
 * Draws the document's layers as a scrolling column of fixed-height rows and reports presses on
 * them. Painting reads the layers afresh each time, but the scroll range is computed only in
 * refresh(), which therefore has to follow a change in the number of layers. A press only emits
 * the row and whether it hit the eye; the highlight changes when setSelectedRow is called. Row
 * positions are content pixels, offset by the scroll bar's value.
 */
#include "editors/editor_layer_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "core/watermark_document.h"
#include "ui/skin/artwork.h"
#include "ui/skin/skin.h"

namespace {

constexpr int kRowHeight = 46;

const char* const kShapeNames[] = {"Line segment", "Curve", "Rectangle", "Circle"};

// Text lines are joined into one row of text, and a shape kind outside 0..3 takes the nearest
// name, so 7 reads "Circle". Other layers give an empty string.
QString LayerText(const TLayer& layer) {
    if (const auto* t = dynamic_cast<const TTextLayer*>(&layer)) return t->Lines.join(' ');
    if (const auto* s = dynamic_cast<const TSignLayer*>(&layer)) {
        const int k = std::clamp(s->ShapeKind, 0, 3);
        return QString::fromLatin1(kShapeNames[k]);
    }
    return QString();
}

skin::Glyph KindGlyph(int kind) {
    switch (kind) {
        case lkText:
            return skin::Glyph::Text;
        case lkImage:
            return skin::Glyph::Image;
        default:
            return skin::Glyph::Shape;
    }
}

}  // namespace

EditorLayerList::EditorLayerList(const WatermarkDocument& document, int layerKind, QWidget* parent)
    : QWidget(parent), doc_(document), kind_(layerKind) {
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setStyleSheet(skin::ScrollBarStyle());
    connect(bar_, &QScrollBar::valueChanged, this, [this] { update(); });
    setFocusPolicy(Qt::StrongFocus);
    // Promises Qt that every pixel gets painted, so paintEvent must keep filling the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EditorLayerList::setSelectedRow(int row) {
    selected_ = row;
    update();
}

void EditorLayerList::refresh() {
    const int total = doc_.count() * kRowHeight;
    // Ten rows take 460 pixels, so a list 300 high scrolls over 0..160. Shrinking the range also
    // pulls the current value back inside it.
    bar_->setRange(0, std::max(0, total - height()));
    bar_->setPageStep(height());
    bar_->setSingleStep(kRowHeight);
    bar_->setVisible(total > height());
    bar_->setGeometry(width() - 14, 0, 14, height());
    update();
}

int EditorLayerList::rowWidth() const { return bar_->isVisible() ? width() - 14 : width(); }
int EditorLayerList::scroll() const { return bar_->value(); }

// Scrolls no further than needed: from 0 in a list 300 high, row 8 spans 368..414 and the value
// becomes 114. After layers are added, refresh() must come first, as setValue is held to the old
// range.
void EditorLayerList::showRow(int row) {
    if (row < 0) return;
    const int top = row * kRowHeight;
    if (top < bar_->value()) bar_->setValue(top);
    if (top + kRowHeight > bar_->value() + height()) bar_->setValue(top + kRowHeight - height());
}

void EditorLayerList::resizeEvent(QResizeEvent*) { refresh(); }

void EditorLayerList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(235, 235, 235));
    const int n = doc_.count();
    // Starts at the first row partly in view: at scroll 100 that is row 2, drawn from y = -8.
    for (int row = scroll() / kRowHeight; row < n; ++row) {
        const QRect r(0, row * kRowHeight - scroll(), rowWidth(), kRowHeight);
        if (r.top() >= height()) break;
        paintRow(p, row, r);
    }
}

void EditorLayerList::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() == Qt::RightButton) return;
    const QPoint pos = e->position().toPoint() + QPoint(0, scroll());
    const int row = pos.y() / kRowHeight;
    if (row < 0 || row >= doc_.count()) return;
    const int inRow = pos.y() % kRowHeight;
    // The flag marks the eye's area, x 9..34 and y 11..34 within the row, and must follow the
    // glyph's place in paintRow. At scroll 100, a press at y 20 is content 120, which is row 2 at
    // inner y 28.
    emit rowPressed(row, 8 < pos.x() && pos.x() < 35 && 10 < inRow && inRow < 35);
}

void EditorLayerList::wheelEvent(QWheelEvent* e) {
    bar_->setValue(bar_->value() - e->angleDelta().y() / 120 * kRowHeight);
}

void EditorLayerList::paintRow(QPainter& p, int row, const QRect& r) {
    const TLayer* layer = doc_.layer(row);
    if (!layer) return;
    const bool own = layer->Kind == kind_;
    // A row of another kind is not highlighted even when its index is the selected one.
    const bool selected = own && row == selected_;
    p.fillRect(r, selected ? skin::kAccent : QColor(235, 235, 235));
    // QRect's right() and bottom() are the last pixels inside, so adding one makes R and B
    // exclusive edges.
    const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
    p.setBrush(Qt::white);
    p.setPen(QColor(188, 188, 188));
    p.drawRect(QRect(QPoint(L + 5, T + 5), QPoint(R - 6, B - 6)));
    p.setPen(selected ? skin::kAccent.darker(140) : QColor(205, 209, 215));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(L + 6, T + 6), QPoint(R - 7, B - 7)));
    p.setPen(QColor(220, 220, 220));
    p.drawLine(L + 61, T + 7, L + 61, T + 39);
    const QColor ink(0x3a, 0x40, 0x4a);
    skin::PaintGlyph(p, layer->Visible ? skin::Glyph::Eye : skin::Glyph::EyeHidden,
                     QRectF(L + 9, T + 10, 25, 25),
                     layer->Visible ? ink : QColor(0xa0, 0xa6, 0xae));
    skin::PaintGlyph(p, KindGlyph(layer->Kind), QRectF(L + 35, T + 14, 20, 17),
                     own ? skin::kAccent.darker(115) : ink);
    // The picture is stretched to a 28 by 28 thumbnail whatever its proportions; a null one leaves
    // the place empty, and neither gets text.
    if (const auto* image = dynamic_cast<const TImageLayer*>(layer)) {
        if (!image->Picture.isNull())
            p.drawImage(QRect(QPoint(L + 96, T + 9), QPoint(L + 123, B - 10)), image->Picture);
        return;
    }
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::black);
    const QRect textRect(QPoint(L + 64, T + 15), QPoint(R - 12, B - 17));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(LayerText(*layer), Qt::ElideRight, textRect.width()));
}

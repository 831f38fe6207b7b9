/*
 * Draws a sideways-scrolling time line on a child box and turns mouse events there into signals.
 * State comes in through setLine and setMarks, which store it and ask for a repaint; paintMarks
 * then draws everything from that stored state and the current scroll value. The mouse never
 * changes the cursor or the keys here: a press, move or release is only emitted, in the box's
 * pixels, and the drawing changes when the marks are set again.
 */
#include "editors/editor_time_line.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <algorithm>

#include "editors/editor_look.h"
#include "editors/editor_math.h"

using namespace editor_math;

namespace {
constexpr int kBoxHeight = 80;
constexpr int kBarHeight = 14;
}  // namespace

class EditorTimeLine::Box : public QWidget {
  public:
    explicit Box(EditorTimeLine& line) : QWidget(&line), line_(line) {
        // Tracking makes moves arrive with no button down, so `moved` also reports hovering.
        setMouseTracking(true);
        // With this set Qt does not clear the background first, so paintMarks has to cover the
        // whole exposed area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        line_.paintMarks(p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        emit line_.pressed(e->position().toPoint(), e->modifiers() & Qt::ShiftModifier);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // While the button is held Qt goes on sending moves from outside the box, so x can be
        // negative or past its width.
        emit line_.moved(e->position().toPoint(), e->buttons() & Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) emit line_.released();
    }

  private:
    EditorTimeLine& line_;
};

EditorTimeLine::EditorTimeLine(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setStyleSheet(editor_look::HorizontalScrollBarStyle());
    setStyleSheet(QStringLiteral("QScrollArea { background: black; }"));
    box_ = new Box(*this);
    // 80 - 14 = 66 pixels high, which leaves the strip below to the scroll bar; the lowest ruler
    // stroke ends at y 61.
    box_->resize(896, kBoxHeight - kBarHeight);
    setWidget(box_);
    // Scrolling normally shifts the pixels already drawn and repaints just the uncovered strip.
    // The ruler exists only around the scroll value, so the whole box has to be painted again.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, box_, [this] { box_->update(); });
}

void EditorTimeLine::setLine(bool timed, int width) {
    timed_ = timed;
    // An untimed line takes the visible width instead of the given one, which leaves nothing to
    // scroll.
    if (!timed) width = viewport()->width();
    if (box_->width() != width) box_->resize(width, box_->height());
    box_->update();
}

void EditorTimeLine::setMarks(int cursorX, std::vector<int> keys, int current) {
    cursorX_ = cursorX;
    keys_ = std::move(keys);
    current_ = current;
    box_->update();
}

int EditorTimeLine::scroll() const { return horizontalScrollBar()->value(); }
void EditorTimeLine::setScroll(int value) { horizontalScrollBar()->setValue(value); }

void EditorTimeLine::showCursor(int cursorX) {
    setScroll(ScrollForCursor(scroll(), viewport()->width(), cursorX));
}

QWidget* EditorTimeLine::box() const { return box_; }
void EditorTimeLine::setMouseShape(Qt::CursorShape shape) { box_->setCursor(shape); }

void EditorTimeLine::paintMarks(QPainter& p, const QRect& exposed) {
    // Comes before the `timed_` test, so that an untimed line is painted black too.
    p.fillRect(exposed, Qt::black);
    if (!timed_) return;
    const int W = box_->width();
    const int H = box_->height();

    // The ruler: only the window around the scroll position, however long the line is.
    const int first = RulerFirst(scroll());
    const int origin = kTimeLineMargin + kPixelsPerUnit * first;
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(10);
    p.setFont(f);
    for (int k = 0; k < kRulerSegments; ++k) {
        const int x0 = origin + kPixelsPerUnit * k;
        if (x0 > W) break;
        p.setPen(QColor(0, 70, 0));
        for (int j = 0; j < 10; ++j) p.drawLine(x0 + 5 * j, 0, x0 + 5 * j, 13);
        p.drawLine(x0, 13, x0 + 50, 13);
        p.setPen(QColor(0, 100, 0));
        p.drawLine(x0, 15, x0 + 50, 15);
        p.setPen(QColor(0, 200, 0));
        p.drawLine(x0, 14, x0 + 50, 14);
        p.setPen(QColor(0, 100, 0));
        p.drawLine(x0, 46, x0 + 50, 46);
        p.drawLine(x0, 31, x0, 61);
        for (int m : {5, 10, 15, 20, 30, 35, 40, 45}) p.drawLine(x0 + m, 41, x0 + m, 51);
        p.drawLine(x0 + 25, 36, x0 + 25, 56);
    }
    // Covers what the segments drew into the margins: one may start anywhere up to W and still
    // runs 50 pixels on.
    p.fillRect(QRect(0, 0, kTimeLineMargin, H), Qt::black);
    p.fillRect(QRect(W - kTimeLineMargin, 0, kTimeLineMargin, H), Qt::black);
    // The labels over the margins' black, so the one at the end of the line is whole: it
    // moves left as far as it must to fit.
    p.setPen(QColor(0, 200, 0));
    const QFontMetrics metrics(f);
    for (int k = 0; k < kRulerSegments; ++k) {
        const int x0 = origin + kPixelsPerUnit * k;
        if (x0 > W - kTimeLineMargin) break;
        const int label = first + k;
        if (label < 1) {
            p.drawText(QRect(x0 + 2, 16, 40, 14), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(first));
            continue;
        }
        const QString text = QString::number(label);
        const int width = metrics.horizontalAdvance(text) + 1;
        const int left = std::min(x0 - width / 2, W - 1 - width);
        p.drawText(QRect(left, 16, width, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.setPen(QColor(0, 100, 0));
    p.drawLine(kTimeLineMargin, 0, kTimeLineMargin, H);
    p.drawLine(W - 11, 0, W - 11, H);

    // The cursor and its grip.
    const int c = cursorX_;
    // Switched on only after the ruler, whose one-pixel strokes are drawn without smoothing.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::red);
    p.drawLine(c, 3, c, H);
    p.setPen(QColor(180, 180, 180));
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(c, 3), QPoint(c + 5, 0), QPoint(c, 13)}));
    p.setBrush(QColor(100, 100, 100));
    p.drawPolygon(QPolygon({QPoint(c, 3), QPoint(c - 5, 0), QPoint(c, 13)}));

    // The key frames.
    for (int s = 0; s < int(keys_.size()); ++s) {
        const int x = keys_[size_t(s)];
        // A diamond reaches 8 pixels to each side of x; 10 leaves room for its outline, so one
        // that is only partly exposed is still drawn.
        if (x < exposed.left() - 10 || x > exposed.right() + 10) continue;
        p.setBrush(s == current_ ? QColor(Qt::white) : QColor(0, 255, 0));
        p.drawPolygon(
            QPolygon({QPoint(x, 38), QPoint(x + 8, 46), QPoint(x, 54), QPoint(x - 8, 46)}));
    }
}

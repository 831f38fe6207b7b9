// The editors' time line: the ruler, the time cursor and the selected layer's key frames, in a
// box that scrolls sideways. It paints what it is told and says what the mouse does on it;
// what a press or a drag means (moving the cursor, a key, copying one) is the editor's.
#pragma once

#include <QPoint>
#include <QScrollArea>
#include <vector>

class EditorTimeLine : public QScrollArea {
    Q_OBJECT
  public:
    explicit EditorTimeLine(QWidget* parent = nullptr);

    // A line `width` pixels wide; nothing is drawn on it unless `timed` (a video of no length).
    void setLine(bool timed, int width);
    // The cursor at `cursorX` and the key frames at `keys` (pixels), `current` (an index into
    // `keys`, -1 none) drawn white.
    void setMarks(int cursorX, std::vector<int> keys, int current);
    int scroll() const;
    void setScroll(int value);
    // Scrolls so that the cursor at `cursorX` is in view, by the cursor's rule.
    void showCursor(int cursorX);
    // The box the marks are painted in (mouse positions are in its pixels).
    QWidget* box() const;
    void setMouseShape(Qt::CursorShape shape);

  signals:
    void pressed(QPoint pos, bool shift);
    void moved(QPoint pos, bool buttonDown);
    void released();

  private:
    class Box;
    void paintMarks(QPainter& p, const QRect& exposed);

    Box* box_ = nullptr;
    bool timed_ = false;
    int cursorX_ = 10;
    std::vector<int> keys_;
    int current_ = -1;
};

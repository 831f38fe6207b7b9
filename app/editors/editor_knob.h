// The knob rule of the editors' sliders: while the left button holds a knob it follows the
// mouse's movement in screen pixels, as far as its rule lets it (`next` answers where a knob at
// `left` moved by `dx` may stand); one press to release is one drag. The knob moves itself and
// says so; what its place means is the editor's. The wheel (a notch), the arrow keys (Left/Down
// one pixel back, Right/Up one on, ten with Shift) and a typed value each go through the same
// path as a drag: one press to release, so the editor makes one step of each.
#pragma once

#include <QObject>
#include <functional>

class QLineEdit;

namespace skin {
class SliderPart;
}

class EditorKnob : public QObject {
    Q_OBJECT
  public:
    EditorKnob(skin::SliderPart* knob, std::function<int(int left, int dx)> next,
               QObject* parent = nullptr);

    skin::SliderPart* widget() const { return knob_; }
    int left() const;
    // Moves the knob without a drag (a value shown).
    void setLeft(int left);
    // While this says no, the held knob stays where it is.
    std::function<bool()> mayMove;
    // A press, one move of `dx` pixels and the release, through the same path as the mouse.
    void drag(int dx);

    // The value a typed number stands for: `valueOf` the knob's value at a left, `leftOf` the
    // left for a value, both within [minValue, maxValue]. Without them a double-click types
    // nothing.
    void setValues(std::function<int(int left)> valueOf, std::function<int(int value)> leftOf,
                   int minValue, int maxValue);
    // The name assistive tools read, kept when the knob has one.
    void setName(const QString& name);
    // Opens the box that takes a typed value over the knob, as a double-click does.
    void openValueBox();
    QLineEdit* valueBox() const { return box_; }

  signals:
    void pressed();
    void moved(int left);
    void released();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    skin::SliderPart* knob_;
    void step(int pixels);
    void takeTypedValue();
    void closeValueBox();

    std::function<int(int, int)> next_;
    std::function<int(int)> valueOf_;
    std::function<int(int)> leftOf_;
    int minValue_ = 0;
    int maxValue_ = 0;
    QLineEdit* box_ = nullptr;
    int wheelAngle_ = 0;
    bool held_ = false;
    int lastX_ = 0;
};

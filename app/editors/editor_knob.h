// The knob rule of the editors' sliders: while the left button holds a knob it follows the
// mouse's movement in screen pixels, as far as its rule lets it (`next` answers where a knob at
// `left` moved by `dx` may stand); one press to release is one drag. The knob moves itself and
// says so; what its place means is the editor's.
#pragma once

#include <QObject>
#include <functional>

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

  signals:
    void pressed();
    void moved(int left);
    void released();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    skin::SliderPart* knob_;
    std::function<int(int, int)> next_;
    bool held_ = false;
    int lastX_ = 0;
};

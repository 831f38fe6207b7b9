// The editors' playback controls: the position bar and its knob, Play / Pause / Stop, the
// preview speed and the clock, over a frame scrubber of their own (the video is decoded on the
// scrubber's thread). The controls are children of the editor window at their places; the
// buttons and the knob say what the user did, the scrubber brings the frames. What a frame
// means for the rest of the editor (the time cursor, the still) is the editor's.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class EditorKnob;
class FrameScrubber;
class QComboBox;
class QLabel;
class QWidget;
namespace ffpack {
class Decoder;
}
namespace skin {
class ImageButton;
class SliderPart;
}  // namespace skin

class EditorPlayback : public QObject {
    Q_OBJECT
  public:
    EditorPlayback(std::unique_ptr<ffpack::Decoder> decoder, QWidget* window);

    FrameScrubber& scrubber() const { return *scrubber_; }
    EditorKnob& knob() const { return *knob_; }

    // Playback on (Pause shown) or off (Play shown).
    void play();
    void pause();
    bool isPlaying() const;
    // `speed_box`: 0 "30 fps/s" .. 5 "4 fps/s".
    void setSpeedIndex(int index);
    int speedIndex() const;

    // The knob (and the bar up to it) for a frame at `time` of a video `duration` long.
    void placeKnob(int64_t time, int64_t duration);
    void resetKnob();
    int knobLeft() const;
    // The clock: the time shown, and the length after it.
    void showTime(int64_t time);
    void showDuration(int64_t duration);
    QString timeText() const;

  signals:
    void playClicked();
    void pauseClicked();
    void stopClicked();
    // The knob: held, moved to `left` (the bar follows), let go.
    void knobPressed();
    void knobMoved(int left);
    void knobReleased();

  private:
    void fillBarTo(int left);

    FrameScrubber* scrubber_ = nullptr;
    skin::SliderPart* JD_WIDTH = nullptr;
    skin::SliderPart* JD_Button = nullptr;
    EditorKnob* knob_ = nullptr;
    skin::ImageButton* Play_Button = nullptr;
    skin::ImageButton* Pause_Button = nullptr;
    skin::ImageButton* Stop_Button = nullptr;
    QComboBox* speed_box = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label12 = nullptr;
};

// The "Effect" window: before/after previews of the whole-frame effects, the nine effect
// buttons with their single slider, the flips, resets, a small player with a seek knob, and
// OK / Cancel. The slider and knob arithmetic sits in plain functions below.
#pragma once

#include <QImage>
#include <QLabel>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/frame_scrubber.h"
#include "layers/effects.h"
#include "ui/skin/skin.h"

class TForm1;
class KnobTrack;
class PicturePane;

// Tags of the nine effect buttons.
enum EffectTag {
    tagBrightness = 0,
    tagContrast,
    tagSaturation,
    tagMosaic,
    tagBlur,
    tagSharpen,
    tagEmboss,
    tagNoise,
    tagOldFilm,
    kEffectTagCount
};

// The slider knob's left edge runs from 108 to 524 (centre 316 for the signed effects).
constexpr int kSliderLeft = 108;
constexpr int kSliderRight = 524;
constexpr int kSliderCentre = 316;
// The seek knob's left edge runs from 37 to 607.
constexpr int kSeekLeft = 37;
constexpr int kSeekRight = 607;

const char* EffectCaption(int tag);
int32_t& EffectValue(EffectSettings& s, int tag);
int EffectValueFromPosition(int tag, int position);
int EffectPositionFromValue(int tag, int value);
// Where the knob sits for the value 0 (316 for the signed effects, 108 for the others).
int EffectZeroPosition(int tag);
// The time the seek knob at `position` stands for: (position - 38) x round(duration / 570),
// never before the start.
int64_t SeekTargetTime(int position, int64_t duration);
// The seek knob for a frame at `time`: 37 + time x 571 / duration, kept on its track.
int SeekKnobPosition(int64_t time, int64_t duration);

class Teffect_form : public skin::SkinDialog {
    Q_OBJECT
  public:
    explicit Teffect_form(TForm1& form);
    ~Teffect_form() override;

    // What happens each time the window is shown: clip rewound, seek bar reset, brightness
    // selected, settings copied for Cancel, the selected video's first frame shown.
    void FormShow();

    void EffectButtonClick(int tag);
    void SliderMoved(int position);
    void FlipHorizontalClick();
    void FlipVerticalClick();
    void ResetClick();
    void ResetAllClick();
    void OKClick();
    void CancelClick();
    void PlayClick();
    void PauseClick();
    void StopClick();
    void SeekMoved(int position);
    void SeekReleased();

    bool ClipOk() const { return clipOk_; }
    // The window's own effects stage (its scratch lines, its clip).
    const EffectsStage& Stage() const { return *stage_; }
    int SelectedTag() const { return selected_; }
    bool Playing() const { return scrubber_->isPlaying(); }
    // Every frame asked of the video (opening, a seek, Stop) has been shown.
    bool Settled() const { return scrubber_->settled(); }
    const QImage& Before() const { return before_; }
    int64_t Duration() const { return duration_; }
    // The time stamp of the frame shown on the left.
    int64_t FrameTime() const { return frameTime_; }
    int SliderPosition() const;
    int SeekPosition() const;
    QImage AfterPicture() const;

    TForm1& Form;
    PicturePane* Image1 = nullptr;  // before
    PicturePane* Image2 = nullptr;  // after
    KnobTrack* SeekBar = nullptr;
    skin::ImageButton* PlayButton = nullptr;
    skin::ImageButton* PauseButton = nullptr;
    skin::ImageButton* StopButton = nullptr;
    skin::ImageButton* EffectButtons[kEffectTagCount] = {};
    QLabel* EffectLabel = nullptr;
    KnobTrack* Slider = nullptr;
    QLabel* ValueLabel = nullptr;
    skin::ImageButton* FlipHOn = nullptr;
    skin::ImageButton* FlipHOff = nullptr;
    skin::ImageButton* FlipVOn = nullptr;
    skin::ImageButton* FlipVOff = nullptr;
    skin::ImageButton* ResetButton = nullptr;
    skin::ImageButton* ResetAllButton = nullptr;
    skin::ImageButton* OKButton = nullptr;
    skin::ImageButton* CancelButton = nullptr;

  protected:
    void done(int result) override;

  private:
    void openFailed();
    void showFlips();
    void showValue();
    // The settings changed: the frame shown is worked on again (and `scratchLines` new lines
    // made when it is not negative).
    void redraw(int scratchLines = -1);
    void frameArrived(const QImage& picture, int64_t time, FrameScrubber::Cause cause,
                      const QImage& worked);
    // On the scrubber's thread: the effects on `picture`, as the preview on the right shows.
    QImage applyEffects(const QImage& picture);
    // Changes the document's effect settings; the changes of one showing merge into one step.
    void change(const std::function<void(EffectSettings&)>& edit);
    static constexpr int kWindowMergeKey = 1;

    EffectSettings saved_;
    QImage before_;
    int selected_ = tagBrightness;
    int64_t duration_ = 0;
    int64_t frameTime_ = 0;
    bool clipOk_ = false;
    bool videoOk_ = false;
    bool resumeAfterSeek_ = false;
    // The video, decoded on the scrubber's thread and played at the pace of the 30 ms
    // `Timer1` it replaces.
    FrameScrubber* scrubber_ = nullptr;
    std::unique_ptr<EffectsStage> stage_;
    // What the scrubber's thread applies next, given by the window.
    std::mutex workMutex_;
    EffectSettings workSettings_;
    int linesWanted_ = -1;
    bool rewindWanted_ = false;
};

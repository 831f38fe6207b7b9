// The preview: player, position and volume sliders, snapshots, the editor and effect
// buttons of the main window.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_state.h"
#include "ffpack/player.h"
#include "layers/effects.h"
#include "layers/layer.h"
#include "layers/video_context.h"

class TForm1;
class QDialog;
class Teffect_form;
class LayerPainter;
struct AppState;

namespace platform {
class Dialogs;
class IniFile;
}  // namespace platform

// Slider geometry of the main window, in client pixels.
inline constexpr int kPositionKnobRest = 445;
inline constexpr int kPositionBarLeft = 446;
inline constexpr int kVolumeKnobRest = 812;
inline constexpr int kVolumeBarLeft = 772;

// Knob left for a position event at `time` of a file `duration` long (64-bit arithmetic);
// 445 while the duration is unknown.
int PositionKnobLeft(int64_t time, int64_t duration);
// Microseconds per knob pixel: duration / 370, rounded half to even.
int64_t PositionStep(int64_t duration);
// The time a knob at `knobLeft` seeks to.
int64_t PositionSeekTarget(int knobLeft, int64_t duration);
// Whether a dragged knob may move to `left`.
inline bool PositionKnobAccepts(int left) { return 444 < left && left < 815; }
inline bool VolumeKnobAccepts(int left) { return 771 < left && left < 812; }
// Player volume for the volume knob at `knobLeft`: 0 at the left end, 240 at rest.
int VolumeFromKnob(int knobLeft);
// Aspect ratio handed to the player for a listed video; 0 (player's choice) without a height.
float PlayAspectRatio(int width, int height);

// "(YYYY-MM-DD HH.MM.SS)".
QString SnapshotStamp(const QDateTime& when);
// Name of a snapshot of the video `shortName` taken at `when`.
QString SnapshotFileName(const QString& shortName, const QDateTime& when, bool jpeg);
// The snapshot folder: "SnapDIR", or its default when that folder does not exist. Ends
// with "/".
QString SnapshotFolder(const platform::IniFile& ini, const QString& dataFolder,
                       const QString& programFolder);
// Saves `picture` (24-bit, JPEG at quality 100 or BMP). False when nothing was written.
bool SaveSnapshot(const QImage& picture, const QString& path, bool jpeg);

// Runs the effects stage with `settings` on a frame in place unless the stage is busy
// elsewhere (then the frame is left alone and false comes back).
using EffectsStep = std::function<bool(QImage& frame, const EffectSettings& settings)>;

// The preview's per-frame work, on the player's thread: every visible layer from the last
// to the first, then the effects when any is on.
void PreviewFrameHook(const TLayerList& layers, const EffectsStep& effects,
                      const EffectSettings& settings, QImage& frame, int64_t time);

class Preview : public QObject {
    Q_OBJECT
  public:
    explicit Preview(TForm1& form);
    ~Preview() override;

    enum class Editor { Text, Image, Shape };

    // The effects stage the frame hook runs after the layers (none: layers only). May be set
    // while playing: the hook picks it up with the next frame.
    void setEffectsStep(EffectsStep step) {
        effects_.store(std::make_shared<const EffectsStep>(std::move(step)));
    }
    // The window an editor button or menu item shows, made once by the composition root and
    // living as long as the program (so it keeps what the user set); until one is given the
    // button does nothing. The preview stops and the main window hides while the editor is
    // modal, and shows again with the preview painting the document's new layers.
    void setEditor(Editor editor, QDialog* window);
    // The button or menu item of `editor`, as the user would press it.
    void OpenEditor(Editor editor);
    // Opening an editor: preview stopped, main window hidden while the editor is modal.
    void OpenEditor(QDialog& editor);

    // The player's stopped look: no picture, Play shown, Stop and the snapshot disabled, the
    // knob at rest.
    void ShowStopped();
    // Whether the video plays (Pause shown).
    bool Playing() const { return playing_; }

    void Play_ButtonClick();
    void Pause_ButtonClick();
    void Stop_ButtonClick();
    void snap_buttonClick();
    void snot_buttonClick();
    void SnapFormatClick(bool jpeg);
    void SelectOutputFolderClick();
    void OpenOutputFolderClick();
    void EFFECT_BUTTONClick();
    void SOUND_buttonClick();
    void Mute_buttonClick();

    // Player events (public for tests).
    void FFPlayerState(ffpack::PlayState state);
    void FFPlayerFileOpen(int64_t duration, int width, int height);
    void FFPlayerPosition(int64_t time);
    void FFPlayerPicture(const QImage& picture);

    int64_t PlayDuration = 0;
    int DragX = 0;
    // Whether the position knob is held, and whether holding it paused the playing video.
    bool PositionKnobHeld() const { return heldKnob_ == positionKnob(); }
    bool PausedByDrag() const { return pausedByDrag_; }
    // Clock used for snapshot names (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The camera enabled while a picture is shown; greyed, its tip and a press say why.
    void ShowSnapshotReady(bool ready);

  private:
    void setPositionKnob(int left);
    void setVolumeKnob(int left);
    void applyVolume();
    void paintDisplay();
    // The part both knobs share: the left button starts a drag, moves slide the knob as far
    // as `accepts` lets it, the release ends it. Tells which of these the event was.
    enum class KnobStep { None, Pressed, Moved, Released };
    KnobStep dragKnob(QEvent* event, QWidget* knob, bool (*accepts)(int));
    void positionMouse(QEvent* event);
    void volumeMouse(QEvent* event);
    void seekToKnob();
    QWidget* positionKnob() const;
    platform::IniFile ini() const;

    TForm1& Form;
    ffpack::Player* player_ = nullptr;
    std::atomic<std::shared_ptr<const EffectsStep>> effects_;
    // The video being played, for the fields of the text; the frame hook reads it.
    std::atomic<std::shared_ptr<const VideoContext>> video_;
    // The player thread's own copy of the watermark, following the document.
    std::unique_ptr<LayerPainter> painter_;
    std::unique_ptr<EffectsStage> stage_;  // what the default effects step runs
    QImage picture_;
    QDialog* editors_[3] = {};
    Teffect_form* effectWindow_ = nullptr;  // a child of the main window
    QWidget* heldKnob_ = nullptr;
    bool playing_ = false;  // the knob the left button holds, if any
    bool pausedByDrag_ = false;
    std::optional<int64_t> seekTarget_;  // a seek queued by a knob move
};

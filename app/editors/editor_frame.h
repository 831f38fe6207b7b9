// The frame the three watermark editors share: a still of the video with the layers drawn on
// it (picking and dragging on the display), the list of all layers (eye, delete, reorder,
// freeze), the position slider with Play / Pause / Stop, the time line with the selected
// layer's key frames, the key-frame buttons, and the opacity and rotation knobs.
//
// Its parts are widgets of their own that show what they are told and signal what the user
// did: EditorDisplay, EditorTimeLine, EditorLayerList, EditorKnob (every knob's drag) and
// EditorPlayback (the position bar, the buttons, the speed and the clock over the frame
// scrubber). The frame decides what a press or a drag means for the document.
//
// How an editor builds on it
// --------------------------
// Derive from EditorFrameForm, pass the layer kind and a FramePlaces (where the frame's
// controls that move between editors sit), and create the editor's own controls as children
// of the window at their places in the constructor. Then override:
//
//   loadLayerControls(index)  fill the editor's own controls from the layer at `index` (the
//                             frame sets Updating around it and fills its own knobs first);
//   loadKeyControls(index, k) the editor's own per-key controls from key k (optional);
//   showPosition(x, y)        put X and Y (percent) into the editor's position boxes;
//   resetControls()           the editor's own knobs to their start when the editor opens;
//   displayMouse(event, pt)   the display's mouse first (pt in frame pixels); return true
//                             to take the event (the shape editor while placing points);
//   editorKey(event)          a key press first; return true to take it (the shape editor
//                             while placing points takes Esc and Delete);
//   paintDisplay(painter)     marks drawn on the display over the fitted still, not into the
//                             frame (the shape editor's drawing hint);
//   editorClosing()           extra work when the window closes;
//   rowSelected(row)          a row of any kind was selected (the shape editor hides its
//                             handles for another kind's row).
//
// Every change to a layer goes through the watermark document (editSelected, addLayer, or
// the document itself), so it can be undone; a drag or knob movement from press to release
// is one step (use a merge key and closeMerge on release, as makeKnob does). The frame
// redraws the still, the list and the time line when the document changes.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "core/frame_scrubber.h"
#include "editors/editor_context.h"
#include "ui/skin/skin.h"

class WatermarkDocument;
class TLayer;
class EditorDisplay;
class EditorKnob;
class EditorPlayback;
class EditorLayerList;
class EditorTimeLine;
class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QSpinBox;
class QTimer;

namespace platform {
class Dialogs;
}

// Places of the frame's controls that differ between the editors (window pixels).
struct FramePlaces {
    int displayLeft = 0;
    int listTop = 54;
    int opacityTop = 155;
    int rotateTop = 190;
    QPoint turnsBox{679, 169};
};

class EditorFrameForm : public skin::SkinDialog {
    Q_OBJECT
  public:
    EditorFrameForm(const EditorContext& context, int layerKind, const QString& caption,
                    const FramePlaces& places, QWidget* parent = nullptr);
    ~EditorFrameForm() override;

    // Closes the editor (the close button, the close box, Esc): playback stops, the layers
    // stay in the document.
    void reject() override;

    // The operations the editors share.
    void RefreshPreview();
    void PaintTimeLine();
    void SeekAndShow(int64_t time);
    void PlaceCursor(int x);

    // Controls, for the window's own use and for tests that drive it like a user.
    void Play_ButtonClick();
    void Pause_ButtonClick();
    void Stop_ButtonClick();
    void ADD_KEYClick();
    void DEL_KEYClick();
    void PRV_KEYClick();
    void NEXT_KEYClick();
    void DeleteClick();
    void MoveUpClick();
    void MoveDownClick();
    void FreezeClick();
    void ScaleSwitchClick();
    void SelectRow(int row);
    void ToggleVisible(int row);
    // `speed_box`: 0 "30 fps/s" .. 5 "4 fps/s".
    void setSpeedIndex(int index);
    int speedIndex() const;
    void Undo();
    void Redo();

    // What the window shows, for tests and for the editors.
    int layerKind() const { return kind_; }
    // The still with the layers drawn on it, as the display shows it.
    const QImage& editorFrame() const { return EditorFrame; }
    // The layer being edited (an index into the document), -1 none.
    int selectedLayer() const { return SelectedLayer; }
    // Every frame asked of the video (opening, a seek, Stop) has been shown.
    bool settled() const { return scrubber_->settled(); }
    bool isPlaying() const;
    bool fileOpen() const { return fileOpen_; }
    int cursorX() const { return CursorX; }
    double cursorTicks() const { return CursorTicks; }
    // The time the layers are drawn at for the cursor.
    int64_t cursorTime() const;
    // What the text fields read for the video being edited; none before one is open.
    const std::shared_ptr<const VideoContext>& videoFields() const { return fields_; }
    int timeLineWidth() const;
    int listRow() const;
    bool frozen() const { return frozen_; }
    bool minuteScale() const { return Context.shared->MinuteScale; }
    int opacityKnob() const;
    int rotateKnob() const;
    int turns() const;
    QString timeText() const;
    QString opacityText() const;
    QString angleText() const;
    bool keyButtonEnabled(int which) const;  // 0 add, 1 delete, 2 previous, 3 next
    QWidget* displayWidget() const;
    QWidget* timeLineWidget() const;
    QWidget* layerListWidget() const;
    // The display rectangle of a frame point (for tests that click on the display).
    QPoint displayPointOf(QPoint framePoint) const;
    // The frame of the design pixels the layers keep (the design frame when the design is drawn
    // scaled for this video), and a point of the shown frame in those pixels.
    QSize designFrameSize() const;
    QPoint designPointOf(QPoint framePoint) const;
    // Moves a knob as a drag would from press to release (0 opacity, 1 rotation, 2 the
    // position knob).
    void dragKnob(int which, int dx);
    int positionKnob() const;
    // The opacity (0) or rotation (1) knob, and the box a typed value goes into while open.
    QWidget* knobWidget(int which) const;
    QWidget* knobValueBox(int which) const;

  signals:
    // The window closed; the document holds every change.
    void editorClosed();
    // A frame of the video was shown (opened, sought or played).
    void frameShown();

  protected:
    // ---- hooks for the editors (see the header comment) ----
    virtual void loadLayerControls(int index) = 0;
    virtual void loadKeyControls(int index, int key) {
        (void)index;
        (void)key;
    }
    virtual void showPosition(double x, double y) = 0;
    virtual void resetControls() {}
    virtual bool displayMouse(QMouseEvent* event, QPoint framePoint) {
        (void)event;
        (void)framePoint;
        return false;
    }
    virtual bool editorKey(QKeyEvent* event) {
        (void)event;
        return false;
    }
    virtual void editorClosing() {}
    // A row of the list was selected, of any kind (after loadLayerControls for a row of the
    // editor's own kind).
    virtual void rowSelected(int row) { (void)row; }
    // Painter in display coordinates, after the still.
    virtual void paintDisplay(QPainter& painter) { (void)painter; }

    // ---- what the editors use ----
    const EditorContext& context() const { return Context; }
    WatermarkDocument& document() const { return Doc; }
    platform::Dialogs& dialogs() const { return Dialogs; }
    void setSelectedLayer(int index) { SelectedLayer = index; }
    bool dragging() const { return Dragging; }
    void setDragging(bool on) { Dragging = on; }
    // The flag `whileUpdating` sets, for the editor's own windows that fill controls too.
    bool& updatingFlag() { return Updating; }
    // SelectedLayer when it names a layer of this editor's kind, else -1.
    int selectedOwnLayer() const;
    TLayer* ownLayer() const;
    bool updating() const;
    // Runs `fill` with Updating set, so the change handlers stay quiet.
    void whileUpdating(const std::function<void()>& fill);
    // Changes the selected layer of this editor's kind through the document; nothing when
    // there is none (or while controls are being filled).
    void editSelected(const QString& what, const std::function<void(TLayer&)>& change,
                      int mergeKey = 0);
    // X and Y of the selected layer (and of its current key).
    void setPosition(double x, double y, int mergeKey);
    // Inserts a new layer on top, selects it and shows it.
    void addLayer(std::unique_ptr<TLayer> layer);
    // The editor's own knob: the knob rule of the frame (drag by the mouse's movement, kept
    // inside minLeft..maxLeft, one undo step per drag, wheel notch, arrow key or typed value);
    // `moved` gets the new left. `value` names the knob and says what a typed number means.
    struct KnobValue {
        QString name;
        std::function<int(int left)> valueOf;
        std::function<int(int value)> leftOf;
        int min = 0;
        int max = 0;
    };
    skin::SliderPart* makeKnob(int minLeft, int maxLeft, int top,
                               std::function<void(int left)> moved, const KnobValue& value);
    // The knob behind a widget made by makeKnob (nullptr for any other).
    EditorKnob* ownKnob(const QWidget* widget) const;
    void setKnobLeft(skin::SliderPart* knob, int left);
    // The tiling and position controls of the text and picture panels: the "General"/"Tile"
    // list, the spacing figure and knob in one row at `tilingTop`; X and Y in percent with
    // the X box at `xBox` (Y below it), and the nine position buttons from `buttons`, `step`
    // apart. `tileTip` says what is tiled; the list and the knob store into the TileMode and
    // TileSpacing of the selected layer; X and Y go to setPosition with
    // `positionKey`; a position button calls `place` with its number, 0..8 row by row from
    // the top left.
    struct PlacementControls {
        QComboBox* tile = nullptr;
        QLabel* spacing = nullptr;
        skin::SliderPart* spacingKnob = nullptr;
        QDoubleSpinBox* x = nullptr;
        QDoubleSpinBox* y = nullptr;
    };
    PlacementControls makePlacementControls(int tilingTop, QPoint xBox, QPoint buttons, int step,
                                            const QString& tileTip, int positionKey,
                                            std::function<void(int)> place);
    // A knob dragged by `dx` pixels from press to release, as the mouse would.
    void dragKnobWidget(QWidget* knob, int dx);
    void pausePlayback();
    // Paints the grooves of the knobs and bars the background carries; editors add theirs.
    virtual void paintPanel(QPainter& p);
    void repaintList();

    // Merge keys of the frame's drags; editors number theirs from kFirstEditorMergeKey.
    enum { kDisplayDragKey = 1, kOpacityKey, kRotateKey, kTurnsKey, kNudgeKey, kKeyDragKey };
    static constexpr int kFirstEditorMergeKey = 100;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Editing state the editors share (the shape editor drags with these).
    QPoint LastMouse;
    bool AxisLock = false;
    QPoint AxisStart;

  private:
    void FormActivate();
    void openFailed();
    void opened(const QImage& picture, int64_t time);
    void frameArrived(const QImage& picture, int64_t time, FrameScrubber::Cause cause);
    // Asks for the frame at `time`; `then` says what follows it when it comes.
    enum class AfterSeek { ShowTime, FollowCursor, BackToStart };
    void seekTo(int64_t time, AfterSeek then);
    void followFrame(int64_t time, bool moveKnob);
    void scrollToCursor();
    void pauseForDrag();
    void placeKnobFromFrame(int64_t time);
    void loadControls(int index);
    void loadKey(int key);
    void afterDocumentChange();
    void afterStructureChange();
    void knobMoved(int which, int left);
    void turnsChanged();
    void nudge(int dx, int dy);
    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y; true when the key was one of them.
    bool undoKey(QKeyEvent* event);
    void finishDrag();
    void updateKeyButtons();
    int ownKeyIndex() const;

    // display
    void displayPress(QMouseEvent* e, QPoint framePoint);
    void displayMove(QMouseEvent* e, QPoint framePoint);
    void displayRelease(QMouseEvent* e, QPoint framePoint);
    int pickLayer(QPoint framePoint) const;
    // time line
    void timeLinePress(QPoint pos, bool shift);
    void timeLineMove(QPoint pos, bool buttonDown);
    void timeLineRelease();
    void jumpToKey(int key);
    // layer list
    // position knob
    void positionMoved(int left);
    void positionRelease();

    const EditorContext Context;
    WatermarkDocument& Doc;
    platform::Dialogs& Dialogs;
    const int kind_;
    const FramePlaces places_;

    EditorDisplay* display_ = nullptr;
    EditorTimeLine* timeLine_ = nullptr;
    EditorLayerList* list_ = nullptr;
    skin::ImageButton* Min_BUTTON = nullptr;
    skin::ImageButton* SEC_button = nullptr;
    skin::ImageButton* ADD_KEY = nullptr;
    skin::ImageButton* DEL_KEY = nullptr;
    skin::ImageButton* PRV_KEY = nullptr;
    skin::ImageButton* NEXT_KEY = nullptr;
    skin::ImageButton* lock_1 = nullptr;
    skin::ImageButton* lock_2 = nullptr;
    skin::ImageButton* SpeedButton2 = nullptr;
    skin::ImageButton* SpeedButton3 = nullptr;
    skin::ImageButton* SpeedButton4 = nullptr;
    skin::SliderPart* Opacity_JD = nullptr;
    skin::SliderPart* Rotate_JD = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QSpinBox* ROTATE_X = nullptr;
    QLabel* Label8 = nullptr;
    // Playback and seeks: frames decoded on the scrubber's thread, pushed here as they come
    // (in place of the window timers `PLAY_Timer` and `Timer1`).
    EditorPlayback* playback_ = nullptr;
    FrameScrubber* scrubber_ = nullptr;  // the playback's
    AfterSeek afterSeek_ = AfterSeek::ShowTime;
    QTimer* Timer2 = nullptr;

    // The editor's own state, for the life of the window.
    QImage EditorFrame;
    int SelectedLayer = -1;
    bool Updating = false;
    bool Dragging = false;
    bool PausedByDrag = false;

    int64_t EditDuration = 0;
    int CursorX = 10;
    double CursorTicks = 0;
    bool fileOpen_ = false;
    std::shared_ptr<const VideoContext> fields_;
    // The video the layers are painted for: its fields and the design's scale for its size.
    std::shared_ptr<const VideoContext> shownVideo() const;
    bool frozen_ = false;
    bool CopyKeyOnDrag = false;
    enum class TimeCursor { Arrow, Split, Hand };
    TimeCursor timeCursor_ = TimeCursor::Arrow;
    bool timeDragging_ = false;
    bool displayDragging_ = false;
    bool overLayer_ = false;
    int64_t SeekTarget = 0;
    QImage still_;  // the decoded frame the layers are drawn over
    struct OwnKnob;
    std::vector<std::unique_ptr<OwnKnob>> ownKnobs_;
};

/*
 * Drives the playback side of the window: it wires the form's controls to the player, shows the
 * decoded pictures with layers and effects drawn in, and saves snapshots. Clicks go to the player,
 * and the player's events come back through the FFPlayer handlers, which alone switch the Play,
 * Pause and Stop buttons to match its state. Pictures take a separate path: the frame hook paints
 * layers and effects into each frame, FFPlayerPicture keeps the result in picture_, and the event
 * filter paints it on the display. The same filter turns mouse events on the two knobs into seeks
 * and volume changes, with heldKnob_ telling which knob is being dragged. The free functions at
 * the top hold the arithmetic and file naming, free of any window state.
 */
#include "main/preview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

#include "core/film_clip.h"
#include "core/layer_painter.h"
#include "core/probe.h"
#include "main/effect_window.h"
#include "main/main_log.h"
#include "main/main_window.h"
#include "main/tips_window.h"
#include "platform/settings.h"
#include "platform/shell.h"

// ---- arithmetic of the controls -------------------------------------------------------

int PositionKnobLeft(int64_t time, int64_t duration) {
    // A length of zero comes before any file has reported one, and the knob then stays at its rest
    // position.
    if (duration <= 0) return kPositionKnobRest;  // unknown length: nothing to divide by
    // Multiplying before dividing keeps the precision in integer arithmetic: time 75000 of 100000
    // gives 75000 * 370 / 100000 = 277 pixels right of the rest position.
    const int64_t left = kPositionKnobRest + time * 370 / duration;
    // A time beyond the reported duration or below zero would carry the knob off its 370-pixel
    // track, so it is held at the nearer end.
    return int(std::clamp<int64_t>(left, kPositionKnobRest, kPositionKnobRest + 370));
}

// Time covered by one pixel of the track, rounded to a whole number: a duration of 100000 gives
// 270.27, so 270. At 185 or less the quotient is at most one half and rounds to 0, which makes
// every seek target 0.
int64_t PositionStep(int64_t duration) {
    return int64_t(std::nearbyint(double(duration) / 370.0));  // halves to even
}

// Goes the other way from PositionKnobLeft, but through the rounded step, so the two are not exact
// inverses: 185 pixels into a duration of 100000 gives 185 * 270 = 49950, not 50000. The duration
// must be the one of the open file.
int64_t PositionSeekTarget(int knobLeft, int64_t duration) {
    return int64_t(knobLeft - kPositionKnobRest) * PositionStep(duration);
}

// Six volume units for each pixel from the left end of the bar: a knob 10 pixels along gives 60.
int VolumeFromKnob(int knobLeft) { return ((knobLeft - kVolumeBarLeft) * 6) % 256; }

// Width over height, so 1920 by 1080 gives about 1.78. A height of 0, as for a file without a
// picture, gives 0, a value paintDisplay treats as "no ratio known".
float PlayAspectRatio(int width, int height) {
    if (height == 0) return 0.0f;
    return float(width) / float(height);
}

namespace {
const QString kSnapshotNeedsPlay = QStringLiteral(
    "A snapshot takes the picture the player shows: play the video first (a paused picture "
    "can be taken too).");
}  // namespace

// The time is written with full stops because Windows does not allow colons in file names.
QString SnapshotStamp(const QDateTime& when) {
    return "(" + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) + ")";
}

QString SnapshotFileName(const QString& shortName, const QDateTime& when, bool jpeg) {
    // Only the last suffix is dropped, so "clip.final.mp4" keeps "clip.final". A full path works
    // as well as a bare name, since the folder part is cut off too.
    const QString base = QFileInfo(shortName).completeBaseName();
    return base + SnapshotStamp(when) + (jpeg ? QStringLiteral(".JPG") : QStringLiteral(".BMP"));
}

// Picks the folder for snapshots, from the SnapDIR setting if that names an existing folder and
// from the default otherwise. The setting itself is left as it was, so a folder on a drive that is
// missing for now is used again once it is back.
QString SnapshotFolder(const platform::IniFile& ini, const QString& dataFolder,
                       const QString& programFolder) {
    const QString fallback = platform::DefaultSnapDir(dataFolder, programFolder);
    QString folder = ini.readString(platform::kSetupSection, QStringLiteral("SnapDIR"), fallback);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = fallback;
    // Callers append the file name directly, so the result has to end in a slash.
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

// Returns true only when the whole picture was written. A null picture is refused before a writer
// is made, so no file is touched for it.
bool SaveSnapshot(const QImage& picture, const QString& path, bool jpeg) {
    if (picture.isNull()) return false;
    QImageWriter writer(path, jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("bmp"));
    if (jpeg) writer.setQuality(100);
    if (writer.write(picture)) return true;
    // A half-written picture is worse than none.
    writer.setDevice(nullptr);
    // The writer has to let go of its file first: Windows refuses to remove a file that is still
    // open.
    QFile::remove(path);
    return false;
}

// Layers go in before the effects, so the effects change the text, images and shapes together with
// the video beneath them. An empty effects function is allowed and leaves the frame with its
// layers only.
void PreviewFrameHook(const TLayerList& layers, const EffectsStep& effects,
                      const EffectSettings& settings, QImage& frame, int64_t time) {
    PaintLayers(layers, frame, true, time);
    if (settings.Any() && effects) effects(frame, settings);
}

// ---- the window's side ----------------------------------------------------------------

namespace {
template <typename Button, typename F>
void OnClick(Button* button, QObject* receiver, F f) {
    // Controls may be null and are then skipped. The receiver is the connection's context, so Qt
    // drops the connection when the receiver is destroyed.
    if (button) QObject::connect(button, &Button::clicked, receiver, f);
}
void OnTrigger(QAction* action, QObject* receiver, std::function<void()> f) {
    if (action) QObject::connect(action, &QAction::triggered, receiver, std::move(f));
}
}  // namespace

// Connects the player first and the controls after. Without a player the buttons are still wired,
// and their handlers check player_ themselves. The filters and the start state of the snapshot
// button are set in either case.
Preview::Preview(TForm1& form) : QObject(&form), Form(form) {
    AppState& s = Form.State;
    player_ = s.FFPlayer.get();
    if (player_) {
        ffpack::PlayerEvents events;
        events.fileOpen = [this](int64_t d, int w, int h) { FFPlayerFileOpen(d, w, h); };
        events.position = [this](int64_t t) { FFPlayerPosition(t); };
        events.state = [this](ffpack::PlayState st) { FFPlayerState(st); };
        events.picture = [this](const QImage& p) { FFPlayerPicture(p); };
        player_->setEvents(this, std::move(events));
        painter_ = std::make_unique<LayerPainter>(s.Document.publisher());
        // The player thread's own effects stage, with a grain clip of its own.
        stage_ = MakeEffectsStage(s.Media.decoder(), s.ProgramFolder);
        // The step holds a bare pointer to the stage, so stage_ has to live for as long as the
        // player can still call the hook.
        setEffectsStep([stage = stage_.get()](QImage& frame, const EffectSettings& settings) {
            return stage->TryApplyEffects(frame, true, settings);
        });
        player_->setFrameHook([this](QImage& frame, int64_t time, bool&) {
            // The update flag stays true: what was drawn is what the panel shows. A change in
            // the document shows from this frame on.
            painter_->refresh();
            // The hook runs on the player's thread while Play_ButtonClick stores a new context
            // from the window's thread, so the value is taken with an atomic load.
            painter_->setVideo(video_.load());
            // Taken once into a local pointer: if the step is replaced meanwhile, this frame still
            // finishes with the one it began with.
            const std::shared_ptr<const EffectsStep> effects = effects_.load();
            static const EffectsStep none;
            PreviewFrameHook(painter_->layers(), effects ? *effects : none, painter_->effects(),
                             frame, time);
        });
    }

    OnClick(Form.Play_Button, this, [this] { Play_ButtonClick(); });
    OnTrigger(Form.PreviewItem, this, [this] { Play_ButtonClick(); });
    OnClick(Form.Pause_Button, this, [this] { Pause_ButtonClick(); });
    OnClick(Form.Stop_Button, this, [this] { Stop_ButtonClick(); });
    OnClick(Form.snap_button, this, [this] { snap_buttonClick(); });
    OnClick(Form.snot_button, this, [this] { snot_buttonClick(); });
    OnTrigger(Form.JpegItem, this, [this] { SnapFormatClick(true); });
    OnTrigger(Form.BmpItem, this, [this] { SnapFormatClick(false); });
    OnTrigger(Form.SelectOutputFolderItem, this, [this] { SelectOutputFolderClick(); });
    OnTrigger(Form.OpenOutputFolderItem, this, [this] { OpenOutputFolderClick(); });
    OnClick(Form.EFFECT_BUTTON, this, [this] { EFFECT_BUTTONClick(); });
    OnClick(Form.SOUND_button, this, [this] { SOUND_buttonClick(); });
    OnClick(Form.Mute_button, this, [this] { Mute_buttonClick(); });
    const struct {
        Editor editor;
        QAction* menu;
        QAction* rowMenu;
    } items[] = {{Editor::Text, Form.AddTextItem, Form.PopupAddTextItem},
                 {Editor::Image, Form.AddImageItem, Form.PopupAddImageItem},
                 {Editor::Shape, Form.AddShapeItem, Form.PopupAddShapeItem}};
    // Each editor can be opened from the menu bar and from the row's popup menu, and both lead to
    // the same OpenEditor call.
    for (const auto& item : items) {
        for (QAction* a : {item.menu, item.rowMenu}) {
            OnTrigger(a, this, [this, e = item.editor] { OpenEditor(e); });
        }
    }
    OnClick(Form.ADD_TEXT_BUTTON, this, [this] { OpenEditor(Editor::Text); });
    OnClick(Form.ADD_IMAGE_BUTTON, this, [this] { OpenEditor(Editor::Image); });
    OnClick(Form.ADD_SIGN_BUTTON, this, [this] { OpenEditor(Editor::Shape); });

    // Display is filtered for its painting, the two knobs for dragging, and the snapshot button
    // for clicks while it is disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{Form.Display, Form.JD_Button, Form.AUDIO_JD,
                                                      Form.snap_button}) {
        if (w) w->installEventFilter(this);
    }
    ShowSnapshotReady(false);
    // paintDisplay fills the whole panel itself, so Qt need not erase the background first, which
    // would flicker between pictures.
    if (Form.Display) Form.Display->setAttribute(Qt::WA_OpaquePaintEvent);
    if (Form.JpegItem) Form.JpegItem->setCheckable(true);
    if (Form.BmpItem) Form.BmpItem->setCheckable(true);
}

Preview::~Preview() {
    // The window's controls may be gone already (their filters go with them).
    if (player_) {
        // Events are detached before the stop: a psStop arriving now would lead to ShowStopped,
        // which uses the window's controls without checking them. The hook is removed last, after
        // playback has ended.
        player_->setEvents(nullptr, {});
        player_->stop(true);  // the hook refers to this object
        player_->setFrameHook({});
    }
}

platform::IniFile Preview::ini() const { return platform::SetupIni(Form.State.DataFolder); }

// A slot that is still null makes OpenEditor(Editor) do nothing.
void Preview::setEditor(Editor editor, QDialog* window) { editors_[int(editor)] = window; }

// Resumes the current video if the player already has it open, else opens it from the start. The
// buttons are not touched here; they change when the player reports its new state.
void Preview::Play_ButtonClick() {
    AppState& s = Form.State;
    if (s.CurrentIndex < 0 || s.CurrentIndex >= int(s.VideoList.size()) || !player_) return;
    const TList_item& item = *s.VideoList[size_t(s.CurrentIndex)];
    // The name alone is not enough: with neither a video nor an audio stream there is nothing open
    // to resume, so the file is opened again.
    if (player_->currentFileName() == item.SourcePath &&
        (player_->videoStreamIndex() != -1 || player_->audioStreamIndex() != -1)) {
        player_->resume();
    } else {
        player_->stop(true);
        // Drops the last picture of the previous video, so that it is not painted while the new
        // one is opening.
        picture_ = QImage();
        // Stored before the file opens because the frame hook reads it for each frame, the first
        // one included.
        video_.store(MakeVideoContext(item, QDateTime::currentDateTime()));
        player_->openAndPlay(item.SourcePath);
        player_->setAspectRatio(PlayAspectRatio(item.Width, item.Height));
    }
    // Runs on both paths, so that playback takes the volume the knob shows.
    applyVolume();
}

void Preview::Pause_ButtonClick() {
    if (player_) player_->pause();
}

void Preview::Stop_ButtonClick() {
    if (player_) player_->stop(false);
}

// Brings the controls in line with what the player reports, whoever caused the change: a button, a
// knob drag or the opening of an editor.
void Preview::FFPlayerState(ffpack::PlayState state) {
    using ffpack::PlayState;
    switch (state) {
        case PlayState::psPlay:
        case PlayState::psResume:
            playing_ = true;
            Form.Pause_Button->show();
            Form.Play_Button->hide();
            Form.Stop_Button->setEnabled(true);
            Form.Display->show();
            ShowSnapshotReady(true);
            break;
        case PlayState::psPause:
        case PlayState::psStep:
            // Stop and the snapshot button keep their state here, so a paused video can be stopped
            // and its picture taken.
            playing_ = false;
            Form.Pause_Button->hide();
            Form.Play_Button->show();
            break;
        case PlayState::psStop:
            ShowStopped();
            break;
        // Reaching the end changes no control; they are reset when psStop is reported.
        case PlayState::psEnd:
            break;
    }
}

// Puts the controls back to their state without playback. ShowListState comes last because it has
// the final word on whether Play is enabled.
void Preview::ShowStopped() {
    playing_ = false;
    Form.Display->hide();
    Form.Play_Button->show();
    Form.Pause_Button->hide();
    Form.Stop_Button->setEnabled(false);
    ShowSnapshotReady(false);
    setPositionKnob(kPositionKnobRest);
    picture_ = QImage();
    // Play as the list allows it: a stopped player with no current video has nothing to play.
    Form.ShowListState();
}

// Keeps the duration that both the knob's position and the seek targets are computed from.
void Preview::FFPlayerFileOpen(int64_t duration, int, int) { PlayDuration = duration; }

void Preview::FFPlayerPosition(int64_t time) {
    // While the user holds the knob, the player's reports must not pull it away from the mouse.
    if (heldKnob_ == Form.JD_Button) return;
    setPositionKnob(PositionKnobLeft(time, PlayDuration));
}

void Preview::FFPlayerPicture(const QImage& picture) {
    picture_ = picture;
    // Only asks for a repaint; the paint event then comes through eventFilter to paintDisplay.
    if (Form.Display) Form.Display->update();
}

void Preview::setPositionKnob(int left) {
    if (Form.JD_Button) Form.JD_Button->move(left, Form.JD_Button->y());
    if (Form.JD_WIDTH) {
        // The filled part of the bar reaches from its left end to the knob. A knob left of the bar
        // would give a negative width, so it is cut to 0.
        Form.JD_WIDTH->setGeometry(kPositionBarLeft, Form.JD_WIDTH->y(),
                                   std::max(0, left - kPositionBarLeft), Form.JD_WIDTH->height());
    }
}

void Preview::setVolumeKnob(int left) {
    if (Form.AUDIO_JD) Form.AUDIO_JD->move(left, Form.AUDIO_JD->y());
    if (Form.AUDIO_WIDTH) {
        Form.AUDIO_WIDTH->setGeometry(kVolumeBarLeft, Form.AUDIO_WIDTH->y(),
                                      std::max(0, left - kVolumeBarLeft),
                                      Form.AUDIO_WIDTH->height());
    }
}

void Preview::applyVolume() {
    if (player_ && Form.AUDIO_JD) player_->setVolume(VolumeFromKnob(Form.AUDIO_JD->x()));
}

// Returning true ends the event here, so the widget's own handler does not run. That is needed for
// the display, whose own painting would follow, and for the knobs, whose drags are handled
// entirely in this class.
bool Preview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Form.Display && event->type() == QEvent::Paint) {
        paintDisplay();
        return true;
    }
    const QEvent::Type t = event->type();
    // The greyed camera is pressed while nothing plays: it says why nothing is taken.
    if (watched == Form.snap_button && t == QEvent::MouseButtonRelease &&
        !Form.snap_button->isEnabled() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        Form.snap_button->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Form.Dialogs.message(&Form, kSnapshotNeedsPlay, QStringLiteral("Tips"),
                             platform::MsgButtons::Ok, platform::MsgIcon::Information);
        return true;
    }
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove ||
        t == QEvent::MouseButtonRelease) {
        if (watched == Form.JD_Button) {
            positionMouse(event);
            return true;
        }
        if (watched == Form.AUDIO_JD) {
            volumeMouse(event);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Fills the panel black first, which leaves black bars where the picture's shape differs from the
// panel's, and a black panel when there is no picture.
void Preview::paintDisplay() {
    QPainter p(Form.Display);
    p.fillRect(Form.Display->rect(), Qt::black);
    if (picture_.isNull()) return;
    double ratio = player_ ? player_->aspectRatio() : 0.0;
    // With no usable ratio from the player, the picture's own is taken; a height of 0 counts as 1
    // to keep the division defined.
    if (ratio <= 0) ratio = double(picture_.width()) / std::max(1, picture_.height());
    // Bilinear sampling costs by the panel's pixels, not the frame's: cheap even for 1080p.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(skin::FitPicture(Form.Display->rect(), ratio), picture_);
}

// Shared by both knobs: moves the knob and tells the caller which step took place. A drag starts
// with the left button and lasts until that button is released; moves in between count only for
// the knob that was pressed.
Preview::KnobStep Preview::dragKnob(QEvent* event, QWidget* knob, bool (*accepts)(int)) {
    auto* me = static_cast<QMouseEvent*>(event);
    // Global coordinates are used because the knob moves under the mouse: a position relative to
    // the knob would shift with each step.
    const int x = int(me->globalPosition().x());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (me->button() != Qt::LeftButton) return KnobStep::None;
            heldKnob_ = knob;
            DragX = x;
            return KnobStep::Pressed;
        case QEvent::MouseMove: {
            if (heldKnob_ != knob) return KnobStep::None;
            // The knob moves by the mouse's travel since the last event: at 100, with the mouse
            // going from 500 to 507, it goes to 107.
            const int left = knob->x() + (x - DragX);
            if (accepts(left)) knob->move(left, knob->y());
            // Updated even if the move was refused, so travel beyond the track is not saved up:
            // the knob turns back as soon as the mouse does. The step also counts as Moved either
            // way.
            DragX = x;
            return KnobStep::Moved;
        }
        case QEvent::MouseButtonRelease:
            if (me->button() != Qt::LeftButton || heldKnob_ != knob) return KnobStep::None;
            heldKnob_ = nullptr;
            return KnobStep::Released;
        default:
            return KnobStep::None;
    }
}

void Preview::positionMouse(QEvent* event) {
    switch (dragKnob(event, Form.JD_Button, &PositionKnobAccepts)) {
        case KnobStep::Moved: {
            // The knob is already there; the call makes the filled part of the bar follow it.
            setPositionKnob(Form.JD_Button->x());
            if (player_ && !player_->isPaused()) {
                player_->pause();
                // Remembers that the drag caused the pause. A video the user had paused before
                // does not set this, and so stays paused after the release.
                pausedByDrag_ = true;
            }
            // The seek waits until the events already queued (the knob's painting, further
            // moves) are handled, and then goes to where the knob is by then: a fast drag
            // seeks once per turn of the event loop, not once per mouse move.
            const bool queued = seekTarget_.has_value();
            seekTarget_ = PositionSeekTarget(Form.JD_Button->x(), PlayDuration);
            if (!queued)
                QMetaObject::invokeMethod(
                    this, [this] { seekToKnob(); }, Qt::QueuedConnection);
            break;
        }
        case KnobStep::Released:
            // Seeks at once, so that playback resumes from the new place. This empties
            // seekTarget_, and a call still in the queue then finds nothing to do.
            seekToKnob();
            if (pausedByDrag_) {
                if (player_) player_->resume();
                pausedByDrag_ = false;
            }
            if (!player_ ||
                (player_->videoStreamIndex() == -1 && player_->audioStreamIndex() == -1)) {
                // With no stream open there is nothing to seek in, so the knob goes back to rest.
                setPositionKnob(kPositionKnobRest);
            }
            break;
        default:
            break;
    }
}

void Preview::seekToKnob() {
    // Taking the target and clearing it in one step makes each target seek once, and lets the next
    // move queue a new call.
    const std::optional<int64_t> target = std::exchange(seekTarget_, std::nullopt);
    if (target && player_) player_->seek(*target);
}

void Preview::volumeMouse(QEvent* event) {
    switch (dragKnob(event, Form.AUDIO_JD, &VolumeKnobAccepts)) {
        case KnobStep::Moved:
            setVolumeKnob(Form.AUDIO_JD->x());
            applyVolume();
            break;
        case KnobStep::Released:
            // With an empty list the knob does not keep the dragged position: it returns to rest,
            // the bar gets a fixed width of 45, and the volume is applied again from there.
            if (Form.State.VideoList.empty()) {
                setVolumeKnob(kVolumeKnobRest);
                if (Form.AUDIO_WIDTH) {
                    Form.AUDIO_WIDTH->resize(45, Form.AUDIO_WIDTH->height());
                }
                applyVolume();
            }
            break;
        default:
            break;
    }
}

// Mutes and swaps the two buttons. The volume knob is only hidden and keeps its position, so
// Mute_buttonClick brings it back where it was.
void Preview::SOUND_buttonClick() {
    if (Form.State.VideoList.empty()) return;
    Form.SOUND_button->hide();
    Form.Mute_button->show();
    Form.Mute_button->raise();
    if (player_) player_->setMute(true);
    Form.AUDIO_JD->hide();
    Form.AUDIO_WIDTH->hide();
}

void Preview::Mute_buttonClick() {
    if (Form.State.VideoList.empty()) return;
    Form.SOUND_button->show();
    Form.SOUND_button->raise();
    Form.Mute_button->hide();
    Form.AUDIO_JD->show();
    Form.AUDIO_WIDTH->show();
    if (player_) player_->setMute(false);
}

void Preview::snot_buttonClick() {
    if (!Form.snap_menu || !Form.snot_button) return;
    // The menu opens 28 pixels below the top of the button. The button's position is relative to
    // its parent, so mapping through the form relies on the form being that parent.
    Form.snap_menu->popup(
        Form.mapToGlobal(QPoint(Form.snot_button->x(), Form.snot_button->y() + 28)));
}

void Preview::SnapFormatClick(bool jpeg) {
    // Both marks are set explicitly, since a click on a checkable item toggles it and a second
    // click on the chosen format would clear its mark. setChecked does not emit triggered, so this
    // handler is not entered again.
    Form.JpegItem->setChecked(jpeg);
    Form.BmpItem->setChecked(!jpeg);
    ini().writeString(platform::kSetupSection, QStringLiteral("Snap"),
                      jpeg ? QStringLiteral("JPEG") : QStringLiteral("BMP"));
}

// The tooltip changes with the state, so a disabled button explains what is needed; eventFilter
// shows the same text when it is clicked.
void Preview::ShowSnapshotReady(bool ready) {
    if (!Form.snap_button) return;
    Form.snap_button->setEnabled(ready);
    Form.snap_button->setToolTip(ready ? QStringLiteral("Take a snapshot") : kSnapshotNeedsPlay);
}

void Preview::snap_buttonClick() {
    const QImage shown = player_ ? player_->currentPicture() : QImage();
    // Without a player the image is null and has width 0, so past this line player_ is known to
    // exist.
    if (shown.width() == 0) return;
    const QImage picture = shown.convertToFormat(QImage::Format_RGB888);
    const AppState& s = Form.State;
    const platform::IniFile settings = ini();
    QString name = player_->currentFileName();
    // The current row's short name is preferred; if no row is current, the path of the player's
    // file serves, and SnapshotFileName cuts it down to its base name.
    if (s.CurrentIndex >= 0 && s.CurrentIndex < int(s.VideoList.size())) {
        name = s.VideoList[size_t(s.CurrentIndex)]->ShortName;
    }
    // JPEG is the format unless BMP is checked, so it also applies when neither item has been
    // marked.
    const bool jpeg = !Form.BmpItem || !Form.BmpItem->isChecked();
    const QString path = SnapshotFolder(settings, s.DataFolder, s.ProgramFolder) +
                         SnapshotFileName(name, now(), jpeg);
    if (picture.isNull() || !SaveSnapshot(picture, path, jpeg)) {
        qCWarning(lcMain).noquote() << "Snapshot not written:" << path;
        Form.Dialogs.message(&Form, QStringLiteral("Error, picture has not been saved."),
                             QStringLiteral("Tips"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
        return;
    }
    // The tips window appears only after a successful save, and by default until the SnapTips
    // setting turns it off.
    if (settings.readBool(platform::kSetupSection, QStringLiteral("SnapTips"), true)) {
        TForm15 tips(settings, &Form);
        skin::CentreOnScreen(&tips);
        tips.exec();
    }
}

void Preview::SelectOutputFolderClick() {
    const AppState& s = Form.State;
    const platform::IniFile settings = ini();
    QString folder = settings.readString(platform::kSetupSection, QStringLiteral("SnapDIR"),
                                         platform::DefaultSnapDir(s.DataFolder, s.ProgramFolder));
    const QString chosen =
        Form.Dialogs.folder(&Form, QStringLiteral("Select output folder"), folder);
    // An empty answer means no folder was chosen, and the previous one is kept. It is written back
    // all the same, so the default becomes an explicit setting if there was none.
    if (!chosen.isEmpty()) folder = chosen;
    settings.writeString(platform::kSetupSection, QStringLiteral("SnapDIR"), folder);
}

void Preview::OpenOutputFolderClick() {
    const AppState& s = Form.State;
    // Opens the folder that snapshots really go to, which is the default one when the chosen
    // folder no longer exists.
    platform::ShellOpen(SnapshotFolder(ini(), s.DataFolder, s.ProgramFolder));
}

void Preview::EFFECT_BUTTONClick() {
    // One window for the program's life, made at its first opening: it opens the film clip
    // then, and tells when the clip is missing.
    if (!effectWindow_) effectWindow_ = new Teffect_form(Form);
    skin::CentreOnScreen(effectWindow_);
    // The window is reused, so FormShow has to run before each exec, not just the first.
    effectWindow_->FormShow();
    effectWindow_->exec();
}

void Preview::OpenEditor(Editor editor) {
    if (Form.State.Closing) return;
    if (QDialog* window = editors_[int(editor)]) OpenEditor(*window);
}

// Shows an editor in place of the main window. Playback is stopped first, the form stays hidden
// while exec blocks, and it comes back however the editor was closed. Nothing opens once the
// program is closing.
void Preview::OpenEditor(QDialog& editor) {
    if (Form.State.Closing) return;
    if (player_) player_->stop(false);
    Form.hide();
    skin::CentreOnScreen(&editor);
    editor.exec();
    Form.show();
}

QWidget* Preview::positionKnob() const { return Form.JD_Button; }

/*
 * Runs what the editor windows have in common: opening the video, playback, the time line with its
 * key frames, the layer list, the knobs and dragging on the display. Showing the window resets it
 * and opens the video; frames then come back through frameArrived, and RefreshPreview draws the
 * layers over the latest still. User input becomes document edits on the selected layer, provided
 * it is of this editor's kind, and the document's signals bring the list, time line and preview up
 * to date. CursorX and CursorTicks hold the time cursor as pixel and as time, and have to agree.
 * Updating marks controls being filled by code, so that their signals make no edits.
 */
#include "editors/editor_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

#include "core/watermark_document.h"
#include "editors/editor_display.h"
#include "editors/editor_knob.h"
#include "editors/editor_layer_list.h"
#include "editors/editor_look.h"
#include "editors/editor_math.h"
#include "editors/editor_playback.h"
#include "editors/editor_time_line.h"
#include "editors/layer_access.h"
#include "layers/design_frame.h"
#include "platform/dialogs.h"
#include "ui/skin/artwork.h"

using namespace editor_math;

namespace {

constexpr int kListWidth = 144;
// A y coordinate, not a height: the list is as high as this minus the places' listTop, so 55 there
// would give 350.
constexpr int kListBottom = 405;
constexpr int kTimeLineTop = 470;
constexpr int kTimeLineBoxHeight = 80;

}  // namespace

// Keeps a knob together with the limits of its travel, which paintPanel needs to draw the groove
// and cannot get from the widget's position.
struct EditorFrameForm::OwnKnob {
    EditorKnob* knob = nullptr;
    int minLeft = 0;
    int maxLeft = 0;
};

// ---- construction -----------------------------------------------------------------------------

EditorFrameForm::EditorFrameForm(const EditorContext& context, int layerKind,
                                 const QString& caption, const FramePlaces& places, QWidget* parent)
    : skin::SkinDialog(caption, 896, 585, parent),
      Context(context),
      Doc(context.document),
      Dialogs(context.dialogs),
      kind_(layerKind),
      places_(places) {
    setScrollsOnSmallScreens(false);
    using skin::Glyph;
    using skin::ImageButton;
    setStyleSheet(editor_look::StyleSheet());

    display_ = new EditorDisplay(this);
    display_->setGeometry(places.displayLeft, 24, 481, 361);
    // Called from the display's own paint event, after the still has been drawn.
    display_->paintOver = [this](QPainter& p) { paintDisplay(p); };
    connect(display_, &EditorDisplay::mousePressed, this, &EditorFrameForm::displayPress);
    connect(display_, &EditorDisplay::mouseMoved, this, &EditorFrameForm::displayMove);
    connect(display_, &EditorDisplay::mouseReleased, this, &EditorFrameForm::displayRelease);

    // Playback: the position bar, Play / Pause / Stop, the speed and the clock.
    playback_ = new EditorPlayback(Context.media.decoder(), this);
    // Belongs to playback_, so the pointer holds only as long as that object does.
    scrubber_ = &playback_->scrubber();
    // Dragging is one flag shared by the knobs, the display and the time line; here it also takes
    // an open file, since a position means nothing without one.
    playback_->knob().mayMove = [this] { return Dragging && fileOpen_; };
    connect(playback_, &EditorPlayback::knobPressed, this, [this] { Dragging = true; });
    connect(playback_, &EditorPlayback::knobMoved, this, &EditorFrameForm::positionMoved);
    connect(playback_, &EditorPlayback::knobReleased, this, &EditorFrameForm::positionRelease);
    connect(playback_, &EditorPlayback::playClicked, this, [this] { Play_ButtonClick(); });
    connect(playback_, &EditorPlayback::pauseClicked, this, [this] { Pause_ButtonClick(); });
    connect(playback_, &EditorPlayback::stopClicked, this, [this] { Stop_ButtonClick(); });

    editor_look::Caption(QStringLiteral("Min."), this, QRect(136, 450, 28, 16), Qt::AlignRight);
    // The two switch buttons lie on the same spot with the same handler; FormActivate and
    // ScaleSwitchClick keep exactly one of them visible.
    Min_BUTTON = new ImageButton(Glyph::SwitchLeft, QString(), this);
    SEC_button = new ImageButton(Glyph::SwitchRight, QString(), this);
    for (auto* b : {Min_BUTTON, SEC_button}) {
        b->setGeometry(167, 449, 30, 17);
        b->setToolTip(QStringLiteral("Time line scale"));
        connect(b, &QAbstractButton::clicked, this, [this] { ScaleSwitchClick(); });
    }
    editor_look::Caption(QStringLiteral("Sec."), this, QRect(200, 450, 30, 16));

    ADD_KEY = new ImageButton(Glyph::Add, QStringLiteral("Key"), this);
    ADD_KEY->setGeometry(263, 448, 63, 17);
    ADD_KEY->setToolTip(QStringLiteral("Add a key frame at the cursor"));
    DEL_KEY = new ImageButton(Glyph::Clear, QStringLiteral("Key"), this);
    DEL_KEY->setGeometry(335, 448, 63, 17);
    DEL_KEY->setToolTip(QStringLiteral("Delete the key frame at the cursor"));
    PRV_KEY = new ImageButton(Glyph::Previous, QString(), this);
    PRV_KEY->setGeometry(415, 447, 20, 19);
    PRV_KEY->setToolTip(QStringLiteral("Previous key frame"));
    NEXT_KEY = new ImageButton(Glyph::Next, QString(), this);
    NEXT_KEY->setGeometry(439, 447, 20, 19);
    NEXT_KEY->setToolTip(QStringLiteral("Next key frame"));
    // They stay off until updateKeyButtons finds a layer of this kind and a duration above zero.
    for (auto* b : {ADD_KEY, DEL_KEY, PRV_KEY, NEXT_KEY}) b->setEnabled(false);
    connect(ADD_KEY, &QAbstractButton::clicked, this, [this] { ADD_KEYClick(); });
    connect(DEL_KEY, &QAbstractButton::clicked, this, [this] { DEL_KEYClick(); });
    connect(PRV_KEY, &QAbstractButton::clicked, this, [this] { PRV_KEYClick(); });
    connect(NEXT_KEY, &QAbstractButton::clicked, this, [this] { NEXT_KEYClick(); });

    auto* hint = editor_look::Caption(
        QStringLiteral("You can press 'Shift' and drag key point to copy the key."), this,
        QRect(503, 450, 380, 16));
    hint->setStyleSheet(QStringLiteral("color: #7cff5a;"));

    timeLine_ = new EditorTimeLine(this);
    timeLine_->setGeometry(0, kTimeLineTop, 896, kTimeLineBoxHeight);
    connect(timeLine_, &EditorTimeLine::pressed, this, &EditorFrameForm::timeLinePress);
    connect(timeLine_, &EditorTimeLine::moved, this, &EditorFrameForm::timeLineMove);
    connect(timeLine_, &EditorTimeLine::released, this, &EditorFrameForm::timeLineRelease);

    editor_look::Caption(QStringLiteral("Layers"), this, QRect(744, 30, kListWidth, 20));
    list_ = new EditorLayerList(Doc, kind_, this);
    // A press on the eye also selects the row, after its visibility has been switched.
    connect(list_, &EditorLayerList::rowPressed, this, [this](int row, bool onEye) {
        if (onEye) ToggleVisible(row);
        SelectRow(row);
        RefreshPreview();
    });
    list_->setGeometry(744, places.listTop, kListWidth, kListBottom - places.listTop);
    // Hidden while there are no layers; opened(), addLayer, repaintList and afterStructureChange
    // show it once there is one.
    list_->hide();

    lock_1 = new ImageButton(Glyph::Unlock, QString(), this);
    lock_1->setToolTip(QStringLiteral("Freeze others"));
    lock_2 = new ImageButton(Glyph::Lock, QString(), this, true);
    lock_2->setToolTip(QStringLiteral("Freeze others"));
    // Both locks share one place, and FreezeClick swaps them.
    for (auto* b : {lock_1, lock_2}) {
        b->setGeometry(755, 413, 22, 22);
        connect(b, &QAbstractButton::clicked, this, [this] { FreezeClick(); });
    }
    lock_2->hide();
    SpeedButton2 = new ImageButton(Glyph::Remove, QString(), this);
    SpeedButton2->setToolTip(QStringLiteral("Delete"));
    SpeedButton3 = new ImageButton(Glyph::Up, QString(), this);
    SpeedButton3->setToolTip(QStringLiteral("Move up"));
    SpeedButton4 = new ImageButton(Glyph::Down, QString(), this);
    SpeedButton4->setToolTip(QStringLiteral("Move down"));
    SpeedButton2->setGeometry(788, 413, 22, 22);
    SpeedButton3->setGeometry(821, 413, 22, 22);
    SpeedButton4->setGeometry(854, 413, 22, 22);
    connect(SpeedButton2, &QAbstractButton::clicked, this, [this] { DeleteClick(); });
    connect(SpeedButton3, &QAbstractButton::clicked, this, [this] { MoveUpClick(); });
    connect(SpeedButton4, &QAbstractButton::clicked, this, [this] { MoveDownClick(); });

    // Opacity and rotation knobs with their values above the track.
    editor_look::Caption(QStringLiteral("Opacity"), this,
                         QRect(497, places.opacityTop - 3, 52, 18));
    Label5 = editor_look::Caption(QStringLiteral("0"), this,
                                  QRect(kKnobMin, places.opacityTop - 19, 60, 16));
    // The number tells knobMoved which value changes: 0 is opacity, 1 rotation. The two functions
    // convert between knob position and shown figure, one each way, and must stay each other's
    // counterpart.
    Opacity_JD = makeKnob(
        kKnobMin, kKnobMax, places.opacityTop, [this](int left) { knobMoved(0, left); },
        {QStringLiteral("Opacity"), [](int left) { return OpacityPercent(OpacityOfKnob(left)); },
         [](int percent) { return OpacityKnob(OpacityOfPercent(percent)); }, 0, 100});
    editor_look::Caption(QStringLiteral("Rotation"), this,
                         QRect(497, places.rotateTop - 3, 54, 18));
    Label6 = editor_look::Caption(QStringLiteral("0"), this,
                                  QRect(kKnobMin, places.rotateTop - 19, 60, 16));
    Rotate_JD =
        makeKnob(kKnobMin, kKnobMax, places.rotateTop, [this](int left) { knobMoved(1, left); },
                 {QStringLiteral("Rotation"), AngleOfKnob, RotateKnob, 0, 360});
    editor_look::Caption(QStringLiteral("Turns"), this,
                         QRect(places.turnsBox.x() - 44, places.turnsBox.y() + 1, 40, 18),
                         Qt::AlignRight);
    ROTATE_X = new QSpinBox(this);
    ROTATE_X->setRange(1, 10000);
    ROTATE_X->setValue(1);
    ROTATE_X->setGeometry(places.turnsBox.x(), places.turnsBox.y(), 48, 20);
    ROTATE_X->setToolTip(QStringLiteral("Number of turns"));
    connect(ROTATE_X, &QSpinBox::valueChanged, this, [this] { turnsChanged(); });

    // Room for a third line: with a wider font than Arial the text wraps once more.
    Label8 = editor_look::Caption(QStringLiteral("Click the 'Add' button to start ->"), this,
                                  QRect(493, 401, 150, 46), Qt::AlignRight);
    Label8->setWordWrap(true);

    auto* close = new ImageButton(Glyph::Ok, QStringLiteral("Close"), this);
    close->setGeometry(799, 556, 86, 24);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(close, &QAbstractButton::clicked, this, [this] { reject(); });

    connect(scrubber_, &FrameScrubber::frame, this, &EditorFrameForm::frameArrived);
    // The failure message waits for Timer2, so it comes half a second after the failure, and
    // reject() can still cancel it when the window is closed sooner.
    connect(scrubber_, &FrameScrubber::openFailed, this, [this] { Timer2->start(); });
    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, [this] { openFailed(); });

    // Edits such as knobMoved and setPosition do not repaint anything themselves; the preview and
    // the time line follow from here.
    connect(&Doc, &WatermarkDocument::changed, this, [this] { afterDocumentChange(); });
    connect(&Doc, &WatermarkDocument::structureChanged, this, [this] { afterStructureChange(); });
}

EditorFrameForm::~EditorFrameForm() = default;

// ---- small helpers ----------------------------------------------------------------------------

bool EditorFrameForm::updating() const { return Updating; }

// Puts the earlier value back instead of false, so a nested call does not lift the guard of the
// one around it.
void EditorFrameForm::whileUpdating(const std::function<void()>& fill) {
    const bool was = Updating;
    Updating = true;
    fill();
    Updating = was;
}

// The list mixes layers of different kinds, so SelectedLayer may point at one this editor cannot
// edit. That case, like no selection, gives -1, and callers treat both as nothing to edit.
int EditorFrameForm::selectedOwnLayer() const {
    const int i = SelectedLayer;
    const TLayer* l = Doc.layer(i);
    return l && l->Kind == kind_ ? i : -1;
}

// Hands -1 on to the document, which has to answer null for it; callers test for null.
TLayer* EditorFrameForm::ownLayer() const { return Doc.layer(selectedOwnLayer()); }

bool EditorFrameForm::isPlaying() const { return scrubber_->isPlaying(); }

int EditorFrameForm::timeLineWidth() const {
    return TimeLineWidth(EditDuration, Context.shared->MinuteScale);
}

// Taken from the ticks, not from CursorX, so switching the time line's scale does not shift the
// time that edits and the preview use.
int64_t EditorFrameForm::cursorTime() const { return TimeOfTicks(CursorTicks, EditDuration); }

int EditorFrameForm::listRow() const { return list_->selectedRow(); }
int EditorFrameForm::opacityKnob() const { return Opacity_JD->x(); }
int EditorFrameForm::rotateKnob() const { return Rotate_JD->x(); }
int EditorFrameForm::turns() const { return ROTATE_X->value(); }
QString EditorFrameForm::timeText() const { return playback_->timeText(); }
QString EditorFrameForm::opacityText() const { return Label5->text(); }
QString EditorFrameForm::angleText() const { return Label6->text(); }
QWidget* EditorFrameForm::displayWidget() const { return display_; }
QWidget* EditorFrameForm::timeLineWidget() const { return timeLine_->box(); }
QWidget* EditorFrameForm::layerListWidget() const { return list_; }

bool EditorFrameForm::keyButtonEnabled(int which) const {
    const skin::ImageButton* b[] = {ADD_KEY, DEL_KEY, PRV_KEY, NEXT_KEY};
    // An index outside 0 to 3 is moved to the nearest button, so 7 asks for NEXT_KEY.
    return b[std::clamp(which, 0, 3)]->isEnabled();
}

QPoint EditorFrameForm::displayPointOf(QPoint framePoint) const {
    return display_->displayPointOf(framePoint);
}

std::shared_ptr<const VideoContext> EditorFrameForm::shownVideo() const {
    // Known fields are scaled as they are. With neither fields nor a still there is no size to
    // work from, and the null fields are passed along.
    if (fields_ || still_.isNull()) return ScaledVideoContext(fields_, Doc.design());
    // A video known by its still alone is still shown with the design scaled for its size.
    auto still = std::make_shared<VideoContext>();
    still->Width = still_.width();
    still->Height = still_.height();
    std::shared_ptr<const VideoContext> scaled = ScaledVideoContext(still, Doc.design());
    // Getting the same object back means that nothing was scaled. Such a context carries nothing
    // but the still's size, so callers get null in its place.
    return scaled == still ? nullptr : scaled;
}

QSize EditorFrameForm::designFrameSize() const {
    // Uses the context that RefreshPreview paints with, so design sizes agree with what is on the
    // display.
    return DesignSizeOf(EditorFrame.size(), shownVideo().get());
}

QPoint EditorFrameForm::designPointOf(QPoint framePoint) const {
    return DesignPointOf(framePoint, EditorFrame.size(), shownVideo().get());
}

void EditorFrameForm::editSelected(const QString& what, const std::function<void(TLayer&)>& change,
                                   int mergeKey) {
    // Controls filled by loadControls or loadKey emit the same signals as user input. Without this
    // test, merely selecting a layer would write its values back as edits.
    if (Updating) return;
    const int i = selectedOwnLayer();
    if (i < 0) return;
    Doc.editLayer(i, what, change, mergeKey);
}

void EditorFrameForm::setPosition(double x, double y, int mergeKey) {
    // Read before the edit starts, so the change belongs to the time the cursor shows now.
    const int64_t t = cursorTime();
    editSelected(
        QStringLiteral("Move"),
        [x, y, t](TLayer& l) {
            layer_access::EditWithKey(l, t, [&](auto& s) {
                s.X = x;
                s.Y = y;
            });
        },
        mergeKey);
}

void EditorFrameForm::addLayer(std::unique_ptr<TLayer> layer) {
    // A negative index means the document did not take the layer; selection and list then stay as
    // they were.
    if (Doc.insertLayer(0, std::move(layer)) < 0) return;
    // Index 0 is the list's first row and the first one pickLayer tries, so a new layer is picked
    // before the ones it overlaps.
    SelectedLayer = 0;
    list_->show();
    list_->refresh();
    list_->setFocus();
    SelectRow(0);
    RefreshPreview();
}

void EditorFrameForm::repaintList() {
    list_->refresh();
    if (Doc.count() > 0) list_->show();
}

void EditorFrameForm::pausePlayback() { playback_->pause(); }

// ---- knobs --------------------------------------------------------------------------------------

skin::SliderPart* EditorFrameForm::makeKnob(int minLeft, int maxLeft, int top,
                                            std::function<void(int left)> moved,
                                            const KnobValue& value) {
    // The widget's parent is this window, so its x and y are window coordinates; paintPanel and
    // loadControls rely on that.
    auto* widget = new skin::SliderPart(skin::SliderPart::VolumeKnob, this);
    widget->setGeometry(minLeft, top, 13, 13);
    auto* knob = new EditorKnob(
        widget,
        [minLeft, maxLeft](int left, int dx) { return DragKnob(left, dx, minLeft, maxLeft); },
        this);
    knob->setName(value.name);
    knob->setValues(value.valueOf, value.leftOf, value.min, value.max);
    // Moves are refused outside a press and while the document has no layers.
    knob->mayMove = [this] { return Dragging && Doc.count() > 0; };
    // The merge is closed at the press and again at the release, so the many edits of one drag
    // form an undo step of their own and join neither the edit before nor the one after.
    connect(knob, &EditorKnob::pressed, this, [this] {
        Dragging = true;
        Doc.closeMerge();
    });
    connect(knob, &EditorKnob::moved, this, [this, moved = std::move(moved)](int left) {
        update();  // the filled part of the groove follows
        moved(left);
    });
    connect(knob, &EditorKnob::released, this, [this] {
        Dragging = false;
        Doc.closeMerge();
    });
    // Recorded for ownKnob's lookup by widget and for the grooves in paintPanel.
    ownKnobs_.push_back(std::make_unique<OwnKnob>(OwnKnob{knob, minLeft, maxLeft}));
    return widget;
}

EditorKnob* EditorFrameForm::ownKnob(const QWidget* widget) const {
    for (const auto& k : ownKnobs_)
        if (k->knob->widget() == widget) return k->knob;
    // The widget was not made by makeKnob, as with the position bar's knob, which playback_ owns.
    return nullptr;
}

EditorFrameForm::PlacementControls EditorFrameForm::makePlacementControls(
    int tilingTop, QPoint xBox, QPoint buttons, int step, const QString& tileTip, int positionKey,
    std::function<void(int)> place) {
    PlacementControls c;
    c.tile = new QComboBox(this);
    c.tile->addItems({QStringLiteral("General"), QStringLiteral("Tile")});
    c.tile->setGeometry(520, tilingTop, 76, 22);
    c.tile->setToolTip(tileTip);
    connect(c.tile, &QComboBox::currentIndexChanged, this, [this](int i) {
        editSelected(QStringLiteral("Tile"), [i](TLayer& l) {
            layer_access::Visit(l, [i](auto& s, auto&, auto*) {
                // Decided at compile time for each kind of layer: settings without a TileMode
                // field still compile and are left alone.
                if constexpr (requires { s.TileMode; }) s.TileMode = i == 1;
            });
        });
    });
    c.spacing = editor_look::Caption(QStringLiteral("0"), this, QRect(600, tilingTop + 2, 36, 18),
                                     Qt::AlignRight);
    c.spacing->setToolTip(QStringLiteral("Tile spacing"));
    // Copied out because the lambda below outlives the local c; capturing c by reference would
    // leave it dangling.
    QLabel* figure = c.spacing;
    c.spacingKnob = makeKnob(kTileKnobMin, kTileKnobMax, tilingTop + 4,
                             [this, figure](int left) {
                                 // Returns before the figure changes, so the label does not show a
                                 // spacing that no layer has.
                                 if (selectedOwnLayer() < 0) return;
                                 const int spacing = TileSpacingOfKnob(left);
                                 figure->setText(QString::number(spacing));
                                 editSelected(QStringLiteral("Tile spacing"), [spacing](TLayer& l) {
                                     layer_access::Visit(l, [spacing](auto& s, auto&, auto*) {
                                         if constexpr (requires { s.TileSpacing; })
                                             s.TileSpacing = spacing;
                                     });
                                 });
                             },
                             {QStringLiteral("Tile spacing"), TileSpacingOfKnob, TileKnob, 0, 100});

    const int x = xBox.x(), y = xBox.y();
    editor_look::Caption(QStringLiteral("X:="), this, QRect(x - 30, y, 27, 20), Qt::AlignRight);
    editor_look::Caption(QStringLiteral("Y:="), this, QRect(x - 30, y + 24, 27, 20),
                         Qt::AlignRight);
    c.x = new QDoubleSpinBox(this);
    c.y = new QDoubleSpinBox(this);
    QDoubleSpinBox* boxX = c.x;
    QDoubleSpinBox* boxY = c.y;
    for (QDoubleSpinBox* box : {boxX, boxY}) {
        // A QDoubleSpinBox starts with the range 0 to 99.99; positions beyond the frame's edges,
        // such as -20 or 130 percent, would be cut to it.
        box->setRange(-1000, 1000);
        box->setDecimals(2);
        box->setSingleStep(1);
        // Either box sends both coordinates, so X and Y go into the layer as one edit under one
        // merge key.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, boxX, boxY, positionKey] {
            setPosition(boxX->value(), boxY->value(), positionKey);
        });
    }
    boxX->setGeometry(x, y, 70, 20);
    boxY->setGeometry(x, y + 24, 70, 20);
    // setValue emits valueChanged, and the guard keeps these starting values from being written
    // into a layer.
    whileUpdating([&] {
        boxX->setValue(10);
        boxY->setValue(50);
    });
    editor_look::Caption(QStringLiteral("%"), this, QRect(x + 73, y, 14, 20));
    editor_look::Caption(QStringLiteral("%"), this, QRect(x + 73, y + 24, 14, 20));
    const char* places[] = {"Top left",     "Top centre",  "Top right",     "Middle left", "Centre",
                            "Middle right", "Bottom left", "Bottom centre", "Bottom right"};
    // The index runs row by row: 5 gives column 5 % 3 = 2 and row 5 / 3 = 1, the right end of the
    // middle row, as in the table of tips. The same index goes to place, so the two orders must
    // match.
    for (int i = 0; i < 9; ++i) {
        auto* b = new skin::ImageButton(skin::Glyph::Dot, QString(), this);
        b->setGeometry(buttons.x() + step * (i % 3), buttons.y() + step * (i / 3), 14, 14);
        b->setToolTip(QString::fromLatin1(places[i]));
        connect(b, &QAbstractButton::clicked, this, [place, i] { place(i); });
    }
    return c;
}

void EditorFrameForm::setKnobLeft(skin::SliderPart* knob, int left) {
    knob->move(left, knob->y());
    update();  // the filled part of the groove follows
}

// 2 is the position knob, 0 opacity, and other values mean rotation.
void EditorFrameForm::dragKnob(int which, int dx) {
    if (which == 2) {
        playback_->knob().drag(dx);
        return;
    }
    dragKnobWidget(which == 0 ? Opacity_JD : Rotate_JD, dx);
}

int EditorFrameForm::positionKnob() const { return playback_->knobLeft(); }

QWidget* EditorFrameForm::knobWidget(int which) const {
    return which == 0 ? Opacity_JD : Rotate_JD;
}

QWidget* EditorFrameForm::knobValueBox(int which) const {
    EditorKnob* k = ownKnob(knobWidget(which));
    return k ? k->valueBox() : nullptr;
}

void EditorFrameForm::dragKnobWidget(QWidget* knob, int dx) {
    // A widget that makeKnob did not create is ignored.
    if (EditorKnob* k = ownKnob(knob)) k->drag(dx);
}

void EditorFrameForm::knobMoved(int which, int left) {
    // With no layer of this kind selected the label keeps its text too, not only the document.
    if (selectedOwnLayer() < 0) return;
    if (which == 0) {
        const int opacity = OpacityOfKnob(left);
        Label5->setText(QString::number(OpacityPercent(opacity)));
        editSelected(
            QStringLiteral("Opacity"),
            [opacity, t = cursorTime()](TLayer& l) {
                // The cast goes to whatever type the layer's own Opacity field has, as the lambda
                // is compiled for different settings types.
                layer_access::EditWithKey(
                    l, t, [&](auto& s) { s.Opacity = decltype(s.Opacity)(opacity); });
            },
            kOpacityKey);
    } else {
        const int angle = AngleOfKnob(left);
        // The knob gives only the angle within one turn; the box adds the number of turns.
        // Rotation and RotateAngle are stored together because loadControls works the turns out
        // from the pair, and a stale one would give a wrong count.
        const int64_t rotation = RotationOfKnob(left, ROTATE_X->value());
        Label6->setText(QString::number(angle));
        editSelected(
            QStringLiteral("Rotation"),
            [angle, rotation, t = cursorTime()](TLayer& l) {
                layer_access::EditWithKey(l, t, [&](auto& s) {
                    s.Rotation = rotation;
                    s.RotateAngle = angle;
                });
            },
            kRotateKey);
    }
}

void EditorFrameForm::turnsChanged() {
    // loadControls and loadKey set this box from the layer, which must not come back as an edit.
    if (Updating) return;
    // The knob has not moved, but its angle is part of the stored rotation, so both fields are
    // written again. A merge key of its own keeps this apart from knob drags.
    const int left = Rotate_JD->x();
    const int angle = AngleOfKnob(left);
    const int64_t rotation = RotationOfKnob(left, ROTATE_X->value());
    editSelected(
        QStringLiteral("Turns"),
        [angle, rotation, t = cursorTime()](TLayer& l) {
            layer_access::EditWithKey(l, t, [&](auto& s) {
                s.Rotation = rotation;
                s.RotateAngle = angle;
            });
        },
        kTurnsKey);
}

// ---- opening and closing ----------------------------------------------------------------------

void EditorFrameForm::showEvent(QShowEvent* event) {
    // The filter is installed anew at each showing. Qt keeps one entry per filter object, so
    // opening the window again does not make a key arrive twice.
    skin::SkinDialog::showEvent(event);
    // Keys the editor takes for itself must reach it from every control.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    FormActivate();
}

void EditorFrameForm::FormActivate() {
    // An unset function counts as not closing.
    if (Context.closing && Context.closing()) return;
    // Setting the controls emits their change signals; unguarded, this reset would overwrite the
    // layer selected at the last opening.
    whileUpdating([this] {
        playback_->resetKnob();
        Opacity_JD->move(kKnobMax, Opacity_JD->y());
        Rotate_JD->move(kKnobMin, Rotate_JD->y());
        resetControls();
        Label5->setText(QStringLiteral("0"));
        Label6->setText(QStringLiteral("0"));
        ROTATE_X->setValue(1);
    });
    pausePlayback();
    const bool minutes = Context.shared->MinuteScale;
    Min_BUTTON->setVisible(minutes);
    SEC_button->setVisible(!minutes);
    // Stays false until the first frame arrives, and in the meantime play, seeking and presses on
    // the time line do nothing.
    fileOpen_ = false;
    // With a null still RefreshPreview returns at once, so the previous video's picture cannot
    // come back while the new one is opening.
    still_ = QImage();
    EditorFrame = QImage();
    display_->setFrame(EditorFrame);

    // No highlighted row and an unset function end alike, in the open error message.
    const std::optional<EditedVideo> video = Context.video ? Context.video() : std::nullopt;
    if (!video) {
        Timer2->start();
        return;
    }
    // A negative duration counts as 0, for which the key buttons stay off and the time line shows
    // no keys.
    EditDuration = std::max<int64_t>(0, video->duration);
    fields_ = video->fields;
    // The first frame comes to opened(); a file that will not open starts Timer2.
    scrubber_->open(video->path, EditDuration);
}

void EditorFrameForm::opened(const QImage& picture, int64_t time) {
    // Set first, since play and seekTo refuse to work without it.
    fileOpen_ = true;
    still_ = picture;
    // A new design is made on the first video it is seen on.
    Doc.setDesignFrameIfUnknown(picture.width(), picture.height());
    // The left margin is the pixel of time zero, matching the zero ticks.
    CursorX = kTimeLineMargin;
    CursorTicks = 0;
    timeLine_->setScroll(0);
    playback_->showTime(time);
    playback_->showDuration(EditDuration);

    // The row may date from the last opening, when the document held other layers. If there are
    // none now, the selection stays at -1.
    list_->setSelectedRow(-1);
    SelectedLayer = -1;
    list_->refresh();
    if (Doc.count() > 0) {
        list_->show();
        SelectedLayer = Doc.count() - 1;
        list_->setFocus();
        SelectRow(0);
    }
    PaintTimeLine();
    RefreshPreview();
}

void EditorFrameForm::openFailed() {
    // The message is modal; once it is dismissed, the editor closes as it does from its own
    // button.
    Dialogs.message(this, QStringLiteral("Open File Error!"), QStringLiteral("Tips"));
    reject();
}

// The closing path of the Close button and of a failed opening. Playback and Timer2 stop first, so
// neither acts on a closed window, and editorClosing() runs while the video is still open. The
// signal comes last, when the dialog has already finished.
void EditorFrameForm::reject() {
    pausePlayback();
    Timer2->stop();
    Doc.closeMerge();
    Dragging = false;
    // Left set, it would make the first release after the next opening start playback.
    PausedByDrag = false;
    editorClosing();
    scrubber_->close();
    fileOpen_ = false;
    skin::SkinDialog::reject();
    emit editorClosed();
}

void EditorFrameForm::closeEvent(QCloseEvent* event) { skin::SkinDialog::closeEvent(event); }

// ---- the video and the still ------------------------------------------------------------------

void EditorFrameForm::seekTo(int64_t time, AfterSeek then) {
    if (!fileOpen_) return;
    SeekTarget = time;
    // Only one such note is kept. When a second seek is asked for before the first one's frame has
    // come, the later choice decides what the arriving frame does.
    afterSeek_ = then;
    scrubber_->seek(time);
}

void EditorFrameForm::frameArrived(const QImage& picture, int64_t time,
                                   FrameScrubber::Cause cause) {
    // Opened is handled without looking at fileOpen_, because opened() is what sets it. Frames
    // dropped in the other cases return early and emit no frameShown.
    switch (cause) {
        case FrameScrubber::Cause::Opened:
            opened(picture, time);
            break;
        case FrameScrubber::Cause::Played:
            // A played frame may still arrive after a drag has begun; following it would pull the
            // cursor and the knob away from the mouse.
            if (Dragging || !fileOpen_) return;
            still_ = picture;
            followFrame(time, true);
            break;
        case FrameScrubber::Cause::Sought:
            if (!fileOpen_) return;
            still_ = picture;
            switch (afterSeek_) {
                // The drag on the time line has already placed the cursor, so only the picture,
                // the knob and the clock are left to follow.
                case AfterSeek::ShowTime:
                    RefreshPreview();
                    placeKnobFromFrame(time);
                    playback_->showTime(time);
                    break;
                case AfterSeek::FollowCursor:
                    // The position knob is what the user is dragging here, so it is not moved to
                    // the frame's time.
                    followFrame(time, false);
                    break;
                case AfterSeek::BackToStart:
                    // Stop moves the cursor only now, together with the first frame, so the time
                    // line and the picture change at the same moment.
                    CursorX = kTimeLineMargin;
                    CursorTicks = 0;
                    timeLine_->setScroll(0);
                    PaintTimeLine();
                    playback_->showTime(time);
                    RefreshPreview();
                    break;
            }
            break;
    }
    emit frameShown();
}

void EditorFrameForm::RefreshPreview() {
    if (still_.isNull()) return;
    EditorFrame = still_;  // painted over below: the still stays as decoded
    // The text shows its fields filled for this video; the document's layers keep none.
    // ... and drawn on it as it will be burnt, scaled for its size.
    SetVideoContext(Doc.layers(), shownVideo());
    // Painted for the cursor's time, not the still's. During a drag the cursor is ahead of the
    // seek, and the layers already show their state there over the older picture.
    PaintLayers(Doc.layers(), EditorFrame, false, cursorTime());
    SetVideoContext(Doc.layers(), nullptr);
    display_->setFrame(EditorFrame);
}

void EditorFrameForm::placeKnobFromFrame(int64_t time) { playback_->placeKnob(time, EditDuration); }

void EditorFrameForm::SeekAndShow(int64_t time) {
    pauseForDrag();
    seekTo(time, AfterSeek::ShowTime);
}

// ---- playback -----------------------------------------------------------------------------------

void EditorFrameForm::Play_ButtonClick() {
    if (!fileOpen_) return;
    playback_->play();
}

void EditorFrameForm::Pause_ButtonClick() { pausePlayback(); }

// The time cursor, the clock, the still (and the position knob) follow the frame at `time`.
void EditorFrameForm::followFrame(int64_t time, bool moveKnob) {
    if (moveKnob) placeKnobFromFrame(time);
    // Pixel and ticks are both worked out from the frame's time, so the ticks are not rounded to
    // whole pixels.
    CursorX = CursorOfFrame(time, EditDuration, minuteScale());
    CursorTicks = TicksOfFrame(time);
    scrollToCursor();
    PaintTimeLine();
    playback_->showTime(time);
    RefreshPreview();
}

void EditorFrameForm::scrollToCursor() { timeLine_->showCursor(CursorX); }

void EditorFrameForm::pauseForDrag() {
    // A drag calls this at each move. After the first one playback is already paused, and
    // returning here leaves PausedByDrag set, so finishDrag still knows to resume.
    if (!isPlaying()) return;
    scrubber_->pause();
    PausedByDrag = true;
}

void EditorFrameForm::Stop_ButtonClick() {
    // The knob jumps back at once; cursor, clock and picture wait for the frame at time 0.
    playback_->resetKnob();
    pausePlayback();
    seekTo(0, AfterSeek::BackToStart);
}

// ---- position slider ------------------------------------------------------------------------

void EditorFrameForm::positionMoved(int candidate) {
    pauseForDrag();
    seekTo(PositionTimeOfKnob(candidate, EditDuration), AfterSeek::FollowCursor);
}

void EditorFrameForm::positionRelease() {
    // Read before finishDrag clears the flag. When playback goes on, the next played frame redraws
    // the preview, so a refresh is needed only when it does not.
    const bool resumes = PausedByDrag;
    finishDrag();
    if (!resumes) RefreshPreview();
}

// A drag ends: one undo step closes, and playback paused by the drag goes on.
void EditorFrameForm::finishDrag() {
    Dragging = false;
    AxisLock = false;
    Doc.closeMerge();
    if (PausedByDrag) {
        // Cleared before playing, so one pause is followed by one resume.
        PausedByDrag = false;
        Play_ButtonClick();
    }
}

bool EditorFrameForm::eventFilter(QObject* /*watched*/, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && undoKey(static_cast<QKeyEvent*>(event))) {
        return true;  // undo and redo act on the watermark, also from inside the text boxes
    }
    // Other keys go on to the control that has the focus. Delete and the arrows therefore work
    // inside a text box and reach keyPressEvent only when the control leaves them unused.
    return false;
}

// ---- display ------------------------------------------------------------------------------------

int EditorFrameForm::pickLayer(QPoint pt) const {
    // Tries the lowest index first, so where layers overlap the one higher in the list is picked.
    for (int i = 0; i < Doc.count(); ++i) {
        const TLayer* l = Doc.layer(i);
        if (!l || l->Kind != kind_ || !l->Visible) continue;
        // While frozen, only the selected layer can be hit, even if another lies over it.
        if (frozen_ && i != SelectedLayer) continue;
        const layer_access::Common c = layer_access::Read(*l);
        // Tiled layers and layers without bounds cannot be picked on the display; they have to be
        // selected in the list.
        if (c.TileMode || !c.HasBounds) continue;
        if (BoundsContain(c.Bounds, pt)) return i;
    }
    return -1;
}

void EditorFrameForm::displayPress(QMouseEvent* e, QPoint pt) {
    // The derived editor is asked first and may take the event for itself; nothing below then
    // runs, in the move and the release as well.
    if (displayMouse(e, pt)) return;
    Dragging = true;
    displayDragging_ = true;
    Doc.closeMerge();
    const int hit = pickLayer(pt);
    // Remembered for the whole drag: a press on an empty spot keeps the selection, but moving the
    // mouse then does not drag that layer along.
    overLayer_ = hit >= 0;
    display_->setCursor(overLayer_ ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (hit >= 0) {
        SelectedLayer = hit;
        SelectRow(hit);
    }
    LastMouse = pt;
}

void EditorFrameForm::displayMove(QMouseEvent* e, QPoint pt) {
    if (displayMouse(e, pt)) return;
    if (!displayDragging_) {
        overLayer_ = pickLayer(pt) >= 0;
        display_->setCursor(overLayer_ ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    const TLayer* layer = ownLayer();
    if (!layer || !overLayer_ || EditorFrame.isNull()) return;
    // Read afresh at each move, because the previous move has already changed the stored position.
    // The step added is therefore the distance since LastMouse, not since the press.
    const layer_access::Common c = layer_access::Read(*layer);
    const int fw = EditorFrame.width(), fh = EditorFrame.height();
    double x = DraggedPercent(c.X, pt.x() - LastMouse.x(), fw);
    double y = DraggedPercent(c.Y, pt.y() - LastMouse.y(), fh);
    if (e->modifiers() & Qt::ShiftModifier) {
        if (!AxisLock) {
            // The drag's axis is decided from where the mouse was before this move, so the
            // first movement already counts.
            AxisLock = true;
            AxisStart = LastMouse;
        }
        // The longer way from the starting point wins, judged again at each move. From (100, 100)
        // to (110, 104) it is 10 against 4, so Y keeps its value; at equal distances X is the one
        // kept.
        if (std::abs(pt.x() - AxisStart.x()) > std::abs(pt.y() - AxisStart.y()))
            y = c.Y;
        else
            x = c.X;
    }
    // Filling the position boxes would otherwise store the position a second time, rounded to
    // their two decimals and under their own merge key.
    whileUpdating([&] { showPosition(x, y); });
    LastMouse = pt;
    setPosition(x, y, kDisplayDragKey);
}

void EditorFrameForm::displayRelease(QMouseEvent* e, QPoint pt) {
    if (displayMouse(e, pt)) return;
    // Cleared before finishDrag, which may start playback again.
    displayDragging_ = false;
    finishDrag();
}

// The steps are pixels of the video frame, not of the display, so one key press moves a layer less
// than one display pixel when the video is shown reduced.
void EditorFrameForm::nudge(int dx, int dy) {
    const TLayer* layer = ownLayer();
    if (!layer || EditorFrame.isNull()) return;
    const layer_access::Common c = layer_access::Read(*layer);
    const double x = DraggedPercent(c.X, dx, EditorFrame.width());
    const double y = DraggedPercent(c.Y, dy, EditorFrame.height());
    whileUpdating([&] { showPosition(x, y); });
    // Repeated presses pass the same merge key and do not close the merge between them, unlike
    // separate drags.
    setPosition(x, y, kNudgeKey);
}

bool EditorFrameForm::undoKey(QKeyEvent* k) {
    if (k->matches(QKeySequence::Undo)) {
        // The key counts as used even when there is nothing to undo, so a focused text box does
        // not run its own undo instead.
        Undo();
    } else if (k->matches(QKeySequence::Redo) ||
               (k->key() == Qt::Key_Y && k->modifiers() == Qt::ControlModifier)) {
        Redo();
    } else {
        return false;
    }
    return true;
}

void EditorFrameForm::keyPressEvent(QKeyEvent* event) {
    // The derived editor's keys come first, then undo and redo, so it can give Delete or the
    // arrows another meaning.
    if (editorKey(event) || undoKey(event)) return;
    switch (event->key()) {
        case Qt::Key_Delete:
            DeleteClick();
            return;
        case Qt::Key_Left:
            nudge(-1, 0);
            return;
        case Qt::Key_Right:
            nudge(1, 0);
            return;
        case Qt::Key_Up:
            nudge(0, -1);
            return;
        case Qt::Key_Down:
            nudge(0, 1);
            return;
        default:
            skin::SkinDialog::keyPressEvent(event);  // Esc closes
    }
}

// ---- undo
// -----------------------------------------------------------------------------------------

void EditorFrameForm::Undo() {
    // Ends a running series of merged edits, so that a later edit cannot join one from before the
    // undo.
    Doc.closeMerge();
    if (!Doc.canUndo()) return;
    Doc.undo();
    // The step may have added or removed layers, so the selection is brought into range before the
    // controls are loaded from it.
    afterStructureChange();
    if (selectedOwnLayer() >= 0) loadControls(SelectedLayer);
}

void EditorFrameForm::Redo() {
    Doc.closeMerge();
    if (!Doc.canRedo()) return;
    Doc.redo();
    afterStructureChange();
    if (selectedOwnLayer() >= 0) loadControls(SelectedLayer);
}

void EditorFrameForm::afterDocumentChange() {
    // A closed editor lives on for the next opening, which shows everything afresh; until
    // then the main window's changes cost it nothing.
    if (!isVisible()) return;
    list_->update();
    PaintTimeLine();
    RefreshPreview();
}

void EditorFrameForm::afterStructureChange() {
    const int n = Doc.count();
    // With three layers and the last selected, an undo that leaves two moves the selection from 2
    // to 1; with none left it becomes -1.
    if (SelectedLayer >= n) SelectedLayer = n - 1;
    if (list_->selectedRow() >= n) list_->setSelectedRow(n - 1);
    list_->refresh();
    if (n > 0) list_->show();
}

// ---- layer list
// -----------------------------------------------------------------------------------

void EditorFrameForm::SelectRow(int row) {
    if (row < 0 || row >= Doc.count()) return;
    list_->setSelectedRow(row);
    SelectedLayer = row;
    list_->showRow(row);
    // A row of another kind can be selected too, but the controls keep their values, and edits are
    // ignored because selectedOwnLayer gives -1.
    if (Doc.layer(row)->Kind == kind_) loadControls(row);
    // Runs after the common controls are loaded, so a derived editor can build on them.
    rowSelected(row);
    list_->update();
    PaintTimeLine();
}

void EditorFrameForm::loadControls(int index) {
    const TLayer* layer = Doc.layer(index);
    if (!layer) return;
    const layer_access::Common c = layer_access::Read(*layer);
    // One guard covers the derived editor's controls as well, since loadLayerControls is called
    // inside it.
    whileUpdating([&] {
        setKnobLeft(Opacity_JD, OpacityKnob(c.Opacity));
        Label5->setText(QString::number(OpacityPercent(c.Opacity)));
        setKnobLeft(Rotate_JD, RotateKnob(c.RotateAngle));
        Label6->setText(QString::number(c.RotateAngle));
        ROTATE_X->setValue(TurnsOf(c.Rotation, c.RotateAngle));
        showPosition(c.X, c.Y);
        loadLayerControls(index);
    });
}

// Fills the controls with the values stored in one key frame, where loadControls takes the layer's
// own. The key may no longer exist, which shows as a negative KeyIndex.
void EditorFrameForm::loadKey(int key) {
    const int index = selectedOwnLayer();
    if (index < 0) return;
    const layer_access::Common c = layer_access::ReadKey(*Doc.layer(index), key);
    if (c.KeyIndex < 0) return;
    whileUpdating([&] {
        showPosition(c.X, c.Y);
        setKnobLeft(Opacity_JD, OpacityKnob(c.Opacity));
        Label5->setText(QString::number(OpacityPercent(c.Opacity)));
        setKnobLeft(Rotate_JD, RotateKnob(c.RotateAngle));
        Label6->setText(QString::number(c.RotateAngle));
        ROTATE_X->setValue(TurnsOf(c.Rotation, c.RotateAngle));
        loadKeyControls(index, key);
    });
}

void EditorFrameForm::ToggleVisible(int row) {
    const TLayer* l = Doc.layer(row);
    if (!l) return;
    Doc.setVisible(row, !l->Visible);
}

void EditorFrameForm::DeleteClick() {
    const int i = SelectedLayer;
    if (i < 0 || i >= Doc.count()) return;
    Dragging = false;
    Doc.removeLayer(i);
    // Compared with the count after the removal, so it also holds when the structureChanged
    // handler has already corrected the selection. Deleting the last of three rows goes from 2 to
    // 1; deleting the only layer ends at -1.
    if (SelectedLayer > Doc.count() - 1) --SelectedLayer;
    const TLayer* l = Doc.layer(SelectedLayer);
    // The layer that moved into this place may be of another kind, in which case nothing stays
    // selected.
    if (!l || l->Kind != kind_) SelectedLayer = -1;
    list_->setSelectedRow(SelectedLayer);
    if (SelectedLayer >= 0) loadControls(SelectedLayer);
    list_->refresh();
    PaintTimeLine();
    RefreshPreview();
}

void EditorFrameForm::MoveUpClick() {
    const int i = SelectedLayer;
    // The first row cannot go higher, and this also covers -1 for no selection.
    if (i <= 0 || i >= Doc.count()) return;
    Doc.moveLayer(i, i - 1);
    // The selection goes with the moved layer, not with the row.
    SelectedLayer = i - 1;
    list_->setSelectedRow(SelectedLayer);
    list_->showRow(SelectedLayer);
    list_->update();
    RefreshPreview();
}

void EditorFrameForm::MoveDownClick() {
    const int i = SelectedLayer;
    if (i < 0 || i >= Doc.count() - 1) return;
    Doc.moveLayer(i, i + 1);
    SelectedLayer = i + 1;
    list_->setSelectedRow(SelectedLayer);
    list_->showRow(SelectedLayer);
    list_->update();
    RefreshPreview();
}

void EditorFrameForm::setSpeedIndex(int index) { playback_->setSpeedIndex(index); }
int EditorFrameForm::speedIndex() const { return playback_->speedIndex(); }

void EditorFrameForm::FreezeClick() {
    // Affects only picking on the display; in the list other layers can still be selected.
    frozen_ = !frozen_;
    lock_1->setVisible(!frozen_);
    lock_2->setVisible(frozen_);
}

// ---- time line
// --------------------------------------------------------------------------------------

int EditorFrameForm::ownKeyIndex() const {
    const TLayer* l = ownLayer();
    // The index is the one updateKeyButtons last stored, so PaintTimeLine has to run after a
    // change of cursor or keys before this is asked.
    return l ? layer_access::Read(*l).KeyIndex : -1;
}

// Besides switching the buttons, this decides which key is current and stores that in the layer;
// the other key methods depend on it.
void EditorFrameForm::updateKeyButtons() {
    TLayer* layer = ownLayer();
    if (!layer || EditDuration <= 0) {
        for (auto* b : {ADD_KEY, DEL_KEY, PRV_KEY, NEXT_KEY}) b->setEnabled(false);
        return;
    }
    ADD_KEY->setEnabled(true);
    DEL_KEY->setEnabled(false);
    PRV_KEY->setEnabled(false);
    NEXT_KEY->setEnabled(false);
    const int n = layer_access::Read(*layer).KeyCount;
    int current = -1;
    for (int s = 0; s < n; ++s) {
        // A key is current when it falls on the cursor's pixel, not when the times are equal. If
        // several keys share the pixel, the last one wins.
        if (PixelOfTime(layer_access::KeyTime(*layer, s), EditDuration, minuteScale()) == CursorX)
            current = s;
    }
    // Written straight into the layer and not as a document edit. An edit announced by the
    // document would lead through afterDocumentChange and PaintTimeLine back into this method.
    layer_access::SetKeyIndex(*layer, current);
    if (current < 0) return;
    ADD_KEY->setEnabled(false);
    DEL_KEY->setEnabled(true);
    // With three keys and the first one current, 0 > 0 turns Previous off and 0 < 2 turns Next on.
    PRV_KEY->setEnabled(n > 1 && current > 0);
    NEXT_KEY->setEnabled(n > 1 && current < n - 1);
}

void EditorFrameForm::PaintTimeLine() {
    const int W = timeLineWidth();
    timeLine_->setLine(EditDuration > 0, W);
    // Has to come before the marks are collected, because KeyIndex read below is set in it.
    updateKeyButtons();
    // The key frames of the selected layer of this editor's kind.
    std::vector<int> keys;
    int current = -1;
    if (const TLayer* layer = ownLayer(); layer && EditDuration > 0) {
        const layer_access::Common c = layer_access::Read(*layer);
        for (int s = 0; s < c.KeyCount; ++s)
            keys.push_back(
                PixelOfTime(layer_access::KeyTime(*layer, s), EditDuration, minuteScale()));
        current = c.KeyIndex;
    }
    timeLine_->setMarks(CursorX, std::move(keys), current);
}

void EditorFrameForm::PlaceCursor(int x) {
    CursorX = x;
    // Set together with the pixel, as edits and the preview go by the ticks alone.
    CursorTicks = TicksOfPixel(x, Context.shared->MinuteScale);
    scrollToCursor();
}

void EditorFrameForm::timeLinePress(QPoint pos, bool shift) {
    if (!fileOpen_) return;
    // Noted at the press; the first move of the drag uses it up, so later changes of the Shift key
    // do not matter.
    CopyKeyOnDrag = shift;
    Dragging = true;
    timeDragging_ = true;
    LastMouse = pos;
    Doc.closeMerge();
    const int W = timeLineWidth();
    // A key is accepted even outside the timed part. Otherwise the press is ignored, and the drag
    // flags set above are cleared by the release.
    if (!(OnTimedPart(pos.x(), W) || timeCursor_ == TimeCursor::Hand)) return;
    int x = pos.x();
    if (timeCursor_ == TimeCursor::Hand) {
        TLayer* layer = ownLayer();
        if (!layer) return;
        const int n = layer_access::Read(*layer).KeyCount;
        // Goes from the last key to the first, as the hover test does, so overlapping keys give
        // the same one that turned the mouse into a hand.
        for (int s = n - 1; s >= 0; --s) {
            const int h =
                OffsetOfTime(layer_access::KeyTime(*layer, s), EditDuration, minuteScale());
            if (!OverKey(h, pos)) continue;
            loadKey(s);
            // h counts from time zero, while cursor pixels include the left margin.
            x = h + kTimeLineMargin;
            const int64_t snapped = KeyTimeOfOffset(h, Context.shared->MinuteScale);
            // The key is put on the time that belongs to its pixel, so key and cursor, which is
            // placed by the same pixel, agree. The test avoids an edit when the time is already
            // that.
            if (snapped != layer_access::KeyTime(*layer, s)) {
                Doc.editLayer(
                    SelectedLayer, QStringLiteral("Move key"),
                    [s, snapped](TLayer& l) { layer_access::SetKeyTime(l, s, snapped); },
                    kKeyDragKey);
            }
            break;
        }
    } else {
        list_->update();
        // A press beside the keys goes back to the layer's own values, after the controls may have
        // shown those of a key.
        if (selectedOwnLayer() >= 0) loadControls(SelectedLayer);
    }
    // Set here without PlaceCursor, so that the line does not scroll under a mouse that is being
    // pressed.
    CursorX = x;
    CursorTicks = TicksOfPixel(x, Context.shared->MinuteScale);
    PaintTimeLine();
    SeekAndShow(TimeOfPixel(x, EditDuration, minuteScale()));
}

void EditorFrameForm::timeLineMove(QPoint pos, bool buttonDown) {
    const int W = timeLineWidth();
    if (!timeDragging_ || !buttonDown) {
        // The shape chosen while hovering decides what the next press and drag act on. During a
        // drag it is left alone, so crossing a key does not change what is being dragged.
        timeCursor_ = TimeCursor::Arrow;
        // The cursor's head comes before the keys, so where both lie under the mouse it is the
        // cursor that gets dragged.
        if (InCursorHead(CursorX, pos)) {
            timeCursor_ = TimeCursor::Split;
        } else if (const TLayer* layer = ownLayer(); layer && EditDuration > 0) {
            const int n = layer_access::Read(*layer).KeyCount;
            for (int s = n - 1; s >= 0; --s) {
                const int h =
                    OffsetOfTime(layer_access::KeyTime(*layer, s), EditDuration, minuteScale());
                if (OverKey(h, pos)) {
                    timeCursor_ = TimeCursor::Hand;
                    break;
                }
            }
        }
        timeLine_->setMouseShape(timeCursor_ == TimeCursor::Split  ? Qt::SplitHCursor
                                 : timeCursor_ == TimeCursor::Hand ? Qt::PointingHandCursor
                                                                   : Qt::ArrowCursor);
        return;
    }
    const int dx = pos.x() - LastMouse.x();
    if (timeCursor_ == TimeCursor::Split) {
        const int nx = CursorX + dx;
        // LastMouse is not advanced on a refused move, so the cursor starts moving again only when
        // the mouse has come back as far as it went beyond the limit.
        if (!CursorMayMoveTo(nx, W)) return;
        PlaceCursor(nx);
        LastMouse = pos;
        PaintTimeLine();
        if (OnTimedPart(pos.x(), W)) SeekAndShow(TimeOfPixel(pos.x(), EditDuration, minuteScale()));
    } else if (timeCursor_ == TimeCursor::Hand) {
        const TLayer* layer = ownLayer();
        if (!layer) return;
        // The current key, which the press made current by putting the cursor on its pixel.
        const int key = layer_access::Read(*layer).KeyIndex;
        if (key < 0) return;
        const int h = OffsetOfTime(layer_access::KeyTime(*layer, key), EditDuration, minuteScale());
        if (!KeyMayMoveBy(h, dx, W)) return;
        // The cursor travels with the key, and the key's new time is then read from the cursor, so
        // the two stay on one pixel.
        PlaceCursor(CursorX + dx);
        const int64_t t = cursorTime();
        if (CopyKeyOnDrag) {
            // Only the first move copies; the following ones move a key as usual. Both edits pass
            // the same merge key, so a copying drag can be undone as a whole.
            CopyKeyOnDrag = false;
            Doc.editLayer(
                SelectedLayer, QStringLiteral("Copy key"),
                [t](TLayer& l) { layer_access::AddKeyAt(l, t); }, kKeyDragKey);
        } else {
            Doc.editLayer(
                SelectedLayer, QStringLiteral("Move key"),
                [key, t](TLayer& l) { layer_access::SetKeyTime(l, key, t); }, kKeyDragKey);
        }
        // Looks up the key under the cursor again. After a copy that is the new key, so the next
        // move drags the copy and the original stays where it was.
        PaintTimeLine();
        LastMouse = pos;
        if (OnTimedPart(pos.x(), W)) SeekAndShow(TimeOfPixel(pos.x(), EditDuration, minuteScale()));
    }
}

void EditorFrameForm::timeLineRelease() {
    timeDragging_ = false;
    finishDrag();
}

void EditorFrameForm::ScaleSwitchClick() {
    const bool toMinutes = !Context.shared->MinuteScale;
    // Shared by the editors; one opened later picks the scale up in FormActivate.
    Context.shared->MinuteScale = toMinutes;
    Min_BUTTON->setVisible(toMinutes);
    SEC_button->setVisible(!toMinutes);
    // Only the pixel is converted and CursorTicks stays, so the time is kept exactly. One minute
    // takes 3000 pixels at 50 a second but 50 at 50 a minute, so going there and back through
    // pixels would lose precision.
    CursorX = CursorAfterScaleSwitch(CursorX, toMinutes);
    PaintTimeLine();
    scrollToCursor();
}

// ---- key-frame buttons
// ----------------------------------------------------------------------------

void EditorFrameForm::ADD_KEYClick() {
    if (selectedOwnLayer() < 0) return;
    const int64_t t = cursorTime();
    Doc.editLayer(SelectedLayer, QStringLiteral("Add key"),
                  [t](TLayer& l) { layer_access::AddKeyAt(l, t); });
    // Makes the new key at the cursor the current one, which ownKeyIndex below then finds.
    PaintTimeLine();
    const int key = ownKeyIndex();
    if (key >= 0) loadKey(key);
    RefreshPreview();
}

void EditorFrameForm::DEL_KEYClick() {
    const int key = ownKeyIndex();
    if (key < 0) return;
    Doc.editLayer(SelectedLayer, QStringLiteral("Delete key"),
                  [key](TLayer& l) { layer_access::DeleteKey(l, key); });
    PaintTimeLine();
    RefreshPreview();
}

void EditorFrameForm::jumpToKey(int key) {
    const TLayer* layer = ownLayer();
    // Turns away the step before the first key and the one after the last, so the two buttons need
    // no check of their own.
    if (!layer || key < 0 || key >= layer_access::Read(*layer).KeyCount) return;
    const int x = PixelOfTime(layer_access::KeyTime(*layer, key), EditDuration, minuteScale());
    // Acts out a mouse press on the key, so a jump loads the key's values, snaps its time, places
    // the cursor and seeks just as a click does. The hand shape sends timeLinePress to its key
    // search, and the y given has to be one that OverKey accepts.
    timeCursor_ = TimeCursor::Hand;
    timeLinePress(QPoint(x, 46), false);
    timeLineRelease();
    // Reset, or a press before the next mouse move would be taken for one on a key.
    timeCursor_ = TimeCursor::Arrow;
    scrollToCursor();
    PaintTimeLine();
}

void EditorFrameForm::PRV_KEYClick() { jumpToKey(ownKeyIndex() - 1); }
void EditorFrameForm::NEXT_KEYClick() { jumpToKey(ownKeyIndex() + 1); }

// ---- background
// ---------------------------------------------------------------------------------------

void EditorFrameForm::paintPanel(QPainter& p) {
    // Grooves of the position bar and of every knob.
    editor_look::PaintGroove(p, QRect(kPositionBarLeft, 395, 460 + 13 - kPositionBarLeft, 14));
    for (const auto& k : ownKnobs_) {
        const QWidget* w = k->knob->widget();
        // The limits are left edges, so the 13 pixel width of the knob is added to reach its right
        // side at the far end: limits 100 and 200 give a track of 113 pixels. The fill ends at the
        // knob's middle, 6 pixels in.
        const QRect track(k->minLeft, w->y(), k->maxLeft + 13 - k->minLeft, 13);
        editor_look::PaintGroove(p, track, w->x() + 6);
    }
    // The display's frame and the list's panel.
    p.setPen(QColor(0x14, 0x17, 0x1c));
    // drawRect with a one pixel pen reaches one pixel beyond the rectangle's width. A widget
    // covering 10 to 29 becomes a rectangle from 9 with width 21, drawn from 9 to 30, so the line
    // lies just outside the widget on all sides.
    p.drawRect(display_->geometry().adjusted(-1, -1, 0, 0));
    p.drawRect(list_->geometry().adjusted(-1, -1, 0, 0));
}

void EditorFrameForm::paintEvent(QPaintEvent* event) {
    // The dialog's background goes first, as the caption, grooves and frames are drawn on top of
    // it.
    skin::SkinDialog::paintEvent(event);
    QPainter p(this);
    skin::PaintCaption(p, QRect(places_.displayLeft + 6, 2, 300, 20), windowTitle());
    paintPanel(p);
}

/*
 * Builds the playback controls and keeps knob, bar, buttons and clock in step with the scrubber.
 * Clicks on the buttons are only passed on as signals: the editor answers them by calling play()
 * or pause(), which drive the scrubber and swap the buttons. A knob drag moves the bar here first
 * and is then reported, while the editor calls placeKnob and showTime for a new position. Qt
 * parents own all the objects, so the raw pointers are not deleted here.
 */
#include "editors/editor_playback.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>

#include "core/frame_scrubber.h"
#include "core/output_options.h"
#include "editors/editor_knob.h"
#include "editors/editor_look.h"
#include "editors/editor_math.h"
#include "ffpack/decoder.h"
#include "ui/skin/skin.h"

using namespace editor_math;

EditorPlayback::EditorPlayback(std::unique_ptr<ffpack::Decoder> decoder, QWidget* window)
    : QObject(window) {
    using skin::Glyph;
    using skin::ImageButton;
    // Made before the speed box, whose handler uses it. The interval is set by hand to match item
    // 0, the box's first selection.
    scrubber_ = new FrameScrubber(std::move(decoder), this);
    scrubber_->setInterval(PlayInterval(0));

    JD_WIDTH = new skin::SliderPart(skin::SliderPart::PositionBar, window);
    JD_WIDTH->setGeometry(kPositionBarLeft, 395, 0, 14);
    // Created after the bar, so as a later sibling it is stacked above it and the knob covers the
    // bar's end.
    JD_Button = new skin::SliderPart(skin::SliderPart::PositionKnob, window);
    JD_Button->setGeometry(kPositionKnobStart, 395, 13, 14);
    // A move past the limits is refused whole, not cut short as in DragKnob: from 455 a step of 10
    // would reach 465, so the knob stays at 455.
    knob_ = new EditorKnob(
        JD_Button,
        [](int left, int dx) { return PositionKnobMayMoveTo(left + dx) ? left + dx : left; }, this);
    knob_->setName(QStringLiteral("Position"));
    connect(knob_, &EditorKnob::pressed, this, &EditorPlayback::knobPressed);
    connect(knob_, &EditorKnob::moved, this, [this](int left) {
        fillBarTo(left);
        emit knobMoved(left);
    });
    connect(knob_, &EditorKnob::released, this, &EditorPlayback::knobReleased);

    Play_Button = new ImageButton(Glyph::Play, QString(), window);
    Play_Button->setGeometry(221, 415, 25, 25);
    Play_Button->setToolTip(QStringLiteral("Play"));
    // Shares Play's rectangle, so exactly one of the two may be visible; play() and pause() swap
    // them.
    Pause_Button = new ImageButton(Glyph::Pause, QString(), window);
    Pause_Button->setGeometry(221, 415, 25, 25);
    Pause_Button->setToolTip(QStringLiteral("Pause"));
    Pause_Button->hide();
    Stop_Button = new ImageButton(Glyph::Stop, QString(), window);
    Stop_Button->setGeometry(253, 416, 25, 25);
    Stop_Button->setToolTip(QStringLiteral("Stop"));
    connect(Play_Button, &QAbstractButton::clicked, this, &EditorPlayback::playClicked);
    connect(Pause_Button, &QAbstractButton::clicked, this, &EditorPlayback::pauseClicked);
    connect(Stop_Button, &QAbstractButton::clicked, this, &EditorPlayback::stopClicked);

    editor_look::Caption(QStringLiteral("Preview Speed:"), window, QRect(310, 417, 94, 22),
                         Qt::AlignRight);
    speed_box = new QComboBox(window);
    // The order has to match the intervals in PlayInterval, which is looked up by index. Filling
    // the box before connecting keeps its first selection from reaching the handler.
    speed_box->addItems({QStringLiteral("30 fps/s"), QStringLiteral("25 fps/s"),
                         QStringLiteral("24 fps/s"), QStringLiteral("15 fps/s"),
                         QStringLiteral("8 fps/s"), QStringLiteral("4 fps/s")});
    speed_box->setGeometry(408, 417, 76, 22);
    connect(speed_box, &QComboBox::currentIndexChanged, this,
            [this](int i) { scrubber_->setInterval(PlayInterval(i)); });

    Label10 = editor_look::Caption(QStringLiteral("00:00:00"), window, QRect(15, 450, 58, 16));
    Label10->setStyleSheet(QStringLiteral("color: #7cff5a;"));
    Label12 = editor_look::Caption(QStringLiteral("/ 00:00:00"), window, QRect(70, 450, 66, 16));
    Label12->setStyleSheet(QStringLiteral("color: #3fbf3f;"));

    // Playback that ends without a click on Pause has to bring the Play button back too.
    connect(scrubber_, &FrameScrubber::playStopped, this, [this] { pause(); });
}

void EditorPlayback::play() {
    scrubber_->play();
    Play_Button->hide();
    Pause_Button->show();
}

void EditorPlayback::pause() {
    scrubber_->pause();
    Play_Button->show();
    Pause_Button->hide();
}

bool EditorPlayback::isPlaying() const { return scrubber_->isPlaying(); }
// Goes through the box, whose change signal sets the scrubber's interval; choosing the current
// index again emits nothing.
void EditorPlayback::setSpeedIndex(int index) { speed_box->setCurrentIndex(index); }
int EditorPlayback::speedIndex() const { return speed_box->currentIndex(); }

// The bar starts at 28 but the knob can stand at 26, so the width is held at 0 there; knob 243
// gives 215.
void EditorPlayback::fillBarTo(int left) {
    JD_WIDTH->setGeometry(kPositionBarLeft, JD_WIDTH->y(), std::max(0, left - kPositionBarLeft),
                          JD_WIDTH->height());
}

void EditorPlayback::placeKnob(int64_t time, int64_t duration) {
    const int left = PositionKnobOfTime(time, duration);
    knob_->setLeft(left);
    fillBarTo(left);
}

void EditorPlayback::resetKnob() {
    // This is one pixel left of where placeKnob puts time 0 of a video with a known length, which
    // is 27.
    knob_->setLeft(kPositionKnobStart);
    JD_WIDTH->setGeometry(kPositionBarLeft, JD_WIDTH->y(), 0, JD_WIDTH->height());
}

int EditorPlayback::knobLeft() const { return knob_->left(); }
void EditorPlayback::showTime(int64_t time) { Label10->setText(FormatClock(time)); }
void EditorPlayback::showDuration(int64_t duration) {
    Label12->setText(QStringLiteral("/ ") + FormatClock(duration));
}
QString EditorPlayback::timeText() const { return Label10->text(); }

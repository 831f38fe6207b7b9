// The "Effect" window and the arithmetic of its slider and seek knob.
#include "main/effect_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/film_clip.h"
#include "main/conversion_run.h"
#include "main/main_window.h"
#include "main/preview.h"

namespace {

constexpr int kWindowWidth = 660;
constexpr int kWindowHeight = 500;
// Tracks state the knob's left edge, so a track widget is this much wider than the range the knob
// travels.
constexpr int kKnobWidth = 16;

// llrintl() follows the current rounding mode, by default to the nearest whole number with halves
// going to the even one: 2.5 gives 2, 3.5 gives 4.
int64_t RoundHalfEven(long double v) { return std::llrintl(v); }

// Relies on the order of the tags: those up to tagSaturation take negative values and have their
// zero in the middle of the slider.
bool Signed(int tag) { return tag <= tagSaturation; }
bool Tenths(int tag) {
    return tag == tagBlur || tag == tagSharpen || tag == tagEmboss || tag == tagOldFilm;
}

}  // namespace

// ---- arithmetic ------------------------------------------------------------------------------

const char* EffectCaption(int tag) {
    // Indexed by tag, so the order here must match the tag numbers.
    static const char* const kCaptions[kEffectTagCount] = {"Brightness", "Contrast", "Saturation",
                                                           "Mosaic",     "Blur",     "Sharpen",
                                                           "Emboss",     "Noise",    "Old Film"};
    return tag >= 0 && tag < kEffectTagCount ? kCaptions[tag] : "";
}

// Returns a reference into `s`, so one function serves for reading and writing; it is valid only
// as long as `s` is. A tag without a case of its own falls to OldFilm.
int32_t& EffectValue(EffectSettings& s, int tag) {
    switch (tag) {
        case tagBrightness:
            return s.Brightness;
        case tagContrast:
            return s.Contrast;
        case tagSaturation:
            return s.Saturation;
        case tagMosaic:
            return s.Mosaic;
        case tagBlur:
            return s.Blur;
        case tagSharpen:
            return s.Sharpen;
        case tagEmboss:
            return s.Emboss;
        case tagNoise:
            return s.Noise;
        default:
            return s.OldFilm;
    }
}

// Turns the knob's left edge into the value of an effect. Signed effects count from 316, with 208
// pixels for 255 on either side: 420 gives 104 * 255 / 208 = 127.5, rounded to 128. The others
// count from 108 over 416 pixels, up to 100, 255 or 10.
int EffectValueFromPosition(int tag, int position) {
    // As a long double the position keeps its fraction through the divisions; with ints they would
    // truncate before the rounding.
    const long double p = position;
    if (Signed(tag)) return int(RoundHalfEven((p - 316) * 255 / 208));
    if (tag == tagMosaic) return int(RoundHalfEven((p - 108) * 100 / 416));
    if (tag == tagNoise) return int(RoundHalfEven((p - 108) * 255 / 416));
    return int(RoundHalfEven((p - 108) * 10 / 416));
}

// The way back from value to knob. The one-sided effects spread over 415 pixels here against 416
// above, and rounding absorbs the difference: mosaic 25 gives 103.75, so 104 + 108 = 212, and 212
// reads as 25 again.
int EffectPositionFromValue(int tag, int value) {
    const long double v = value;
    if (Signed(tag)) return int(RoundHalfEven(v * 208 / 255)) + 316;
    if (tag == tagMosaic) return int(RoundHalfEven(v * 4.15L)) + 108;
    if (tag == tagNoise) return int(RoundHalfEven(v * 415 / 255)) + 108;
    (void)Tenths;
    // 41.5 pixels a unit: value 3 gives 124.5, rounded to the even 124, so the knob stands at 232,
    // which reads as 2.98 and so 3.
    return int(RoundHalfEven(v * 41.5L)) + 108;
}

int EffectZeroPosition(int tag) { return Signed(tag) ? kSliderCentre : kSliderLeft; }

// Each pixel right of 38 is worth a 570th of the duration, rounded to whole microseconds. For
// 57,000,000 the step is 100,000, so position 138 seeks to 10,000,000, ten seconds. Because the
// step is rounded before it is multiplied, the result can pass the end slightly; only the lower
// end is clamped here.
int64_t SeekTargetTime(int position, int64_t duration) {
    if (duration <= 0) return 0;
    const int64_t step = RoundHalfEven(static_cast<long double>(duration) / 570);
    return std::max<int64_t>(0, int64_t(position - 38) * step);
}

int SeekKnobPosition(int64_t time, int64_t duration) {
    // Covers the unknown duration (-1) and keeps the division below from dividing by zero.
    if (duration <= 0) return kSeekLeft;
    // Whole-number division rounds down: half of the duration gives 285 pixels from the left end.
    // The clamp catches times outside the file.
    const int64_t p = kSeekLeft + time * 571 / duration;
    return int(std::clamp<int64_t>(p, kSeekLeft, kSeekRight));
}

// ---- parts -----------------------------------------------------------------------------------

// A picture fitted into its pane, keeping its proportions, on a dark ground.
class PicturePane : public QWidget {
  public:
    using QWidget::QWidget;
    // A null picture empties the pane. The repaint is only scheduled, so several calls in a row
    // can end in one paint.
    void setPicture(const QImage& picture) {
        picture_ = picture;
        update();
    }
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x10, 0x12, 0x16));
        p.setPen(QColor(0x44, 0x4a, 0x55));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // Ground and border are drawn before this test, so an empty pane still shows as a frame.
        if (picture_.isNull()) return;
        // Two pixels are left for the border. In a 300 x 225 pane a 1920 x 1080 picture is fitted
        // into 298 x 223, becomes 298 x 167 and is drawn at (1, 29).
        const QSize fitted = picture_.size().scaled(size() - QSize(2, 2), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                           fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    }

  private:
    QImage picture_;
};

// A groove with a knob dragged along it. Positions are the knob's left edge in the window's
// coordinates, as the window's arithmetic states them.
class KnobTrack : public QWidget {
  public:
    KnobTrack(int minLeft, int maxLeft, int top, QWidget* parent)
        : QWidget(parent), min_(minLeft), max_(maxLeft), fillFrom_(minLeft), knob_(minLeft) {
        // The widget's left edge sits at minLeft, so a window position is min_ plus the x inside
        // the widget; paintEvent() and moveTo() convert this way.
        setGeometry(minLeft, top, maxLeft - minLeft + kKnobWidth, 18);
        setCursor(Qt::PointingHandCursor);
    }
    int knobLeft() const { return knob_; }
    // Clamps to the track and does not call `moved`, so code can place the knob without setting
    // off a change or a seek.
    void setKnobLeft(int left) {
        knob_ = std::clamp(left, min_, max_);
        update();
    }
    // Where the filled part of the groove starts: the knob position of the value 0.
    void setFillFrom(int left) {
        fillFrom_ = std::clamp(left, min_, max_);
        update();
    }
    // The three callbacks are called from the mouse handlers only, and each may be left empty.
    std::function<void(int)> moved;
    std::function<void()> pressed;
    std::function<void()> released;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal mid = height() / 2.0;
        // Inset by half a knob on both sides, so the knob's centre lies exactly on the groove's
        // end at either limit.
        const QRectF groove(kKnobWidth / 2.0, mid - 2, width() - kKnobWidth, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x14, 0x17, 0x1c));
        p.drawRoundedRect(groove, 2, 2);
        // From window to widget coordinates: with min_ 108 and the knob at 316 the centre is 316 -
        // 108 + 8 = 216.
        const qreal knobCentre = knob_ - min_ + kKnobWidth / 2.0;
        const qreal from = fillFrom_ - min_ + kKnobWidth / 2.0;
        p.setBrush(skin::kAccent);
        // The fill runs between the zero point and the knob whichever lies further left, so
        // negative values fill leftwards.
        p.drawRoundedRect(
            QRectF(std::min(from, knobCentre), mid - 2, std::abs(knobCentre - from), 4), 2, 2);
        p.setBrush(QColor(0xe6, 0xe9, 0xee));
        p.setPen(QPen(skin::kAccent.darker(130), 1));
        p.drawEllipse(QPointF(knobCentre, mid), kKnobWidth / 2.0 - 1, kKnobWidth / 2.0 - 1);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const int x = int(e->position().x());
        const int knobX = knob_ - min_;
        // Grabbing the knob keeps the grip; a click on the groove jumps the knob there.
        grip_ = (x >= knobX && x < knobX + kKnobWidth) ? x - knobX : kKnobWidth / 2;
        dragging_ = true;
        // Comes before moveTo(): the seek bar's handler must note whether the video was playing
        // before the first `moved` pauses it.
        if (pressed) pressed();
        // With the knob itself grabbed this changes nothing, as x less the grip is where the knob
        // already is.
        moveTo(x);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Qt keeps sending moves to the pressed widget when the pointer leaves it, so a drag goes
        // on outside the track and stops at its ends.
        if (dragging_) moveTo(int(e->position().x()));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (!dragging_) return;
        dragging_ = false;
        if (released) released();
    }

  private:
    void moveTo(int x) {
        const int left = std::clamp(min_ + x - grip_, min_, max_);
        // Moves that leave the knob in place, such as those beyond an end, cause no repeated
        // redraw or seek.
        if (left == knob_) return;
        // The knob is placed before the callback runs, so a handler that reads knobLeft() gets the
        // new position.
        setKnobLeft(left);
        if (moved) moved(left);
    }

    int min_, max_;
    // fillFrom_ and knob_ are window coordinates and stay within min_ and max_.
    int fillFrom_;
    int knob_;
    // Distance in pixels from the knob's left edge to the pointer, set at the press and kept for
    // the whole drag.
    int grip_ = 0;
    bool dragging_ = false;
};

// ---- the window ------------------------------------------------------------------------------

namespace {

QLabel* Caption(const QString& text, const QRect& r, QWidget* parent, int align = Qt::AlignLeft) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(Qt::Alignment(align) | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: #e6e9ee;"));
    return l;
}

}  // namespace

// Builds the window once, with its parts, its effects stage and the scrubber that decodes frames.
// What belongs to a single showing is reset in FormShow().
Teffect_form::Teffect_form(TForm1& form)
    : skin::SkinDialog(QStringLiteral("Effect"), kWindowWidth, kWindowHeight, &form), Form(form) {
    using skin::Glyph;
    using skin::ImageButton;

    Caption(QStringLiteral("Original"), QRect(20, 8, 300, 20), this);
    Caption(QStringLiteral("Preview"), QRect(340, 8, 300, 20), this);
    Image1 = new PicturePane(this);
    Image1->setGeometry(20, 30, 300, 225);
    Image2 = new PicturePane(this);
    Image2->setGeometry(340, 30, 300, 225);

    SeekBar = new KnobTrack(kSeekLeft, kSeekRight, 264, this);
    PlayButton = new ImageButton(Glyph::Play, QString(), this);
    PlayButton->setToolTip(QStringLiteral("Play"));
    PlayButton->setGeometry(20, 290, 34, 28);
    PauseButton = new ImageButton(Glyph::Pause, QString(), this);
    PauseButton->setToolTip(QStringLiteral("Pause"));
    PauseButton->setGeometry(58, 290, 34, 28);
    StopButton = new ImageButton(Glyph::Stop, QString(), this);
    StopButton->setToolTip(QStringLiteral("Stop"));
    StopButton->setGeometry(96, 290, 34, 28);
    connect(PlayButton, &QAbstractButton::clicked, this, [this] { PlayClick(); });
    connect(PauseButton, &QAbstractButton::clicked, this, [this] { PauseClick(); });
    connect(StopButton, &QAbstractButton::clicked, this, [this] { StopClick(); });
    SeekBar->pressed = [this] {
        // Read before the pause, which would make it false; SeekReleased() uses it to go on
        // playing.
        resumeAfterSeek_ = scrubber_->isPlaying();
        scrubber_->pause();
    };
    SeekBar->moved = [this](int left) { SeekMoved(left); };
    SeekBar->released = [this] { SeekReleased(); };

    // Flips: each pair shows its "on" or its "off" picture.
    Caption(QStringLiteral("Mirror"), QRect(470, 290, 60, 28), this, Qt::AlignRight);
    FlipHOff = new ImageButton(Glyph::FlipHorizontal, QString(), this);
    FlipHOn = new ImageButton(Glyph::FlipHorizontal, QString(), this, true);
    Caption(QStringLiteral("Flip"), QRect(564, 290, 36, 28), this, Qt::AlignRight);
    FlipVOff = new ImageButton(Glyph::FlipVertical, QString(), this);
    FlipVOn = new ImageButton(Glyph::FlipVertical, QString(), this, true);
    // Both buttons of a pair lie on the same spot; showFlips() leaves one of them visible.
    for (auto* b : {FlipHOff, FlipHOn}) {
        b->setGeometry(534, 290, 34, 28);
        b->setToolTip(QStringLiteral("Mirror"));
    }
    for (auto* b : {FlipVOff, FlipVOn}) {
        b->setGeometry(606, 290, 34, 28);
        b->setToolTip(QStringLiteral("Flip"));
    }
    // The two buttons of a pair share one handler, which toggles the setting, so it does not
    // matter which was clicked.
    for (auto* b : {FlipHOff, FlipHOn})
        connect(b, &QAbstractButton::clicked, this, [this] { FlipHorizontalClick(); });
    for (auto* b : {FlipVOff, FlipVOn})
        connect(b, &QAbstractButton::clicked, this, [this] { FlipVerticalClick(); });

    for (int tag = 0; tag < kEffectTagCount; ++tag) {
        auto* b = new ImageButton(Glyph::None, QString::fromLatin1(EffectCaption(tag)), this);
        // Buttons stand 69 pixels apart and are 65 wide: tag 0 starts at 20, tag 8 at 572.
        b->setGeometry(20 + tag * 69, 338, 65, 30);
        connect(b, &QAbstractButton::clicked, this, [this, tag] { EffectButtonClick(tag); });
        EffectButtons[tag] = b;
    }

    EffectLabel = Caption(QString(), QRect(20, 384, 84, 18), this);
    Slider = new KnobTrack(kSliderLeft, kSliderRight, 384, this);
    // No `released` handler is set, so unlike after a seek the video stays paused once the slider
    // is let go.
    Slider->pressed = [this] { scrubber_->pause(); };
    Slider->moved = [this](int left) { SliderMoved(left); };
    ValueLabel = Caption(QString(), QRect(548, 384, 40, 18), this, Qt::AlignRight);
    ResetButton = new ImageButton(Glyph::Reset, QStringLiteral("Reset"), this);
    ResetButton->setGeometry(108, 414, 100, 28);
    ResetAllButton = new ImageButton(Glyph::Reset, QStringLiteral("Reset all"), this);
    ResetAllButton->setGeometry(216, 414, 110, 28);
    connect(ResetButton, &QAbstractButton::clicked, this, [this] { ResetClick(); });
    connect(ResetAllButton, &QAbstractButton::clicked, this, [this] { ResetAllClick(); });

    OKButton = new ImageButton(Glyph::Ok, QStringLiteral("OK"), this, true);
    OKButton->setGeometry(444, 456, 94, 30);
    CancelButton = new ImageButton(Glyph::Cancel, QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(546, 456, 94, 30);
    connect(OKButton, &QAbstractButton::clicked, this, [this] { OKClick(); });
    connect(CancelButton, &QAbstractButton::clicked, this, [this] { CancelClick(); });

    // The grain clip is opened once, with the window and its own stage, which runs on the
    // scrubber's thread with each frame.
    stage_ = MakeEffectsStage(Form.State.Media.decoder(), Form.State.ProgramFolder);
    clipOk_ = stage_->clipOpen();
    scrubber_ = new FrameScrubber(Form.State.Media.decoder(), this,
                                  [this](const QImage& picture) { return applyEffects(picture); });
    scrubber_->setInterval(30);
    connect(scrubber_, &FrameScrubber::frame, this, &Teffect_form::frameArrived);
    connect(scrubber_, &FrameScrubber::openFailed, this, [this] { openFailed(); });
    // Told once, when the window is built; FormShow() then refuses each showing, whichever effect
    // was wanted.
    if (!clipOk_) {
        Form.Dialogs.message(this, QStringLiteral("Can not find required files, please reinstall!"),
                             QStringLiteral("Tips"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
    }
    showFlips();
}

// The scrubber is deleted by hand, since Qt deletes child objects only in the base class's
// destructor, after this class's members are gone.
Teffect_form::~Teffect_form() {
    // Its thread runs the stage: it ends before the stage goes.
    delete scrubber_;
}

int Teffect_form::SliderPosition() const { return Slider->knobLeft(); }
int Teffect_form::SeekPosition() const { return SeekBar->knobLeft(); }
QImage Teffect_form::AfterPicture() const { return Image2->picture(); }

void Teffect_form::openFailed() {
    // FormShow() calls this while the window is still coming up; half a second later the message
    // appears and the window closes. With `this` as context the timer is dropped if the window is
    // destroyed first.
    QTimer::singleShot(500, this, [this] {
        Form.Dialogs.message(this, QStringLiteral("Open File Error!"), QStringLiteral("Tips"),
                             platform::MsgButtons::Ok, platform::MsgIcon::Information);
        reject();
    });
}

void Teffect_form::FormShow() {
    AppState& state = Form.State;
    // The old video is closed and videoOk_ cleared before anything else, so a late frame of it is
    // ignored by frameArrived().
    scrubber_->close();
    videoOk_ = false;
    before_ = QImage();
    Image1->setPicture(QImage());
    Image2->setPicture(QImage());
    if (!clipOk_) {
        openFailed();
        return;
    }
    {
        // applyEffects() reads these fields on the scrubber's thread, so they are written under
        // the lock. The rewind is only requested here, because the stage is used on that thread.
        std::lock_guard lock(workMutex_);
        rewindWanted_ = true;
        workSettings_ = state.Document.effects();
    }
    SeekBar->setKnobLeft(kSeekLeft);
    // Everything changed in one showing of the window is one undo step.
    state.Document.closeMerge();
    // What CancelClick() puts back; taken before any control can change the settings.
    saved_ = state.Document.effects();
    EffectButtonClick(tagBrightness);
    showFlips();

    // The index may be -1 or out of date and the entry may be empty, so all three are tested
    // before the path is read.
    const bool haveVideo = state.CurrentIndex >= 0 &&
                           state.CurrentIndex < int(state.VideoList.size()) &&
                           state.VideoList[size_t(state.CurrentIndex)];
    if (!haveVideo) {
        openFailed();
        return;
    }
    // The first frame comes to frameArrived(); a file that will not open to openFailed().
    scrubber_->open(state.VideoList[size_t(state.CurrentIndex)]->SourcePath);
}

void Teffect_form::frameArrived(const QImage& picture, int64_t time, FrameScrubber::Cause cause,
                                const QImage& worked) {
    // The first frame of a newly opened file: the duration is read now, and play and seek are
    // allowed from here on.
    if (cause == FrameScrubber::Cause::Opened) {
        duration_ = scrubber_->duration();
        videoOk_ = true;
    }
    // Drops frames that were still on their way when the window closed or was shown anew.
    if (!videoOk_) return;
    before_ = picture;
    frameTime_ = time;
    // A played frame moves the knob; a sought one shows where the knob was put.
    if (cause == FrameScrubber::Cause::Played)
        SeekBar->setKnobLeft(SeekKnobPosition(time, duration_));
    Image1->setPicture(before_);
    // A null result means the effects could not be applied; the right pane then keeps its last
    // picture.
    if (!worked.isNull()) Image2->setPicture(worked);
}

// Hands the current settings to the scrubber's thread and asks for the frame again. A negative
// scratchLines leaves the lines alone.
void Teffect_form::redraw(int scratchLines) {
    {
        std::lock_guard lock(workMutex_);
        workSettings_ = Form.State.Document.effects();
        // Written only when wanted, so a later redraw without a count does not wipe a request that
        // the thread has not yet taken.
        if (scratchLines >= 0) linesWanted_ = scratchLines;
    }
    // The frame shown comes again with the new settings (a playing one comes anyway).
    if (videoOk_) scrubber_->rework();
}

// Runs on the scrubber's thread for each frame. It takes settings and requests under the lock and
// works without it, so the window never waits for an effect.
QImage Teffect_form::applyEffects(const QImage& picture) {
    EffectSettings settings;
    int lines = -1;
    bool rewind = false;
    {
        std::lock_guard lock(workMutex_);
        settings = workSettings_;
        // The swap takes the request and leaves -1 behind, so each one is carried out once; the
        // rewind works the same way with false.
        std::swap(lines, linesWanted_);
        std::swap(rewind, rewindWanted_);
    }
    if (rewind) stage_->rewindClip();
    if (lines >= 0) stage_->ResetScratchLines(lines, picture.width());
    // QImage shares its pixels until one side writes, so the effects leave `picture`, shown in the
    // left pane, unchanged.
    QImage frame = picture;
    if (!stage_->TryApplyEffects(frame, false, settings)) return QImage();
    // A deep copy: the picture crosses to the window's thread and must not share pixels with the
    // stage, which goes on working.
    return stage_->preview().copy();
}

void Teffect_form::showValue() {
    // A copy, because EffectValue() needs settings it may hand out for writing.
    EffectSettings s = Form.State.Document.effects();
    const int value = EffectValue(s, selected_);
    ValueLabel->setText(QString::number(value));
    EffectLabel->setText(QString::fromLatin1(EffectCaption(selected_)));
}

void Teffect_form::showFlips() {
    const EffectSettings& s = Form.State.Document.effects();
    FlipHOn->setVisible(s.FlipHorizontal != 0);
    FlipHOff->setVisible(s.FlipHorizontal == 0);
    FlipVOn->setVisible(s.FlipVertical != 0);
    FlipVOff->setVisible(s.FlipVertical == 0);
}

void Teffect_form::EffectButtonClick(int tag) {
    // Guards the button array and the caption table against a tag outside them.
    if (tag < 0 || tag >= kEffectTagCount) return;
    selected_ = tag;
    for (int t = 0; t < kEffectTagCount; ++t) {
        // The chosen effect's button is disabled, so it marks the choice and cannot be clicked
        // again.
        EffectButtons[t]->setEnabled(t != tag);
        EffectButtons[t]->setCurrent(t == tag);
    }
    EffectSettings s = Form.State.Document.effects();
    // The bar fills from the value 0: the middle for the signed effects, else the start.
    Slider->setFillFrom(EffectZeroPosition(tag));
    // Placing the knob this way does not call SliderMoved(), so choosing an effect changes no
    // setting.
    Slider->setKnobLeft(EffectPositionFromValue(tag, EffectValue(s, tag)));
    showValue();
}

void Teffect_form::SliderMoved(int position) {
    scrubber_->pause();
    // The knob is already there during a drag; for any other caller this clamps the position, and
    // the value below is read from the clamped knob.
    Slider->setKnobLeft(position);
    const int value = EffectValueFromPosition(selected_, Slider->knobLeft());
    change([&](EffectSettings& s) { EffectValue(s, selected_) = value; });
    showValue();
    // For the old film the scratch lines start again, as many as the value.
    redraw(selected_ == tagOldFilm ? value : -1);
}

void Teffect_form::FlipHorizontalClick() {
    // Any non-zero value counts as on and turns to 0.
    change([](EffectSettings& s) { s.FlipHorizontal = s.FlipHorizontal ? 0 : 1; });
    showFlips();
    redraw();
}

void Teffect_form::FlipVerticalClick() {
    change([](EffectSettings& s) { s.FlipVertical = s.FlipVertical ? 0 : 1; });
    showFlips();
    redraw();
}

void Teffect_form::ResetClick() {
    change([this](EffectSettings& s) { EffectValue(s, selected_) = 0; });
    // The knob is moved separately, as the edit changes only the document.
    Slider->setKnobLeft(EffectZeroPosition(selected_));
    showValue();
    redraw();
}

void Teffect_form::ResetAllClick() {
    // The flips are part of the settings too, so their buttons are refreshed below along with the
    // slider.
    change([](EffectSettings& s) { s = EffectSettings{}; });
    Slider->setKnobLeft(EffectZeroPosition(selected_));
    showValue();
    showFlips();
    redraw();
}

// Nothing is left to store: each change went into the document as it was made.
void Teffect_form::OKClick() { accept(); }

void Teffect_form::CancelClick() {
    // Back to where the window started: the step of this showing cancels out and is dropped.
    change([this](EffectSettings& s) { s = saved_; });
    // Ends in done(), which closes the merge only after the change above, so the restoring belongs
    // to the same undo step.
    reject();
}

// Every edit of this window goes through here: copy, edit, hand back. The shared merge key joins
// the edits into one undo step until closeMerge() is called.
void Teffect_form::change(const std::function<void(EffectSettings&)>& edit) {
    EffectSettings s = Form.State.Document.effects();
    edit(s);
    Form.State.Document.setEffects(s, kWindowMergeKey);
}

// Both accept() and reject() end here, so the scrubber and the undo step are closed whichever way
// the window goes.
void Teffect_form::done(int result) {
    scrubber_->close();
    Form.State.Document.closeMerge();
    // Cleared so that frames still queued from the scrubber are ignored after closing.
    videoOk_ = false;
    skin::SkinDialog::done(result);
}

void Teffect_form::PlayClick() {
    if (videoOk_) scrubber_->play();
}

void Teffect_form::PauseClick() { scrubber_->pause(); }

void Teffect_form::StopClick() {
    scrubber_->pause();
    if (!videoOk_) return;
    // Set by hand, since frameArrived() moves the knob for played frames only.
    SeekBar->setKnobLeft(kSeekLeft);
    scrubber_->stop();
}

void Teffect_form::SeekMoved(int position) {
    scrubber_->pause();
    // Clamps the position for a caller other than the track, so that the seek time comes from a
    // place on the bar.
    SeekBar->setKnobLeft(position);
    // Past the last frame the scrubber walks back from the end to one that decodes.
    if (videoOk_) scrubber_->seek(SeekTargetTime(SeekBar->knobLeft(), duration_));
}

// Playing resumes only if the video was playing when the knob was pressed.
void Teffect_form::SeekReleased() {
    if (resumeAfterSeek_ && videoOk_) scrubber_->play();
    // Cleared so that the next release does not start a video that was paused before its own
    // press.
    resumeAfterSeek_ = false;
}

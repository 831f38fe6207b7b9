/*
 * Runs the picture watermark editor, with data flowing two ways between its controls and the
 * selected layer. Control handlers pass a lambda to editSelected, which carries the change to the
 * layer; loadLayerControls, loadKeyControls and showPosition bring layer values back into the
 * controls, and several handlers stop while updating() is true so that this does not count as an
 * edit. Choosing a picture goes from the browser through CurrentPicturePath to loadCurrentPicture,
 * and from there to the preview and the selected layer. The size knobs' last lefts are kept in
 * widthLeft_ and heightLeft_, from which both the locked movement and the stored percentages are
 * worked out.
 */
#include "editors/image_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

#include "core/watermark_document.h"
#include "editors/browse_window.h"
#include "editors/editor_look.h"
#include "editors/editor_math.h"
#include "editors/layer_access.h"
#include "layers/blend.h"
#include "layers/layer.h"
#include "platform/dialogs.h"
#include "platform/settings.h"

using namespace editor_math;
using namespace image_rules;

namespace image_rules {

// One pixel is worth 100 / 21, nearly 5 percent, so a knob reaches only some percentages: left 680
// gives 11 * 100 / 21 = 52.4, rounded to 52, and left 711 gives 200.
int SizePercentOfKnob(int left) { return int(RoundEven((left - kSizeKnobMin) * 100.0L / 21)); }

// Not an exact inverse of SizePercentOfKnob: 51 percent gives 10.71, rounded to 11, so left 680,
// which reads back as 52. Nothing is clamped, so percentages outside 0..200 give lefts outside the
// knob's range.
int SizeKnob(int percent) { return int(RoundEven(percent * 0.21L)) + kSizeKnobMin; }

// The anchor splits into column (anchor % 3) and row (anchor / 3). For a 384 x 216 picture on a
// 1920 x 1080 frame, anchor 5 is column 2, row 1: x = 1536 / 1920 = 80 percent and y = (540 - 108)
// / 1080 = 40 percent. A picture larger than the frame gets negative values when centred or flush
// right or bottom.
QPointF AnchoredImagePosition(int anchor, const QSize& frame, const QSize& drawn) {
    // At least 1, because both are divided by below and an empty frame would have 0.
    const long double W = std::max(1, frame.width()), H = std::max(1, frame.height());
    const long double dw = drawn.width(), dh = drawn.height();
    auto whole = [](long double v) { return double(RoundEven(v)); };
    const int column = std::clamp(anchor, 0, 8) % 3, row = std::clamp(anchor, 0, 8) / 3;
    const double xs[] = {5, whole((W - dw) / 2 / W * 100), whole((W - dw) / W * 100)};
    const double ys[] = {5, whole((H / 2 - dh / 2) / H * 100), whole((H - dh) / H * 100)};
    return {xs[column], ys[row]};
}

// Fits to the height first, then to the width if that came out too wide. A 400 x 200 picture in a
// 120 x 120 box starts as 240 x 120, becomes 120 x 60, and is placed at (0, 30).
QRect PreviewPlace(const QSize& box, const QSize& picture) {
    if (box.isEmpty() || picture.isEmpty()) return {};
    const double a = double(picture.width()) / picture.height();
    double w = box.height() * a, h = w / a;
    if (w > box.width()) {
        w = box.width();
        h = w / a;
    }
    // The height went through a multiplication and a division by the same ratio, so rounding can
    // leave it a hair above the box.
    if (h > box.height()) {
        h = box.height();
        w = h * a;
    }
    const int left = box.width() > w ? int(RoundEven(box.width() - w)) / 2 : 0;
    const int top = box.height() > h ? int(RoundEven(box.height() - h)) / 2 : 0;
    // A very flat or narrow picture keeps at least one pixel: 4000 x 10 in a 120-pixel box is 0.3
    // high, which would round to 0.
    return QRect(left, top, std::max(1, int(RoundEven(w))), std::max(1, int(RoundEven(h))));
}

// A name's index is what the blend box stores in Settings.Effect, so reordering or inserting names
// changes what existing layers mean.
const QStringList& EffectNames() {
    static const QStringList names{"Normal",  "Linear Dodge", "Linear Burn", "Multiply",  "Screen",
                                   "Lighten", "Darken",       "Exclusion",   "Difference"};
    return names;
}

}  // namespace image_rules

namespace {

// The placement controls and setPositionValues both pass this key with an X/Y edit; the anchor
// buttons pass 0.
enum MergeKeys { kXYKey = 100 };

// A picture's first frame split into the picture over white and its coverage.
struct Split {
    QImage picture;
    QImage alpha;
};

// Returns a null pair when the input is null or memory runs out; loadCurrentPicture tests
// `picture` for this.
Split SplitOverWhite(const QImage& image) {
    // Not premultiplied, because the blend below multiplies each colour by alpha itself.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Split s;
    s.picture = QImage(argb.size(), QImage::Format_RGB32);
    s.alpha = QImage(argb.size(), QImage::Format_Grayscale8);
    // An empty source has size 0 x 0, which gives null images too, so one test covers both
    // failures.
    if (s.picture.isNull() || s.alpha.isNull()) return {};
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(s.picture.scanLine(y));
        uchar* a = s.alpha.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            a[x] = uchar(alpha);
            // Adding 127 rounds the division to the nearest value. Black at alpha 128 gives (0 +
            // 255 * 127 + 127) / 255 = 127; alpha 0 gives pure white and alpha 255 leaves the
            // colour unchanged.
            auto over = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
            out[x] = qRgb(over(qRed(in[x])), over(qGreen(in[x])), over(qBlue(in[x])));
        }
    }
    return s;
}

// The built-in picture: a round teal badge reading "LOGO", for layers added before any
// picture was chosen.
QImage DefaultPicture() {
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the area outside the badge has to be cleared.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(48, 40), 110);
    g.setColorAt(0, skin::kAccent.lighter(140));
    g.setColorAt(1, skin::kAccent.darker(130));
    p.setPen(QPen(Qt::white, 5));
    p.setBrush(g);
    p.drawEllipse(QRectF(6, 6, 116, 116));
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(16, 16, 96, 96));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(6, 6, 116, 116), Qt::AlignCenter, QStringLiteral("LOGO"));
    return image;
}

QCheckBox* Check(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* c = new QCheckBox(text, parent);
    c->setGeometry(x, y, w, 20);
    return c;
}

}  // namespace

// ---- the preview of the current picture ------------------------------------------------------

class TADD_IMAGE_FORM::PictureBox : public QWidget {
  public:
    PictureBox(TADD_IMAGE_FORM& form, QWidget* parent) : QWidget(parent), f_(form) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("The current picture; double-click to choose another"));
    }

  protected:
    // Reads the form's CurrentPicture at each paint and scales it anew, so code that replaces that
    // picture must call update() on this widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QImage& picture = f_.CurrentPicture;
        if (!picture.isNull()) {
            const QRect place = PreviewPlace(size(), picture.size());
            p.drawImage(place.topLeft(), ResizeBilinear(picture, place.width(), place.height()));
        }
        p.setPen(QColor(0x59, 0x61, 0x6e));
        // An outline is drawn one pixel beyond the rectangle's size, hence the -1 to keep its
        // right and bottom sides visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) f_.VynButton10Click();
    }

  private:
    TADD_IMAGE_FORM& f_;
};

// ---- construction ----------------------------------------------------------------------------

TADD_IMAGE_FORM::TADD_IMAGE_FORM(const EditorContext& context, QWidget* parent)
    : EditorFrameForm(context, lkImage, QStringLiteral("Image Watermark"),
                      FramePlaces{0, 80, 204, 243, QPoint(679, 222)}, parent) {
    using skin::Glyph;
    using skin::ImageButton;
    // Seeded from the low 32 bits of the clock, so positions differ between runs until
    // setRandomSource replaces the generator.
    random_ = std::make_unique<QRandomGenerator>(
        quint32(QDateTime::currentMSecsSinceEpoch() & 0xffffffff));
    browse_ = new Twatermark_browse(context.programFolder,
                                    browse_rules::UserPictureFolder(context.dataFolder),
                                    CurrentPicturePath, context.dialogs, this);

    // The picture.
    PaintBox1 = new PictureBox(*this, this);
    PaintBox1->setGeometry(497, 57, 120, 120);
    auto* pick = new ImageButton(Glyph::Browse, QStringLiteral("Browse..."), this);
    pick->setGeometry(624, 57, 104, 26);
    pick->setToolTip(QStringLiteral("Choose a picture from the clip art or your own files"));
    connect(pick, &QAbstractButton::clicked, this, [this] { VynButton10Click(); });
    KEEPLOOP = Check(this, QStringLiteral("Keep looping."), 627, 93, 110);
    // Set before the connection below, so that the starting state does not run the handler.
    KEEPLOOP->setChecked(true);
    KEEPLOOP->setToolTip(QStringLiteral("Play an animated picture again and again"));
    KEEPLOOP->setStyleSheet(QStringLiteral("QCheckBox:disabled { color: #6a707a; }"));
    connect(KEEPLOOP, &QCheckBox::toggled, this, [this](bool on) {
        // Loading a layer sets this box too; without the test that would be recorded as an edit.
        if (updating()) return;
        editSelected(QStringLiteral("Keep looping"),
                     [on](TLayer& l) { static_cast<TImageLayer&>(l).KeepLooping = on; });
    });

    // Size.
    editor_look::Caption(QStringLiteral("W:"), this, QRect(624, 131, 18, 18));
    editor_look::Caption(QStringLiteral("H:"), this, QRect(624, 157, 18, 18));
    Label15 =
        editor_look::Caption(QStringLiteral("100"), this, QRect(640, 131, 27, 18), Qt::AlignRight);
    Label18 =
        editor_look::Caption(QStringLiteral("100"), this, QRect(640, 157, 27, 18), Qt::AlignRight);
    // The range 0..200 given for both knobs is what SizePercentOfKnob yields at the two ends, 669
    // and 711.
    WIDTH_JD =
        makeKnob(kSizeKnobMin, kSizeKnobMax, 134, [this](int left) { sizeKnobMoved(0, left); },
                 {QStringLiteral("Width in percent"), SizePercentOfKnob, SizeKnob, 0, 200});
    HEIGHT_JD =
        makeKnob(kSizeKnobMin, kSizeKnobMax, 160, [this](int left) { sizeKnobMoved(1, left); },
                 {QStringLiteral("Height in percent"), SizePercentOfKnob, SizeKnob, 0, 200});
    // Left 690, the same as the initial widthLeft_ and heightLeft_. They have to agree, since a
    // drag is measured as the difference from those.
    setKnobLeft(WIDTH_JD, SizeKnob(100));
    setKnobLeft(HEIGHT_JD, SizeKnob(100));
    WIDTH_JD->setToolTip(QStringLiteral("Width in percent"));
    HEIGHT_JD->setToolTip(QStringLiteral("Height in percent"));
    SIZE_LOCK = new ImageButton(Glyph::Lock, QString(), this);
    SIZE_LOCK->setCheckable(true);
    SIZE_LOCK->setChecked(true);
    SIZE_LOCK->setGeometry(727, 139, 14, 30);
    SIZE_LOCK->setToolTip(QStringLiteral("Width and height move together"));
    connect(SIZE_LOCK, &QAbstractButton::toggled, this, [this](bool down) {
        SIZE_LOCK->setGlyph(down ? skin::Glyph::Lock : skin::Glyph::Unlock);
    });

    // The blend mode, above the layer list.
    Effect_box = new QComboBox(this);
    Effect_box->addItems(EffectNames());
    Effect_box->setGeometry(743, 55, 145, 22);
    Effect_box->setToolTip(QStringLiteral("How the picture mixes with the video"));
    // Connected after addItems, because filling an empty combo box selects its first entry and
    // would already emit this signal.
    connect(Effect_box, &QComboBox::currentIndexChanged, this, [this](int i) {
        editSelected(QStringLiteral("Blend mode"),
                     [i](TLayer& l) { static_cast<TImageLayer&>(l).Settings.Effect = i; });
    });

    // Tiling and position, with room below the frame's rotation row.
    const PlacementControls placement = makePlacementControls(
        281, QPoint(564, 327), QPoint(654, 313), 24,
        QStringLiteral("Draw the picture once, or tiled over the whole frame"), kXYKey,
        [this](int anchor) { PositionButtonClick(anchor); });
    TITLE_box = placement.tile;
    Label9 = placement.spacing;
    TITLE_JD = placement.spacingKnob;
    IMAGE_x = placement.x;
    IMAGE_y = placement.y;

    AutoSizeCheck =
        Check(this, QStringLiteral("Auto image size to adapt each videos."), 505, 383, 236);
    AutoSizeCheck->setStyleSheet(QStringLiteral("font-size: 11px;"));
    connect(AutoSizeCheck, &QCheckBox::toggled, this, [this](bool on) { autoSizeToggled(on); });

    auto* add = new ImageButton(Glyph::Add, QStringLiteral("Add"), this, true);
    add->setGeometry(647, 409, 64, 29);
    connect(add, &QAbstractButton::clicked, this, [this] { ADD_TEXT_BUTTONClick(); });

    // The current picture: the built-in one, or the one chosen last time.
    const Split builtIn = SplitOverWhite(DefaultPicture());
    Image1 = builtIn.picture;
    Image2 = builtIn.alpha;
    CurrentPicture = Image1;
    CurrentAlpha = Image2;
    const QString logo =
        platform::SetupIni(context.dataFolder)
            .readString(platform::kSetupSection, QStringLiteral("logo"), QString());
    CurrentPicturePath = logo;
    // Has to come after PaintBox1 is created, as a successful load calls update() on it.
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) loadCurrentPicture(logo);
    KEEPLOOP->setEnabled(CurrentPictureAnimated);
}

// Defined here, where QRandomGenerator is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
TADD_IMAGE_FORM::~TADD_IMAGE_FORM() = default;

void TADD_IMAGE_FORM::setRandomSource(std::unique_ptr<QRandomGenerator> random) {
    random_ = std::move(random);
}

void TADD_IMAGE_FORM::paintPanel(QPainter& p) {
    EditorFrameForm::paintPanel(p);
    editor_look::PaintSection(p, QRect(497, 30, 231, 18), QStringLiteral("Picture"));
    editor_look::PaintSection(p, QRect(497, 266, 231, 12), QStringLiteral("Tiling"));
    editor_look::PaintSection(p, QRect(497, 308, 150, 14), QStringLiteral("Position"));
}

// ---- the current picture ---------------------------------------------------------------------

bool TADD_IMAGE_FORM::loadCurrentPicture(const QString& path, QString* why) {
    // What a layer could not show is refused here, with the layer's reason; its reading also
    // never waits on a pipe nor reads a file without end.
    const TImageLayer probe(QImage(), path);
    // The probe was given a null picture, so a null Picture here means that the file supplied
    // none.
    if (probe.Picture.isNull()) {
        if (why)
            *why =
                probe.LoadError().isEmpty() ? QStringLiteral("not a picture") : probe.LoadError();
        return false;
    }
    QImageReader reader(path);
    // The format is taken from the file's bytes, so a picture with the wrong extension still
    // opens.
    reader.setDecideFormatFromContent(true);
    QImage first;
    if (!reader.canRead() || !reader.read(&first) || first.isNull()) {
        if (why) *why = reader.errorString();
        return false;
    }
    const Split split = SplitOverWhite(first);
    if (split.picture.isNull()) {
        if (why)
            *why = QStringLiteral("not enough memory for a picture of %1 x %2 pixels")
                       .arg(first.width())
                       .arg(first.height());
        return false;
    }
    // A fresh reader, because the first has already moved on by reading a frame. Formats that
    // cannot tell their frame count report 0, which counts as a still picture, as does an
    // animation format holding a single frame.
    QImageReader counter(path);
    counter.setDecideFormatFromContent(true);
    CurrentPictureAnimated = counter.imageCount() >= 2;
    // Members change only from here on, after every check has passed, which is what keeps the old
    // picture intact on failure.
    CurrentPicture = split.picture;
    CurrentAlpha = split.alpha;
    if (CurrentPicture.width() > 0) {
        PaintBox1->update();
        // Written only after a successful load, so an unreadable file never replaces the
        // remembered one.
        platform::SetupIni(context().dataFolder)
            .writeString(platform::kSetupSection, QStringLiteral("logo"), path);
    }
    return true;
}

// Playback is paused while the modal browser is open and resumed before the picture is loaded. The
// value returned by exec() is not used: the result is whatever path CurrentPicturePath then holds,
// an empty one meaning that there is nothing to load.
void TADD_IMAGE_FORM::VynButton10Click() {
    const bool wasPlaying = isPlaying();
    if (wasPlaying) pausePlayback();
    skin::CentreOnScreen(browse_);
    browse_->exec();
    if (wasPlaying) Play_ButtonClick();

    const QString path = CurrentPicturePath;
    if (path.isEmpty()) return;
    QString why;
    if (!loadCurrentPicture(path, &why)) {
        // Nothing changes: the current picture, its preview, "logo" and the layers stay.
        dialogs().message(this,
                          QStringLiteral("Can not open the picture %1:\r%2")
                              .arg(QDir::toNativeSeparators(path), why),
                          QStringLiteral("Tips"), platform::MsgButtons::Ok,
                          platform::MsgIcon::Warning);
        return;
    }
    KEEPLOOP->setEnabled(CurrentPictureAnimated);
    // With no picture layer selected, only the current picture, its preview and the looping box
    // have changed.
    if (updating() || selectedOwnLayer() < 0) return;
    // These are read before the edit and captured by value, so the lambda carries plain numbers
    // and a path and does not touch the form.
    const QSize picture = CurrentPicture.size();
    const int frameWidth = std::max(1, editorFrame().width());
    const bool autoSize = AutoSizeCheck->isChecked();
    editSelected(QStringLiteral("Picture"), [=](TLayer& l) {
        auto& image = static_cast<TImageLayer&>(l);
        image.FileName = path;
        // The flags of the old file are cleared before LoadFrame(0), which works with the FileName
        // set just above.
        image.Animated = false;  // the new file says whether it moves
        image.CurrentFrame = 0;
        image.LoadFrame(0);
        image.Settings.DrawnWidth = picture.width();
        image.Settings.DrawnHeight = picture.height();
        image.Settings.AutoSize = autoSize;
        // The picture's share of the frame's width: 480 pixels on a 1920-pixel frame give 0.25.
        image.Settings.AutoWidthRatio = double(picture.width()) / frameWidth;
    });
}

// ---- adding ----------------------------------------------------------------------------------

void TADD_IMAGE_FORM::ADD_TEXT_BUTTONClick() {
    // Image1 and Image2 are the built-in pair, not the picture in the preview; the chosen one
    // comes in through its path. Looping starts on whatever the checkbox says, and addLayer is
    // given ownership.
    auto layer = std::make_unique<TImageLayer>(Image1, CurrentPicturePath, Image2);
    layer->Settings = DefaultImageSettings(random_.get());
    layer->KeepLooping = true;
    addLayer(std::move(layer));
}

// ---- the selected layer into the controls ----------------------------------------------------

void TADD_IMAGE_FORM::loadLayerControls(int index) {
    const auto* layer = dynamic_cast<const TImageLayer*>(document().layer(index));
    if (!layer) return;
    const TMyIMAGE_LAYER& s = layer->Settings;
    // A layer without a picture leaves the preview as it is. CurrentPicturePath is not touched, so
    // Add goes on using the last chosen file after a layer has been selected.
    if (!layer->Picture.isNull()) {
        CurrentPicture = layer->Picture;
        CurrentAlpha = layer->AlphaMask;
        PaintBox1->update();
    }
    showSize(s.WidthPercent, s.HeightPercent);
    setKnobLeft(TITLE_JD, TileKnob(s.TileSpacing));
    Label9->setText(QString::number(s.TileSpacing));
    TITLE_box->setCurrentIndex(s.TileMode ? 1 : 0);
    AutoSizeCheck->setChecked(s.AutoSize);
    // Set directly, because a checkbox emits toggled only when its state changes, so
    // autoSizeToggled may not run here.
    HEIGHT_JD->setEnabled(!s.AutoSize);
    // A stored mode outside the list would leave the box with no selection; clamping shows the
    // nearest end instead.
    Effect_box->setCurrentIndex(std::clamp(s.Effect, 0, int(EffectNames().size()) - 1));
    KEEPLOOP->setChecked(layer->KeepLooping);
    KEEPLOOP->setEnabled(layer->Animated);
}

void TADD_IMAGE_FORM::loadKeyControls(int index, int key) {
    const auto* layer = dynamic_cast<const TImageLayer*>(document().layer(index));
    // A key index of -1, or one past the end, leaves the layer's own values on show.
    if (!layer || key < 0 || key >= int(layer->Keys.size())) return;
    const TMyIMAGE_LAYER& k = *layer->Keys[size_t(key)];
    showSize(k.WidthPercent, k.HeightPercent);
}

// The labels show the exact percentages while the knobs go to the nearest pixel: 51 reads "51"
// with the knob at 680. The lefts are remembered so that the next drag starts from here.
void TADD_IMAGE_FORM::showSize(int widthPercent, int heightPercent) {
    widthLeft_ = SizeKnob(widthPercent);
    heightLeft_ = SizeKnob(heightPercent);
    setKnobLeft(WIDTH_JD, widthLeft_);
    setKnobLeft(HEIGHT_JD, heightLeft_);
    Label15->setText(QString::number(widthPercent));
    Label18->setText(QString::number(heightPercent));
}

void TADD_IMAGE_FORM::showPosition(double x, double y) {
    IMAGE_x->setValue(x);
    IMAGE_y->setValue(y);
}

// Covers only tiling distance and size; blend mode, looping, automatic size and the lock keep
// their state.
void TADD_IMAGE_FORM::resetControls() {
    setKnobLeft(TITLE_JD, kTileKnobMin);
    showSize(100, 100);
    Label9->setText(QStringLiteral("0"));
}

// ---- edits -----------------------------------------------------------------------------------

void TADD_IMAGE_FORM::setPositionValues(double x, double y) {
    // Both boxes are filled under whileUpdating, so that one position is set once instead of an
    // edit for X and another for Y. The values are then read back, because a spin box limits and
    // rounds what it is given.
    whileUpdating([&] { showPosition(x, y); });
    setPosition(IMAGE_x->value(), IMAGE_y->value(), kXYKey);
}

void TADD_IMAGE_FORM::PositionButtonClick(int anchor) {
    if (updating()) return;
    const auto* layer = dynamic_cast<const TImageLayer*>(ownLayer());
    if (!layer) return;
    // Uses the drawn size stored in the layer, so flush and centred positions depend on DrawnWidth
    // and DrawnHeight being kept current by the size and picture edits.
    const QPointF pos =
        AnchoredImagePosition(anchor, editorFrame().size(),
                              QSize(layer->Settings.DrawnWidth, layer->Settings.DrawnHeight));
    whileUpdating([&] { showPosition(pos.x(), pos.y()); });
    setPosition(pos.x(), pos.y(), 0);
}

// This and the setters after it act on the widgets, so the same handlers run as for a user.
// Setting a value that is already shown emits no signal and so makes no edit.
void TADD_IMAGE_FORM::setEffect(int index) { Effect_box->setCurrentIndex(index); }
void TADD_IMAGE_FORM::setTileMode(bool tile) { TITLE_box->setCurrentIndex(tile ? 1 : 0); }
void TADD_IMAGE_FORM::dragTileKnob(int dx) { dragKnobWidget(TITLE_JD, dx); }
void TADD_IMAGE_FORM::setKeepLooping(bool on) { KEEPLOOP->setChecked(on); }
void TADD_IMAGE_FORM::setAutoSize(bool on) { AutoSizeCheck->setChecked(on); }
void TADD_IMAGE_FORM::setSizeLock(bool down) { SIZE_LOCK->setChecked(down); }

void TADD_IMAGE_FORM::dragSizeKnob(int which, int dx) {
    dragKnobWidget(which == 0 ? WIDTH_JD : HEIGHT_JD, dx);
}

// With the lock down, both knobs move by the same number of pixels, which keeps their difference
// and not their ratio: dragging the width from 690 to 700 takes a height at 680 to 690, so 100 and
// 52 percent become 148 and 100.
void TADD_IMAGE_FORM::sizeKnobMoved(int which, int left) {
    int& own = which == 0 ? widthLeft_ : heightLeft_;
    int& other = which == 0 ? heightLeft_ : widthLeft_;
    skin::SliderPart* otherKnob = which == 0 ? HEIGHT_JD : WIDTH_JD;
    const int dx = left - own;
    own = left;
    const bool locked = SIZE_LOCK->isChecked();
    if (locked) {
        other = DragKnob(other, dx, kSizeKnobMin, kSizeKnobMax);
        setKnobLeft(otherKnob, other);
    }
    // Without a selected picture layer nothing is stored, but the lefts above are already updated
    // for the next drag.
    if (selectedOwnLayer() < 0) return;
    storeSize(which == 0 || locked, which == 1 || locked);
}

// Only the flagged sides are written. The other may hold a percentage that its knob cannot
// express, and storing the value read from the knob would turn 51 into 52.
void TADD_IMAGE_FORM::storeSize(bool width, bool height) {
    const int w = SizePercentOfKnob(widthLeft_), h = SizePercentOfKnob(heightLeft_);
    if (width) Label15->setText(QString::number(w));
    if (height) Label18->setText(QString::number(h));
    const bool autoSize = AutoSizeCheck->isChecked();
    const int frameWidth = std::max(1, editorFrame().width());
    // The cursor time is taken now, so the edit keeps the moment at which the knob was moved.
    editSelected(QStringLiteral("Size"), [=, t = cursorTime()](TLayer& l) {
        auto& image = static_cast<TImageLayer&>(l);
        layer_access::EditWithKey(l, t, [&](auto& s) {
            // The lambda is generic, and this test lets it compile for settings types that have no
            // size percentages, where it does nothing.
            if constexpr (requires { s.WidthPercent; }) {
                if (width) s.WidthPercent = w;
                if (height) s.HeightPercent = h;
            }
        });
        // Runs after EditWithKey so that the copy below starts from the settings as that call
        // leaves them.
        if (autoSize && !image.Picture.isNull()) {
            // The automatic size follows the new size: its ratio is taken again from the width
            // the percentages give on this frame.
            TMyIMAGE_LAYER plain = image.Settings;
            // Switched off in the copy only, so that the size comes from the percentages and not
            // from the old ratio; the layer itself stays automatic. A result 600 wide on a 1920
            // frame gives the new ratio 0.3125.
            plain.AutoSize = false;
            const QSize drawn =
                ImageDrawnSize(plain, image.Picture.width(), image.Picture.height(), frameWidth);
            image.Settings.DrawnWidth = drawn.width();
            image.Settings.DrawnHeight = drawn.height();
            image.Settings.AutoWidthRatio = double(drawn.width()) / frameWidth;
        }
    });
}

void TADD_IMAGE_FORM::autoSizeToggled(bool on) {
    // Comes before the updating() test, so the height knob follows the checkbox even while a layer
    // is being loaded.
    HEIGHT_JD->setEnabled(!on);
    if (updating()) return;
    const int frameWidth = editorFrame().width();
    if (frameWidth <= 0) return;
    editSelected(QStringLiteral("Auto size"), [on, frameWidth](TLayer& l) {
        TMyIMAGE_LAYER& s = static_cast<TImageLayer&>(l).Settings;
        s.AutoSize = on;
        // Taken from the width drawn now, so switching on starts from the present share of the
        // frame: 480 on 1280 is 0.375. It is also refreshed when switching off.
        s.AutoWidthRatio = double(s.DrawnWidth) / frameWidth;
    });
}

// ---- what the window shows -------------------------------------------------------------------

bool TADD_IMAGE_FORM::keepLoopingEnabled() const { return KEEPLOOP->isEnabled(); }
bool TADD_IMAGE_FORM::keepLoopingChecked() const { return KEEPLOOP->isChecked(); }
bool TADD_IMAGE_FORM::heightKnobEnabled() const { return HEIGHT_JD->isEnabled(); }
// A left in pixels, not a percentage: 690 stands for 100 percent. The height knob reports the same
// way.
int TADD_IMAGE_FORM::widthKnob() const { return WIDTH_JD->x(); }
int TADD_IMAGE_FORM::heightKnob() const { return HEIGHT_JD->x(); }
QString TADD_IMAGE_FORM::widthText() const { return Label15->text(); }
QString TADD_IMAGE_FORM::heightText() const { return Label18->text(); }
int TADD_IMAGE_FORM::tileKnob() const { return TITLE_JD->x(); }
QString TADD_IMAGE_FORM::tileText() const { return Label9->text(); }
int TADD_IMAGE_FORM::effect() const { return Effect_box->currentIndex(); }
double TADD_IMAGE_FORM::xValue() const { return IMAGE_x->value(); }
double TADD_IMAGE_FORM::yValue() const { return IMAGE_y->value(); }
QWidget* TADD_IMAGE_FORM::previewWidget() const { return PaintBox1; }

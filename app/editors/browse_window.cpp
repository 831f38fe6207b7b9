/*
 * Lets the user pick a picture from a horizontal strip of thumbnails, one category folder at a
 * time, and add or delete pictures. Choosing a category lists its folder at once; a short timer
 * then draws the thumbnails into one strip image and drops files that are not pictures. An index
 * means the same thing in the file list, the strip image and the selection. An animated picture is
 * drawn over its own cell of that image, so the animation has to be stopped, which restores the
 * cell, before the list or the strip is replaced. Confirming stores the chosen path in
 * CurrentPicturePath; cancelling leaves it alone.
 */
#include "editors/browse_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "editors/editor_look.h"
#include "layers/blend.h"
#include "layers/layer.h"
#include "platform/dialogs.h"

namespace browse_rules {

namespace {

// The formats the picture dialog has always offered, in its order.
const char* const kListed[] = {"bay",   "bmp", "cr2", "crw",  "cur", "dcm", "dcr",  "dcx", "dib",
                               "dic",   "emf", "fax", "g3f",  "g3n", "gif", "icb",  "ico", "j2k",
                               "jp2",   "jpc", "jpe", "jpeg", "jpg", "mrw", "nef",  "orf", "pcx",
                               "pef",   "pgm", "png", "ppm",  "psd", "pxm", "raf",  "raw", "srf",
                               "targa", "tga", "tif", "tiff", "vda", "vst", "wbmp", "wmf", "x3f"};

// Listed formats come first, in the order of kListed, and the reader's remaining formats follow. A
// reader that takes png, jpg and webp gives jpg, png, webp.
QStringList Extensions() {
    // Only what this system's image reader takes: a listed format without its plugin (camera
    // raw files, PSD) would be offered and then shown as a broken cell.
    QStringList readable;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        readable << QString::fromLatin1(f).toLower();
    QStringList out;
    for (const char* e : kListed)
        if (readable.contains(QLatin1String(e))) out << QString::fromLatin1(e);
    for (const QString& e : readable)
        if (!out.contains(e)) out << e;
    return out;
}

// Built on the first call and kept for the life of the program. It has no order, which is why
// PictureFilter goes back to Extensions().
const QSet<QString>& ExtensionSet() {
    static const QSet<QString> set = [] {
        const QStringList list = Extensions();
        return QSet<QString>(list.begin(), list.end());
    }();
    return set;
}

}  // namespace

// Each name is both a tab caption and the name of a folder under "Example/", and its position is
// the index CategoryClick receives. "User" has to stand at kUserCategory.
const QStringList& Categories() {
    static const QStringList names{"Protection", "Business", "Love", "Festival", "Icon", "Feature",
                                   "Digital",    "Cute",     "Life", "Animated", "User"};
    return names;
}

QString PictureFilter() {
    QStringList patterns;
    for (const QString& e : Extensions()) patterns << "*." + e;
    return QStringLiteral("Pictures|") + patterns.join(';');
}

// Looks at the last suffix only, in any case, and not at the content: "a.b.PNG" passes, a name
// without a suffix does not.
bool IsPictureName(const QString& fileName) {
    return ExtensionSet().contains(QFileInfo(fileName).suffix().toLower());
}

int StripWidth(int count) { return std::max(0, count) * kCell + 18; }

// The negative test comes first because integer division rounds towards zero and would put x = -1
// into cell 0. The extra pixels StripWidth adds behind the last cell give -1.
int CellAt(int x, int count) {
    if (x < 0) return -1;
    const int cell = x / kCell;
    return cell < count ? cell : -1;
}

// Fits the picture into the kThumb square, enlarging small ones, and centres it on the shorter
// axis. A 200 x 100 picture has r = 2, so it gets the full width, half the height and a quarter of
// kThumb as top margin. An empty size returns early, before the division by the height.
QRect ThumbnailPlace(const QSize& size) {
    if (size.isEmpty()) return {};
    const long double r = static_cast<long double>(size.width()) / size.height();
    long double w = kThumb, h = kThumb;
    if (r * kThumb > kThumb)
        h = kThumb / r;
    else
        w = kThumb * r;
    auto axis = [](long double s, int& start, int& end) {
        if (s < kThumb) {
            const int margin = int(RoundEven(kThumb - s)) / 2;
            start = margin;
            end = int(RoundEven(s)) + margin;
        } else {
            start = 0;
            end = int(RoundEven(s));
        }
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    axis(w, x0, x1);
    axis(h, y0, y1);
    // At least one pixel each way: a very narrow picture can have a width that rounds to 0.
    return QRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0));
}

QString UserPictureFolder(const QString& dataFolder) {
    return dataFolder + QStringLiteral("Example/User/");
}

// The program folder's own user pictures are copied only when the folder is first made, so ones
// deleted later do not come back. Copies that fail are passed over and the result is still true.
// `userFolder` must end with a slash, since names are appended to it directly.
bool MakeUserPictureFolder(const QString& userFolder, const QString& programFolder) {
    if (QFileInfo(userFolder).isDir()) return true;
    if (!QDir().mkpath(userFolder)) return false;
    const QDir earlier(programFolder + QStringLiteral("Example/User/"));
    for (const QString& name : earlier.entryList(QDir::Files))
        QFile::copy(earlier.filePath(name), userFolder + name);
    return true;
}

QString NextUserName(const QString& folder, int count, const QString& extension) {
    int n = count + 1;
    const QDir dir(folder);
    auto name = [&] {
        return (n < 10 ? QStringLiteral("0") : QString()) + QString::number(n) + extension;
    };
    while (QFileInfo::exists(dir.filePath(name()))) ++n;
    return name();
}

// Lays `picture` over `target` at `at`, with the grey of `mask` as opacity. At opacity 100 the
// floor is about 0, so a mask value of 36 gives alpha 0.14, and 200 over 100 becomes 28 + 86 =
// 114. At opacity 50 the floor is 127.5: white still gives 0.5, while 36 falls below it and
// changes nothing. `target` must have 32 bits a pixel, as its rows are written as QRgb; parts
// outside it are clipped.
void BlendHighlight(QImage& target, const QImage& picture, const QImage& mask, int opacity,
                    QPoint at) {
    if (picture.size() != mask.size() || target.isNull()) return;
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    const QImage m = mask.convertToFormat(QImage::Format_RGB32);
    const double floor = 255 - 2.55 * opacity;
    for (int y = 0; y < p.height(); ++y) {
        const int ty = at.y() + y;
        if (ty < 0 || ty >= target.height()) continue;
        const QRgb* pl = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const QRgb* ml = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        QRgb* tl = reinterpret_cast<QRgb*>(target.scanLine(ty));
        for (int x = 0; x < p.width(); ++x) {
            const int tx = at.x() + x;
            if (tx < 0 || tx >= target.width()) continue;
            const QRgb mv = ml[x];
            if ((mv & 0xFFFFFF) == 0) continue;
            const double alpha =
                std::max(0.0, ((qRed(mv) + qGreen(mv) + qBlue(mv)) / 3.0 - floor) / 255.0);
            // The two parts are rounded separately and can add up to 256 (127.5 twice, each
            // rounded to 128), hence the cap.
            auto mix = [alpha](int a, int b) {
                return std::min<int64_t>(255, RoundEven(a * alpha) + RoundEven(b * (1 - alpha)));
            };
            const QRgb t = tl[tx];
            tl[tx] = qRgb(int(mix(qRed(pl[x]), qRed(t))), int(mix(qGreen(pl[x]), qGreen(t))),
                          int(mix(qBlue(pl[x]), qBlue(t))));
        }
    }
}

}  // namespace browse_rules

using namespace browse_rules;

namespace {

// Largest picture decoded whole for a thumbnail or an animation frame; larger ones are read
// scaled down where the format allows it, and otherwise left to the reader's own limit.
constexpr qint64 kMaxPixels = qint64(4096) * 4096;

// A picture's frame over white, as the strip shows it.
QImage OverWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull()) return {};
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// `frame` fitted into the thumbnail square of `cell` on the strip, over white.
void DrawIntoCell(QImage& strip, int cell, const QImage& frame) {
    const QRect square(cell * kCell + kThumbLeft, kThumbTop, kThumb, kThumb);
    QPainter p(&strip);
    // Also wipes the previous animation frame, which a frame of another shape would leave showing
    // at the edges.
    p.fillRect(square, Qt::white);
    if (frame.isNull()) {
        // Unreadable: a grey square with a cross, so the file can still be picked and deleted.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xb0, 0xb5, 0xbd), 2));
        p.setBrush(QColor(0xf0, 0xf1, 0xf3));
        p.drawRoundedRect(QRectF(square).adjusted(6, 6, -6, -6), 4, 4);
        p.drawLine(square.topLeft() + QPoint(22, 22), square.bottomRight() - QPoint(22, 22));
        p.drawLine(square.topRight() + QPoint(-22, 22), square.bottomLeft() + QPoint(22, -22));
        return;
    }
    const QRect place = ThumbnailPlace(frame.size()).translated(square.topLeft());
    p.drawImage(place.topLeft(), ResizeBilinear(OverWhite(frame), place.width(), place.height()));
}

// Reads the first frame, scaled down on the way for pictures of absurd size.
QImage ReadPicture(const QString& path) {
    QImageReader reader(path);
    // Lets a file with the wrong suffix, such as a PNG named .jpg, still be read.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // The product is taken in 64 bits, as two int sides could overflow. An 8000 x 6000 picture has
    // 48 million pixels, above the limit of about 16.8 million, and is read as 512 x 384. When the
    // format does not tell its size in advance, the picture is read unscaled.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        reader.setScaledSize(size.scaled(512, 512, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace

// ---- the strip -------------------------------------------------------------------------------

class Twatermark_browse::Strip : public QWidget {
  public:
    Strip(Twatermark_browse& form, QWidget* parent) : QWidget(parent), f_(form) {
        // Qt no longer clears the background before painting, so paintStrip has to cover the whole
        // widget, which it does by filling it white first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        f_.paintStrip(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        f_.StripMouseDown(e->position().toPoint().x(), e->button());
    }
    // No position is passed on: the first press of the double click has already gone through
    // StripMouseDown and selected the cell.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) f_.StripDoubleClick();
    }

  private:
    Twatermark_browse& f_;
};

// A category button: the current category is disabled, drawn as the chosen tab.
class Twatermark_browse::CategoryTab : public QAbstractButton {
  public:
    CategoryTab(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
        setText(caption);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which the hover colours
        // below depend on.
        setAttribute(Qt::WA_Hover);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool current = !isEnabled();
        const bool hover = underMouse() && !current;
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        if (current) {
            g.setColorAt(0, skin::kAccent.lighter(118));
            g.setColorAt(1, skin::kAccent.darker(118));
        } else {
            g.setColorAt(0, hover ? QColor(0x50, 0x58, 0x65) : QColor(0x41, 0x48, 0x53));
            g.setColorAt(1, hover ? QColor(0x3c, 0x43, 0x4d) : QColor(0x30, 0x36, 0x3e));
        }
        p.setPen(QPen(current ? skin::kAccent.darker(150) : QColor(0x24, 0x28, 0x2e), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 4, 4);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(current ? QColor(Qt::white) : skin::kText);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// ---- construction ----------------------------------------------------------------------------

Twatermark_browse::Twatermark_browse(const QString& programFolder, const QString& userFolder,
                                     QString& currentPicturePath, platform::Dialogs& dialogs,
                                     QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Browse"), kVisibleWidth, 188, parent),
      programFolder_(programFolder),
      userFolder_(userFolder),
      CurrentPicturePath(currentPicturePath),
      dialogs_(dialogs) {
    using skin::Glyph;
    using skin::ImageButton;
    setStyleSheet(editor_look::StyleSheet());

    const QStringList& names = Categories();
    for (int i = 0; i < names.size(); ++i) {
        auto* tab = new CategoryTab(names[i], this);
        tab->setGeometry(3 + i * 59, 3, 57, 26);
        tab->setToolTip(QStringLiteral("Clip art: ") + names[i]);
        connect(tab, &QAbstractButton::clicked, this, [this, i] { CategoryClick(i); });
        tabs_.push_back(tab);
    }

    // The 14 pixels below the strip hold the horizontal scroll bar, which is always shown so that
    // the layout is the same for short and long lists.
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setGeometry(0, 31, kVisibleWidth, kStripHeight + 14);
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollBox_->horizontalScrollBar()->setStyleSheet(editor_look::HorizontalScrollBarStyle());
    scrollBox_->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    paintbox1_ = new Strip(*this, scrollBox_);
    // The scroll area does not resize its widget by itself, so resizeStrip and drawThumbnails set
    // the width whenever the strip changes.
    paintbox1_->resize(kVisibleWidth, kStripHeight);
    scrollBox_->setWidget(paintbox1_);

    browse_button_ = new ImageButton(Glyph::Browse, QStringLiteral("Add picture..."), this);
    browse_button_->setGeometry(10, 150, 124, 28);
    browse_button_->setToolTip(QStringLiteral("Add a picture of your own to \"User\""));
    connect(browse_button_, &QAbstractButton::clicked, this, [this] { BrowseClick(); });
    del_button_ = new ImageButton(Glyph::Remove, QStringLiteral("Delete"), this);
    del_button_->setGeometry(142, 150, 92, 28);
    del_button_->setToolTip(QStringLiteral("Delete the selected picture"));
    connect(del_button_, &QAbstractButton::clicked, this, [this] { DeleteClick(); });
    hint_ = editor_look::Caption(QStringLiteral("Double-click a picture to use it."), this,
                                 QRect(244, 150, 210, 28), Qt::AlignCenter);
    hint_->setStyleSheet(QStringLiteral("color: #9aa3ae; font-size: 11px;"));
    ok_BUTTON_ = new ImageButton(Glyph::Ok, QStringLiteral("OK"), this, true);
    ok_BUTTON_->setGeometry(466, 150, 86, 28);
    connect(ok_BUTTON_, &QAbstractButton::clicked, this, [this] { OkClick(); });
    cancel_button_ = new ImageButton(Glyph::Cancel, QStringLiteral("Cancel"), this);
    cancel_button_->setGeometry(560, 150, 86, 28);
    connect(cancel_button_, &QAbstractButton::clicked, this, [this] { CancelClick(); });

    // The selection: an accent frame with a light tint inside, through its grey mask.
    highlight_ = QImage(kThumb, kThumb, QImage::Format_RGB32);
    highlight_.fill(skin::kAccent);
    highlightMask_ = QImage(kThumb, kThumb, QImage::Format_RGB32);
    // The mask sets how strongly the accent colour covers: 36 of 255 tints the inside by about 14
    // percent, and the white frame drawn below covers fully.
    highlightMask_.fill(QColor(36, 36, 36));
    {
        QPainter p(&highlightMask_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 1.5, kThumb - 3, kThumb - 3), 4, 4);
    }

    // Thumbnails are read only after control has returned to the event loop, so the new tab and
    // the empty strip can be painted first. reload stops the timer, so clicking quickly through
    // categories draws only the last one.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(30);
    connect(Timer1, &QTimer::timeout, this, [this] { drawThumbnails(); });
    Timer_gif = new QTimer(this);
    // Fires once a frame; animationTick starts it again with the delay of the frame just shown.
    Timer_gif->setSingleShot(true);
    connect(Timer_gif, &QTimer::timeout, this, [this] { animationTick(); });

    strip_ = QImage(kVisibleWidth, kStripHeight, QImage::Format_RGB32);
    strip_.fill(Qt::white);
}

Twatermark_browse::~Twatermark_browse() = default;

void Twatermark_browse::showEvent(QShowEvent* event) {
    skin::SkinDialog::showEvent(event);
    CategoryClick(0);  // every showing starts with "Protection"
}

// accept() and reject() both end here, so neither timer goes on drawing or keeps a picture file
// open after the dialog has closed.
void Twatermark_browse::done(int result) {
    Timer1->stop();
    stopAnimation();
    skin::SkinDialog::done(result);
}

void Twatermark_browse::paintEvent(QPaintEvent* event) {
    skin::SkinDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0x44, 0x4b, 0x56));
    p.drawLine(10, 142, kVisibleWidth - 10, 142);
}

bool Twatermark_browse::animating() const { return Timer_gif->isActive(); }
int Twatermark_browse::scrollPosition() const { return scrollBox_->horizontalScrollBar()->value(); }
bool Twatermark_browse::categoryEnabled(int index) const {
    return index >= 0 && index < int(tabs_.size()) && tabs_[size_t(index)]->isEnabled();
}

void Twatermark_browse::fail(const QString& text) {
    dialogs_.message(this, text, QStringLiteral("Tips"), platform::MsgButtons::Ok,
                     platform::MsgIcon::Warning);
}

// ---- categories and the file list ------------------------------------------------------------

void Twatermark_browse::CategoryClick(int index) {
    if (index < 0 || index >= Categories().size()) return;
    category_ = index;
    // A user folder that cannot be made is not reported here and simply lists as empty;
    // BrowseClick checks again and tells the user.
    if (index == kUserCategory) {
        folder_ = userFolder_;
        MakeUserPictureFolder(folder_, programFolder_);
    } else {
        folder_ =
            programFolder_ + QStringLiteral("Example/") + Categories()[index] + QLatin1Char('/');
    }
    // Disabling is what marks the current category: CategoryTab draws a disabled tab as the chosen
    // one, and it cannot be clicked again.
    for (int i = 0; i < int(tabs_.size()); ++i) tabs_[size_t(i)]->setEnabled(i != index);
    reload();
}

// The animation stops first, because stopAnimation paints the saved cell back into strip_, which
// is replaced further down. files_ takes every file in the folder, hidden ones too; those that are
// not pictures leave in drawThumbnails. An empty folder has nothing to draw, so thumbnailsDrawn()
// is emitted straight away.
void Twatermark_browse::reload() {
    stopAnimation();
    Timer1->stop();
    scrollTo(0);
    files_.clear();
    const QFileInfoList entries =
        QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) files_ << e.absoluteFilePath();
    if (files_.isEmpty()) {
        resizeStrip(kVisibleWidth);
        selected_ = -1;
        paintbox1_->update();
        emit thumbnailsDrawn();
        return;
    }
    resizeStrip(StripWidth(int(files_.size())));
    selected_ = 0;
    paintbox1_->update();
    Timer1->start();
    // Starts before any thumbnail exists, so the cell it saves is still white; drawThumbnails
    // replaces that copy with the real thumbnail.
    startAnimation();
}

// The image may be narrower than the view, but the widget never is; paintStrip leaves the rest
// white.
void Twatermark_browse::resizeStrip(int width) {
    strip_ = QImage(std::max(1, width), kStripHeight, QImage::Format_RGB32);
    strip_.fill(Qt::white);
    paintbox1_->resize(std::max(width, kVisibleWidth), kStripHeight);
}

void Twatermark_browse::scrollTo(int position) {
    scrollBox_->horizontalScrollBar()->setValue(position);
}

// Draws the cells from left to right while thinning out files_. With a.png, b.txt, c.png, b.txt is
// removed at k = 1, k stays, and c.png goes into cell 1. Cropping on the right keeps the cells
// already drawn.
void Twatermark_browse::drawThumbnails() {
    int k = 0;
    while (k < files_.size()) {
        if (!IsPictureName(files_[k])) {
            // Not a picture: no cell, and the strip is one cell narrower.
            files_.removeAt(k);
            QImage narrower = strip_.copy(0, 0, std::max(1, strip_.width() - kCell), kStripHeight);
            strip_ = narrower;
            paintbox1_->resize(std::max(strip_.width(), kVisibleWidth), kStripHeight);
            continue;
        }
        DrawIntoCell(strip_, k, ReadPicture(files_[k]));
        ++k;
    }
    if (files_.isEmpty()) {
        selected_ = -1;
        stopAnimation();
    } else if (selected_ >= files_.size()) {
        // Removed files can leave the selection past the end, so it moves to the last picture
        // left.
        selected_ = int(files_.size()) - 1;
    }
    // The animation keeps its cell; what lies under it is the thumbnail just drawn.
    if (animatedCell_ >= 0 && animatedCell_ < files_.size())
        cellUnderAnimation_ =
            strip_.copy(animatedCell_ * kCell + kThumbLeft, kThumbTop, kThumb, kThumb);
    paintbox1_->update();
    emit thumbnailsDrawn();
}

// ---- selection and animation -----------------------------------------------------------------

void Twatermark_browse::StripMouseDown(int x, Qt::MouseButton button) {
    if (button == Qt::RightButton) return;
    const int cell = CellAt(x, int(files_.size()));
    // A click beside the cells keeps the current selection.
    if (cell < 0) return;
    select(cell);
}

void Twatermark_browse::select(int index) {
    stopAnimation();
    selected_ = index;
    startAnimation();
    paintbox1_->update();
}

// Does nothing for still pictures, for files the reader cannot open and for frames above
// kMaxPixels; these keep their plain thumbnail. The cell is saved before the first tick draws over
// it, so stopAnimation can put it back.
void Twatermark_browse::startAnimation() {
    stopAnimation();
    if (selected_ < 0 || selected_ >= files_.size()) return;
    auto reader = std::make_unique<QImageReader>(files_[selected_]);
    reader->setDecideFormatFromContent(true);
    if (!reader->canRead() || reader->imageCount() < 2) return;
    const QSize size = reader->size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) return;
    gif_ = std::move(reader);
    frameCounter_ = 0;
    animatedCell_ = selected_;
    cellUnderAnimation_ =
        strip_.copy(animatedCell_ * kCell + kThumbLeft, kThumbTop, kThumb, kThumb);
    Timer_gif->start(0);
}

void Twatermark_browse::stopAnimation() {
    Timer_gif->stop();
    gif_.reset();
    // The cell is restored only if it still lies inside the strip, which may have become narrower
    // since the animation began. With no animation running nothing is painted, so callers need not
    // check first.
    if (animatedCell_ >= 0 && !cellUnderAnimation_.isNull() &&
        (animatedCell_ + 1) * kCell <= strip_.width()) {
        QPainter p(&strip_);
        p.drawImage(animatedCell_ * kCell + kThumbLeft, kThumbTop, cellUnderAnimation_);
    }
    animatedCell_ = -1;
    cellUnderAnimation_ = QImage();
}

void Twatermark_browse::animationTick() {
    if (!gif_ || animatedCell_ < 0) return;
    QImage frame;
    if (!gif_->read(&frame)) {
        // Past the last frame: start again from the first.
        const QString file = gif_->fileName();
        // The reader only goes forwards, so starting over takes a new one. The file name was
        // copied out before, since this assignment destroys the old reader.
        gif_ = std::make_unique<QImageReader>(file);
        gif_->setDecideFormatFromContent(true);
        frameCounter_ = 0;
        // If even the first frame fails now, for instance because the file is gone, the thumbnail
        // comes back and the animation ends.
        if (!gif_->read(&frame)) {
            stopAnimation();
            paintbox1_->update();
            return;
        }
    }
    const int delay = gif_->nextImageDelay();
    DrawIntoCell(strip_, animatedCell_, frame);
    frameCounter_ = (frameCounter_ + 1) % std::max(1, gif_->imageCount());
    paintbox1_->update();
    // A frame without a delay of its own stays 100 ms, and shorter ones are held for at least 20
    // ms: 0 gives 100, 10 gives 20, 80 stays 80.
    Timer_gif->start(delay > 0 ? std::max(20, delay) : 100);
    emit animationStepped();
}

void Twatermark_browse::paintStrip(QPainter& p) {
    p.fillRect(QRect(QPoint(0, 0), paintbox1_->size()), Qt::white);
    if (selected_ < 0) {
        p.drawImage(0, 0, strip_);
        return;
    }
    // Qt shares the pixels until BlendHighlight writes to the copy, so the highlight never gets
    // into strip_ and moving the selection needs no redrawing of thumbnails.
    QImage copy = strip_;
    BlendHighlight(copy, highlight_, highlightMask_, 100,
                   QPoint(selected_ * kCell + kThumbLeft, kThumbTop));
    p.drawImage(0, 0, copy);
}

// ---- choosing --------------------------------------------------------------------------------

void Twatermark_browse::StripDoubleClick() {
    // Without a valid selection the dialog stays open, unlike OkClick, which closes it and leaves
    // CurrentPicturePath as it was.
    if (selected_ < 0 || selected_ >= files_.size()) return;
    CurrentPicturePath = files_[selected_];
    accept();
}

void Twatermark_browse::OkClick() {
    if (selected_ >= 0 && selected_ < files_.size()) CurrentPicturePath = files_[selected_];
    accept();
}

void Twatermark_browse::CancelClick() { reject(); }

// ---- the user's own pictures -----------------------------------------------------------------

void Twatermark_browse::BrowseClick() {
    const QStringList picked =
        dialogs_.openFiles(this, QStringLiteral("Load Watermark."), PictureFilter(), 1, false);
    if (picked.isEmpty() || picked.front().isEmpty()) return;
    const QString source = picked.front();
    // Comes before the checks because folder_ and files_ must refer to the user folder from here
    // on. If a later check fails, the dialog stays in "User".
    CategoryClick(kUserCategory);
    if (!MakeUserPictureFolder(folder_, programFolder_)) {
        fail(
            QStringLiteral("Can not create the folder %1.").arg(QDir::toNativeSeparators(folder_)));
        return;
    }
    const QFileInfo info(source);
    // Only pictures this program can show are kept: anything else would never get a cell.
    if (!IsPictureName(source) || ReadPicture(source).isNull()) {
        fail(QStringLiteral("%1 is not a picture this program can read.").arg(info.fileName()));
        return;
    }
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    // files_ was just reloaded and not yet thinned out by the timer, so its size counts every file
    // in the folder.
    const QString name = NextUserName(folder_, int(files_.size()), suffix);
    QFile in(source);
    if (!in.copy(folder_ + name)) {
        fail(QStringLiteral("Can not copy %1 to %2: %3")
                 .arg(info.fileName(), QDir::toNativeSeparators(folder_ + name), in.errorString()));
        return;
    }
    reload();
    // The new picture is chosen and in sight.
    const int added = int(files_.indexOf(QFileInfo(folder_ + name).absoluteFilePath()));
    if (added >= 0) select(added);
    scrollTo(scrollBox_->horizontalScrollBar()->maximum());
    // Scrolls once more after drawing, because dropping files that are not pictures narrows the
    // strip and moves its right end. The connection undoes itself after one signal.
    connect(
        this, &Twatermark_browse::thumbnailsDrawn, this,
        [this] { scrollTo(scrollBox_->horizontalScrollBar()->maximum()); },
        Qt::SingleShotConnection);
}

void Twatermark_browse::DeleteClick() {
    if (selected_ < 0 || selected_ >= files_.size()) return;
    if (dialogs_.message(this, QStringLiteral("Are you sure delete the image watermark?"),
                         QStringLiteral("Tips"), platform::MsgButtons::YesNo,
                         platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return;
    // Taken before reload, which scrolls back to the start.
    const int keep = scrollPosition();
    const QString path = files_[selected_];
    // Only a file listed from the category's own folder is ever removed.
    const QFileInfo info(path);
    // Canonical paths resolve links, so the same folder reached by two spellings still compares
    // equal.
    if (QFileInfo(info.absolutePath()).canonicalFilePath() !=
        QFileInfo(folder_).canonicalFilePath()) {
        reload();
        return;
    }
    // Releases the reader, which may hold the file open; some systems refuse to delete an open
    // file.
    stopAnimation();
    QFile file(path);
    if (!file.remove()) {
        fail(QStringLiteral("Can not delete %1: %2").arg(info.fileName(), file.errorString()));
        reload();
        return;
    }
    reload();
    scrollTo(keep);
    connect(
        this, &Twatermark_browse::thumbnailsDrawn, this, [this, keep] { scrollTo(keep); },
        Qt::SingleShotConnection);
}

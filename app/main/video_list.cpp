// The video list of the main window: geometry, texts and painting.
#include "main/video_list.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include "ui/skin/artwork.h"
#include "ui/skin/skin.h"

namespace videolist {

// Labels and patterns alternate, separated by bars. VideoFilterIndex relies on that order, and
// ExtensionAccepted searches the same text, so a format added here is accepted there too.
const QString& VideoFileFilter() {
    static const QString filter = QStringLiteral(
        "AVI *.avi;*.avm;*.avs|*.avi;*.avm;*.avs|MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT|*.mpg;*.mpeg;"
        "*.m1v;*.mp2;*.DAT|Windows Media *.wmv;*.wm;*.asf|*.wmv;*.wm;*.asf|DVD *.vob|*.vob|"
        "MicroSoft TV *.dvr-ms|*.dvr-ms|RealMedia *.rm;*.rmvb|*.rm;*.rmvb|Flash Video *.flv;*.swf|"
        "*.flv;*.swf|QuickTime *.mov|*.mov|Other Video Files *.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;"
        "*.ifo;*.nsv;*.m2ts;*.mts;*.webm;*.m4v;*.ogv;*.3g2|*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;"
        "*.nsv;*.m2ts;*.mts;*.webm;*.m4v;*.ogv;*.3g2|"
        "All Supported Video Files  *.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;"
        "*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS;"
        "*.WEBM;*.M4V;*.OGV;*.3G2|"
        "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;"
        "*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS;*.WEBM;*.M4V;*.OGV;*.3G2|"
        "All Files *.*|*.*");
    return filter;
}

// Counts from 1 over the label and pattern pairs: the label for all supported files is part 18,
// which gives 18 / 2 + 1 = 10. Without such a label the first filter is taken.
int VideoFilterIndex() {
    const QStringList parts = VideoFileFilter().split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (parts[i].startsWith(QStringLiteral("All Supported Video Files"))) return i / 2 + 1;
    return 1;
}

bool ExtensionAccepted(const QString& fileName) {
    // The folder is cut off first, so a dot in a folder name is not taken for the start of an
    // extension.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf('.');
    if (dot < 0 || dot == name.size() - 1) return false;
    // Lowered once and kept; the extension is lowered as well, so "Clip.MP4" is looked up as
    // ".mp4".
    static const QString lowered = VideoFileFilter().toLower();
    return lowered.contains(name.mid(dot).toLower());
}

// At least the height of the view, so MaxScroll is 0 rather than negative for a short or empty
// list.
int VirtualHeight(int rows, int view) {
    const int h = rows * kRowHeight;
    return h < view ? view : h;
}

bool ScrollBarShown(int rows, int view) { return rows * kRowHeight >= view; }

int MaxScroll(int rows, int view) { return VirtualHeight(rows, view) - view; }

int RowAt(int y, int rows) {
    // Needed because integer division rounds toward zero: a point just above the list would
    // otherwise count as row 0.
    if (y < 0) return -1;
    const int row = y / kRowHeight;
    return row < rows ? row : -1;
}

// Takes y from the top of the whole list, not of the view. The box, x 351 to 389 and 57 to 70
// below the row's top, follows where PaintList draws "More...", so the two must be changed
// together.
bool OverMoreLink(int x, int y, int rows) {
    if (y < 0 || y > rows * kRowHeight) return false;
    const int row = y / kRowHeight;
    return x > 350 && x < 390 && y > kRowHeight * row + 56 && y < kRowHeight * row + 71;
}

int WheelScroll(int angleDelta) {
    // High-resolution wheels and touch pads send parts of a notch; they move in proportion.
    return -angleDelta * kWheelStep / 120;
}

// Nine names are listed, the tenth adds the dots and later ones only raise the count: 12 names
// give nine lines, the dots and a count of 12. The messages below can thus state the full total.
void NameTally::add(const QString& name) {
    ++count_;
    if (count_ < 10)
        text_ += name + QLatin1Char('\r');
    else if (count_ == 10)
        text_ += QStringLiteral("......");
}

QString UnrecognisedMessage(const NameTally& tally) {
    if (tally.count() == 1)
        return QStringLiteral("Stampora Pro does not recognizing file: ") + QStringLiteral("1") +
               tally.listText();
    return QStringLiteral("Stampora Pro does not recognizing files (") +
           QString::number(tally.count()) + QStringLiteral("):") + tally.listText();
}

QString DuplicateMessage(const NameTally& tally) {
    if (tally.count() == 1)
        return QStringLiteral(
                   "Below file has been added to list, please don't repeat the adding.") +
               tally.listText();
    return QStringLiteral(
               "Below files have been added to list, please don't repeat the adding. (") +
           QString::number(tally.count()) + QStringLiteral("):") + tally.listText();
}

// Darkens the picture byte by byte: 200 under a shade of 128 becomes 200 * 128 / 256 = 100. Both
// images must have four bytes a pixel. A shade of another size or format, a null one included,
// leaves the picture as it was.
void MultiplyShade(QImage& image, const QImage& shade) {
    if (shade.size() != image.size() || shade.format() != image.format()) return;
    const int bytes = image.width() * 4;
    for (int y = 0; y < image.height(); ++y) {
        uchar* d = image.scanLine(y);
        const uchar* s = shade.constScanLine(y);
        for (int i = 0; i < bytes; ++i) d[i] = uchar((d[i] * s[i]) >> 8);
    }
}

// Draws only the rows the view can show, then lays the shadow over the whole. Entries of items
// must not be null, while missing artwork for the background, thumbnail or shadow is allowed for.
QImage PaintList(const std::vector<std::unique_ptr<TList_item>>& items, int scroll,
                 const RowArt& art, int viewHeight) {
    QImage view(kViewWidth, viewHeight, QImage::Format_RGB32);
    QPainter p(&view);
    if (!art.background.isNull())
        p.drawImage(QRect(0, 0, kViewWidth, viewHeight), art.background);
    else
        view.fill(skin::kBackgroundTop);
    // Rows partly shown at both ends count.
    const int rowsDrawn = std::max(kMaxRowsDrawn, viewHeight / kRowHeight + 2);

    const int n = int(items.size());
    if (n == 0) skin::PaintEmptyListHint(p, QRect(0, 0, kViewWidth - 18, viewHeight));
    if (n > 0) {
        QFont font(QStringLiteral("Tahoma"));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(12);
        QFont link = font;
        link.setUnderline(true);
        p.setFont(font);
        const QFontMetrics fm(font);

        const int top = -scroll;  // the panel's top, 0 or negative
        // The remainder keeps the sign of top, so a row cut by the upper edge starts above the
        // view: scrolled by one row and 10 pixels, first is 1 and y0 is -10.
        int y0 = top % kRowHeight;
        const int first = (top < 0 ? -top : top) / kRowHeight;
        for (int i = first; i < n && i < first + rowsDrawn; ++i, y0 += kRowHeight) {
            const TList_item& item = *items[size_t(i)];
            const QImage& rowPic = item.Highlighted ? art.highlightedRow : art.row;
            p.drawImage(0, y0, rowPic);
            if (!item.Thumbnail.isNull())
                p.drawImage(2, y0 + 2, item.Thumbnail);
            else
                skin::PaintMissingThumbnail(p, QRect(2, y0 + 2, 100, 80));
            p.setPen(item.Highlighted ? QColor(0, 0, 0) : QColor(80, 80, 80));
            const QRect nameRect(110, y0 + 10, 280, 18);
            // Shortened to the width of nameRect with the metrics of the plain font, the one set
            // whenever a name is drawn.
            p.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       fm.elidedText(item.ShortName, Qt::ElideRight, nameRect.width()));
            const auto line = [&](int dy, const QString& text) {
                p.drawText(QRect(110, y0 + dy, 300, 16), Qt::AlignLeft | Qt::AlignTop, text);
            };
            line(25, QStringLiteral("File Size: ") + item.SizeText);
            QString resolution = QStringLiteral("Resolution: ") + QString::number(item.Width) +
                                 QLatin1Char('x') + QString::number(item.Height);
            if (!item.DynamicRange.isEmpty()) resolution += QLatin1Char(' ') + item.DynamicRange;
            line(40, resolution);
            line(55, QStringLiteral("Duration: ") + item.DurationText);
            p.setFont(link);
            p.drawText(QRect(350, y0 + 55, 60, 16), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("More..."));
            // Back to the plain font, or the next row's texts would be underlined.
            p.setFont(font);
        }
    }
    // The painter must let go of the image before MultiplyShade writes to its bytes directly.
    p.end();
    // A null shadow also goes this way and is turned down by the size test in MultiplyShade; one
    // of another height is stretched to the view first.
    if (art.shadow.isNull() || art.shadow.height() == viewHeight)
        MultiplyShade(view, art.shadow);
    else
        MultiplyShade(view, art.shadow.scaled(kViewWidth, viewHeight));
    return view;
}

}  // namespace videolist

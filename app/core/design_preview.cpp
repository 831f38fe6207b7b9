// A design painted on the frames of the videos it is burnt on.
#include "core/design_preview.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/frame_scrubber.h"
#include "core/probe.h"
#include "layers/video_context.h"

namespace {

// Each video is decoded to one RGB32 frame, painted with a private copy of the layers and kept as
// a cell; a video that yields no frame becomes a cell holding the reason instead. The sheet code
// then lays the cells out on a near-square grid. Cell placement, sheet size and the width that
// fits a window all derive from the same column count and gaps, so a change to one must keep the
// others in step.
constexpr int kNameBand = 26;
constexpr int kGap = 8;
// The card's edge around the picture: within half the gap, so neighbouring cards stay apart.
constexpr int kCardEdge = 2;

// The square root rounded up: 5 cells give 3 columns, and 0 counts as 1, so callers can divide by
// the result.
int SheetColumns(int count) {
    return std::max(1, int(std::ceil(std::sqrt(double(std::max(1, count))))));
}

}  // namespace

QImage VideoFrameAt(ffpack::Decoder& decoder, const TList_item& item, int64_t time, QString& why) {
    QImage picture;
    if (!decoder.openFile(item.SourcePath)) {
        why = QStringLiteral("the file does not open as a video");
        return {};
    }
    // A negative time is read as the start of the video.
    if (!SeekAndDecode(decoder, std::max<int64_t>(0, time), item.Duration) ||
        !decoder.copyPicture(picture) || picture.isNull()) {
        why = QStringLiteral("no picture decodes at that time");
        // Drops whatever a failed copy may have left, since callers tell failure by a null picture
        // alone.
        picture = QImage();
    }
    decoder.closeFile();
    if (!picture.isNull()) picture = picture.convertToFormat(QImage::Format_RGB32);
    return picture;
}

void PaintDesignOnFrame(const TLayerList& layers, const DesignFrame& design,
                        std::shared_ptr<const VideoContext> video, QImage& frame, int64_t time,
                        int64_t frameStep) {
    if (frame.isNull()) return;
    // The scale is the frame's: a video padded or fitted to another size is painted as it is.
    auto context = std::make_shared<VideoContext>(video ? *video : VideoContext{});
    context->Width = frame.width();
    context->Height = frame.height();
    std::shared_ptr<const VideoContext> scaled = ScaledVideoContext(context, design);
    if (video && scaled == context) {
        scaled = video;  // nothing scaled: the fields read the video exactly as given
    } else if (video) {
        // The scale was worked out from the frame's size, but the text fields must still report
        // the video's own, so the size is put back on a copy.
        auto withSize = std::make_shared<VideoContext>(*scaled);
        withSize->Width = video->Width;
        withSize->Height = video->Height;
        scaled = withSize;
    }
    // Microseconds per frame, multiplied before dividing: 30000/1001 gives 33366. Without a known
    // rate it is 40000, which is 25 frames a second.
    const int64_t step =
        frameStep > 0 ? frameStep
        : video && video->RateNum > 0
            ? std::max<int64_t>(1, int64_t(1000000) * video->RateDen / video->RateNum)
            : 40000;
    // Playing moves the animations on, so it is done on a clone and the caller's layers can be
    // painted again for the next video.
    TLayerList copy = CloneLayers(layers);
    SetVideoContext(copy, scaled);
    PlayLayersUntil(copy, time, step);
    PaintLayers(copy, frame, true, time);
}

std::vector<SheetCell> PaintDesignOnVideos(
    const std::function<std::unique_ptr<ffpack::Decoder>()>& decoders,
    const std::vector<const TList_item*>& items, const TLayerList& layers,
    const DesignFrame& design, int64_t time, const QDateTime& runTime,
    const std::function<void(QImage&)>& finish) {
    std::vector<SheetCell> cells;
    for (const TList_item* item : items) {
        // Null items get no cell, so a cell's index can differ from its item's.
        if (!item) continue;
        SheetCell cell;
        cell.Name = QFileInfo(item->SourcePath).fileName();
        // This reason stands only when no decoder is had; VideoFrameAt replaces it on its own
        // failures.
        QString why = QStringLiteral("the media library did not load");
        if (const std::unique_ptr<ffpack::Decoder> decoder = decoders ? decoders() : nullptr)
            cell.Picture = VideoFrameAt(*decoder, *item, time, why);
        if (cell.Picture.isNull()) {
            cell.Note = why;
        } else {
            PaintDesignOnFrame(layers, design, MakeVideoContext(*item, runTime), cell.Picture,
                               time);
            if (finish) finish(cell.Picture);
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

// For cell 4 of 5 at width 320, the column and row are both 1 and the box is 320x180 at (336,
// 222).
QRect ContactSheetCell(int index, int count, int cellWidth) {
    const int columns = SheetColumns(count);
    const int w = std::max(16, cellWidth);
    const int h = w * 9 / 16;
    const int col = index % columns, row = index / columns;
    return QRect(kGap + col * (w + kGap), kGap + row * (h + kNameBand + kGap), w, h);
}

int ContactSheetCellWidth(int count, int sheetWidth, int largest) {
    const int columns = SheetColumns(count);
    // For 5 cells in 700 pixels: (700 - 32) / 3 = 222. The floor of 16 wins over fitting, so a
    // very narrow sheet can overflow.
    return std::clamp((sheetWidth - kGap * (columns + 1)) / columns, 16, std::max(16, largest));
}

QImage ContactSheet(const std::vector<SheetCell>& cells, int cellWidth, const SheetLook& look) {
    const int count = int(cells.size());
    const int columns = SheetColumns(count);
    const int rows = (std::max(1, count) + columns - 1) / columns;
    // Measured from the grid's last slot, even if empty: with 3 cells in 2 columns, the last real
    // cell sits in the left column and would make the sheet too narrow.
    const QRect last = ContactSheetCell(columns * rows - 1, count, cellWidth);
    QImage sheet(
        last.right() + 1 + kGap, last.bottom() + 1 + kNameBand + kGap,
        look.Ground.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (sheet.isNull()) return sheet;
    sheet.fill(look.Ground);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    for (int i = 0; i < count; ++i) {
        const SheetCell& c = cells[size_t(i)];
        const QRect box = ContactSheetCell(i, count, cellWidth);
        if (look.Card.isValid())
            p.fillRect(box.adjusted(-kCardEdge, -kCardEdge, kCardEdge, kNameBand), look.Card);
        p.fillRect(box, Qt::black);
        if (!c.Picture.isNull()) {
            // Small pictures are enlarged too. A 1080x1920 picture in a 320x180 box becomes
            // 101x180, with the black fill showing at both sides.
            const QSize fitted = c.Picture.size().scaled(box.size(), Qt::KeepAspectRatio);
            const QRect at(box.x() + (box.width() - fitted.width()) / 2,
                           box.y() + (box.height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
            p.drawImage(at, c.Picture);
        } else {
            p.setPen(look.Note);
            p.drawText(box.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, c.Note);
        }
        const QRect band(box.x(), box.bottom() + 1, box.width(), kNameBand);
        p.setPen(look.Name);
        p.drawText(band, Qt::AlignCenter,
                   p.fontMetrics().elidedText(c.Name, Qt::ElideMiddle, band.width() - 4));
    }
    return sheet;
}

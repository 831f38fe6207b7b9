// The design as it will be burnt on each video of a list: painted on a frame of the video at a
// chosen time, and the pictures of several videos side by side with their names. The command
// line's render and the window's view of every video share it.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/video_item.h"
#include "ffpack/decoder.h"
#include "layers/design_frame.h"
#include "layers/layer.h"

// The frame of the probed video `item` that shows at `time` (upright and tone-mapped as the
// decoder gives every frame), or a null picture with `why` said. The decoder's file is closed
// afterwards.
QImage VideoFrameAt(ffpack::Decoder& decoder, const TList_item& item, int64_t time, QString& why);

// Paints a copy of `layers` at `time` on `frame`, a frame of `video`, as a burn of that video
// paints it: animations played up to the time with frames `frameStep` microseconds apart
// (0: at the video's own rate), the fields of the texts filled for the video, the design's
// scale for the frame's size.
void PaintDesignOnFrame(const TLayerList& layers, const DesignFrame& design,
                        std::shared_ptr<const VideoContext> video, QImage& frame, int64_t time,
                        int64_t frameStep = 0);

// One cell of a contact sheet: a picture and the name shown under it.
struct SheetCell {
    QString Name;
    QImage Picture;  // null: the cell says why in Note
    QString Note;
};

// Each video's own frame at `time` with `layers` painted on it as its burn paints it, then
// `finish` (the effects) when given, in the order of `items`, each named by its file. A video
// whose frame cannot be had gets a cell that says why. Each video is read by a decoder of its
// own from `decoders`: one decoder that opens videos of several sizes one after the other
// wrote past its picture in libswscale.
std::vector<SheetCell> PaintDesignOnVideos(
    const std::function<std::unique_ptr<ffpack::Decoder>()>& decoders,
    const std::vector<const TList_item*>& items, const TLayerList& layers,
    const DesignFrame& design, int64_t time, const QDateTime& runTime,
    const std::function<void(QImage&)>& finish = {});

// The colours of a contact sheet. The command line's sheet keeps the plain dark look; a window
// gives each cell a light card behind the picture and the name, as its lists have.
struct SheetLook {
    QColor Ground{32, 32, 32};  // a transparent one leaves the picture's ground clear
    QColor Card;                // none when invalid
    QColor Name{255, 255, 255};
    QColor Note{230, 120, 120};
};

// The cells in a grid, in their order left to right and top to bottom, each picture fitted into
// a cellWidth-wide box of the 16:9 shape, its name under it.
QImage ContactSheet(const std::vector<SheetCell>& cells, int cellWidth = 320,
                    const SheetLook& look = {});
// The widest cell, at most `largest`, that lets a sheet of `count` cells fit `sheetWidth`.
int ContactSheetCellWidth(int count, int sheetWidth, int largest = 320);
// Where cell `index` of a sheet of `count` cells lies (its picture box, without the name).
QRect ContactSheetCell(int index, int count, int cellWidth = 320);

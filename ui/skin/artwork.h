// Painted pictures of the main program: the main window background with its captions,
// the video-list row backgrounds and shading, the splash picture, the file information
// background, and the program and tray icons. Painted once and cached.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <vector>

class QPainter;

namespace skin {

// 837 x 520, the main window's background `MAIN_BACK`.
const QImage& MainBackground();
// The same for the window grown to `size` (837x520 at least).
QImage MainBackground(QSize size);
// Row backgrounds of the video list, 417 x 81: light grey, and the highlighted row.
const QImage& ListRow(bool highlighted);
// 435 x 408 shading multiplied over the video list: white with soft darker edges.
const QImage& ListShadow();
// 450 x 220 splash picture.
const QImage& SplashPicture();
// The program icon (also the tray icon when idle), drawn at every size of ProgramIconSizes().
QIcon ProgramIcon();
// The program icon at one size, for the launchers' icon files.
QImage ProgramIconImage(int size);
// The sizes the desktop's icon theme keeps (hicolor), smallest first.
const std::vector<int>& ProgramIconSizes();

// What the empty video list shows.
void PaintEmptyListHint(QPainter& p, const QRect& rect);
// What the list shows in place of a thumbnail that could not be made.
void PaintMissingThumbnail(QPainter& p, const QRect& rect);

// Caption text drawn on a background: light, small, bold.
void PaintCaption(QPainter& p, const QRect& rect, const QString& text, int pixelSize = 12,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

}  // namespace skin

// The video list of the main window as plain functions: row geometry, scrolling, hit
// tests, the accepted file names, the summary texts of an add, and the painting of the
// visible rows into one off-screen picture.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/video_item.h"

namespace videolist {

constexpr int kRowHeight = 81;
constexpr int kViewWidth = 435;   // the off-screen picture
constexpr int kViewHeight = 408;  // the paint box and the scroll bar
constexpr int kMaxRowsDrawn = 7;
constexpr int kWheelStep = 30;  // pixels per wheel notch

// The "Add Files" filter, "Description|patterns|..." pairs.
const QString& VideoFileFilter();
// The 1-based entry of "All Supported Video Files", which the dialog opens on.
int VideoFilterIndex();

// Folder way: a file is taken only when its extension, with the dot and lower-cased,
// occurs in the lower-cased filter text. A name without an extension never passes.
bool ExtensionAccepted(const QString& fileName);

// Height of the virtual list behind the scroll bar, and whether the bar is shown, for a view
// `view` pixels tall (taller in a grown window).
int VirtualHeight(int rows, int view = kViewHeight);
bool ScrollBarShown(int rows, int view = kViewHeight);
int MaxScroll(int rows, int view = kViewHeight);

// The row under `y` (paint-box y plus the scroll position), or -1 below the last row.
int RowAt(int y, int rows);
// Whether x, y (as for RowAt) lie on the "More..." link of a row.
bool OverMoreLink(int x, int y, int rows);

// Scroll change for a wheel turn of `angleDelta` (eighths of a degree, 120 per notch,
// positive away from the user): 30 pixels per notch, up for positive turns.
int WheelScroll(int angleDelta);

// Collects the names of one summary box: the first 9 names one per line, "......" at the
// 10th, later names only counted.
class NameTally {
  public:
    void add(const QString& name);
    int count() const { return count_; }
    // Two carriage returns, then the collected lines.
    QString listText() const { return QStringLiteral("\r\r") + text_; }

  private:
    int count_ = 0;
    QString text_;
};

QString UnrecognisedMessage(const NameTally& tally);
QString DuplicateMessage(const NameTally& tally);

// Row pictures: the normal and highlighted row backgrounds and the shading picture that
// is multiplied over the whole list.
struct RowArt {
    QImage row;
    QImage highlightedRow;
    QImage shadow;      // kViewWidth x kViewHeight, Format_RGB32
    QImage background;  // the list area of the window background, stretched into the view
};

// Paints the list as the window shows it: the rows the view holds (7 at its first size) from
// the one at the top of the view, with `scroll` pixels of the virtual list scrolled away, then
// the shading (stretched to a taller view).
QImage PaintList(const std::vector<std::unique_ptr<TList_item>>& items, int scroll,
                 const RowArt& art, int view = kViewHeight);

// Multiplies every colour byte of `image` with the same byte of `shade`, shifted right by
// 8. Both Format_RGB32 of the same size.
void MultiplyShade(QImage& image, const QImage& shade);

}  // namespace videolist

// The "Browse" clip-art window: the pictures of one category folder under the program's
// Example folder as a strip of 66 x 66 thumbnails, the selected animation playing in its cell,
// the user's own pictures added to "User", deleting a picture, and the chosen path handed back
// to the image editor.
#pragma once

#include <QImage>
#include <QImageReader>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "ui/skin/skin.h"

class QLabel;
class QScrollArea;
class QTimer;

namespace platform {
class Dialogs;
}

// The window's arithmetic and file rules, without widgets.
namespace browse_rules {

inline constexpr int kCell = 73;      // one cell of the strip
inline constexpr int kThumb = 66;     // the thumbnail inside it
inline constexpr int kThumbLeft = 9;  // thumbnail's offset in its cell
inline constexpr int kThumbTop = 4;
inline constexpr int kStripHeight = 87;
inline constexpr int kVisibleWidth = 656;

// The eleven categories, left to right, as folder names under Example/.
const QStringList& Categories();
inline constexpr int kUserCategory = 10;

// The picture dialog's filter, "Pictures|*.bay;*.bmp;...": the formats the window has always
// listed and any further ones this system's image reader has.
QString PictureFilter();
// Whether a file's lower-case extension followed by ";" occurs in the filter.
bool IsPictureName(const QString& fileName);

// The strip's width for `count` pictures (count x 73 + 18).
int StripWidth(int count);
// The cell under strip pixel `x`, or -1 when no picture is there.
int CellAt(int x, int count);
// Where a picture of `size` lands inside its 66 x 66 square: fitted with its proportions
// kept and centred.
QRect ThumbnailPlace(const QSize& size);
// Where a user's own pictures are kept: in the data folder, never in the program folder.
QString UserPictureFolder(const QString& dataFolder);
// Makes the user folder when it is missing, taking over the pictures an earlier release kept
// in the program folder's Example/User. False when it cannot be made.
bool MakeUserPictureFolder(const QString& userFolder, const QString& programFolder);

// The user folder's name for a new picture: the list's count + 1, two digits at least, with
// `extension` (with its dot); the next number while that name is taken.
QString NextUserName(const QString& folder, int count, const QString& extension);

// The selection highlight, blended through its grey mask at `opacity` percent onto `target`
// at `at`: black mask pixels are skipped, the rest weigh in by their grey.
void BlendHighlight(QImage& target, const QImage& picture, const QImage& mask, int opacity,
                    QPoint at);

}  // namespace browse_rules

class Twatermark_browse : public skin::SkinDialog {
    Q_OBJECT
  public:
    // `currentPicturePath` is the image editor's current picture: set when the user confirms
    // a picture, left alone otherwise.
    // The clip art is under `programFolder` + "Example/"; the user's own pictures ("User") are
    // in `userFolder`, which each user can write.
    Twatermark_browse(const QString& programFolder, const QString& userFolder,
                      QString& currentPicturePath, platform::Dialogs& dialogs,
                      QWidget* parent = nullptr);
    ~Twatermark_browse() override;

    // The controls' handlers, for the window and for tests that drive it like a user.
    void CategoryClick(int index);
    void StripMouseDown(int x, Qt::MouseButton button = Qt::LeftButton);
    void StripDoubleClick();
    void OkClick();
    void CancelClick();
    void BrowseClick();
    void DeleteClick();

    // What the window shows.
    int category() const { return category_; }
    QString folder() const { return folder_; }
    const QStringList& files() const { return files_; }
    int selected() const { return selected_; }
    bool animating() const;
    int animationFrame() const { return frameCounter_; }
    const QImage& strip() const { return strip_; }
    int scrollPosition() const;
    bool categoryEnabled(int index) const;

  signals:
    // The thumbnails of the current category are drawn.
    void thumbnailsDrawn();
    // The selected animation showed its next frame.
    void animationStepped();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    class Strip;
    class CategoryTab;
    friend class Strip;

    void reload();
    void drawThumbnails();
    void select(int index);
    void startAnimation();
    void stopAnimation();
    void animationTick();
    void paintStrip(QPainter& p);
    void resizeStrip(int width);
    void scrollTo(int position);
    void fail(const QString& text);

    QString programFolder_;
    QString userFolder_;  // with a trailing "/"
    QString& CurrentPicturePath;
    platform::Dialogs& dialogs_;

    std::vector<CategoryTab*> tabs_;
    QScrollArea* scrollBox_ = nullptr;
    Strip* paintbox1_ = nullptr;
    skin::ImageButton* browse_button_ = nullptr;
    skin::ImageButton* del_button_ = nullptr;
    skin::ImageButton* ok_BUTTON_ = nullptr;
    skin::ImageButton* cancel_button_ = nullptr;
    QLabel* hint_ = nullptr;
    QTimer* Timer1 = nullptr;     // draws the thumbnails once after a reload
    QTimer* Timer_gif = nullptr;  // the selected animation's next frame

    int category_ = -1;
    QString folder_;  // with a trailing "/"
    QStringList files_;
    int selected_ = -1;
    QImage strip_;      // the drawn thumbnails, white where there are none
    QImage highlight_;  // the selection's picture and its grey mask
    QImage highlightMask_;
    // The selected animation: read frame by frame, its cell's thumbnail kept to put back.
    std::unique_ptr<QImageReader> gif_;
    int frameCounter_ = 0;
    int animatedCell_ = -1;
    QImage cellUnderAnimation_;
};

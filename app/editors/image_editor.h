// The "Image Watermark" editor: adds picture layers and edits their picture, size, blend
// mode, tiling, looping, position and automatic sizing on the shared editor frame. Pictures
// come from the clip-art browser; the last one chosen is the current picture for the next
// layer and is remembered across runs.
#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <memory>

#include "editors/editor_frame.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRandomGenerator;
class Twatermark_browse;

// The editor's arithmetic, without widgets.
namespace image_rules {

// The size knobs: lefts 669..711, 690 is 100 percent.
inline constexpr int kSizeKnobMin = 669;
inline constexpr int kSizeKnobMax = 711;
int SizePercentOfKnob(int left);
int SizeKnob(int percent);

// X and Y (whole percent) that put a picture drawn `drawn` big at anchor 0..8 (row by row
// from the top left) of a frame of `frame` size: 5 percent from the left and top edges, flush
// with the right and bottom ones.
QPointF AnchoredImagePosition(int anchor, const QSize& frame, const QSize& drawn);

// Where a picture of `picture` size is drawn inside a box of `box` size: fitted with its
// proportions kept and centred.
QRect PreviewPlace(const QSize& box, const QSize& picture);

// The blend modes' captions, "Normal" .. "Difference".
const QStringList& EffectNames();

}  // namespace image_rules

class TADD_IMAGE_FORM : public EditorFrameForm {
    Q_OBJECT
  public:
    explicit TADD_IMAGE_FORM(const EditorContext& context, QWidget* parent = nullptr);
    ~TADD_IMAGE_FORM() override;

    Twatermark_browse& browser() const { return *browse_; }

    // The controls' handlers, for the window and for tests that drive it like a user.
    void ADD_TEXT_BUTTONClick();
    // Shows the clip-art browser and takes the picture it leaves as the current one.
    void VynButton10Click();
    void setPositionValues(double x, double y);
    void PositionButtonClick(int anchor);  // 0..8, row by row from the top left
    void setEffect(int index);
    void setTileMode(bool tile);
    void dragTileKnob(int dx);
    void setKeepLooping(bool on);
    void setAutoSize(bool on);
    void setSizeLock(bool down);
    // Moves the width (0) or height (1) knob as a drag would.
    void dragSizeKnob(int which, int dx);

    // What the window shows.
    const QString& currentPicturePath() const { return CurrentPicturePath; }
    const QImage& currentPicture() const { return CurrentPicture; }
    const QImage& currentAlpha() const { return CurrentAlpha; }
    bool currentPictureAnimated() const { return CurrentPictureAnimated; }
    bool keepLoopingEnabled() const;
    bool keepLoopingChecked() const;
    bool heightKnobEnabled() const;
    int widthKnob() const;
    int heightKnob() const;
    QString widthText() const;
    QString heightText() const;
    int tileKnob() const;
    QString tileText() const;
    int effect() const;
    double xValue() const;
    double yValue() const;
    QWidget* previewWidget() const;
    // The random positions of Add come from here (tests fix its seed).
    void setRandomSource(std::unique_ptr<QRandomGenerator> random);

  protected:
    void loadLayerControls(int index) override;
    void loadKeyControls(int index, int key) override;
    void showPosition(double x, double y) override;
    void resetControls() override;
    void paintPanel(QPainter& p) override;

  private:
    class PictureBox;

    // Loads the current picture from `path`; false, with everything left as it was, when the
    // file cannot be read as a picture (`why` says why).
    bool loadCurrentPicture(const QString& path, QString* why = nullptr);
    // The size knobs and their labels at these percentages.
    void showSize(int widthPercent, int heightPercent);
    void sizeKnobMoved(int which, int left);
    void storeSize(bool width, bool height);
    void autoSizeToggled(bool on);

    std::unique_ptr<QRandomGenerator> random_;
    Twatermark_browse* browse_ = nullptr;

    QString CurrentPicturePath;
    QImage CurrentPicture;  // first frame over white
    QImage CurrentAlpha;    // its coverage, 255 opaque
    bool CurrentPictureAnimated = false;
    QImage Image1;  // the built-in default picture and its alpha picture
    QImage Image2;

    PictureBox* PaintBox1 = nullptr;
    QCheckBox* KEEPLOOP = nullptr;
    skin::SliderPart* WIDTH_JD = nullptr;
    skin::SliderPart* HEIGHT_JD = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label18 = nullptr;
    skin::ImageButton* SIZE_LOCK = nullptr;
    QComboBox* Effect_box = nullptr;
    QComboBox* TITLE_box = nullptr;
    skin::SliderPart* TITLE_JD = nullptr;
    QLabel* Label9 = nullptr;
    QDoubleSpinBox* IMAGE_x = nullptr;
    QDoubleSpinBox* IMAGE_y = nullptr;
    QCheckBox* AutoSizeCheck = nullptr;
    // The knobs' last lefts, to move the other one by the same amount while locked.
    int widthLeft_ = 690;
    int heightLeft_ = 690;
};

// The "Text Watermark" editor: adds text layers and edits their text, position, tiling,
// scrolling and automatic sizing on the shared editor frame; the style is edited in the
// "Font" window opened from here.
#pragma once

#include <QStringList>
#include <memory>

#include "editors/editor_frame.h"
#include "editors/text_style_window.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QPlainTextEdit;
class QRandomGenerator;
class QToolButton;

class TADD_TEXT_Form : public EditorFrameForm, private TextStyleHost {
    Q_OBJECT
  public:
    explicit TADD_TEXT_Form(const EditorContext& context, QWidget* parent = nullptr);
    ~TADD_TEXT_Form() override;

    TTEXT_setup_Form& styleWindow() const { return *style_; }

    // The controls' handlers, for the window and for tests that drive it like a user.
    void ADD_TEXT_BUTTONClick();
    void Font_ButtonClick();
    void setText(const QString& text);
    void setPositionValues(double x, double y);
    void PositionButtonClick(int anchor);  // 0..8, row by row from the top left
    void setTileMode(bool tile);
    void dragTileKnob(int dx);
    void setScrolling(bool on);
    void setScrollValues(int length, int direction, int speed);
    void setScrollChecks(bool repeat, bool fadeFar, bool fadeNear);
    void setAutoSize(bool on);

    QString text() const;
    double xValue() const;
    double yValue() const;
    int tileKnob() const;
    // The random positions of Add come from here (tests fix its seed).
    void setRandomSource(std::unique_ptr<QRandomGenerator> random);

    // The field menu beside the text box: each field with what it reads for the video at the
    // cursor ("{name}\tclip"), and what choosing one does (the field goes in at the cursor).
    QStringList fieldEntries() const;
    void insertField(const QString& field);

  protected:
    void loadLayerControls(int index) override;
    void showPosition(double x, double y) override;
    void resetControls() override;
    void paintPanel(QPainter& p) override;

  private:
    // TextStyleHost
    int selectedTextLayer() const override;
    QStringList memoLines() const override;
    void restoreMemo(const QStringList& lines) override;
    void insertSymbol(const QString& symbol) override;
    bool autoSizeChecked() const override;
    QSize frameSize() const override;

    void memoChanged();
    void fillFieldMenu();
    void scrollingToggled(bool on);
    void storeScroll();

    std::unique_ptr<QRandomGenerator> random_;
    TTEXT_setup_Form* style_ = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* fieldButton_ = nullptr;
    QMenu* fieldMenu_ = nullptr;
    QComboBox* TITLE_box = nullptr;
    skin::SliderPart* TITLE_JD = nullptr;
    QLabel* Label9 = nullptr;
    QDoubleSpinBox* text_x = nullptr;
    QDoubleSpinBox* text_y = nullptr;
    QCheckBox* CheckBox14 = nullptr;
    QSpinBox* bsSkinSpinEdit1 = nullptr;
    QComboBox* SCROLL_HVBox = nullptr;
    QSpinBox* bsSkinSpinEdit2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* checkbox1 = nullptr;
    QCheckBox* checkbox2 = nullptr;
    QCheckBox* AutoSizeCheck = nullptr;
};

// The "Font" window: the style of the text layer selected in the text editor (font, size,
// bold and italic, alignment, colours, spacing, scale, shadow, outline with inner fill, arc
// text) and the ©, ® and ™ symbols. Every change reaches the layer at once, through the
// watermark document; Cancel puts back what the window showed when it opened. Its controls
// are also the style a new text layer starts with.
#pragma once

#include <QColor>
#include <QSize>
#include <QStringList>
#include <memory>

#include "layers/layer.h"
#include "ui/skin/skin.h"

class WatermarkDocument;
class ColourSwatch;
class QCheckBox;
class QComboBox;
class QSpinBox;

namespace platform {
class Dialogs;
}

// What the window needs from the text editor that opened it.
class TextStyleHost {
  public:
    virtual ~TextStyleHost() = default;
    // The text layer selected in the editor's list, -1 when none (or another kind).
    virtual int selectedTextLayer() const = 0;
    virtual QStringList memoLines() const = 0;
    // Puts lines back into the editor's text box without storing them.
    virtual void restoreMemo(const QStringList& lines) = 0;
    // The symbol goes at the end of the editor's text; the editor stores the new text.
    virtual void insertSymbol(const QString& symbol) = 0;
    virtual bool autoSizeChecked() const = 0;
    // The size of the still the editor draws on (for the auto size ratios).
    virtual QSize frameSize() const = 0;
};

class TTEXT_setup_Form : public skin::SkinDialog {
    Q_OBJECT
  public:
    // `updating` is the text editor's: set while controls are filled from a layer.
    TTEXT_setup_Form(WatermarkDocument& document, platform::Dialogs& dialogs, bool& updating,
                     TextStyleHost& host, QWidget* parent = nullptr);
    ~TTEXT_setup_Form() override;

    // The style a new text layer takes (colour, font, size, line spacing, inner colour).
    TTextStyleDefaults defaults() const;
    // Shows a text layer's style (the caller holds Updating, so nothing is stored back).
    void showLayer(const TTextLayer& layer);
    // Takes the snapshot that Cancel returns to (done whenever the window is shown).
    void takeSnapshot();

    // The controls' handlers, for the window and for tests that drive it like a user.
    void OKClick();
    void CancelClick();
    void setBold(bool down);
    void setItalic(bool down);
    void setAlignment(int which);  // 0 left, 1 centre, 2 right
    void setFontName(const QString& name);
    void setSizeText(const QString& text);
    void setCharSpacing(int value);
    void setLineSpacing(int value);
    void setScale(int width, int height);
    void setShadow(bool on);
    void setShadowOffset(int value);
    void setOutline(bool on);
    void setOutlineWidth(int value);
    void setInnerFill(bool on);
    void setArc(bool on);
    void setArcValues(int radiusX, int radiusY, int start, int end);
    // 0 text colour, 1 shadow colour, 2 inner colour: asks the colour dialog.
    void pickColour(int which);
    void symbolClick(const QString& symbol);

    QString fontName() const;
    QString sizeText() const;
    bool outlineChecked() const;
    bool arcChecked() const;
    QColor colour(int which) const;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Snapshot;
    // Stores a control's value in the selected text layer; `refit` retakes the auto size
    // ratios when the editor's auto size is on.
    void store(const QString& what, const std::function<void(TTextLayer&)>& change,
               bool refit = false, int mergeKey = 0);
    void storeArc();
    void storeSpacing();
    // The controls as in `s`; the layer too unless `layerRestored` says the history did it.
    void restore(const Snapshot& s, bool layerRestored);
    void selectFont(const QString& name);

    bool& Updating;
    WatermarkDocument& Doc;
    platform::Dialogs& Dialogs;
    TextStyleHost& Host;

    skin::ImageButton* checkbox16 = nullptr;  // bold
    skin::ImageButton* CheckBox9 = nullptr;   // italic
    skin::ImageButton* SpeedButton5 = nullptr;
    skin::ImageButton* SpeedButton6 = nullptr;
    skin::ImageButton* SpeedButton7 = nullptr;
    QComboBox* font_list1 = nullptr;
    QComboBox* fontsizeBox = nullptr;
    ColourSwatch* Shape12 = nullptr;
    QSpinBox* bsSkinSpinEdit1 = nullptr;  // character spacing
    QSpinBox* LabeledEdit1 = nullptr;     // line spacing
    QSpinBox* Scale_w = nullptr;
    QSpinBox* Scale_h = nullptr;
    QCheckBox* CheckBox14 = nullptr;  // shadow
    QSpinBox* edit2 = nullptr;
    ColourSwatch* Shape43 = nullptr;
    QCheckBox* TEXTStroke = nullptr;
    QSpinBox* bsSkinSpinEdit2 = nullptr;  // outline width
    QCheckBox* CheckBox2 = nullptr;       // inner fill
    ColourSwatch* Shape1 = nullptr;
    QCheckBox* TEXT3D = nullptr;
    QSpinBox* circle_box[4] = {};
    std::unique_ptr<Snapshot> snapshot_;
    size_t undoMark_ = 0;  // the document's history when the snapshot was taken
};

/*
 * Builds the controls that add a text layer and edit the selected one, and carries values both
 * ways between them and the layer's settings. A user's change fires a control's signal, whose
 * handler passes a small change function to editSelected or a new place to setPosition. The other
 * way, loadLayerControls writes a layer into the controls, and the updating flag keeps those
 * writes from being stored again as edits. The style window shares that flag and reaches the text
 * box, the selection and the frame size through the TextStyleHost methods at the end. Text typed,
 * inserted as a field or added as a symbol takes one path through memoChanged.
 */
#include "editors/text_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTextCursor>
#include <QToolButton>
#include <algorithm>

#include "core/watermark_document.h"
#include "editors/editor_look.h"
#include "editors/editor_math.h"
#include "layers/text_fields.h"
#include "platform/dialogs.h"
#include "platform/settings.h"

using namespace editor_math;

namespace {

// Numbered from 100, while the style window starts at 200, so the named keys of the two do not
// overlap when both edit the same document.
enum MergeKeys { kTextKey = 100, kXYKey, kScrollKey };

// Splitting an empty string would give a list holding one empty line, so it is caught first: ""
// gives no lines, while "a\n" gives "a" and an empty second line.
QStringList LinesOf(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

QCheckBox* Check(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* c = new QCheckBox(text, parent);
    c->setGeometry(x, y, w, 20);
    return c;
}

}  // namespace

TADD_TEXT_Form::TADD_TEXT_Form(const EditorContext& context, QWidget* parent)
    : EditorFrameForm(context, lkText, QStringLiteral("Text Watermark"),
                      FramePlaces{0, 54, 155, 190, QPoint(679, 169)}, parent) {
    using skin::Glyph;
    using skin::ImageButton;
    // Seeded with the low 32 bits of the millisecond clock, so positions differ from run to run
    // until setRandomSource puts another generator here.
    random_ = std::make_unique<QRandomGenerator>(
        quint32(QDateTime::currentMSecsSinceEpoch() & 0xffffffff));
    // The style window gets this form as its host while Memo1 and AutoSizeCheck are still null.
    // That works because its constructor sets its starting values before connecting their signals,
    // so it does not call the host yet. Keep it that way, or create it last.
    style_ = new TTEXT_setup_Form(context.document, context.dialogs, updatingFlag(), *this, this);

    auto* font = new ImageButton(Glyph::Font, QStringLiteral("Font..."), this);
    font->setGeometry(610, 26, 117, 26);
    font->setToolTip(QStringLiteral("Font, colours, shadow, outline and arc"));
    connect(font, &QAbstractButton::clicked, this, [this] { Font_ButtonClick(); });

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(497, 58, 206, 71);
    // Set before textChanged is connected, so the starting text does not run memoChanged.
    Memo1->setPlainText(QStringLiteral("NEW TEXT WATERMARK"));
    Memo1->setUndoRedoEnabled(false);  // undo belongs to the watermark, not the box
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(12);
    Memo1->setFont(memoFont);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { memoChanged(); });
    // The fields, each with what it reads for this video, put in at the text cursor.
    fieldButton_ = new QToolButton(this);
    fieldButton_->setText(QStringLiteral("{ }"));
    fieldButton_->setGeometry(705, 58, 22, 22);
    fieldButton_->setToolTip(QStringLiteral("Insert a field: text filled in for each video"));
    fieldButton_->setPopupMode(QToolButton::InstantPopup);
    fieldButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    fieldMenu_ = new QMenu(fieldButton_);
    fieldButton_->setMenu(fieldMenu_);
    // Filled each time it opens, because the values shown beside the fields depend on the current
    // video and cursor time.
    connect(fieldMenu_, &QMenu::aboutToShow, this, [this] { fillFieldMenu(); });

    // Tiling and position.
    const PlacementControls placement =
        makePlacementControls(217, QPoint(559, 262), QPoint(658, 250), 22,
                              QStringLiteral("Draw the text once, or tiled over the whole picture"),
                              kXYKey, [this](int anchor) { PositionButtonClick(anchor); });
    // These pointers are kept because loading a layer, resetting and the position buttons write to
    // the widgets later.
    TITLE_box = placement.tile;
    Label9 = placement.spacing;
    TITLE_JD = placement.spacingKnob;
    text_x = placement.x;
    text_y = placement.y;

    // Scrolling.
    CheckBox14 = Check(this, QStringLiteral("Enable Scrolling"), 512, 316, 200);
    connect(CheckBox14, &QCheckBox::toggled, this, [this](bool on) { scrollingToggled(on); });
    bsSkinSpinEdit1 = new QSpinBox(this);
    bsSkinSpinEdit1->setRange(1, 10000);
    bsSkinSpinEdit1->setValue(200);
    bsSkinSpinEdit1->setGeometry(532, 338, 60, 20);
    bsSkinSpinEdit1->setToolTip(QStringLiteral("Length of the scrolling strip"));
    SCROLL_HVBox = new QComboBox(this);
    // The item's index is what storeScroll writes as ScrollDirection: 0 is horizontal and 1 is
    // vertical, so the order must stay.
    SCROLL_HVBox->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    SCROLL_HVBox->setGeometry(596, 339, 80, 20);
    SCROLL_HVBox->setStyleSheet(QStringLiteral("font-size: 11px; padding-left: 3px;"));
    bsSkinSpinEdit2 = new QSpinBox(this);
    bsSkinSpinEdit2->setRange(1, 100);
    bsSkinSpinEdit2->setValue(50);
    bsSkinSpinEdit2->setGeometry(679, 339, 48, 20);
    bsSkinSpinEdit2->setToolTip(QStringLiteral("Scrolling speed"));
    // Connected after the ranges and starting values are set, so building the form stores nothing.
    connect(bsSkinSpinEdit1, &QSpinBox::valueChanged, this, [this] { storeScroll(); });
    connect(SCROLL_HVBox, &QComboBox::currentIndexChanged, this, [this] { storeScroll(); });
    connect(bsSkinSpinEdit2, &QSpinBox::valueChanged, this, [this] { storeScroll(); });
    QLabel* repeatCaption = editor_look::Caption(QStringLiteral("Repeat"), this,
                                                 QRect(512, 361, 58, 20), Qt::AlignRight);
    CheckBox3 = Check(this, QString(), 574, 361, 18);
    CheckBox3->setToolTip(QStringLiteral("Repeat the text along the strip"));
    QLabel* farCaption =
        editor_look::Caption(QStringLiteral("Far"), this, QRect(592, 361, 32, 20), Qt::AlignRight);
    checkbox1 = Check(this, QString(), 626, 361, 18);
    checkbox1->setToolTip(QStringLiteral("Fade out over the far quarter of the strip"));
    QLabel* nearCaption =
        editor_look::Caption(QStringLiteral("Near"), this, QRect(644, 361, 36, 20), Qt::AlignRight);
    checkbox2 = Check(this, QString(), 682, 361, 18);
    checkbox2->setToolTip(QStringLiteral("Fade out over the near quarter of the strip"));
    for (QCheckBox* c : {CheckBox3, checkbox1, checkbox2})
        connect(c, &QCheckBox::toggled, this, [this] { storeScroll(); });
    // The words beside a box without its own caption name it to screen readers.
    repeatCaption->setBuddy(CheckBox3);
    farCaption->setBuddy(checkbox1);
    nearCaption->setBuddy(checkbox2);

    AutoSizeCheck =
        Check(this, QStringLiteral("Auto text size to adapt each videos."), 512, 383, 230);
    AutoSizeCheck->setStyleSheet(QStringLiteral("font-size: 11px;"));
    connect(AutoSizeCheck, &QCheckBox::toggled, this, [this](bool on) { setAutoSize(on); });

    auto* add = new ImageButton(Glyph::Add, QStringLiteral("Add"), this, true);
    add->setGeometry(647, 409, 64, 29);
    connect(add, &QAbstractButton::clicked, this, [this] { ADD_TEXT_BUTTONClick(); });
}

// Defined here, where QRandomGenerator is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TADD_TEXT_Form::~TADD_TEXT_Form() = default;

// Gives one entry per field, in the order of TextFieldNames, which fillFieldMenu relies on to pair
// them by index. A field without a value, or with no video loaded, is its bare name with no tab. A
// menu shows what follows the tab in its shortcut column.
QStringList TADD_TEXT_Form::fieldEntries() const {
    QStringList entries;
    const std::shared_ptr<const VideoContext>& video = videoFields();
    for (const QString& field : TextFieldNames()) {
        QString entry = field;
        if (video) {
            const QString value = FillTextFields(field, *video, cursorTime());
            if (!value.isEmpty()) entry += QStringLiteral("\t") + value;
        }
        entries << entry;
    }
    return entries;
}

void TADD_TEXT_Form::fillFieldMenu() {
    fieldMenu_->clear();
    const QStringList fields = TextFieldNames();
    const QStringList entries = fieldEntries();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QAction* action = fieldMenu_->addAction(entries[i]);
        // The action captures the bare field name and not the entry, so the tab and the sample
        // value never reach the text.
        connect(action, &QAction::triggered, this, [this, f = fields[i]] { insertField(f); });
    }
}

// Replaces any selected text. The box's textChanged signal then stores the result as if it had
// been typed, and the focus goes back so that typing can go on.
void TADD_TEXT_Form::insertField(const QString& field) {
    Memo1->insertPlainText(field);
    Memo1->setFocus();
}

void TADD_TEXT_Form::setRandomSource(std::unique_ptr<QRandomGenerator> random) {
    random_ = std::move(random);
}

void TADD_TEXT_Form::paintPanel(QPainter& p) {
    EditorFrameForm::paintPanel(p);
    editor_look::PaintSection(p, QRect(497, 30, 108, 18), QStringLiteral("Text"));
    editor_look::PaintSection(p, QRect(497, 244, 150, 14), QStringLiteral("Position"));
    editor_look::PaintSection(p, QRect(497, 300, 230, 12), QString());
}

// ---- adding ---------------------------------------------------------------------------------

void TADD_TEXT_Form::ADD_TEXT_BUTTONClick() {
    // The new layer takes its colours, font, size and line spacing from what the style window
    // shows now, whether or not a layer was selected when they were set. The generator is only
    // lent to DefaultTextSettings; the layer itself is handed over to addLayer.
    auto layer = std::make_unique<TTextLayer>(LinesOf(Memo1->toPlainText()));
    layer->Settings = DefaultTextSettings(style_->defaults(), random_.get());
    addLayer(std::move(layer));
}

// ---- the selected layer into the controls ---------------------------------------------------

void TADD_TEXT_Form::loadLayerControls(int index) {
    // Call this with the updating flag set: the setters below fire the same signals as the user,
    // and handlers such as memoChanged would otherwise write half-loaded values back. A missing
    // layer or one of another kind leaves the controls as they are.
    const auto* layer = dynamic_cast<const TTextLayer*>(document().layer(index));
    if (!layer) return;
    const TMyTEXT_LAYER& s = layer->Settings;
    // setPlainText moves the cursor to the start, so a box that already holds these lines is left
    // alone.
    if (LinesOf(Memo1->toPlainText()) != layer->Lines) Memo1->setPlainText(layer->Lines.join('\n'));
    setKnobLeft(TITLE_JD, TileKnob(s.TileSpacing));
    Label9->setText(QString::number(s.TileSpacing));
    TITLE_box->setCurrentIndex(s.TileMode ? 1 : 0);
    CheckBox14->setChecked(s.ScrollEnabled);
    // The box holds whole numbers within 1 to 10000, so a length of 250.7 shows as 250 and one of
    // 20000 as 10000.
    bsSkinSpinEdit1->setValue(int(s.ScrollLength));
    // A direction other than 1 shows as horizontal.
    SCROLL_HVBox->setCurrentIndex(s.ScrollDirection == 1 ? 1 : 0);
    bsSkinSpinEdit2->setValue(int(s.ScrollSpeed));
    CheckBox3->setChecked(s.ScrollRepeat);
    checkbox1->setChecked(s.ScrollFadeFar);
    checkbox2->setChecked(s.ScrollFadeNear);
    AutoSizeCheck->setChecked(s.AutoSize);
    style_->showLayer(*layer);
}

// Both setters fire signals, so the callers in this class wrap it in whileUpdating.
void TADD_TEXT_Form::showPosition(double x, double y) {
    text_x->setValue(x);
    text_y->setValue(y);
}

// Only the tile knob and its number go back. The text box and the style window keep what they
// show, which is what the next Add uses.
void TADD_TEXT_Form::resetControls() {
    setKnobLeft(TITLE_JD, kTileKnobMin);
    Label9->setText(QStringLiteral("0"));
}

// ---- edits ----------------------------------------------------------------------------------

void TADD_TEXT_Form::memoChanged() {
    const QString text = Memo1->toPlainText();
    // Checked before the updating flag, so text set by the program is cut as well. The length
    // counts UTF-16 units, so a character outside the basic plane counts as two.
    if (text.size() > kMaxTextLength) {
        // Typed or pasted beyond what a layer holds: the box keeps the first part (setting it
        // comes back here with the cut text) and the user learns why the rest went.
        const int cursor = std::min<int>(Memo1->textCursor().position(), kMaxTextLength);
        Memo1->setPlainText(text.left(kMaxTextLength));
        // setPlainText left the cursor at the start; put it back where the user was, or at the end
        // of the kept part if that place was cut away.
        QTextCursor at = Memo1->textCursor();
        at.setPosition(cursor);
        Memo1->setTextCursor(at);
        dialogs().message(
            this, TextTooLongMessage(text.size()) + QStringLiteral(" The rest was cut off."),
            QStringLiteral("Tips"));
        // The nested call made by setPlainText has already dealt with the cut text, so nothing is
        // left to store.
        return;
    }
    if (updating()) return;
    const QStringList lines = LinesOf(text);
    if (lines.isEmpty()) return;  // an empty box leaves the layer's text alone
    // The lines are captured by reference, so the change has to run before this method returns.
    // The static_cast relies on the selected layer being a text layer.
    editSelected(
        QStringLiteral("Text"), [&lines](TLayer& l) { static_cast<TTextLayer&>(l).Lines = lines; },
        kTextKey);
}

void TADD_TEXT_Form::setText(const QString& text) { Memo1->setPlainText(text); }

// The boxes are filled under the updating flag so that x and y do not go out as two moves. The
// values are then read back, so what is stored has been limited and rounded as the boxes show it.
void TADD_TEXT_Form::setPositionValues(double x, double y) {
    whileUpdating([&] { showPosition(x, y); });
    setPosition(text_x->value(), text_y->value(), kXYKey);
}

// Works out the place from the frame size and the layer's measured block, for example anchor 4 for
// the centre and 8 for the bottom right. Unlike setPositionValues it stores the computed point
// itself and not the boxes' rounded one, and passes key 0 so that a click does not share the key
// of typed values.
void TADD_TEXT_Form::PositionButtonClick(int anchor) {
    if (updating()) return;
    const auto* layer = dynamic_cast<const TTextLayer*>(ownLayer());
    if (!layer) return;
    const TMyTEXT_LAYER& s = layer->Settings;
    TextBlock block;
    block.frameWidth = editorFrame().width();
    block.frameHeight = editorFrame().height();
    block.fontSize = s.FontSize;
    block.blockWidth = s.BlockWidth;
    block.blockHeight = s.BlockHeight;
    block.lineHeight = s.LineHeight;
    const QPointF pos = AnchoredTextPosition(anchor, block);
    whileUpdating([&] { showPosition(pos.x(), pos.y()); });
    setPosition(pos.x(), pos.y(), 0);
}

void TADD_TEXT_Form::setTileMode(bool tile) { TITLE_box->setCurrentIndex(tile ? 1 : 0); }

void TADD_TEXT_Form::dragTileKnob(int dx) { dragKnobWidget(TITLE_JD, dx); }

int TADD_TEXT_Form::tileKnob() const { return TITLE_JD->x(); }

void TADD_TEXT_Form::scrollingToggled(bool on) {
    if (on) {
        // The first time scrolling is switched on, the user learns what it rules out.
        const platform::IniFile ini = platform::SetupIni(context().dataFolder);
        // A missing entry reads as "0", so the message appears until "1" is written below. This
        // comes before the updating check, so loading a layer that scrolls can bring it up too.
        if (ini.readString(platform::kSetupSection, QStringLiteral("ScrollTip"),
                           QStringLiteral("0")) == QStringLiteral("0")) {
            dialogs().message(this,
                              QStringLiteral("After activated the \"Scrolling\" function, you "
                                             "will can not \ruse \"Tile\" and \"Distorted "
                                             "Text\" function."),
                              QStringLiteral("Tips"));
            ini.writeString(platform::kSetupSection, QStringLiteral("ScrollTip"),
                            QStringLiteral("1"));
        }
    }
    if (updating()) return;
    editSelected(QStringLiteral("Scrolling"),
                 [on](TLayer& l) { static_cast<TTextLayer&>(l).Settings.ScrollEnabled = on; });
}

void TADD_TEXT_Form::setScrolling(bool on) { CheckBox14->setChecked(on); }

// Writes all six scroll settings whichever control changed, so the layer ends up matching the
// whole group. They share one key, and the values are copied into the change.
void TADD_TEXT_Form::storeScroll() {
    const double length = bsSkinSpinEdit1->value();
    const int direction = SCROLL_HVBox->currentIndex();
    const double speed = bsSkinSpinEdit2->value();
    const bool repeat = CheckBox3->isChecked(), far = checkbox1->isChecked(),
               near = checkbox2->isChecked();
    editSelected(
        QStringLiteral("Scrolling"),
        [=](TLayer& l) {
            TMyTEXT_LAYER& s = static_cast<TTextLayer&>(l).Settings;
            s.ScrollLength = length;
            s.ScrollDirection = direction;
            s.ScrollSpeed = speed;
            s.ScrollRepeat = repeat;
            s.ScrollFadeFar = far;
            s.ScrollFadeNear = near;
        },
        kScrollKey);
}

// Each value that differs fires its own signal, so one call can run storeScroll up to three times,
// first with a mix of new and old values.
void TADD_TEXT_Form::setScrollValues(int length, int direction, int speed) {
    bsSkinSpinEdit1->setValue(length);
    SCROLL_HVBox->setCurrentIndex(direction);
    bsSkinSpinEdit2->setValue(speed);
}

void TADD_TEXT_Form::setScrollChecks(bool repeat, bool fadeFar, bool fadeNear) {
    CheckBox3->setChecked(repeat);
    checkbox1->setChecked(fadeFar);
    checkbox2->setChecked(fadeNear);
}

// Reached from code and from the box's own signal. When the box differs, setting it brings the
// call back with the states equal, and that inner call does the storing; without the return the
// edit would be made twice.
void TADD_TEXT_Form::setAutoSize(bool on) {
    if (AutoSizeCheck->isChecked() != on) {
        AutoSizeCheck->setChecked(on);  // comes back here through the box's signal
        return;
    }
    const QSize frame = frameSize();
    // With no frame size the ratios would divide by zero, so nothing is stored, though the box
    // keeps its new state.
    if (frame.isEmpty()) return;
    editSelected(QStringLiteral("Auto size"), [on, frame](TLayer& l) {
        TMyTEXT_LAYER& s = static_cast<TTextLayer&>(l).Settings;
        s.AutoSize = on;
        // Font size is kept relative to the frame's width and line spacing to its height: size 36
        // on a 1280 by 720 frame gives 36 / 1280 = 0.028125, and spacing 18 gives 18 / 720 =
        // 0.025. They are written when switching off as well.
        s.AutoFontRatio = double(s.FontSize) / frame.width();
        s.AutoSpacingRatio = double(s.LineSpacing) / frame.height();
    });
}

// exec() holds here until the window closes, so playback is paused first. Style changes reach the
// layer while the window is open; nothing is left to copy back afterwards.
void TADD_TEXT_Form::Font_ButtonClick() {
    if (isPlaying()) pausePlayback();
    skin::CentreOnScreen(style_);
    style_->exec();
}

QString TADD_TEXT_Form::text() const { return Memo1->toPlainText(); }
double TADD_TEXT_Form::xValue() const { return text_x->value(); }
double TADD_TEXT_Form::yValue() const { return text_y->value(); }

// ---- what the style window asks -----------------------------------------------------------

int TADD_TEXT_Form::selectedTextLayer() const { return selectedOwnLayer(); }
QStringList TADD_TEXT_Form::memoLines() const { return LinesOf(Memo1->toPlainText()); }

// Runs under the updating flag, so only the box changes. The layer's own lines are put back by the
// style window's Cancel.
void TADD_TEXT_Form::restoreMemo(const QStringList& lines) {
    whileUpdating([&] { Memo1->setPlainText(lines.join('\n')); });
}

// Adds the symbol after the last character wherever the cursor stands, unlike insertField, and
// leaves the cursor behind it. The change of text then goes through memoChanged.
void TADD_TEXT_Form::insertSymbol(const QString& symbol) {
    QTextCursor c = Memo1->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(symbol);
    Memo1->setTextCursor(c);
}

bool TADD_TEXT_Form::autoSizeChecked() const { return AutoSizeCheck->isChecked(); }
QSize TADD_TEXT_Form::frameSize() const { return editorFrame().size(); }

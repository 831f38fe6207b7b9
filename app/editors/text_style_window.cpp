/*
 * Runs the font window, which changes the selected text layer's style live, while its controls are
 * being used. A control's signal ends in store, which makes one named edit on the document and,
 * with auto size on, renews the size ratios. showLayer goes the other way and fills the controls
 * from a layer, relying on the Updating flag shared with the editor to keep store quiet. Showing
 * the window takes an undo mark and a snapshot of the controls; OK drops them, and Cancel goes
 * back to the mark and puts the controls back. The controls also serve when no layer is selected,
 * because defaults() reads the style of the next added text from them.
 */
#include "editors/text_style_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "core/watermark_document.h"
#include "editors/editor_look.h"
#include "editors/editor_math.h"
#include "platform/dialogs.h"

using editor_look::ColourOf;
using editor_look::TColorOf;

namespace {

// A font size typed into the size box: a whole number, or `fallback` when it is none.
int SizeOf(const QString& text, int fallback) {
    // toInt fails on an empty string and on a number too large for an int, such as 99999999999, so
    // both give the fallback.
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

// The range goes in before the value: a new spin box only reaches 99, and a starting value of 100
// would be cut to that.
QSpinBox* Spin(QWidget* parent, int x, int y, int w, int lo, int hi, int step, int value) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setValue(value);
    s->setGeometry(x, y, w, 21);
    return s;
}

QCheckBox* Check(QWidget* parent, const QString& text, int x, int y, int w = 70) {
    auto* c = new QCheckBox(text, parent);
    c->setGeometry(x, y, w, 20);
    return c;
}

// Controls stored by one change share a key, such as width and height under kScaleKey, while
// separate settings have their own. The numbers start at 200 to stay clear of the editor's keys.
enum MergeKeys {
    kSizeKey = 200,
    kSpacingKey,
    kScaleKey,
    kShadowOffsetKey,
    kStrokeWidthKey,
    kArcKey,
    kFontKey
};

}  // namespace

// Everything the window showed when it opened.
struct TTEXT_setup_Form::Snapshot {
    // The text belongs to the editor's box, but the symbol buttons can change it from here, so
    // Cancel has to bring it back too.
    QStringList lines;
    bool bold = false, italic = false;
    bool alignLeft = true, alignCenter = false, alignRight = false;
    QString fontName;
    QColor textColour;
    // Kept as typed, so that an empty size box comes back empty and not as a number.
    QString sizeText;
    int charSpacing = 0, lineSpacing = 0, scaleW = 100, scaleH = 100;
    bool shadow = false;
    int shadowOffset = 0;
    QColor shadowColour;
    bool stroke = false;
    int strokeWidth = 1;
    bool innerFilled = false;
    QColor innerColour;
    bool arc = false;
    // Horizontal radius, vertical radius, start and end, as the boxes show them; the angles are
    // turned round only when written to a layer.
    int arcValues[4] = {};
};

// Takes the editor's updating flag by reference, so setting it on either side silences both. The
// starting values are set before the signals are connected, and that order must stay, since the
// host is not yet ready to be asked anything.
TTEXT_setup_Form::TTEXT_setup_Form(WatermarkDocument& document, platform::Dialogs& dialogs,
                                   bool& updating, TextStyleHost& host, QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Font"), 338, 407, parent),
      Updating(updating),
      Doc(document),
      Dialogs(dialogs),
      Host(host) {
    using skin::Glyph;
    using skin::ImageButton;
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setStyleSheet(editor_look::StyleSheet());

    checkbox16 = new ImageButton(Glyph::None, QStringLiteral("B"), this);
    checkbox16->setToolTip(QStringLiteral("Bold"));
    CheckBox9 = new ImageButton(Glyph::Italic, QString(), this);
    CheckBox9->setToolTip(QStringLiteral("Italic"));
    SpeedButton5 = new ImageButton(Glyph::AlignLeft, QString(), this);
    SpeedButton5->setToolTip(QStringLiteral("Align left"));
    SpeedButton6 = new ImageButton(Glyph::AlignCenter, QString(), this);
    SpeedButton6->setToolTip(QStringLiteral("Centre"));
    SpeedButton7 = new ImageButton(Glyph::AlignRight, QString(), this);
    SpeedButton7->setToolTip(QStringLiteral("Align right"));
    const int xs[] = {22, 51, 81, 113, 145};
    ImageButton* toggles[] = {checkbox16, CheckBox9, SpeedButton5, SpeedButton6, SpeedButton7};
    for (int i = 0; i < 5; ++i) {
        toggles[i]->setCheckable(true);
        toggles[i]->setGeometry(xs[i], 13, 26, 26);
    }
    // The group allows one alignment button down at a time, and its ids 0, 1 and 2 are the numbers
    // the handler below turns into settings.
    auto* align = new QButtonGroup(this);
    align->setExclusive(true);
    align->addButton(SpeedButton5, 0);
    align->addButton(SpeedButton6, 1);
    align->addButton(SpeedButton7, 2);
    SpeedButton5->setChecked(true);
    connect(checkbox16, &QAbstractButton::toggled, this, [this](bool down) {
        store(QStringLiteral("Bold"), [down](TTextLayer& l) { l.Settings.Bold = down; });
    });
    connect(CheckBox9, &QAbstractButton::toggled, this, [this](bool down) {
        store(QStringLiteral("Italic"), [down](TTextLayer& l) { l.Settings.Italic = down; });
    });
    connect(align, &QButtonGroup::idToggled, this, [this](int id, bool down) {
        // A change of alignment reports the button going up as well as the one going down; only
        // the second is stored, so one click makes one edit.
        if (!down) return;
        store(QStringLiteral("Alignment"), [id](TTextLayer& l) {
            // One of the three flags ends up true: id 1 gives false, true, false.
            l.Settings.AlignLeft = id == 0;
            l.Settings.AlignCenter = id == 1;
            l.Settings.AlignRight = id == 2;
        });
    });

    const QString symbols[] = {QStringLiteral("\u00A9"), QStringLiteral("\u00AE"),
                               QStringLiteral("\u2122")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new ImageButton(Glyph::None, symbols[i], this);
        b->setGeometry(177 + 32 * i, 13, 26, 26);
        b->setToolTip(QStringLiteral("Add Symbol"));
        // The symbol is copied into the handler because the array is gone once the constructor
        // returns.
        connect(b, &QAbstractButton::clicked, this, [this, s = symbols[i]] { symbolClick(s); });
    }

    // Font.
    editor_look::Caption(QStringLiteral("Font"), this, QRect(8, 74, 35, 22));
    font_list1 = new QComboBox(this);
    font_list1->addItems(editor_math::FontFamilyEntries(QFontDatabase::families()));
    font_list1->setGeometry(45, 74, 190, 22);
    font_list1->setMaxVisibleItems(16);
    // Chosen before the signal is connected, so it stores nothing. If the system has no font of
    // this name, selectFont adds the name to the list.
    selectFont(QStringLiteral("Arial"));
    connect(font_list1, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        store(
            QStringLiteral("Font"), [name](TTextLayer& l) { l.Settings.FontName = name; }, true,
            kFontKey);
    });
    Shape12 = new ColourSwatch(Qt::red, this);
    Shape12->setGeometry(243, 74, 40, 22);
    // The number picks the swatch and its setting in pickColour: 0 for the text, 1 for the shadow,
    // 2 for the inner fill.
    Shape12->clicked = [this] { pickColour(0); };

    editor_look::Caption(QStringLiteral("Size"), this, QRect(8, 102, 35, 22));
    fontsizeBox = new QComboBox(this);
    fontsizeBox->setEditable(true);
    // A size typed by the user is used but not added to the list.
    fontsizeBox->setInsertPolicy(QComboBox::NoInsert);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72, 96, 128, 160, 200})
        fontsizeBox->addItem(QString::number(s));
    fontsizeBox->setCurrentText(QStringLiteral("18"));
    // Only digits can be typed, but an empty box is allowed, or the user could not clear it to
    // type another size.
    fontsizeBox->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    fontsizeBox->setGeometry(45, 102, 58, 22);
    connect(fontsizeBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // This runs at every keystroke: typing 48 stores 4 and then 48, both under kSizeKey. While
        // the box is empty the layer gets 20.
        const int size = SizeOf(text, 20);
        store(
            QStringLiteral("Font size"), [size](TTextLayer& l) { l.Settings.FontSize = size; },
            true, kSizeKey);
    });

    editor_look::Caption(QStringLiteral("Char"), this, QRect(108, 101, 38, 21), Qt::AlignRight);
    bsSkinSpinEdit1 = Spin(this, 148, 101, 60, 0, 10000, 5, 0);
    editor_look::Caption(QStringLiteral("Line"), this, QRect(108, 129, 38, 21), Qt::AlignRight);
    LabeledEdit1 = Spin(this, 148, 129, 60, -10000, 10000, 5, 10);
    for (QSpinBox* s : {bsSkinSpinEdit1, LabeledEdit1})
        connect(s, &QSpinBox::valueChanged, this, [this] { storeSpacing(); });

    editor_look::Caption(QStringLiteral("W"), this, QRect(226, 101, 18, 21), Qt::AlignRight);
    Scale_w = Spin(this, 246, 101, 62, 1, 500, 5, 100);
    editor_look::Caption(QStringLiteral("%"), this, QRect(311, 101, 16, 21));
    editor_look::Caption(QStringLiteral("H"), this, QRect(226, 129, 18, 21), Qt::AlignRight);
    Scale_h = Spin(this, 246, 129, 62, 1, 500, 5, 100);
    editor_look::Caption(QStringLiteral("%"), this, QRect(311, 129, 16, 21));
    for (QSpinBox* s : {Scale_w, Scale_h}) {
        // Both values are read when the signal comes, so a change to one writes the other along
        // with it.
        connect(s, &QSpinBox::valueChanged, this, [this] {
            const int w = Scale_w->value(), h = Scale_h->value();
            store(
                QStringLiteral("Scale"),
                [w, h](TTextLayer& l) {
                    l.Settings.ScaleWidth = w;
                    l.Settings.ScaleHeight = h;
                },
                true, kScaleKey);
        });
    }

    // Shadow.
    CheckBox14 = Check(this, QStringLiteral("Enable"), 24, 180);
    connect(CheckBox14, &QCheckBox::toggled, this, [this](bool on) {
        store(QStringLiteral("Shadow"), [on](TTextLayer& l) { l.Settings.ShadowEnabled = on; });
    });
    editor_look::Caption(QStringLiteral("Offset"), this, QRect(100, 181, 46, 21), Qt::AlignRight);
    edit2 = Spin(this, 148, 181, 60, -10000, 10000, 1, 2);
    connect(edit2, &QSpinBox::valueChanged, this, [this](int v) {
        store(
            QStringLiteral("Shadow offset"), [v](TTextLayer& l) { l.Settings.ShadowOffset = v; },
            true, kShadowOffsetKey);
    });
    Shape43 = new ColourSwatch(Qt::black, this);
    Shape43->setGeometry(243, 181, 40, 22);
    Shape43->clicked = [this] { pickColour(1); };

    // Outline, with the inner fill.
    TEXTStroke = Check(this, QStringLiteral("Enable"), 24, 238);
    connect(TEXTStroke, &QCheckBox::toggled, this, [this](bool on) {
        // store checks this flag too, but the check is needed here as well: while a layer is being
        // shown, the lines below would uncheck the arc box.
        if (Updating) return;
        // Outlined text and arc text exclude each other.
        const bool clearArc = on && TEXT3D->isChecked();
        if (clearArc) {
            // Without the blocker, unchecking the arc box would run its own handler and make a
            // second edit.
            const QSignalBlocker quiet(TEXT3D);
            TEXT3D->setChecked(false);
        }
        // Both flags change in the same edit, so one undo brings back the arc together with the
        // loss of the outline.
        store(QStringLiteral("Outline"), [on, clearArc](TTextLayer& l) {
            if (clearArc) l.Settings.ArcEnabled = false;
            l.Settings.StrokeEnabled = on;
        });
    });
    editor_look::Caption(QStringLiteral("Width"), this, QRect(90, 239, 41, 21), Qt::AlignRight);
    bsSkinSpinEdit2 = Spin(this, 133, 239, 56, 1, 10000, 1, 1);
    connect(bsSkinSpinEdit2, &QSpinBox::valueChanged, this, [this](int v) {
        store(
            QStringLiteral("Outline width"), [v](TTextLayer& l) { l.Settings.StrokeWidth = v; },
            false, kStrokeWidthKey);
    });
    QLabel* fillCaption =
        editor_look::Caption(QStringLiteral("Fill"), this, QRect(192, 240, 26, 21), Qt::AlignRight);
    CheckBox2 = Check(this, QString(), 222, 240, 18);
    fillCaption->setBuddy(CheckBox2);  // names the box to screen readers
    CheckBox2->setToolTip(QStringLiteral("Fill the inside of the outline"));
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        store(QStringLiteral("Inner fill"), [on](TTextLayer& l) { l.Settings.InnerFilled = on; });
    });
    Shape1 = new ColourSwatch(Qt::yellow, this);
    Shape1->setGeometry(243, 239, 40, 22);
    Shape1->clicked = [this] { pickColour(2); };

    // Arc text.
    TEXT3D = Check(this, QStringLiteral("Enable"), 24, 298);
    // The mirror of the outline handler: switching the arc on clears the outline in the same edit,
    // with the other box's signal blocked.
    connect(TEXT3D, &QCheckBox::toggled, this, [this](bool on) {
        if (Updating) return;
        const bool clearStroke = on && TEXTStroke->isChecked();
        if (clearStroke) {
            const QSignalBlocker quiet(TEXTStroke);
            TEXTStroke->setChecked(false);
        }
        store(QStringLiteral("Arc"), [on, clearStroke](TTextLayer& l) {
            if (clearStroke) l.Settings.StrokeEnabled = false;
            l.Settings.ArcEnabled = on;
        });
    });
    // The arrays run in step, in the order horizontal radius, vertical radius, start, end.
    // storeArc, showLayer and the snapshot use the same indices, so a change of order has to be
    // made in all of them.
    const int arcX[] = {141, 141, 245, 245}, arcY[] = {298, 330, 298, 330};
    const int lo[] = {1, 1, -359, -359}, hi[] = {10000, 10000, 359, 359};
    const int start[] = {100, 100, 0, 359};
    const char* captions[] = {"X", "Y", "Start", "End"};
    for (int i = 0; i < 4; ++i) {
        circle_box[i] = Spin(this, arcX[i], arcY[i], 58, lo[i], hi[i], 1, start[i]);
        editor_look::Caption(QString::fromLatin1(captions[i]), this,
                             QRect(arcX[i] - 40, arcY[i], 38, 21), Qt::AlignRight);
        // Connected after Spin has set the starting value, so storeArc does not run before all
        // four boxes exist.
        connect(circle_box[i], &QSpinBox::valueChanged, this, [this] { storeArc(); });
    }
    circle_box[0]->setToolTip(QStringLiteral("Horizontal radius"));
    circle_box[1]->setToolTip(QStringLiteral("Vertical radius"));
    circle_box[2]->setToolTip(QStringLiteral("Start angle"));
    circle_box[3]->setToolTip(QStringLiteral("End angle"));

    auto* ok = new ImageButton(Glyph::Ok, QStringLiteral("OK"), this, true);
    ok->setGeometry(179, 378, 67, 22);
    connect(ok, &QAbstractButton::clicked, this, [this] { OKClick(); });
    auto* cancel = new ImageButton(Glyph::Cancel, QStringLiteral("Cancel"), this);
    cancel->setGeometry(257, 378, 67, 22);
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelClick(); });
}

TTEXT_setup_Form::~TTEXT_setup_Form() = default;

// The dialog's own painting comes first; the headings and the line above the buttons are drawn on
// top of it.
void TTEXT_setup_Form::paintEvent(QPaintEvent* event) {
    skin::SkinDialog::paintEvent(event);
    QPainter p(this);
    editor_look::PaintSection(p, QRect(8, 50, 322, 16), QStringLiteral("Font"));
    editor_look::PaintSection(p, QRect(8, 158, 322, 16), QStringLiteral("Shadow"));
    editor_look::PaintSection(p, QRect(8, 214, 322, 16), QStringLiteral("Outline"));
    editor_look::PaintSection(p, QRect(8, 273, 322, 16), QStringLiteral("Arc"));
    p.setPen(QColor(0x44, 0x4b, 0x56));
    p.drawLine(8, 366, 330, 366);
}

// ---- storing ----------------------------------------------------------------------------------

void TTEXT_setup_Form::store(const QString& what, const std::function<void(TTextLayer&)>& change,
                             bool refit, int mergeKey) {
    // The controls are being filled by showLayer or restore, so their signals are not the user's
    // edits.
    if (Updating) return;
    const int index = Host.selectedTextLayer();
    // With no text layer selected nothing is stored, but the control keeps its new value, and
    // defaults() can still pass it on to the next added text.
    if (index < 0) return;
    // Only changes that ask for a refit renew the ratios, and only while the editor's auto size
    // box is ticked.
    const bool autoSize = refit && Host.autoSizeChecked();
    const QSize frame = Host.frameSize();
    Doc.editLayer(
        index, what,
        [&](TLayer& layer) {
            // A layer of another kind is left untouched.
            auto* text = dynamic_cast<TTextLayer*>(&layer);
            if (!text) return;
            change(*text);
            // With auto size on, the ratios follow the new size and spacing, so the text keeps
            // its new look on videos of other sizes.
            if (autoSize && frame.width() > 0 && frame.height() > 0) {
                // This has to follow the change, since it reads the new size and spacing. Size 48
                // on a frame 1920 wide gives 48 / 1920 = 0.025, and spacing 27 on a height of 1080
                // gives 27 / 1080 = 0.025.
                text->Settings.AutoSize = true;
                text->Settings.AutoFontRatio = double(text->Settings.FontSize) / frame.width();
                text->Settings.AutoSpacingRatio =
                    double(text->Settings.LineSpacing) / frame.height();
            }
        },
        mergeKey);
}

// Writes line and character spacing together. It asks for a refit because the line spacing feeds
// AutoSpacingRatio.
void TTEXT_setup_Form::storeSpacing() {
    const int line = LabeledEdit1->value(), chars = bsSkinSpinEdit1->value();
    store(
        QStringLiteral("Spacing"),
        [line, chars](TTextLayer& l) {
            l.Settings.LineSpacing = line;
            l.Settings.CharSpacing = chars;
        },
        true, kSpacingKey);
}

// The layer keeps its angles as 180 minus what the boxes show: the starting values 0 and 359 are
// stored as 180 and -179. showLayer applies the same formula, which undoes itself: 180 - (-179) is
// 359 again.
void TTEXT_setup_Form::storeArc() {
    const int rx = circle_box[0]->value(), ry = circle_box[1]->value();
    const int start = 180 - circle_box[2]->value(), end = 180 - circle_box[3]->value();
    store(
        QStringLiteral("Arc"),
        [=](TTextLayer& l) {
            l.Settings.ArcRadiusX = rx;
            l.Settings.ArcRadiusY = ry;
            l.Settings.ArcStart = start;
            l.Settings.ArcEnd = end;
        },
        false, kArcKey);
}

// ---- controls ---------------------------------------------------------------------------------

TTextStyleDefaults TTEXT_setup_Form::defaults() const {
    TTextStyleDefaults d;
    d.TextColor = TColorOf(Shape12->colour());
    d.FontName = font_list1->currentText();
    // An empty size box gives 18 here, the size the window starts with, not the 20 used when
    // editing a layer.
    d.FontSize = SizeOf(fontsizeBox->currentText(), 18);
    d.LineSpacing = LabeledEdit1->value();
    d.InnerColor = TColorOf(Shape1->colour());
    return d;
}

// Looks for the whole name with exact case. Changing the selection fires the combo box's signal,
// so outside an update this also stores the font; setFontName depends on that.
void TTEXT_setup_Form::selectFont(const QString& name) {
    // A font that is not installed keeps its name in the list: the text is drawn in a
    // fallback, and the user still sees what was chosen.
    int i = font_list1->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // An empty name is not added; the index stays -1 and the list shows no selection.
    if (i < 0 && !name.isEmpty()) {
        i = 0;
        // Walks to the first entry that does not sort before the name, ignoring case. With Arial
        // and Calibri in the list, Brush stops at index 1 and goes in between them. This keeps a
        // list in order only if it was sorted that way to begin with.
        while (i < font_list1->count() &&
               QString::compare(font_list1->itemText(i), name, Qt::CaseInsensitive) < 0)
            ++i;
        font_list1->insertItem(i, name);
    }
    font_list1->setCurrentIndex(i);
}

// Call this with Updating set. Otherwise each setter would store its value while later controls
// still show the previous layer, and ticking outline or arc would clear the other.
void TTEXT_setup_Form::showLayer(const TTextLayer& layer) {
    const TMyTEXT_LAYER& s = layer.Settings;
    checkbox16->setChecked(s.Bold);
    CheckBox9->setChecked(s.Italic);
    // Centre is looked at first, then right; a layer with no alignment flag set shows as left.
    if (s.AlignCenter)
        SpeedButton6->setChecked(true);
    else if (s.AlignRight)
        SpeedButton7->setChecked(true);
    else
        SpeedButton5->setChecked(true);
    selectFont(s.FontName);
    // A size that is not in the list is still shown, because the box is editable.
    fontsizeBox->setCurrentText(QString::number(s.FontSize));
    Shape12->setColour(ColourOf(s.TextColor));
    bsSkinSpinEdit1->setValue(s.CharSpacing);
    LabeledEdit1->setValue(s.LineSpacing);
    Scale_w->setValue(s.ScaleWidth);
    Scale_h->setValue(s.ScaleHeight);
    CheckBox14->setChecked(s.ShadowEnabled);
    edit2->setValue(s.ShadowOffset);
    Shape43->setColour(ColourOf(s.ShadowColor));
    TEXTStroke->setChecked(s.StrokeEnabled);
    bsSkinSpinEdit2->setValue(s.StrokeWidth);
    CheckBox2->setChecked(s.InnerFilled);
    Shape1->setColour(ColourOf(s.InnerColor));
    TEXT3D->setChecked(s.ArcEnabled);
    circle_box[0]->setValue(s.ArcRadiusX);
    circle_box[1]->setValue(s.ArcRadiusY);
    // Turns the stored angle back into the one shown, the reverse of storeArc.
    circle_box[2]->setValue(180 - s.ArcStart);
    circle_box[3]->setValue(180 - s.ArcEnd);
}

// Each showing replaces the undo mark and the snapshot, so Cancel goes back to the latest opening
// only.
void TTEXT_setup_Form::showEvent(QShowEvent* event) {
    skin::SkinDialog::showEvent(event);
    takeSnapshot();
}

void TTEXT_setup_Form::takeSnapshot() {
    // The place in the undo history that Cancel asks the document to return to.
    undoMark_ = Doc.undoMark();
    auto s = std::make_unique<Snapshot>();
    s->lines = Host.memoLines();
    s->bold = checkbox16->isChecked();
    s->italic = CheckBox9->isChecked();
    s->alignLeft = SpeedButton5->isChecked();
    s->alignCenter = SpeedButton6->isChecked();
    s->alignRight = SpeedButton7->isChecked();
    s->fontName = font_list1->currentText();
    s->textColour = Shape12->colour();
    s->sizeText = fontsizeBox->currentText();
    s->charSpacing = bsSkinSpinEdit1->value();
    s->lineSpacing = LabeledEdit1->value();
    s->scaleW = Scale_w->value();
    s->scaleH = Scale_h->value();
    s->shadow = CheckBox14->isChecked();
    s->shadowOffset = edit2->value();
    s->shadowColour = Shape43->colour();
    s->stroke = TEXTStroke->isChecked();
    s->strokeWidth = bsSkinSpinEdit2->value();
    s->innerFilled = CheckBox2->isChecked();
    s->innerColour = Shape1->colour();
    s->arc = TEXT3D->isChecked();
    for (int i = 0; i < 4; ++i) s->arcValues[i] = circle_box[i]->value();
    snapshot_ = std::move(s);
    // Ends any running merge, so that the first change made in this window starts its own step and
    // does not join one made before the mark, which Cancel could not separate.
    Doc.closeMerge();
}

// The changes are already in the layer, so OK only drops the means of going back. Closing the
// merge keeps later edits out of this window's last step.
void TTEXT_setup_Form::OKClick() {
    Doc.closeMerge();
    snapshot_.reset();
    accept();
}

void TTEXT_setup_Form::CancelClick() {
    Doc.closeMerge();
    const int index = Host.selectedTextLayer();
    // cancelSince tells whether the document could take the steps back, and restore uses the
    // answer to decide if the layer must be rewritten. With no text layer selected neither is
    // done, and the controls keep their values.
    if (snapshot_ && index >= 0) restore(*snapshot_, Doc.cancelSince(undoMark_));
    // Only now, because restore works on a reference into the snapshot.
    snapshot_.reset();
    reject();
}

void TTEXT_setup_Form::restore(const Snapshot& s, bool layerRestored) {
    // The old value is remembered and not assumed to be false, so a caller that was already
    // updating stays so afterwards.
    const bool was = Updating;
    Updating = true;
    Host.restoreMemo(s.lines);
    checkbox16->setChecked(s.bold);
    CheckBox9->setChecked(s.italic);
    // The three buttons come back exactly as they were, even when none was down.
    auto* group = SpeedButton5->group();
    // An exclusive group refuses to release its checked button, so exclusivity is lifted while the
    // three states are set one by one.
    group->setExclusive(false);
    SpeedButton5->setChecked(s.alignLeft);
    SpeedButton6->setChecked(s.alignCenter);
    SpeedButton7->setChecked(s.alignRight);
    group->setExclusive(true);
    selectFont(s.fontName);
    Shape12->setColour(s.textColour);
    fontsizeBox->setCurrentText(s.sizeText);
    bsSkinSpinEdit1->setValue(s.charSpacing);
    LabeledEdit1->setValue(s.lineSpacing);
    Scale_w->setValue(s.scaleW);
    Scale_h->setValue(s.scaleH);
    CheckBox14->setChecked(s.shadow);
    edit2->setValue(s.shadowOffset);
    Shape43->setColour(s.shadowColour);
    TEXTStroke->setChecked(s.stroke);
    bsSkinSpinEdit2->setValue(s.strokeWidth);
    CheckBox2->setChecked(s.innerFilled);
    Shape1->setColour(s.innerColour);
    TEXT3D->setChecked(s.arc);
    for (int i = 0; i < 4; ++i) circle_box[i]->setValue(s.arcValues[i]);
    // Must come before the store below, which does nothing while the flag is set.
    Updating = was;
    // The window's steps were taken back and forgotten; only when the history cannot do that
    // does one step put every style field back.
    if (layerRestored) return;
    // A copy of its own, so the change does not depend on snapshot_ staying in place while the
    // document is edited.
    const Snapshot copy = s;
    store(QStringLiteral("Cancel style"), [&copy](TTextLayer& l) {
        TMyTEXT_LAYER& t = l.Settings;
        l.Lines = copy.lines;
        t.Bold = copy.bold;
        t.Italic = copy.italic;
        t.FontName = copy.fontName;
        // The same fallback as in the size box's handler, so a window opened with an empty box
        // gives the layer the 20 that handler would.
        t.FontSize = SizeOf(copy.sizeText, 20);
        t.TextColor = TColorOf(copy.textColour);
        t.LineSpacing = copy.lineSpacing;
        t.CharSpacing = copy.charSpacing;
        t.AlignLeft = copy.alignLeft;
        t.AlignCenter = copy.alignCenter;
        t.AlignRight = copy.alignRight;
        t.ScaleWidth = copy.scaleW;
        t.ScaleHeight = copy.scaleH;
        t.ShadowEnabled = copy.shadow;
        t.ShadowOffset = copy.shadowOffset;
        t.ShadowColor = TColorOf(copy.shadowColour);
        t.StrokeWidth = copy.strokeWidth;
        t.InnerFilled = copy.innerFilled;
        t.InnerColor = TColorOf(copy.innerColour);
        t.StrokeEnabled = copy.stroke;
        t.ArcEnabled = copy.arc;
        t.ArcRadiusX = copy.arcValues[0];
        t.ArcRadiusY = copy.arcValues[1];
        // The snapshot holds the angles as shown, so they are converted as in storeArc.
        t.ArcStart = 180 - copy.arcValues[2];
        t.ArcEnd = 180 - copy.arcValues[3];
    });
}

// Asks for a colour, starting from the swatch's present one, and puts it in both the swatch and
// the layer. The swatch changes even when no layer is selected, which is how a text or inner
// colour chosen beforehand reaches the next added text.
void TTEXT_setup_Form::pickColour(int which) {
    if (Updating) return;
    ColourSwatch* swatch[] = {Shape12, Shape43, Shape1};
    ColourSwatch* s = swatch[std::clamp(which, 0, 2)];
    const std::optional<QColor> chosen = Dialogs.color(this, s->colour());
    // No colour was chosen, so neither the swatch nor the layer changes.
    if (!chosen) return;
    s->setColour(*chosen);
    const TColor c = TColorOf(*chosen);
    store(QStringLiteral("Colour"), [which, c](TTextLayer& l) {
        (which == 0   ? l.Settings.TextColor
         : which == 1 ? l.Settings.ShadowColor
                      : l.Settings.InnerColor) = c;
    });
}

// The symbol goes into the editor's text box, and the box's own change handling stores it in the
// layer, so store is not used here.
void TTEXT_setup_Form::symbolClick(const QString& symbol) { Host.insertSymbol(symbol); }

// ---- setters used like the controls -------------------------------------------------------------

void TTEXT_setup_Form::setBold(bool down) { checkbox16->setChecked(down); }
// The setters here only move the control, and its signal does the storing. A value the control
// already shows fires no signal and so makes no edit.
void TTEXT_setup_Form::setItalic(bool down) { CheckBox9->setChecked(down); }
// 1 is centre and 2 is right; other numbers give left.
void TTEXT_setup_Form::setAlignment(int which) {
    (which == 1 ? SpeedButton6 : which == 2 ? SpeedButton7 : SpeedButton5)->setChecked(true);
}
void TTEXT_setup_Form::setFontName(const QString& name) { selectFont(name); }
// The digits-only validator limits typing, not text set from code, so letters passed here end up
// as the handler's fallback of 20.
void TTEXT_setup_Form::setSizeText(const QString& text) { fontsizeBox->setCurrentText(text); }
void TTEXT_setup_Form::setCharSpacing(int value) { bsSkinSpinEdit1->setValue(value); }
void TTEXT_setup_Form::setLineSpacing(int value) { LabeledEdit1->setValue(value); }
// When both values change there are two edits under one key, the first with the new width and the
// old height.
void TTEXT_setup_Form::setScale(int width, int height) {
    Scale_w->setValue(width);
    Scale_h->setValue(height);
}
void TTEXT_setup_Form::setShadow(bool on) { CheckBox14->setChecked(on); }
void TTEXT_setup_Form::setShadowOffset(int value) { edit2->setValue(value); }
// Goes through the box's handler, so switching the outline on also switches off a ticked arc;
// setArc does the reverse.
void TTEXT_setup_Form::setOutline(bool on) { TEXTStroke->setChecked(on); }
void TTEXT_setup_Form::setOutlineWidth(int value) { bsSkinSpinEdit2->setValue(value); }
void TTEXT_setup_Form::setInnerFill(bool on) { CheckBox2->setChecked(on); }
void TTEXT_setup_Form::setArc(bool on) { TEXT3D->setChecked(on); }
// Takes the angles as the boxes show them, not as the layer stores them. Values outside a box's
// range are cut to it, such as an end of 400 to 359.
void TTEXT_setup_Form::setArcValues(int radiusX, int radiusY, int start, int end) {
    const int v[] = {radiusX, radiusY, start, end};
    for (int i = 0; i < 4; ++i) circle_box[i]->setValue(v[i]);
}

QString TTEXT_setup_Form::fontName() const { return font_list1->currentText(); }
QString TTEXT_setup_Form::sizeText() const { return fontsizeBox->currentText(); }
bool TTEXT_setup_Form::outlineChecked() const { return TEXTStroke->isChecked(); }
bool TTEXT_setup_Form::arcChecked() const { return TEXT3D->isChecked(); }
// Uses the same numbers as pickColour; one outside 0 to 2 is moved to the nearest, so 5 gives the
// inner colour.
QColor TTEXT_setup_Form::colour(int which) const {
    const ColourSwatch* swatch[] = {Shape12, Shape43, Shape1};
    return swatch[std::clamp(which, 0, 2)]->colour();
}

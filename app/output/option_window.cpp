// The "Option" window.
#include "output/option_window.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/app_state.h"
#include "platform/settings.h"
#include "ui/skin/form_style.h"

namespace {

// Edits the stored preferences with immediate effect: each control's change signal runs a handler
// that writes its value to the setup file, except the after-done choice, which is only emitted as
// a signal. The loading_ flag silences these handlers while code fills the controls. Each time the
// window is shown the current values are remembered, and Cancel sets them back through the same
// controls, so the handlers also undo what was stored. OK therefore has nothing left to save.
const QString kThreadMode = QStringLiteral("ThreadMode");
const QString kSoundFile = QStringLiteral("SoundFile");
const QString kSound = QStringLiteral("Sound");
const QString kUpdata = QStringLiteral("Updata");
const QString kAutoupdata = QStringLiteral("Autoupdata");

}  // namespace

// Controls get their first values before the signals are connected, so no handler runs for them.
// FormCreate comes last because it needs every control and relies on loading_ to keep the
// connected handlers quiet.
Toption_form::Toption_form(AppState& state, platform::Dialogs& dialogs, QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Option"), 444, 352, parent),
      state_(state),
      dialogs_(dialogs) {
    setStyleSheet(form_look::FormStyleSheet());

    form_look::Caption(QStringLiteral("After Done:"), this, 30, 30, 90);
    ComboBox1 = new form_look::ListBox(this);
    ComboBox1->addItems({"No Action", "Exit", "Open Destination Folder",
                         "Exit and Open Destinaltion Folder", "Restart Computer", "Shut Down"});
    ComboBox1->setGeometry(130, 28, 284, 24);
    ComboBox1->setCurrentIndex(2);

    grpPriority = new QGroupBox(QStringLiteral("Thread Priority"), this);
    grpPriority->setGeometry(20, 70, 404, 58);
    priorityButtons = new QButtonGroup(this);
    const QStringList names = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"};
    // Spread by their own widths: a caption is never cut off.
    auto* row = new QHBoxLayout(grpPriority);
    row->setContentsMargins(10, 18, 8, 4);
    row->setSpacing(0);
    // The button ids are the list positions 0..5, the same numbers that are stored as the
    // priority. Stretches go only between buttons, five for six buttons, so the first and last sit
    // at the margins.
    for (int i = 0; i < names.size(); ++i) {
        auto* r = new QRadioButton(names[i], grpPriority);
        if (i > 0) row->addStretch(1);
        row->addWidget(r);
        priorityButtons->addButton(r, i);
    }
    priorityButtons->button(3)->setChecked(true);

    Sound_complete =
        new QCheckBox(QStringLiteral("Play sound then the conversion finished."), this);
    Sound_complete->setGeometry(30, 146, 380, 22);
    Sound_complete->setChecked(true);
    Edit3 = new QLineEdit(this);
    Edit3->setReadOnly(true);
    Edit3->setGeometry(30, 174, 340, 24);
    openfolderbutton = new skin::ImageButton(skin::Glyph::Browse, QString(), this);
    openfolderbutton->setGeometry(378, 172, 36, 28);
    openfolderbutton->setToolTip(QStringLiteral("Choose a sound file"));

    update_check = new QCheckBox(QStringLiteral("Check for updates automatically:"), this);
    update_check->setGeometry(30, 222, 230, 22);
    update_check->setChecked(true);
    ComboBox3 = new form_look::ListBox(this);
    ComboBox3->addItems({"Every Day", "Every Week", "Every Month"});
    ComboBox3->setGeometry(264, 220, 150, 24);
    ComboBox3->setCurrentIndex(1);

    Button_now = new skin::ImageButton(skin::Glyph::Web, QStringLiteral("Check Now"), this);
    Button_now->setGeometry(300, 252, 114, 28);
    Button_now->hide();

    RESETALL_BUTTON = new skin::ImageButton(skin::Glyph::Reset, QStringLiteral("Reset all"), this);
    RESETALL_BUTTON->setGeometry(24, 298, 116, 34);
    OK_BUTTON = new skin::ImageButton(skin::Glyph::Ok, QStringLiteral("OK"), this, true);
    OK_BUTTON->setGeometry(184, 298, 116, 34);
    CANCEL_BUTTON = new skin::ImageButton(skin::Glyph::Cancel, QStringLiteral("Cancel"), this);
    CANCEL_BUTTON->setGeometry(308, 298, 116, 34);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Click(); });
    // Switching the priority toggles two buttons, the old one off and the new one on. Only the
    // second is acted on, so the value is written once and checkedId already gives the new button.
    connect(priorityButtons, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) grpPriorityClick();
    });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    connect(openfolderbutton, &QAbstractButton::clicked, this, [this] { openfolderbuttonClick(); });
    connect(Sound_complete, &QCheckBox::toggled, this, [this] { Sound_completeClick(); });
    connect(update_check, &QCheckBox::toggled, this, [this] { update_checkClick(); });
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this] { ComboBox3Change(); });
    connect(RESETALL_BUTTON, &QAbstractButton::clicked, this, [this] { RESETALL_BUTTONClick(); });
    connect(OK_BUTTON, &QAbstractButton::clicked, this, [this] { OK_BUTTONClick(); });
    connect(CANCEL_BUTTON, &QAbstractButton::clicked, this, [this] { CANCEL_BUTTONClick(); });

    // The button is hidden, but its click can still be triggered from code; isVisible then tells
    // whether the window itself is open.
    connect(Button_now, &QAbstractButton::clicked, this,
            [this] { emit checkNowClicked(isVisible()); });
    // The table holds QObject pointers because priorityButtons is a button group and not a widget.
    const std::pair<QObject*, const char*> named[] = {{ComboBox1, "ComboBox1"},
                                                      {grpPriority, "grpPriority"},
                                                      {priorityButtons, "priorityButtons"},
                                                      {Edit3, "Edit3"},
                                                      {openfolderbutton, "openfolderbutton"},
                                                      {Sound_complete, "Sound_complete"},
                                                      {update_check, "update_check"},
                                                      {ComboBox3, "ComboBox3"},
                                                      {Button_now, "Button_now"},
                                                      {RESETALL_BUTTON, "RESETALL_BUTTON"},
                                                      {OK_BUTTON, "OK_BUTTON"},
                                                      {CANCEL_BUTTON, "CANCEL_BUTTON"}};
    for (const auto& [control, name] : named) control->setObjectName(QLatin1String(name));

    FormCreate();
}

void Toption_form::setCheckNowBusy(bool busy) { Button_now->setEnabled(!busy); }

platform::IniFile Toption_form::ini() const { return platform::SetupIni(state_.DataFolder); }

// checkedId is -1 when no button is checked; that case reads as 0.
int Toption_form::priority() const { return std::max(0, priorityButtons->checkedId()); }

// An index outside 0..5, such as 9 from an edited setup file, falls back to 3, Normal. Without the
// check button(index) would return null.
void Toption_form::setPriority(int index) {
    if (index < 0 || index > 5) index = 3;
    priorityButtons->button(index)->setChecked(true);
}

void Toption_form::FormCreate() {
    // Filling the controls is not a change: nothing is written back.
    loading_ = true;
    // Each read names the default used when the key is missing.
    const platform::IniFile f = ini();
    const QString s = platform::kSetupSection;
    Edit3->setText(f.readString(s, kSoundFile, platform::DefaultSoundFile(state_.ProgramFolder)));
    setPriority(f.readInteger(s, kThreadMode, 3));
    Sound_complete->setChecked(f.readBool(s, kSound, true));
    update_check->setChecked(f.readBool(s, kUpdata, true));
    const int interval = f.readInteger(s, kAutoupdata, 1);
    // Only 0..2 are entries of this list; a stored 7 selects 1, Every Week.
    ComboBox3->setCurrentIndex(interval >= 0 && interval <= 2 ? interval : 1);
    // The toggled signal comes only when a check box really changes, so the dependent controls are
    // set here directly instead of relying on the handlers.
    Edit3->setEnabled(Sound_complete->isChecked());
    openfolderbutton->setEnabled(Sound_complete->isChecked());
    ComboBox3->setEnabled(update_check->isChecked());
    loading_ = false;
}

// The flag keeps the new index from being emitted as afterDoneChosen, which would send the caller
// its own value back. Values outside 0..5 go to the nearer end, so 8 becomes 5.
void Toption_form::setAfterDone(int action) {
    loading_ = true;
    ComboBox1->setCurrentIndex(std::clamp(action, 0, 5));
    loading_ = false;
}

// Must run before the user can change anything, as these values are all that Cancel has to go back
// to.
void Toption_form::FormActivate() {
    remembered_ = {ComboBox1->currentIndex(),
                   priority(),
                   Edit3->text(),
                   Sound_complete->isChecked(),
                   update_check->isChecked(),
                   ComboBox3->currentIndex()};
}

void Toption_form::showEvent(QShowEvent* e) {
    skin::SkinDialog::showEvent(e);
    FormActivate();
}

void Toption_form::ComboBox1Click() {
    if (!loading_) emit afterDoneChosen(ComboBox1->currentIndex());
}

void Toption_form::grpPriorityClick() {
    if (!loading_) ini().writeInteger(platform::kSetupSection, kThreadMode, priority());
}

// The box is read-only for typing, but setText also emits textChanged, so a chosen file, a reset
// and a cancel are all stored here.
void Toption_form::Edit3Change() {
    if (!loading_) ini().writeString(platform::kSetupSection, kSoundFile, Edit3->text());
}

void Toption_form::openfolderbuttonClick() {
    const QStringList files = dialogs_.openFiles(this, QStringLiteral("Open"),
                                                 QStringLiteral("Wave File *.wav|*.wav"), 1, false);
    // An empty list means nothing was chosen, and the old path stays. Otherwise setText leads to
    // Edit3Change, which stores the path.
    if (!files.isEmpty()) Edit3->setText(files.first());
}

// The enabled states follow the check box even while loading; only the write is held back.
void Toption_form::Sound_completeClick() {
    const bool on = Sound_complete->isChecked();
    Edit3->setEnabled(on);
    openfolderbutton->setEnabled(on);
    if (!loading_) ini().writeBool(platform::kSetupSection, kSound, on);
}

void Toption_form::update_checkClick() {
    ComboBox3->setEnabled(update_check->isChecked());
    if (!loading_) ini().writeBool(platform::kSetupSection, kUpdata, update_check->isChecked());
}

void Toption_form::ComboBox3Change() {
    if (!loading_)
        ini().writeInteger(platform::kSetupSection, kAutoupdata, ComboBox3->currentIndex());
}

// The setters run the normal handlers, so the defaults are stored at once and afterDoneChosen(0)
// is emitted if the action changes. The remembered values are not touched, so Cancel still takes
// back a reset.
void Toption_form::RESETALL_BUTTONClick() {
    ComboBox1->setCurrentIndex(0);
    Edit3->setText(platform::DefaultSoundFile(state_.ProgramFolder));
    setPriority(3);
    Sound_complete->setChecked(true);
}

void Toption_form::OK_BUTTONClick() { accept(); }

void Toption_form::CANCEL_BUTTONClick() {
    // loading_ stays false here on purpose of the undo: each control that differs from its
    // remembered value fires its handler, which writes the old value back. Controls already at
    // that value emit nothing. The local copy stays fixed while those handlers run.
    const Remembered r = remembered_;
    ComboBox1->setCurrentIndex(r.afterDone);
    setPriority(r.priority);
    Edit3->setText(r.sound);
    Sound_complete->setChecked(r.soundOn);
    update_check->setChecked(r.update);
    ComboBox3->setCurrentIndex(r.interval);
    reject();
}

// The "Option" window: the action after a conversion run, the encoder's thread priority,
// the completion sound and the automatic-update preference. Every change but the
// after-done action is stored at once in Setup.ini.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "ui/skin/skin.h"

struct AppState;
class QActionGroup;
class TForm1;

class Toption_form : public skin::SkinDialog {
    Q_OBJECT
  public:
    Toption_form(AppState& state, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // The main menu's "After Done" radio items (data() 0..5), kept in step with ComboBox1.
    void setAfterDoneGroup(QActionGroup* group) { afterDoneGroup_ = group; }

    // Reads the stored settings into the controls (done once at creation).
    void FormCreate();
    // Remembers the six values Cancel puts back and shows the current after-done choice.
    void FormActivate();

    void ComboBox1Click();
    void grpPriorityClick();
    void Edit3Change();
    void openfolderbuttonClick();
    void Sound_completeClick();
    void update_checkClick();
    void ComboBox3Change();
    void RESETALL_BUTTONClick();
    void OK_BUTTONClick();
    void CANCEL_BUTTONClick();

    int priority() const;  // 0 idle .. 5 highest
    bool playSound() const { return Sound_complete->isChecked(); }
    QString soundFile() const { return Edit3->text(); }

    QComboBox* ComboBox1 = nullptr;
    QGroupBox* grpPriority = nullptr;
    QButtonGroup* priorityButtons = nullptr;
    QLineEdit* Edit3 = nullptr;
    skin::ImageButton* openfolderbutton = nullptr;
    QCheckBox* Sound_complete = nullptr;
    QCheckBox* update_check = nullptr;
    QComboBox* ComboBox3 = nullptr;
    skin::ImageButton* Button_now = nullptr;
    skin::ImageButton* RESETALL_BUTTON = nullptr;
    skin::ImageButton* OK_BUTTON = nullptr;
    skin::ImageButton* CANCEL_BUTTON = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    struct Remembered {
        int afterDone = 2;
        int priority = 3;
        QString sound;
        bool soundOn = true;
        bool update = true;
        int interval = 1;
    };

    platform::IniFile ini() const;
    void setPriority(int index);

    AppState& state_;
    platform::Dialogs& dialogs_;
    QActionGroup* afterDoneGroup_ = nullptr;
    Remembered remembered_;
    bool loading_ = false;
};

// The main window's options window, created on first use as its child and kept for the life
// of the program, hooked to the "After Done" menu.
Toption_form& OptionWindow(TForm1& form);
// Centres the options window on the screen and shows it modally.
void ShowOptionWindow(TForm1& form);

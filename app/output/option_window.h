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

class Toption_form : public skin::SkinDialog {
    Q_OBJECT
  public:
    Toption_form(AppState& state, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // The action after a run, 0..5 as the main menu's "After Done" items: shown in ComboBox1
    // without telling it back. A choice in ComboBox1 is told by afterDoneChosen.
    void setAfterDone(int action);
    int afterDone() const { return ComboBox1->currentIndex(); }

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

    // The check-now button waits while a check runs; it stays hidden as shipped.
    void setCheckNowBusy(bool busy);

  signals:
    void afterDoneChosen(int action);
    // "Check Now"; `interactive` while the window is open (the check then also says when
    // there is nothing new).
    void checkNowClicked(bool interactive);

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    // The controls, known by their names (the object names too). Only this window touches
    // them.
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
    Remembered remembered_;
    bool loading_ = false;
};

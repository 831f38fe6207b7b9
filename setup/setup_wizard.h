// The installer's wizard: eight pages on one white window, from the welcome page through
// the licence, the folder, the menu group and the tasks to the install and the finish.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <memory>

#include "platform/dialogs.h"
#include "setup/install_run.h"

class TSetupWizard : public QWidget {
    Q_OBJECT
  public:
    TSetupWizard(platform::Dialogs& dialogs, const install::Payload& payload,
                 QWidget* parent = nullptr);
    ~TSetupWizard() override;

    int page() const { return pages_->currentIndex(); }
    QString folderText() const { return Edit1->text(); }
    void setFolderText(const QString& folder) { Edit1->setText(folder); }
    // The installation folder of the last install, with a trailing "/".
    QString installedFolder() const;

    // Whether the install is made as the system's administrator (decided at start).
    void setAdministrator(bool on) { administrator_ = on; }

    // The buttons' handlers, by page.
    void NextClick();
    void BackClick();
    void CancelClick();
    void BrowseClick();
    void InstallClick();
    void FinishClick();

  signals:
    // The wizard has ended: finished, or left through the exit question.
    void ended();
    void pageShown(int index);
    // Page 7 was reached.
    void installed();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void BuildPages();
    void ShowPage(int index);
    bool AskExit();
    void ProposeFolder();
    void FillStartMenuList();
    void UpdateFreeSpace();
    void CopyChoices();
    void WriteNextFile();
    void ExtractionFailed(const QString& why);
    void FinishInstall();
    void EndWizard();

    platform::Dialogs& dialogs_;
    const install::Payload& payload_;
    std::unique_ptr<install::InstallRun> run_;
    bool administrator_;
    bool retriedInDocuments_ = false;
    bool asking_ = false;
    bool ended_ = false;

    QStackedWidget* pages_ = nullptr;
    QRadioButton* acceptRadio_ = nullptr;
    QRadioButton* declineRadio_ = nullptr;
    QPushButton* licenceNext_ = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* freeSpace_ = nullptr;
    QLineEdit* Edit2 = nullptr;
    QListWidget* groups_ = nullptr;
    QCheckBox* noShortcuts_ = nullptr;
    QCheckBox* desktopIcon_ = nullptr;
    QLabel* readyFolder_ = nullptr;
    QLabel* readyGroup_ = nullptr;
    QLabel* readyTasks_ = nullptr;
    QLabel* readyIcons_ = nullptr;
    QLabel* readyDesktop_ = nullptr;
    QLabel* currentFile_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QCheckBox* launch_ = nullptr;
    QCheckBox* visit_ = nullptr;
};

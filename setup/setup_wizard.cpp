/*
 * Shows the installer's eight pages in a stack and drives one InstallRun from them. Next and Back
 * move through pages 0 to 5, and InstallClick() turns the fields into choices and starts the run.
 * WriteNextFile() then writes one file per timer event, so the window stays responsive, until
 * FinishInstall() opens the last page. run_, asking_ and ended_ decide whether a pending timer may
 * still act. Closing and cancelling both lead to EndWizard(), which announces the end once.
 */
#include "setup/setup_wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include "platform/folders.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "setup/install_layout.h"
#include "setup/wizard_look.h"

#ifndef STAMPORA_VERSION
// Used only when the build does not define the version itself.
#define STAMPORA_VERSION "5.2"
#endif

namespace {

using install::Button;
using install::Text;

const QString kExitQuestion = QStringLiteral(
    "Exit Setup is not complete,If you exit now, the program will not be installed.\rYou may "
    "run setup again another time to complete the installation.\rExit Setup?");

// The label is 8 pixels taller than its font, leaving room for descenders.
QLabel* Bold(const QString& text, QWidget* parent, int x, int y, int w, int px) {
    QLabel* l = Text(text, parent, x, y, w, px + 8);
    l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(px));
    return l;
}

// The rule above the buttons at the bottom of every page.
void BottomRule(QWidget* page) {
    // Sits just above the button row, which starts at y 326.
    auto* rule = new QFrame(page);
    rule->setGeometry(0, 314, 496, 1);
    rule->setStyleSheet(QStringLiteral("background: #d5d9df;"));
}

// Passes false on purpose: the fallback is the documents folder even for an administrator.
QString DocumentsCompanyFolder() {
    return install::ProposedFolder(false, platform::DocumentsFolder());
}

}  // namespace

// Administrator rights are looked up once, here. The pages have to be built before the first
// ShowPage().
TSetupWizard::TSetupWizard(platform::Dialogs& dialogs, const install::Payload& payload,
                           QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      payload_(payload),
      administrator_(install::IsAdministrator()) {
    setWindowTitle(install::kProductName);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The pages place their controls at fixed coordinates for exactly this size, so the window can
    // not be resized.
    setFixedSize(496, 362);
    setStyleSheet(install::WizardStyleSheet());
    pages_ = new QStackedWidget(this);
    pages_->setGeometry(0, 0, 496, 362);
    BuildPages();
    ShowPage(0);
}

TSetupWizard::~TSetupWizard() = default;

// Empty before an install starts, after one has failed, and again once the wizard has ended,
// because the run is dropped then.
QString TSetupWizard::installedFolder() const { return run_ ? run_->folder() : QString(); }

void TSetupWizard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

// A page's number is its position in the stack, so the blocks below have to stay in this order:
// ShowPage(), NextClick() and the checks for pages 6 and 7 rely on it.
void TSetupWizard::BuildPages() {
    // Makes a page with the title band and adds it to the stack at once; the welcome and finish
    // pages have no band and add themselves.
    const auto inner = [this](const QString& title, const QString& subtitle) {
        auto* page = new QWidget;
        new install::HeaderBand(title, subtitle, page);
        BottomRule(page);
        pages_->addWidget(page);
        return page;
    };
    // Connects Back and Cancel itself but leaves the main button to the caller, as its action
    // differs by page. Returns null when next is empty.
    const auto buttons = [this](QWidget* page, bool back, const QString& next, bool cancel) {
        QPushButton* nextButton = nullptr;
        if (back)
            connect(Button(QStringLiteral("< Back"), page, 214, 326), &QPushButton::clicked, this,
                    &TSetupWizard::BackClick);
        if (!next.isEmpty()) {
            nextButton = Button(next, page, 306, 326, true);
            nextButton->setDefault(true);
        }
        if (cancel)
            connect(Button(QStringLiteral("Cancel"), page, 398, 326), &QPushButton::clicked, this,
                    &TSetupWizard::CancelClick);
        return nextButton;
    };

    // 0: welcome.
    {
        auto* page = new QWidget;
        new install::SidePicture(page);
        BottomRule(page);
        Bold(QStringLiteral("Welcome to the Tirel Stampora Pro"), page, 180, 24, 300, 16);
        Bold(QStringLiteral("Setup Wizard"), page, 180, 48, 300, 16);
        Text(QStringLiteral("This will install Tirel Stampora Pro " STAMPORA_VERSION
                            " on your computer."),
             page, 180, 96, 300);
        Text(QStringLiteral("Click Next to continue,or Cancel to exit Setup."), page, 180, 126,
             300);
        pages_->addWidget(page);
        // No Back button here, as this is the first page.
        connect(buttons(page, false, QStringLiteral("Next >"), true), &QPushButton::clicked, this,
                &TSetupWizard::NextClick);
    }
    // 1: licence agreement.
    {
        QWidget* page = inner(QStringLiteral("License Agreement"),
                              QStringLiteral("Please read the following important information "
                                             "before continuing."));
        Text(QStringLiteral("Please read the following License Agreement. You must accept the "
                            "terms of this"),
             page, 24, 68, 460);
        Text(QStringLiteral("agreement before continuing with the installation."), page, 24, 86,
             460);
        auto* agreement = new QPlainTextEdit(page);
        agreement->setReadOnly(true);
        agreement->setGeometry(24, 110, 448, 146);
        QFile text(QStringLiteral(":/setup/license.txt"));
        // If the text can not be opened the box stays empty and the page still works.
        if (text.open(QIODevice::ReadOnly))
            agreement->setPlainText(QString::fromUtf8(text.readAll()));
        acceptRadio_ = new QRadioButton(QStringLiteral("I accept the agreement"), page);
        acceptRadio_->setGeometry(24, 264, 300, 20);
        declineRadio_ = new QRadioButton(QStringLiteral("I do not accept the agreement"), page);
        declineRadio_->setGeometry(24, 286, 300, 20);
        // Both buttons share a parent, so Qt keeps just one of them checked; choosing this one
        // again switches the other off and with it Next.
        declineRadio_->setChecked(true);
        licenceNext_ = buttons(page, true, QStringLiteral("Next >"), true);
        // Set by hand, because the connection below reacts only to later changes of the choice.
        licenceNext_->setEnabled(false);
        connect(acceptRadio_, &QRadioButton::toggled, licenceNext_, &QPushButton::setEnabled);
        connect(licenceNext_, &QPushButton::clicked, this, &TSetupWizard::NextClick);
    }
    // 2: destination.
    {
        QWidget* page = inner(QStringLiteral("Select Destination Location"),
                              QStringLiteral("Where should Tirel Stampora Pro be install?"));
        Text(QStringLiteral("Setup will install Tirel Stampora Pro into the following folder."),
             page, 24, 76, 460);
        Text(QStringLiteral("To continue,click Next,If you would like to select a different "
                            "folder,click Browse."),
             page, 24, 106, 460);
        Edit1 = new QLineEdit(page);
        Edit1->setGeometry(24, 134, 356, 26);
        connect(Button(QStringLiteral("Browse..."), page, 390, 134), &QPushButton::clicked, this,
                &TSetupWizard::BrowseClick);
        Text(QStringLiteral("The program requires at least 21 MB of disk space."), page, 24, 262,
             460);
        freeSpace_ = Text(QString(), page, 24, 282, 460);
        // Covers typing, Browse and folders set by the code alike.
        connect(Edit1, &QLineEdit::textChanged, this, &TSetupWizard::UpdateFreeSpace);
        connect(buttons(page, true, QStringLiteral("Next >"), true), &QPushButton::clicked, this,
                &TSetupWizard::NextClick);
    }
    // 3: Start Menu.
    {
        QWidget* page = inner(QStringLiteral("Choose Start Menu Folder"),
                              QStringLiteral("Choose a Start Menu folder for the Tirel Stampora "
                                             "Pro shortcuts."));
        Text(QStringLiteral("Select the Start Menu folder in which you would like to create the "
                            "program's shortcuts. You"),
             page, 24, 68, 460);
        Text(QStringLiteral("can also enter a name to create a new folder."), page, 24, 86, 460);
        // The default names a folder within a folder; both levels are made when the install
        // finishes.
        Edit2 = new QLineEdit(install::kStartMenuDefault, page);
        Edit2->setGeometry(24, 110, 448, 26);
        groups_ = new QListWidget(page);
        groups_->setGeometry(24, 142, 448, 134);
        noShortcuts_ = new QCheckBox(QStringLiteral("Do not create shortcuts"), page);
        noShortcuts_->setGeometry(24, 286, 300, 20);
        // Picking "Games" gives "Games/Tirel Stampora Pro", so the shortcuts get a folder of their
        // own inside the chosen one.
        connect(groups_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            Edit2->setText(item->text() + '/' + install::kProductName);
        });
        // The text is only greyed out, not cleared, so unticking the box brings the earlier choice
        // back.
        connect(noShortcuts_, &QCheckBox::toggled, this, [this](bool on) {
            groups_->setEnabled(!on);
            Edit2->setEnabled(!on);
        });
        connect(buttons(page, true, QStringLiteral("Next >"), true), &QPushButton::clicked, this,
                &TSetupWizard::NextClick);
    }
    // 4: tasks.
    {
        QWidget* page = inner(QStringLiteral("Select Additional Tasks"),
                              QStringLiteral("which additional tasks should be performed?"));
        Text(QStringLiteral("Select the additional tasks you would like setup to perform while "
                            "installing Tirel Stampora Pro,"),
             page, 24, 76, 460);
        Text(QStringLiteral("then click Next."), page, 24, 94, 460);
        Bold(QStringLiteral("Additional icons:"), page, 24, 130, 300, 12);
        desktopIcon_ = new QCheckBox(QStringLiteral("Create a desktop icon"), page);
        desktopIcon_->setGeometry(40, 156, 300, 20);
        // The tasks page is only a proposal: the state of this box is read again when the summary
        // is filled and when the install starts.
        desktopIcon_->setChecked(true);
        connect(buttons(page, true, QStringLiteral("Next >"), true), &QPushButton::clicked, this,
                &TSetupWizard::NextClick);
    }
    // 5: ready.
    {
        QWidget* page = inner(QStringLiteral("Ready to install"),
                              QStringLiteral("Setup now ready to begin installing Tirel Stampora "
                                             "Pro on your computer."));
        Text(QStringLiteral("Click install to continue with the installation,or click Back if "
                            "you want to review or"),
             page, 24, 68, 460);
        Text(QStringLiteral("change any settings."), page, 24, 86, 460);
        auto* box = new QFrame(page);
        box->setGeometry(24, 112, 448, 190);
        box->setObjectName(QStringLiteral("summary"));
        box->setStyleSheet(QStringLiteral(
            "#summary { background: #f7f8fa; border: 1px solid #d5d9df; border-radius: 4px; }"));
        Bold(QStringLiteral("Destination location:"), box, 12, 10, 420, 12);
        // The two value labels stay empty until CopyChoices() fills them on the way to this page.
        readyFolder_ = Text(QString(), box, 28, 30, 410);
        Bold(QStringLiteral("Start Menu folder:"), box, 12, 58, 420, 12);
        readyGroup_ = Text(QString(), box, 28, 78, 410);
        // These three labels are kept as members because they are hidden together when no desktop
        // icon is wanted.
        readyTasks_ = Bold(QStringLiteral("Additional tasks:"), box, 12, 106, 420, 12);
        readyIcons_ = Text(QStringLiteral("Additional icons:"), box, 28, 126, 410);
        readyDesktop_ = Text(QStringLiteral("Create a desktop icon"), box, 44, 146, 390);
        // Goes to InstallClick() instead of NextClick(), which does nothing on this page.
        QPushButton* install = buttons(page, true, QStringLiteral("Install"), true);
        connect(install, &QPushButton::clicked, this, &TSetupWizard::InstallClick);
    }
    // 6: installing.
    {
        QWidget* page = inner(QStringLiteral("Installing"),
                              QStringLiteral("Please wait while Setup installs Tirel Stampora Pro "
                                             "on your Computer."));
        Text(QStringLiteral("Extracting files..."), page, 24, 84, 460);
        currentFile_ = Text(QString(), page, 24, 108, 448);
        currentFile_->setStyleSheet(QStringLiteral("color: #4a5260;"));
        progress_ = new QProgressBar(page);
        progress_->setGeometry(24, 134, 448, 20);
        progress_->setTextVisible(false);
        // Only Cancel is offered here: the run moves the wizard on by itself, and there is no way
        // back while files are being written.
        buttons(page, false, QString(), true);
    }
    // 7: finish.
    {
        auto* page = new QWidget;
        new install::SidePicture(page);
        BottomRule(page);
        Bold(QStringLiteral("Completing the Tirel Stampora Pro "), page, 180, 24, 300, 16);
        Bold(QStringLiteral("Setup Wizard."), page, 180, 48, 300, 16);
        Text(QStringLiteral("Setup has finished installing Tirel Stampora Pro on your "), page, 180,
             96, 310);
        Text(QStringLiteral("computer.The application may be launched by selecting the"), page, 180,
             114, 310);
        Text(QStringLiteral("installed icon."), page, 180, 132, 310);
        Text(QStringLiteral("Click Finish to exit Setup"), page, 180, 162, 310);
        launch_ = new QCheckBox(QStringLiteral("Launch Tirel Stampora Pro"), page);
        launch_->setGeometry(180, 200, 300, 20);
        launch_->setChecked(true);
        visit_ = new QCheckBox(QStringLiteral("Visit product page"), page);
        visit_->setGeometry(180, 224, 300, 20);
        visit_->setChecked(true);
        QPushButton* finish = buttons(page, false, QStringLiteral("Finish"), false);
        // Moved to the place of Cancel, which this page does not have.
        finish->move(398, 326);
        connect(finish, &QPushButton::clicked, this, &TSetupWizard::FinishClick);
        pages_->addWidget(page);
    }
}

// Switches first, since the search for the default button looks in the current page. The signal
// comes last, when the page is already up.
void TSetupWizard::ShowPage(int index) {
    pages_->setCurrentIndex(index);
    // Enter moves on: the page's own primary button takes it.
    for (QPushButton* b : pages_->currentWidget()->findChildren<QPushButton*>())
        if (b->isDefault()) b->setFocus();
    emit pageShown(index);
}

// Leaving a page does that page's work first, so the next one appears with its fields filled.
// Pages from 5 on are left by other methods.
void TSetupWizard::NextClick() {
    switch (page()) {
        case 0:
            ShowPage(1);
            break;
        case 1:
            // Next is disabled without acceptance; this check holds even if the slot is called
            // directly.
            if (!acceptRadio_->isChecked()) return;
            // Shows page 2 itself.
            ProposeFolder();
            break;
        case 2:
            FillStartMenuList();
            ShowPage(3);
            break;
        case 3:
            ShowPage(4);
            break;
        case 4:
            CopyChoices();
            ShowPage(5);
            break;
        default:
            break;
    }
}

// The upper bound keeps the installing and finish pages from being left backwards.
void TSetupWizard::BackClick() {
    if (page() > 0 && page() <= 5) ShowPage(page() - 1);
}

// Runs on each pass forward from the licence page, so a folder typed earlier is replaced by the
// proposal.
void TSetupWizard::ProposeFolder() {
    Edit1->setText(install::ProposedFolder(administrator_, platform::DocumentsFolder()));
    ShowPage(2);
    // Needed although the field is connected: setting the same text again sends no change signal,
    // and the free space may have changed meanwhile.
    UpdateFreeSpace();
}

void TSetupWizard::UpdateFreeSpace() { freeSpace_->setText(install::FreeSpaceLine(Edit1->text())); }

void TSetupWizard::BrowseClick() {
    const QString chosen =
        dialogs_.folder(this, QStringLiteral("Select Destination Location"), Edit1->text());
    // An empty answer leaves the folder as it was.
    if (!chosen.isEmpty()) Edit1->setText(chosen);
}

void TSetupWizard::FillStartMenuList() {
    // Cleared first, since the page can be reached more than once and the names would pile up.
    groups_->clear();
    groups_->addItems(install::StartMenuFolders(install::ApplicationsFolder()));
}

// Only fills the summary. InstallClick() reads the input fields again, so the labels do not decide
// what is installed.
void TSetupWizard::CopyChoices() {
    readyFolder_->setText(Edit1->text());
    // An empty line tells the user that no menu group will be made.
    readyGroup_->setText(noShortcuts_->isChecked() ? QString() : Edit2->text());
    const bool icon = desktopIcon_->isChecked();
    readyTasks_->setVisible(icon);
    readyIcons_->setVisible(icon);
    readyDesktop_->setVisible(icon);
}

// The message box runs its own event loop, in which timers still fire. asking_ makes
// WriteNextFile() return during that time, so no file is written behind the question.
bool TSetupWizard::AskExit() {
    asking_ = true;
    const bool yes = dialogs_.message(this, kExitQuestion,
                                      page() == 6 ? QStringLiteral("Tips") : QStringLiteral("Tip"),
                                      platform::MsgButtons::YesNo,
                                      platform::MsgIcon::Question) == platform::MsgResult::Yes;
    asking_ = false;
    return yes;
}

// Ends the wizard on Yes. On No during an install the writing has to be started again, because the
// timer that fired under the question returned without setting a new one.
void TSetupWizard::CancelClick() {
    if (AskExit()) {
        EndWizard();
    } else if (page() == 6 && run_) {
        // The files went on being written only in the question's absence: carry on.
        QTimer::singleShot(0, this, &TSetupWizard::WriteNextFile);
    }
}

// On the finish page, or once ended, the window closes without a question. Otherwise the event is
// refused and treated as Cancel, so that only a Yes ends the wizard.
void TSetupWizard::closeEvent(QCloseEvent* e) {
    if (ended_ || page() == 7) {
        e->accept();
        if (!ended_) EndWizard();
        return;
    }
    e->ignore();
    CancelClick();
}

// May be reached from several paths; the flag makes sure that ended is sent once. It is set before
// anything else, so a timer still pending finds it and returns.
void TSetupWizard::EndWizard() {
    if (ended_) return;
    ended_ = true;
    run_.reset();
    hide();
    emit ended();
}

// Also called by ExtractionFailed() for a second try, so it takes everything from the fields and
// builds a new run that begins at the first file.
void TSetupWizard::InstallClick() {
    install::InstallChoices choices;
    choices.chosen = Edit1->text();
    choices.group = Edit2->text();
    choices.noShortcuts = noShortcuts_->isChecked();
    choices.desktopIcon = desktopIcon_->isChecked();
    choices.productPage = platform::kDefaultProductPage;
    run_ = std::make_unique<install::InstallRun>(payload_, choices);
    // Tried before page 6 is shown, so a folder that can not be made leads back to the destination
    // page without the progress page flashing up.
    if (!run_->makeFolder()) {
        run_.reset();
        dialogs_.message(this,
                         QStringLiteral("Create folder failed ! \rPlease check your system "
                                        "privileges,if you don't convinced that,you can setup to "
                                        "recommended directory."),
                         QStringLiteral("Tips"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
        ShowPage(2);
        // The text changes only for ordinary users; an administrator finds the folder just entered
        // and can correct it.
        if (!administrator_) Edit1->setText(DocumentsCompanyFolder());
        return;
    }
    ShowPage(6);
    // The range starts at 1 to match file numbers, and max() keeps it valid for an empty payload.
    // With 40 files the bar is full at 40.
    progress_->setRange(1, std::max(1, run_->total()));
    progress_->setValue(1);
    QString why;
    if (!run_->makeSubfolders(&why)) {
        // Nothing can be written without its folders: the install stops here.
        dialogs_.message(this, why, QStringLiteral("Tips"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
        return;
    }
    // A zero timer returns to the event loop first, so the page is drawn before the first file is
    // written.
    QTimer::singleShot(0, this, &TSetupWizard::WriteNextFile);
}

// Each call writes one file and then either asks for the next call, finishes or reports the
// failure; no loop holds up the window.
void TSetupWizard::WriteNextFile() {
    // While the exit question is up the install waits for its answer.
    if (!run_ || asking_ || ended_) return;
    QString why;
    if (!run_->writeNext(&why)) {
        ExtractionFailed(why);
        return;
    }
    // writeNext() has already moved on, so written() is now the number of the file just written.
    currentFile_->setText(run_->target(run_->written()));
    progress_->setValue(run_->written());
    if (run_->allWritten())
        FinishInstall();
    else
        QTimer::singleShot(0, this, &TSetupWizard::WriteNextFile);
}

// The run is dropped first, so a timer still pending finds none and returns.
void TSetupWizard::ExtractionFailed(const QString& why) {
    run_.reset();
    const QString documents = DocumentsCompanyFolder();
    // An administrator gets one more try in the documents folder, never more.
    if (administrator_ && !retriedInDocuments_) {
        retriedInDocuments_ = true;
        // InstallClick() reads the folder from this field, so it has to be set before the call.
        // The summary label is changed along with it to stay in agreement.
        Edit1->setText(documents);
        readyFolder_->setText(documents);
        InstallClick();
        return;
    }
    // Reached by ordinary users at the first failure and by an administrator at the second. The
    // reason from writeNext() is put at the end of the text.
    dialogs_.message(
        this,
        QStringLiteral("An installation error has occurred. This may be caused by\rcorrupted/"
                       "damaged setup file, or insufficient privileges.\rSoftware will auto "
                       "choosing another installation directory\rto continue.\r\rIf you still "
                       "would like to install to original folder,\rplease ensure you run the "
                       "installer with administrator\rprivileges (right click and select Run as "
                       "administrator).\r\r") +
            why,
        QStringLiteral("Tips"), platform::MsgButtons::Ok, platform::MsgIcon::Error);
    // Back at the destination page with the documents folder filled in; the user goes forward
    // again from there, nothing is installed until Install is pressed.
    ShowPage(2);
    Edit1->setText(documents);
}

// Problems reported by finish() are shown one by one but do not undo the install: the files are
// written, so the finish page follows in either case. run_ is kept, because FinishClick() needs
// its folder.
void TSetupWizard::FinishInstall() {
    for (const QString& problem : run_->finish())
        dialogs_.message(this, problem, QStringLiteral("Tips"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
    ShowPage(7);
    emit installed();
}

// Hides the window before opening anything, so the page and the program do not appear behind it.
void TSetupWizard::FinishClick() {
    hide();
    if (visit_->isChecked()) platform::ShellOpen(platform::kDefaultProductPage);
    if (launch_->isChecked() && run_) {
        const QString program = run_->folder() + install::kMainProgram;
        // Starts the program detached, so it goes on after the installer quits, with the
        // installation folder as its working folder. The message has no parent, since the wizard
        // is already hidden.
        if (!QProcess::startDetached(program, {}, run_->folder()))
            dialogs_.message(nullptr, QStringLiteral("Can not start ") + program,
                             QStringLiteral("Tips"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning);
    }
    // Has to come last: it drops run_, which the launch above reads, and its signal ends the
    // application.
    EndWizard();
}

/*
 * Builds the main window and its dialogs and joins them by signals, so that none of them has to
 * open another itself. The after-done choice starts from the run's value and then passes both ways
 * between the menu and the options window.
 */
#include "main/program_windows.h"

#include "core/app_state.h"
#include "main/conversion_run.h"

namespace {
void ShowModal(QDialog& window) {
    skin::CentreOnScreen(&window);
    window.exec();
}
}  // namespace

// Main is declared first and so built first; the others take its address as their parent.
ProgramWindows::ProgramWindows(AppState& state, platform::Dialogs& dialogs)
    : Main(state, dialogs),
      Options(state, dialogs, &Main),
      About(state, &Main),
      Updates(dialogs, state.ProgramFolder, state.DataFolder, &Main) {
    for (QDialog* w : {static_cast<QDialog*>(&Options), static_cast<QDialog*>(&About)})
        w->setWindowFlag(Qt::Dialog);
    QObject::connect(&Main, &TForm1::optionsRequested, &Options, [this] { ShowModal(Options); });
    QObject::connect(&Main, &TForm1::aboutRequested, &About, [this] { ShowModal(About); });

    ConversionRun& run = *Main.conversionRun();
    run.setOptionWindow(&Options);
    // Set before the connections below, so this first value is not sent back to the main window.
    Options.setAfterDone(run.afterDone());
    QObject::connect(&Main, &TForm1::afterDoneChosen, &Options, &Toption_form::setAfterDone);
    QObject::connect(&Options, &Toption_form::afterDoneChosen, &Main, &TForm1::setAfterDone);

    // The menu command always answers, even when there is nothing new. A staging server
    // named in STAMPORA_UPDATE_URL shows it.
    QObject::connect(&Main, &TForm1::updateCheckRequested, &Updates,
                     [this] { Updates.Button_nowClick(true); });
    AttachCheckNow(Updates, Options);
    Main.setCheckUpdateShown(!qEnvironmentVariableIsEmpty("STAMPORA_UPDATE_URL"));
}

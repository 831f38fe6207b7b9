// StamporaSetup: installs Tirel Stampora Pro from the files it carries inside itself.
#include <QApplication>

#include "platform/dialogs.h"
#include "setup/setup_wizard.h"
#include "ui/skin/artwork.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Setup"));
    QApplication::setWindowIcon(skin::ProgramIcon());
    platform::QtDialogs dialogs;
    const install::Payload& payload = install::Payload::Linked();
    // Linked() gives an empty payload both when no block is linked in and when its table can not
    // be read, so either case ends here, before a window appears.
    if (payload.count() == 0) {
        static_cast<platform::Dialogs&>(dialogs).message(
            nullptr,
            QStringLiteral("An installation error has occurred. This setup file carries no "
                           "files to install: it is damaged."),
            QStringLiteral("Tips"), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return 1;
    }
    // The wizard works through dialogs, which is declared earlier and so is destroyed after it.
    TSetupWizard wizard(dialogs, payload);
    // Connected before show(), so no end of the wizard is missed.
    QObject::connect(&wizard, &TSetupWizard::ended, &app, &QApplication::quit);
    wizard.show();
    return QApplication::exec();
}

// purge00000: removes an installation of Tirel Stampora Pro, as recorded beside it.
#include <QApplication>

#include "platform/dialogs.h"
#include "uninstall/purge_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stampora Pro Uninstall"));
    platform::QtDialogs dialogs;
    TPurgeForm form(dialogs, QApplication::applicationFilePath());
    if (form.aborted()) return 1;
    QObject::connect(&form, &TPurgeForm::finished, &app, &QApplication::quit);
    form.show();
    return QApplication::exec();
}

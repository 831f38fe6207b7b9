// Upgrade: puts the downloaded files of an update in place beside itself and starts the main
// program again. It has no window; only a failure is shown.
#include <QApplication>
#include <QTimer>

#include "platform/dialogs.h"
#include "upgrade/apply.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Upgrade"));
    platform::QtDialogs dialogs;
    upgrade::Applier applier(dialogs, QApplication::applicationDirPath());
    int status = 0;
    QObject::connect(&applier, &upgrade::Applier::finished, &app, [&](bool ok) {
        status = ok ? 0 : 1;
        QApplication::quit();
    });
    QTimer::singleShot(0, &applier, &upgrade::Applier::run);
    QApplication::exec();
    return status;
}

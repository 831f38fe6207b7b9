// Stampora: start-up.
#include <QApplication>
#include <QMessageBox>

#include "main/app_state.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stampora Pro"));
    AppState state;
    state.ProgramFolder = platform::ProgramFolder();
    if (!LoadMediaLibrary(state.ProgramFolder + "Data/", state.Media)) {
        QMessageBox::information(nullptr, QStringLiteral("Tips"),
                                 QStringLiteral("Can not find required files, please reinstall!"));
        return 0;
    }
    return 0;
}

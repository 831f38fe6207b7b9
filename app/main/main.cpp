// Stampora: start-up, and the composition root. One program per user; the media libraries
// from Data/; the state and the media components; the program's windows, made once and
// handed to who needs them; the splash; then the message loop.
#include <QApplication>
#include <QFileInfo>
#include <QMetaObject>

#include "core/app_state.h"
#include "core/diagnostic_log.h"
#include "core/probe.h"
#include "editors/image_editor.h"
#include "editors/shape_editor.h"
#include "editors/text_editor.h"
#include "main/main_log.h"
#include "main/main_window.h"
#include "main/preview.h"
#include "main/program_windows.h"
#include "main/splash.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stampora Pro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Stampora Pro"));

    // Files named on the command line are added as if dropped on the window; a second start
    // hands them to the running window, brings it forward and ends without a word.
    QStringList names = QApplication::arguments().mid(1);
    for (QString& n : names) n = QFileInfo(n).absoluteFilePath();
    platform::SingleInstance guard;
    if (!guard.acquire(names)) return 0;
    platform::EndOnTerminationSignals();

    platform::QtDialogs boxes;
    boxes.setLook(skin::DialogPalette(), skin::DialogStyleSheet());
    // Every message box is written to the diagnostic log as well.
    platform::LoggedDialogs dialogs(boxes);
    AppState state;
    state.ProgramFolder = platform::ProgramFolder();
    state.DataFolder = platform::DataFolder(state.ProgramFolder);
    const bool mediaLoaded =
        LoadMediaLibrary(state.ProgramFolder + QStringLiteral("Data/"), state.Media);
    // From here on the program's messages, FFmpeg's warnings among them, are kept.
    DiagnosticLog diagnostics(state.DataFolder, state.Media);
    qCInfo(lcMain) << "Started from" << state.ProgramFolder;
    if (!mediaLoaded) {
        qCCritical(lcMain) << "The media libraries could not be loaded from"
                           << state.ProgramFolder + QStringLiteral("Data/");
        static_cast<platform::Dialogs&>(dialogs).message(
            nullptr, QStringLiteral("Can not find required files, please reinstall!"),
            QStringLiteral("Tips"));
        return 1;
    }
    state.FFDecoder = state.Media.decoder();
    state.FFPlayer = state.Media.player();
    state.FFEncoder = state.Media.encoder();

    auto windows = std::make_unique<ProgramWindows>(state, dialogs);
    TForm1* form = &windows->Main;
    form->ListenToLaterStarts(guard);
    // A closed main window ends the program, also when it closes from the tray while the
    // output window's run holds a loop of its own.
    QObject::connect(form, &TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The watermark editors, made once: each keeps what the user set until the program ends.
    const EditorContext editors{
        state.Document,
        dialogs,
        state.ProgramFolder,
        state.DataFolder,
        state.Media,
        [&state]() -> std::optional<EditedVideo> {
            const int i = state.CurrentIndex;
            if (i < 0 || i >= int(state.VideoList.size()) || !state.VideoList[size_t(i)])
                return std::nullopt;
            const TList_item& item = *state.VideoList[size_t(i)];
            return EditedVideo{item.SourcePath, item.Duration,
                               MakeVideoContext(item, QDateTime::currentDateTime())};
        },
        [&state] { return state.Closing; },
    };
    form->preview()->setEditor(Preview::Editor::Text, new TADD_TEXT_Form(editors, form));
    form->preview()->setEditor(Preview::Editor::Image, new TADD_IMAGE_FORM(editors, form));
    form->preview()->setEditor(Preview::Editor::Shape, new TADD_SIGN_FORM(editors, form));

    {
        TLOGO_FLASH splash;
        splash.move(0, 0);
        skin::CentreOnScreen(&splash);
        splash.exec();
    }

    form->show();
    if (!names.isEmpty()) {
        // Once the loop runs: the window is up before the files are read.
        QMetaObject::invokeMethod(
            form, [form, names] { form->AddVideoFiles(names, AddWay::Drop); },
            Qt::QueuedConnection);
    }
    const int rc = QApplication::exec();
    windows.reset();
    return rc;
}

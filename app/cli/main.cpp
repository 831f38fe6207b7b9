// stampora-cli: a headless front end to the same engine as the main program.
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "cli/commands.h"

namespace {

int usage() {
    std::fputs(
        "usage: stampora-cli probe FILE...\n"
        "       stampora-cli render --template T.json --time US (--size WxH [--color #RRGGBB] | "
        "--frame PICTURE) -o OUT.png\n"
        "       stampora-cli options [output settings] [--template T.json] FILE...\n"
        "       stampora-cli burn [output settings] [--template T.json] FILE...\n",
        stderr);
    return 2;
}

// Layers (text above all) need fonts and so a GUI application, but never a display. Without
// layers the plain core application starts and ends faster: no platform plugin, no fonts.
bool needsLayers(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (i == 1 && a == "render") return true;
        if (a == "--template" || a.startsWith("--template=")) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (needsLayers(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments();
    if (args.size() < 2) return usage();
    const QString command = args.at(1);
    const QStringList rest = args.mid(2);
    if (command == "probe") return cli::RunProbe(rest);
    if (command == "render") return cli::RunRender(rest);
    if (command == "options") return cli::RunOptions(rest);
    if (command == "burn") return cli::RunBurn(rest);
    return usage();
}

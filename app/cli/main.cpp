// stampora-cli: a headless front end to the same engine as the main program.
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
    // Text needs fonts and a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 2) return usage();
    const QString command = args.at(1);
    const QStringList rest = args.mid(2);
    if (command == "probe") return cli::RunProbe(rest);
    if (command == "render") return cli::RunRender(rest);
    if (command == "options") return cli::RunOptions(rest);
    if (command == "burn") return cli::RunBurn(rest);
    return usage();
}

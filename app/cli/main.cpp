// stampora-cli: a headless front end to the same engine as the main program.
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "cli/build_commit.h"
#include "cli/commands.h"
#include "cli/usage.h"
#include "core/version.h"

namespace {

// Layers (text above all) need fonts and so a GUI application, but never a display. Without
// layers the plain core application starts and ends faster: no platform plugin, no fonts.
bool needsLayers(int argc, char** argv) {
    QStringList args;
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (cli::AsksForHelp(args)) return false;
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
    if (argc > 1 && QByteArray(argv[1]) == "burn") cli::PrepareBurn(argc, argv);
    if (needsLayers(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QStringList args = app->arguments();
    if (args.size() < 2) {
        cli::PrintUsage("", stderr);
        return cli::kExitUsage;
    }
    const QString command = args.at(1);
    const QStringList rest = args.mid(2);
    if (command == "-h" || command == "--help" || command == "help") {
        if (command == "help" && !rest.isEmpty()) {
            if (!cli::PrintUsage(rest.first(), stdout))
                return cli::UsageError("", "unknown command \"" + rest.first() + "\"");
            return cli::kExitDone;
        }
        cli::PrintUsage("", stdout);
        return cli::kExitDone;
    }
    if (command == "--version" || command == "-V") {
        // The about window's version, so the two never disagree.
        std::printf("stampora-cli %s (commit %s)\n", kProgramVersion, cli::BuildCommit());
        return cli::kExitDone;
    }
    if (!cli::CommandNames().contains(command)) {
        return cli::UsageError("", command.startsWith('-') ? command + ": unknown option"
                                                           : "unknown command \"" + command + "\"");
    }
    if (cli::AsksForHelp(rest)) {
        cli::PrintUsage(command, stdout);
        return cli::kExitDone;
    }
    if (command == "probe") return cli::RunProbe(rest);
    if (command == "render") return cli::RunRender(rest);
    if (command == "options") return cli::RunOptions(rest);
    return cli::RunBurn(rest);
}

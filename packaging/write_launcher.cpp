// Writes the package's launcher files: the program icon at every size of the desktop's icon
// theme, drawn as the window draws it, and the desktop entry that starts the installed window.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <cstdio>

#include "setup/install_layout.h"
#include "ui/skin/artwork.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: stampora_launcher_writer OUT-FOLDER PROGRAM-FOLDER\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + '/';
    const QString program = install::WithSlash(QString::fromLocal8Bit(argv[2]));
    for (const int size : skin::ProgramIconSizes()) {
        const QString folder = out + QStringLiteral("icons/hicolor/%1x%1/apps/").arg(size);
        const QString file = folder + install::kIconName + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !skin::ProgramIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "stampora_launcher_writer: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    install::DesktopEntrySpec entry = install::ProgramEntrySpec(program, install::kIconName);
    entry.comment = QStringLiteral("Burn watermarks into videos");
    QSaveFile f(out + install::kIconName + QStringLiteral(".desktop"));
    if (!f.open(QIODevice::WriteOnly) || f.write(install::DesktopEntryText(entry).toUtf8()) < 0 ||
        !f.commit()) {
        std::fprintf(stderr, "stampora_launcher_writer: cannot write %s\n",
                     qPrintable(f.fileName()));
        return 1;
    }
    return 0;
}

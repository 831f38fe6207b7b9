// Writes the program icon the window shows, as a PNG for the desktop entry of the package.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <cstdio>

#include "ui/skin/artwork.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: stampora_icon_writer SIZE OUT.png\n", stderr);
        return 2;
    }
    const int size = QByteArray(argv[1]).toInt();
    const QImage image = skin::ProgramIcon().pixmap(size, size).toImage();
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "stampora_icon_writer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

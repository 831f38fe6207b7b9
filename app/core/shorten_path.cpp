// Shortening of long paths for the video list and the progress line.
#include "core/shorten_path.h"

QString ShortenPath(const QString& path, int limit, QChar separator) {
    const QString marker = QString(separator) + "..";
    QString s = path;
    while (s.size() > limit) {
        // The marker of the previous pass goes, so that each pass leaves exactly one "..".
        const qsizetype m = s.indexOf(marker);
        if (m > 2) s.remove(m, marker.size());

        // b: the separator before the last name (one that does not close a ".." folder);
        // a: the separator before the folder that gives way.
        qsizetype b = -1;
        qsizetype i = s.size() - 1;
        for (; i >= 0; --i) {
            if (s.at(i) == separator && !(i > 0 && s.at(i - 1) == '.')) {
                b = i;
                break;
            }
        }
        qsizetype a = -1;
        if (b >= 0) {
            for (i = b - 1; i >= 0; --i) {
                if (s.at(i) == separator && s.at(i + 1) != '.') {
                    a = i;
                    break;
                }
            }
        }
        if (a < 0) break;
        s.replace(a + 1, b - a - 1, QStringLiteral(".."));
    }
    if (s.size() > limit) s = s.left(limit) + "..";
    return s;
}

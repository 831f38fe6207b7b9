// Shortening of long paths for display: trailing folder names give way to "..".
#pragma once

#include <QChar>
#include <QString>

// Shortens `path` to about `limit` characters by replacing the last folder names with
// ".."; a file name too long on its own is cut (losing its extension) and gets "..".
// `separator` is '/' here; tests pass '\\' to check Windows-style paths.
QString ShortenPath(const QString& path, int limit, QChar separator = '/');

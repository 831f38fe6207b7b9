// FFmpeg's log: every line goes to the sink given (or FFmpeg's own printing), and the last error
// line said on each thread is kept, so a failure can name what the encoder or muxer said
// rather than a bare error code.
#pragma once

#include <QString>

namespace ffpack {

// Installs the log handler once; `sink` (null: FFmpeg's own printing) gets whole lines.
void SetLibraryLogSink(void (*sink)(const QString& line));

// Installs the log handler once; `sink` (null: none) gets each whole line of a warning or an
// error with its level, whatever else happens to the line.
void SetLibraryWarningSink(void (*sink)(int level, const QString& line));

// Forgets this thread's last error line, before a call whose failure is to be explained.
void ClearLibraryError();

// The last error line FFmpeg logged on this thread since ClearLibraryError (empty: none),
// without its trailing full stop.
QString LastLibraryError();

}  // namespace ffpack

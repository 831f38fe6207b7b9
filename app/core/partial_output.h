// The hidden file an output is written into until its task finished, and what a run cut
// short (a crash, SIGKILL) leaves of it. Its name carries the writer: the process and the
// machine, so a later run can tell a file whose writer is gone from one still being written.
#pragma once

#include <QString>
#include <QStringList>

// A fresh name for the file `output` is written into: beside it, hidden, with the same
// extension (FFmpeg picks the container by it). Not created.
QString PartialOutputPath(const QString& output);

// Removes from `folder` every such file of this machine whose process is gone, with the
// empty name that was taken for its output; a file still being written is left alone.
// Gives one line per removal for the activity log.
QStringList RemoveStalePartials(const QString& folder);

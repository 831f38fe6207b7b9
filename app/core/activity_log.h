// The activity log: a plain text file in the data folder that every conversion run appends to
// (what was converted, with which option text, how it ended, the FFmpeg error of a failure),
// so a batch that ran unattended can be checked afterwards.
#pragma once

#include <QString>

class ActivityLog {
  public:
    // The log of the program whose data folder is `dataFolder` (with its trailing "/").
    explicit ActivityLog(const QString& dataFolder);

    const QString& path() const { return path_; }
    // Appends one line. A log grown past its limit moves to "Activity.old.log" first, so the
    // file never fills the disk. False when the line could not be written.
    bool append(const QString& line) const;

    static constexpr qint64 kLimit = 4 << 20;

  private:
    QString path_;
};

// The activity log: a plain text file in the data folder that every conversion run appends to
// (what was converted, with which option text, how it ended, the FFmpeg error of a failure),
// so a batch that ran unattended can be checked afterwards.
#pragma once

#include <QString>

// A log file of the data folder, a line appended at a time. A log grown past its limit moves
// to its ".old.log" sibling first ("Activity.log" to "Activity.old.log"), so the file never
// fills the disk.
class RotatedLog {
  public:
    explicit RotatedLog(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    // Appends one line. False when the line could not be written.
    bool append(const QString& line) const;

    static constexpr qint64 kLimit = 4 << 20;

  private:
    QString path_;
};

class ActivityLog : public RotatedLog {
  public:
    // The log of the program whose data folder is `dataFolder` (with its trailing "/").
    explicit ActivityLog(const QString& dataFolder)
        : RotatedLog(dataFolder + QStringLiteral("Activity.log")) {}
};

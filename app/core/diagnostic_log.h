// The diagnostic log: what the window program says about itself, in "Diagnostic.log" beside
// the activity log and moved aside the same way. Each line has its time, level and category:
// every message box's text, FFmpeg's warnings and errors, and every failure with its cause.
// Each folder logs under a category of its own ("stampora.core", "stampora.media",
// "stampora.platform", "stampora.main", "stampora.output"); debug lines are off unless
// QT_LOGGING_RULES asks for them.
#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

struct MediaApi;

Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

class DiagnosticLog {
  public:
    // From now on every logged line is also written to `dataFolder` + "Diagnostic.log" (what
    // was printed before still is), FFmpeg's warnings and errors among them when `media` can
    // hand them over. One log at a time; the destructor ends it.
    DiagnosticLog(const QString& dataFolder, const MediaApi& media);
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    const QString& path() const { return path_; }

    // One line as the log writes it: "2027-01-04 06:45:01.250 warning stampora.main: text",
    // line breaks of the text written as " / ".
    static QString Line(QtMsgType type, const char* category, const QString& message,
                        const QDateTime& when);

  private:
    QString path_;
    void (*setWarningSink_)(void (*)(int, const QString&)) = nullptr;
};

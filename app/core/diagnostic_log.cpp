/*
 * Copies Qt's log messages into a file while still passing them to the handler that was there
 * before. Constructing a DiagnosticLog opens the file, installs Handler and, if the media library
 * offers it, registers MediaLine, whose lines come back through Handler as ordinary Qt messages.
 * The open file is shared by all threads under logMutex. The destructor takes the pieces away in
 * the opposite order.
 */
#include "core/diagnostic_log.h"

#include <mutex>
#include <optional>

#include "core/activity_log.h"
#include "core/media_api.h"

Q_LOGGING_CATEGORY(lcCore, "stampora.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMedia, "stampora.media", QtInfoMsg)

namespace {

// The log being written and the handler it took over; lines come from every thread.
std::mutex logMutex;
std::optional<RotatedLog> current;
QtMessageHandler previous = nullptr;

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // What writing the line might itself log is only printed.
    thread_local bool writing = false;
    // The flag is per thread, so a message from another thread waits for logMutex and is still
    // written. Without it, a message logged inside append would lock logMutex a second time on the
    // same thread.
    if (!writing) {
        writing = true;
        std::lock_guard lock(logMutex);
        if (current) {
            current->append(
                DiagnosticLog::Line(type, context.category, message, QDateTime::currentDateTime()));
        }
        writing = false;
    }
    if (previous) previous(type, context, message);
}

// FFmpeg's levels: 16 and below are errors, 24 warnings.
void MediaLine(int level, const QString& line) {
    if (level <= 16) {
        qCCritical(lcMedia).noquote() << line;
    } else {
        qCWarning(lcMedia).noquote() << line;
    }
}

}  // namespace

DiagnosticLog::DiagnosticLog(const QString& dataFolder, const MediaApi& media)
    : path_(dataFolder + QStringLiteral("Diagnostic.log")), setWarningSink_(media.setWarningSink) {
    {
        std::lock_guard lock(logMutex);
        current.emplace(path_);
    }
    // The log exists before the handler is installed, so the first message through Handler already
    // finds a file.
    previous = qInstallMessageHandler(&Handler);
    if (setWarningSink_) setWarningSink_(&MediaLine);
}

DiagnosticLog::~DiagnosticLog() {
    // The library stops sending first, then Qt's handler is put back, and the file goes last. A
    // Handler call still running then finds current empty and only prints.
    if (setWarningSink_) setWarningSink_(nullptr);
    qInstallMessageHandler(previous);
    std::lock_guard lock(logMutex);
    current.reset();
}

QString DiagnosticLog::Line(QtMsgType type, const char* category, const QString& message,
                            const QDateTime& when) {
    const char* level = "debug";
    switch (type) {
        case QtDebugMsg:
            break;
        case QtInfoMsg:
            level = "info";
            break;
        case QtWarningMsg:
            level = "warning";
            break;
        case QtCriticalMsg:
            level = "critical";
            break;
        case QtFatalMsg:
            level = "fatal";
            break;
    }
    QString text = message;
    // The pair goes first: "a\r\nb" becomes "a / b", where replacing the two characters singly
    // would give "a /  / b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    text.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + QLatin1String(level) +
           QLatin1Char(' ') + QLatin1String(category ? category : "default") +
           QStringLiteral(": ") + text;
}

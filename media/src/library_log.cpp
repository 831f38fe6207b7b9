// FFmpeg's log handler.
#include "library_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace ffpack {

namespace {

// Takes over FFmpeg's log callback and serves three readers from it: a memory of the last error, a
// warning sink and a log sink. The sinks are atomics shared by the whole process, while half-built
// lines and the last error belong to the thread that logged them. So an error can only be read on
// its own thread: ClearLibraryError, then the FFmpeg call, then LastLibraryError.
std::atomic<void (*)(const QString&)> logSink{nullptr};
std::atomic<void (*)(int, const QString&)> warningSink{nullptr};
thread_local std::string lastError;
thread_local std::string pendingError;

void handler(void* object, int level, const char* format, va_list args) {
    if (level <= AV_LOG_ERROR) {
        // A line may come in pieces; the error is the line once it ends.
        va_list copy;
        // Formatting uses up a va_list, and `args` is still needed further down, so this pass
        // reads a copy.
        va_copy(copy, args);
        char text[1024];
        std::vsnprintf(text, sizeof text, format, copy);
        va_end(copy);
        pendingError += text;
        const size_t end = pendingError.find('\n');
        if (end != std::string::npos) {
            std::string line = pendingError.substr(0, end);
            pendingError.clear();
            while (!line.empty() && (line.back() == '.' || line.back() == ' ')) line.pop_back();
            // A line of nothing but stops and blanks leaves the earlier error in place.
            if (!line.empty()) lastError = line;
        }
    }
    void (*warnings)(int, const QString&) = warningSink.load();
    if (warnings && level <= AV_LOG_WARNING) {
        va_list copy;
        va_copy(copy, args);
        thread_local std::string pending;
        thread_local int printPrefix = 1;
        char piece[1024];
        av_log_format_line2(object, level, format, copy, piece, sizeof piece, &printPrefix);
        va_end(copy);
        pending += piece;
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty()) warnings(level, QString::fromStdString(line));
        }
    }
    void (*sink)(const QString&) = logSink.load();
    if (!sink) return av_log_default_callback(object, level, format, args);
    // FFmpeg's default callback checks the level itself; a sink needs the check here. Warnings
    // were passed on before it, so they ignore the log level.
    if (level > av_log_get_level()) return;
    // FFmpeg writes a line in pieces; each thread gathers its own until the line ends.
    thread_local std::string pending;
    // av_log_format_line2 updates this between calls, so the prefix naming the logging object is
    // put only at the start of a line.
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(object, level, format, args, piece, sizeof piece, &printPrefix);
    pending += piece;
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty()) sink(QString::fromStdString(line));
    }
}

void install() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&handler); });
}

}  // namespace

void SetLibraryLogSink(void (*sink)(const QString& line)) {
    logSink = sink;
    install();
}

void SetLibraryWarningSink(void (*sink)(int level, const QString& line)) {
    warningSink = sink;
    install();
}

void ClearLibraryError() {
    install();
    lastError.clear();
    pendingError.clear();
}

QString LastLibraryError() { return QString::fromStdString(lastError); }

}  // namespace ffpack

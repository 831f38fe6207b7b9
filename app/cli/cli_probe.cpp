// stampora-cli probe: the video list's probe of each file, one JSON object per line.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <charconv>
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/usage.h"
#include "core/probe.h"
#include "ffpack/ffpack.h"

namespace cli {

namespace {

// The compact form of the array is ["..."], so dropping one byte at each end leaves the quoted
// literal in UTF-8, quotes included.
QByteArray JsonText(const QString& s) {
    // A one-element array is the shortest way to Qt's JSON string escaping.
    QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// Gives the shortest text that reads back as the same float, with a point whatever the locale:
// 0.1f becomes 0.1, where widening it to double would print 0.10000000149...
QByteArray JsonFloat(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
    return QByteArray(buf, int(r.ptr - buf));
}

// The record's fields by name, in the record's order.
QByteArray RecordJson(const TList_item& item) {
    QByteArray out = "{";
    // The opening brace is one byte, so a size above 1 means a field is already there and a comma
    // must come first.
    auto text = [&out](const char* name, const QString& value) {
        if (out.size() > 1) out += ",";
        out += "\"" + QByteArray(name) + "\":" + JsonText(value);
    };
    // Takes a value that is already JSON and adds no quotes or escaping, so it is for numbers;
    // strings go through text.
    auto raw = [&out](const char* name, const QByteArray& value) {
        if (out.size() > 1) out += ",";
        out += "\"" + QByteArray(name) + "\":" + value;
    };
    text("ShortName", item.ShortName);
    text("SourcePath", item.SourcePath);
    text("DurationText", item.DurationText);
    text("SizeText", item.SizeText);
    text("FrameRateText", item.FrameRateText);
    text("VideoBitrateText", item.VideoBitrateText);
    text("AudioBitrateText", item.AudioBitrateText);
    raw("AudioChannels", QByteArray::number(item.AudioChannels));
    raw("AspectRatio", JsonFloat(item.AspectRatio));
    text("AudioCodec", item.AudioCodec);
    text("VideoCodec", item.VideoCodec);
    raw("Width", QByteArray::number(item.Width));
    raw("Height", QByteArray::number(item.Height));
    raw("Duration", QByteArray::number(qint64(item.Duration)));
    // Only HDR sources say it, tone-mapped to SDR by every picture and output made of them.
    if (!item.DynamicRange.isEmpty()) text("DynamicRange", item.DynamicRange);
    out += "}";
    return out;
}

}  // namespace

// Checks the whole argument list before it makes the decoder, so a bad option stops the run before
// any record is printed.
int RunProbe(const QStringList& args) {
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--") {
            files << args.mid(i + 1);
            break;
        }
        // A lone "-" passes as a file name; other names starting with a dash have to follow "--".
        if (a.startsWith('-') && a != "-") return UsageError("probe", a + ": unknown option");
        files << a;
    }
    if (files.isEmpty()) return UsageError("probe", "no input files");
    std::unique_ptr<ffpack::Decoder> decoder(ffpack_create_decoder());
    if (!decoder) {
        std::fputs("stampora-cli probe: the media library offers no decoder\n", stderr);
        return 2;
    }
    int status = 0;
    // One decoder serves all files, and a file that fails only sets the status to 1: the files
    // after it are still probed.
    for (const QString& path : files) {
        QString why;
        const std::unique_ptr<TList_item> item = ProbeFile(*decoder, path, why, false);
        QByteArray line;
        if (item) {
            line = RecordJson(*item);
        } else {
            // The path goes under the same key as in a full record, so a reader can match lines to
            // files either way.
            line = "{\"SourcePath\":" + JsonText(path) + ",\"error\":" + JsonText(why) + "}";
            status = 1;
        }
        line += "\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        // Flushed after each line, so a program reading through a pipe gets a record as soon as
        // its file is probed.
        std::fflush(stdout);
    }
    return status;
}

}  // namespace cli

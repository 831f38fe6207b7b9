// Fields in text layers: parsing, filling and the timecode count.
#include "layers/text_fields.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <ctime>

namespace {

// Cuts the lines of a text layer into literal pieces and fields, and works out what each field
// reads for a video and a point in time. ParseTextFields does the cutting and FieldOf names each
// field; FillTextField then computes one piece at a time, leaning on the timecode functions for
// the running ones. TextFieldFiller::Fill keeps the parsed lines and the last filling, so a
// repaint parses again only for changed lines and fills again only for a new video or, with
// running fields, a new time. Its segments describe the last Fill, so Fill has to run before they
// are read.
struct Known {
    const char* name;
    TextFieldPiece::Kind kind;
    bool format;  // takes a strftime format after a colon
};

// "{time:hms}" and "{recipient.COLUMN}" have no row here because FieldOf matches them before it
// searches the table. The menu's list in TextFieldNames is kept separately, so a new field needs
// an entry in both and a case in FillTextField.
constexpr Known kKnown[] = {
    {"filename", TextFieldPiece::FileName, false}, {"name", TextFieldPiece::Name, false},
    {"folder", TextFieldPiece::Folder, false},     {"date", TextFieldPiece::Date, true},
    {"time", TextFieldPiece::Time, true},          {"created", TextFieldPiece::Created, true},
    {"timecode", TextFieldPiece::Timecode, false}, {"frame", TextFieldPiece::Frame, false},
    {"duration", TextFieldPiece::Duration, false}, {"width", TextFieldPiece::Width, false},
    {"height", TextFieldPiece::Height, false},     {"fps", TextFieldPiece::Fps, false},
    {"copy", TextFieldPiece::Copy, false},
};

// `body` is the text between the braces. Only the first colon separates name and format, so
// "time:%H:%M" gives "time" and "%H:%M". Names match by exact case.
TextFieldPiece FieldOf(const QString& body) {
    const qsizetype colon = body.indexOf(':');
    const QString name = colon < 0 ? body : body.left(colon);
    const bool hasFormat = colon >= 0;
    const QString format = hasFormat ? body.mid(colon + 1) : QString();
    // Has to come before the table: "time" accepts a format there, and "hms" would go to strftime
    // as plain text.
    if (name == QLatin1String("time") && format == QLatin1String("hms"))
        return {TextFieldPiece::FrameTime, {}};
    // 10 is the length of "recipient.", so a field with no column after the dot stays unknown. So
    // does one with a colon in it, since `hasFormat` is then set.
    if (!hasFormat && name.startsWith(QLatin1String("recipient.")) && name.size() > 10)
        return {TextFieldPiece::Recipient, name.mid(10)};
    for (const Known& k : kKnown) {
        if (name != QLatin1String(k.name)) continue;
        // A format on a field that takes none ("{width:x}") or an empty one ("{date:}") makes the
        // whole field unknown, to be drawn as written.
        if (hasFormat && (!k.format || format.isEmpty())) break;
        return {k.kind, format};
    }
    return {TextFieldPiece::Unknown, '{' + body + '}'};
}

void AddLiteral(std::vector<TextFieldPiece>& pieces, const QString& text) {
    if (text.isEmpty()) return;
    if (!pieces.empty() && pieces.back().kind == TextFieldPiece::Literal)
        pieces.back().text += text;
    else
        pieces.push_back({TextFieldPiece::Literal, text});
}

QString Strftime(const QDateTime& when, const QString& format) {
    if (!when.isValid()) return QString();
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    std::tm tm{};
    // std::tm counts years from 1900, and months and days of the year from 0, while Qt starts both
    // at 1.
    tm.tm_year = d.year() - 1900;
    tm.tm_mon = d.month() - 1;
    tm.tm_mday = d.day();
    tm.tm_hour = t.hour();
    tm.tm_min = t.minute();
    tm.tm_sec = t.second();
    // Qt numbers Monday 1 to Sunday 7; std::tm wants Sunday as 0, which the remainder gives.
    tm.tm_wday = d.dayOfWeek() % 7;
    tm.tm_yday = d.dayOfYear() - 1;
    tm.tm_isdst = -1;
    const QByteArray f = format.toUtf8();
    // strftime says 0 both for "too small" and for an empty result: the buffer grows a few
    // times, then the result is taken as empty.
    for (size_t size = 128; size <= 8192; size *= 4) {
        std::vector<char> out(size);
        const size_t n = std::strftime(out.data(), size, f.constData(), &tm);
        if (n > 0) return QString::fromUtf8(out.data(), qsizetype(n));
    }
    // Reached once buffers of 128, 512, 2048 and 8192 bytes have all given 0, so a result too long
    // for the last one reads as empty too.
    return QString();
}

// Cuts fractions off instead of rounding, and lets hours run past 23, unlike TimecodeText.
// 3725678900 microseconds read "01:02:05.678", or "01:02:05" without `millis`.
QString Clock(int64_t us, bool millis) {
    if (us < 0) us = 0;
    const int64_t ms = us / 1000;
    const int64_t s = ms / 1000;
    if (!millis)
        return QString::asprintf("%02lld:%02lld:%02lld", (long long)(s / 3600),
                                 (long long)(s / 60 % 60), (long long)(s % 60));
    return QString::asprintf("%02lld:%02lld:%02lld.%03lld", (long long)(s / 3600),
                             (long long)(s / 60 % 60), (long long)(s % 60), (long long)(ms % 1000));
}

QString RateText(int num, int den) {
    if (num <= 0 || den <= 0) return QString();
    // Three fixed decimals guarantee a point, which stops the loop below from eating zeros of the
    // whole part: 30/1 goes "30.000", "30.", "30", and 30000/1001 goes "29.970", "29.97".
    QString text = QString::number(double(num) / double(den), 'f', 3);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text;
}

// Null means there is no such column, which callers tell apart from a column with an empty value.
// An exact match is tried over the whole row first, so columns differing only in case can each be
// reached.
const QString* RecipientValue(const VideoContext& video, const QString& column) {
    for (const auto& [name, value] : video.Recipient) {
        if (name == column) return &value;
    }
    for (const auto& [name, value] : video.Recipient) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) return &value;
    }
    return nullptr;
}

}  // namespace

// `literalFrom` marks the start of text not yet copied into `literal`; each brace that matters
// flushes up to itself and moves the mark past it. "a{{b{name}" gives the literal "a{b" and then
// the Name field.
std::vector<TextFieldPiece> ParseTextFields(const QString& line) {
    std::vector<TextFieldPiece> pieces;
    qsizetype i = 0;
    qsizetype literalFrom = 0;
    QString literal;
    auto flush = [&](qsizetype to) {
        literal += QStringView(line).mid(literalFrom, to - literalFrom);
    };
    while (i < line.size()) {
        const QChar c = line.at(i);
        // Tested before a field is looked for, so "{{name}}" reads as the text "{name}", while
        // "{{{name}}}" is the filled field between two braces.
        if ((c == '{' || c == '}') && i + 1 < line.size() && line.at(i + 1) == c) {
            flush(i);
            literal += c;
            i += 2;
            literalFrom = i;
            continue;
        }
        if (c == '{') {
            const qsizetype close = line.indexOf('}', i + 1);
            // The mark has not moved, so the flush after the loop takes this brace and the rest of
            // the line unchanged, doubled opening braces included.
            if (close < 0) break;  // an open brace with no end is text
            flush(i);
            AddLiteral(pieces, literal);
            literal.clear();
            pieces.push_back(FieldOf(line.mid(i + 1, close - i - 1)));
            i = close + 1;
            literalFrom = i;
            continue;
        }
        ++i;
    }
    flush(line.size());
    AddLiteral(pieces, literal);
    return pieces;
}

QStringList TextFieldNames() {
    return {"{filename}", "{name}",     "{folder}", "{date}",     "{time}",
            "{created}",  "{timecode}", "{frame}",  "{time:hms}", "{duration}",
            "{width}",    "{height}",   "{fps}",    "{copy}"};
}

bool MayHoldTextFields(const QStringList& lines) {
    for (const QString& l : lines) {
        // A closing brace alone counts as well, since "}}" shrinks to one when the line is parsed.
        if (l.contains('{') || l.contains('}')) return true;
    }
    return false;
}

QString FillTextField(const TextFieldPiece& piece, const VideoContext& video, int64_t time,
                      const QDateTime& runTime) {
    const QFileInfo file(video.FilePath);
    const QDateTime& run = video.RunTime.isValid() ? video.RunTime : runTime;
    switch (piece.kind) {
        case TextFieldPiece::Literal:
        case TextFieldPiece::Unknown:
            return piece.text;
        case TextFieldPiece::FileName:
            return file.fileName();
        case TextFieldPiece::Name:
            return file.completeBaseName();
        case TextFieldPiece::Folder:
            return video.FilePath.isEmpty() ? QString() : file.absoluteDir().dirName();
        case TextFieldPiece::Date:
            return Strftime(run, piece.text.isEmpty() ? QStringLiteral("%Y-%m-%d") : piece.text);
        case TextFieldPiece::Time:
            return Strftime(run, piece.text.isEmpty() ? QStringLiteral("%H:%M:%S") : piece.text);
        case TextFieldPiece::Created:
            return Strftime(video.Created, piece.text.isEmpty()
                                               ? QStringLiteral("%Y-%m-%d %H:%M:%S")
                                               : piece.text);
        case TextFieldPiece::Timecode: {
            const int base = TimecodeBase(video.RateNum, video.RateDen);
            const bool drop = TimecodeDrops(video.RateNum, video.RateDen, video.StartTimecode);
            // A start timecode that is missing or malformed gives -1, which becomes 0 so the count
            // begins at the first frame. At 25 a second, "01:00:00:00" is frame 90000; two seconds
            // in, 50 frames are added and 90050 reads "01:00:02:00".
            const int64_t start =
                std::max<int64_t>(0, TimecodeFrames(video.StartTimecode, base, drop));
            return TimecodeText(start + FrameAtTime(time, video.RateNum, video.RateDen), base,
                                drop);
        }
        case TextFieldPiece::Frame:
            return QString::number(FrameAtTime(time, video.RateNum, video.RateDen));
        case TextFieldPiece::FrameTime:
            return Clock(time, true);
        case TextFieldPiece::Duration:
            return video.Duration < 0 ? QString() : Clock(video.Duration, false);
        case TextFieldPiece::Width:
            return QString::number(video.Width);
        case TextFieldPiece::Height:
            return QString::number(video.Height);
        case TextFieldPiece::Fps:
            return RateText(video.RateNum, video.RateDen);
        case TextFieldPiece::Copy:
            return video.Copy;
        case TextFieldPiece::Recipient: {
            const QString* value = RecipientValue(video, piece.text);
            // A column that exists but is empty draws nothing; only a missing one gets its braces
            // back.
            return value ? *value : '{' + QStringLiteral("recipient.") + piece.text + '}';
        }
    }
    return piece.text;
}

// The clock is read once for the line, so its date and time fields agree. Each call parses anew;
// TextFieldFiller is the path that keeps the pieces.
QString FillTextFields(const QString& line, const VideoContext& video, int64_t time) {
    QString out;
    const QDateTime now = QDateTime::currentDateTime();
    for (const TextFieldPiece& p : ParseTextFields(line)) out += FillTextField(p, video, time, now);
    return out;
}

QStringList UnknownTextFields(const TLayerList& layers, const VideoContext& video) {
    QStringList out;
    for (const auto& l : layers) {
        const auto* text = dynamic_cast<const TTextLayer*>(l.get());
        if (!text || !MayHoldTextFields(text->Lines)) continue;
        for (const QString& line : text->Lines) {
            for (const TextFieldPiece& p : ParseTextFields(line)) {
                // Stays empty for a piece that can be filled, which keeps it out of the list
                // below.
                QString written;
                if (p.kind == TextFieldPiece::Unknown)
                    written = p.text;
                else if (p.kind == TextFieldPiece::Recipient && !RecipientValue(video, p.text))
                    written = QStringLiteral("{recipient.") + p.text + '}';
                if (!written.isEmpty() && !out.contains(written)) out << written;
            }
        }
    }
    return out;
}

QString UnknownTextFieldNote(const QString& written) {
    return QStringLiteral("the text field ") + written +
           QStringLiteral(" is not known and is drawn as written");
}

int TimecodeBase(int rateNum, int rateDen) {
    if (rateNum <= 0 || rateDen <= 0) return 25;
    // At least 1, because TimecodeText divides by the base.
    return std::max(1, int(std::lround(double(rateNum) / double(rateDen))));
}

bool TimecodeDrops(int rateNum, int rateDen, const QString& startTimecode) {
    if (rateNum <= 0 || rateDen <= 0) return false;
    const int base = TimecodeBase(rateNum, rateDen);
    if (base != 30 && base != 60) return false;
    const double rate = double(rateNum) / double(rateDen);
    // The tolerance lets in rates written slightly differently, such as 2997/100, but keeps out a
    // true 30, which lies about 0.03 away from 30000/1001.
    if (std::abs(rate - base * 1000.0 / 1001.0) > 0.005) return false;
    // The source's own timecode says how it counts.
    if (startTimecode.size() >= 3) {
        // The character before the last two digits: ':' in "01:00:00:00" means no drop. Any other
        // one, or no start timecode, leaves the decision to the rate.
        const QChar sep = startTimecode.at(startTimecode.size() - 3);
        if (sep == ':') return false;
    }
    return true;
}

int64_t TimecodeFrames(const QString& text, int base, bool drop) {
    // HH:MM:SS:FF, the last separator ':' ';' or '.'.
    const QString t = text.trimmed();
    if (t.size() < 11) return -1;
    int parts[4];
    qsizetype at = 0;
    for (int k = 0; k < 4; ++k) {
        qsizetype end = at;
        while (end < t.size() && t.at(end).isDigit()) ++end;
        // Each part has one to four digits, so the conversion to int cannot overflow.
        if (end == at || end - at > 4) return -1;
        parts[k] = t.mid(at, end - at).toInt();
        if (k < 3) {
            if (end >= t.size()) return -1;
            const QChar sep = t.at(end);
            if (sep != ':' && !(k == 2 && (sep == ';' || sep == '.'))) return -1;
            at = end + 1;
        } else if (end != t.size()) {
            return -1;
        }
    }
    const int64_t hh = parts[0], mm = parts[1], ss = parts[2], ff = parts[3];
    if (mm > 59 || ss > 59 || ff >= base) return -1;
    int64_t frames = ((hh * 60 + mm) * 60 + ss) * base + ff;
    if (drop) {
        const int64_t dropped = base / 15;  // 2 at 30, 4 at 60
        const int64_t minutes = hh * 60 + mm;
        // Each minute skips `dropped` numbers except every tenth. At 30, "00:01:00;02" is 1802 - 2
        // = 1800, directly after "00:00:59;29" at 1799; ten minutes come to 18000 - 18 = 17982.
        frames -= dropped * (minutes - minutes / 10);
    }
    return frames;
}

// The reverse of TimecodeFrames for the same `base` and `drop`, within one day. With `drop`, it
// adds the skipped numbers back first, so the plain division below yields the right fields.
QString TimecodeText(int64_t frames, int base, bool drop) {
    if (frames < 0) frames = 0;
    if (drop) {
        // Frame numbers 0 and 1 (0..3 at 60) of every minute but each tenth are skipped.
        const int64_t dropped = base / 15;
        const int64_t perTen = int64_t(base) * 600 - 9 * dropped;
        const int64_t perMinute = int64_t(base) * 60 - dropped;
        const int64_t tens = frames / perTen;
        const int64_t rest = frames % perTen;
        frames += 9 * dropped * tens;
        // The first minute of each ten skips nothing and is `dropped` frames longer, hence the
        // subtraction. At 30, 1799 adds (1799 - 2) / 1798 = 0 and stays "00:00:59;29"; 1800 adds 2
        // and becomes "00:01:00;02".
        if (rest > dropped) frames += dropped * ((rest - dropped) / perMinute);
    }
    const int64_t ff = frames % base;
    const int64_t s = frames / base;
    return QString::asprintf(drop ? "%02lld:%02lld:%02lld;%02lld" : "%02lld:%02lld:%02lld:%02lld",
                             (long long)(s / 3600 % 24), (long long)(s / 60 % 60),
                             (long long)(s % 60), (long long)ff);
}

int64_t FrameAtTime(int64_t time, int rateNum, int rateDen) {
    if (rateNum <= 0 || rateDen <= 0) rateNum = 25, rateDen = 1;
    if (time <= 0) return 0;
    const long double frames = (long double)time * rateNum / ((long double)rateDen * 1e6L);
    // Rounds to the nearest frame, because a frame's time cut to whole microseconds falls just
    // short of it: at 30000/1001, 33366 gives 0.99998 and must count as frame 1.
    return int64_t(std::floor(frames + 0.5L));
}

// The result refers either to the caller's own `lines` or to `lines_`, which the next filling
// overwrites. PaintTextLayer compares addresses to learn which one it got.
const QStringList& TextFieldFiller::Fill(const QStringList& lines,
                                         const std::shared_ptr<const VideoContext>& video,
                                         int64_t time) {
    if (!video) {
        // Without this, Running() would go on reporting the fields of an earlier filling.
        segments_.clear();
        return lines;
    }
    if (source_ != lines || parsed_.size() != size_t(lines.size())) {
        source_ = lines;
        any_ = MayHoldTextFields(lines);
        perFrame_ = false;
        parsed_.clear();
        if (any_) {
            for (const QString& l : lines) {
                parsed_.push_back(ParseTextFields(l));
                for (const TextFieldPiece& p : parsed_.back())
                    perFrame_ = perFrame_ || p.perFrame();
            }
        }
        filled_ = false;
    }
    if (!any_) {
        segments_.clear();
        return lines;
    }
    // Compares pointers, not contents, so changed video data must arrive in a new object. Holding
    // the old one keeps its address from being reused by the new.
    if (video_ != video) {
        video_ = video;
        filled_ = false;
    }
    // Taken once and kept for the life of the filler, so date and time fields do not tick from
    // frame to frame when the video has no run time of its own.
    if (!runTime_.isValid()) runTime_ = QDateTime::currentDateTime();
    if (filled_ && (!perFrame_ || frame_ == time)) return lines_;
    lines_.clear();
    // One entry for each line, even if it stays empty: MeasureBlock uses the segments only when
    // their number equals the number of lines.
    segments_.assign(parsed_.size(), {});
    for (size_t k = 0; k < parsed_.size(); ++k) {
        QString line;
        bool running = false;
        // Has to be known before the filling starts, because text ahead of the first running field
        // must be recorded as a segment too.
        for (const TextFieldPiece& p : parsed_[k]) running = running || p.perFrame();
        for (const TextFieldPiece& p : parsed_[k]) {
            const QString value = FillTextField(p, *video_, time, runTime_);
            line += value;
            if (!running || value.isEmpty()) continue;
            auto& segs = segments_[k];
            // Neighbours of the same sort join into one segment: "{frame} of {name}" at frame 12
            // of "clip" gives the running "12" and the fixed " of clip".
            if (!segs.empty() && segs.back().perFrame == p.perFrame())
                segs.back().text += value;
            else
                segs.push_back({value, p.perFrame()});
        }
        lines_ << line;
    }
    filled_ = true;
    frame_ = time;
    return lines_;
}

// Reading of FFmpeg command-line style option texts for the encoder's tasks.
#include "options.h"

#include <cmath>

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace ffpack {

// Turns an option text into a ParsedOptions in one pass from left to right. The text is split into
// tokens, then ParseOptions takes each name with its value: names that may carry a stream part go
// through splitSpec to parseExpert, the rest are compared whole. Single settings overwrite earlier
// ones, while maps, metadata, encoder and muxer options are collected in lists. Order matters most
// for a target, which is expanded where it stands. The first bad option ends the parse with a
// message.
bool TokenizeOptions(const QString& text, QStringList& tokens, QString* error) {
    tokens.clear();
    QString current;
    bool inToken = false;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else {
                current += c;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            // An opening quote starts a token by itself, so "" gives an empty value instead of
            // vanishing. Quotes may also open inside a token: title="My film" becomes title=My
            // film.
            inToken = true;
        } else if (c.isSpace()) {
            if (inToken) tokens << current;
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (!quote.isNull()) {
        if (error) *error = QString("Unterminated quote in the options \"%1\"").arg(text);
        return false;
    }
    // The last token has no blank after it to end it.
    if (inToken) tokens << current;
    return true;
}

bool ParseBitrate(const QString& text, int64_t& bits) {
    // `bits` is written only on success. The suffix is a decimal factor, so "1.5M" is 1500000; a
    // small "m" is no suffix and makes the number unreadable.
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    double scale = 1;
    const QChar last = t.back();
    if (last == 'k' || last == 'K') {
        scale = 1e3;
    } else if (last == 'M') {
        scale = 1e6;
    } else if (last == 'G') {
        scale = 1e9;
    }
    if (scale != 1) t.chop(1);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v * scale > 1e12) return false;
    bits = static_cast<int64_t>(std::llround(v * scale));
    return true;
}

bool ParseDuration(const QString& text, int64_t& us) {
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty()) return false;
    int64_t v = 0;
    // The last argument makes av_parse_time read a length of time rather than a date. It accepts a
    // leading minus, so negative results are refused separately.
    if (av_parse_time(&v, utf8.constData(), 1) < 0 || v < 0) return false;
    us = v;
    return true;
}

namespace {

bool parseInt(const QString& text, int lo, int hi, int& out) {
    // `out` is written only when the number is in range, so a refused value leaves the setting as
    // it was.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseStrict(const QString& text, int& out) {
    static const struct {
        const char* name;
        int value;
    } names[] = {
        {"very", 2}, {"strict", 1}, {"normal", 0}, {"unofficial", -1}, {"experimental", -2}};
    // Names are compared as written, in small letters; a number from -2 to 2 does as well.
    for (const auto& n : names) {
        if (text == n.name) {
            out = n.value;
            return true;
        }
    }
    return parseInt(text, -2, 2, out);
}

bool parseMap(const QString& text, StreamMap& map) {
    // The parts are used up from left to right: "0:v:1" is input 0, type 'v', index 1, while "0:1"
    // skips the type and gives index 1.
    const QStringList parts = text.split(':');
    if (parts.isEmpty() || parts.size() > 3) return false;
    if (!parseInt(parts[0], 0, 63, map.input)) return false;
    int next = 1;
    // The length is tested because contains() is true for an empty text, so "0:" would otherwise
    // pass as a type.
    if (next < parts.size() && parts[next].size() == 1 && QString("vas").contains(parts[next])) {
        map.type = parts[next].at(0).toLatin1();
        ++next;
    }
    if (next < parts.size()) {
        if (!parseInt(parts[next], 0, 1023, map.index)) return false;
        ++next;
    }
    // A part left over means the order was wrong: in "0:1:2" the index is read from the second
    // part and the third has no place.
    return next == parts.size();
}

// The stream part of an option name ("v", "a:0", "1"); false when it is not one.
bool parseSpec(const QString& text, StreamSpec& spec) {
    // An empty text still splits into one empty part, which fails as a number, so callers handle
    // the empty case before calling.
    const QStringList parts = text.split(':');
    int next = 0;
    if (parts[0].size() == 1 && QString("vas").contains(parts[0])) {
        spec.type = parts[0].at(0).toLatin1();
        ++next;
    }
    if (next < parts.size()) {
        if (!parseInt(parts[next], 0, 1023, spec.index)) return false;
        ++next;
    }
    return next == parts.size();
}

// Option names that take a stream part, as the tool reads them: "-crf:v" is "-crf" for the
// video streams.
bool splitSpec(const QString& name, QString& base, QString& specText) {
    static const QStringList bases{"-crf", "-preset",  "-tune",    "-x264-params",
                                   "-g",   "-maxrate", "-bufsize", "-metadata"};
    const int colon = name.indexOf(':');
    // Both results are set even when the answer is false. "-b:v" gives the base "-b", which is not
    // listed, so ParseOptions goes on to compare the whole name.
    base = colon < 0 ? name : name.left(colon);
    specText = colon < 0 ? QString() : name.mid(colon + 1);
    return bases.contains(base);
}

// A word an encoder or muxer reads as a name or a list of flags ("slow", "+faststart").
bool plainWord(const QString& v) {
    // Blanks, ':' and '=' are refused, so "slow:crf=1" cannot pass as a single word.
    if (v.isEmpty()) return false;
    for (const QChar c : v) {
        if (!(c.isLetterOrNumber() || c == '_' || c == '-' || c == '+' || c == '.' || c == ','))
            return false;
    }
    return true;
}

// Expands "-target [pal-|ntsc-|film-]vcd|dvd" into what FFmpeg's own tool sets for it. As
// there, the target overrides what came before it and later options override the target.
bool applyTarget(ParsedOptions& o, QString* error) {
    QString name = o.target;
    bool ntsc = false;
    if (name.startsWith("pal-")) {
        name = name.mid(4);
    } else if (name.startsWith("ntsc-")) {
        name = name.mid(5);
        ntsc = true;
    } else if (name.startsWith("film-")) {
        name = name.mid(5);
    }
    if (name != "vcd" && name != "dvd") {
        if (error) *error = QString("Unknown target \"%1\"").arg(o.target);
        return false;
    }
    // From here on each value is overwritten, whether or not the text had set it before.
    const bool dvd = name == "dvd";
    o.format = dvd ? "dvd" : "vcd";
    o.videoCodec = dvd ? "mpeg2video" : "mpeg1video";
    o.audioCodec = dvd ? "ac3" : "mp2";
    o.width = dvd ? 720 : 352;
    o.height = ntsc ? (dvd ? 480 : 240) : (dvd ? 576 : 288);
    o.frameRate = ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
    // The target's rate control replaces the same settings given before it.
    std::erase_if(o.codecOptions, [](const CodecOption& c) {
        // Entries for audio streams stay; those without a type go too, since they also reach
        // video. "-g 50 -target vcd" thus ends with only the target's 15, while in "-target vcd -g
        // 50" the entry for 50 is added afterwards and stays.
        return c.spec.type != 'a' && (c.name == "g" || c.name == "maxrate" || c.name == "bufsize");
    });
    o.gopSize = ntsc ? 18 : 15;
    if (dvd) {
        o.videoBitrate = 6000000;
        o.maxRate = 9000000;
        o.minRate = 0;
        o.bufferSize = 224 * 1024 * 8;
        o.packetSize = 2048;
        o.muxRate = 10080 * 1000;
        o.audioBitrate = 448000;
        o.sampleRate = 48000;
    } else {
        // Average, highest and lowest rate are equal, which asks for a constant bit rate; the DVD
        // branch leaves room between 0 and 9000000.
        o.videoBitrate = 1150000;
        o.maxRate = 1150000;
        o.minRate = 1150000;
        o.bufferSize = 40 * 1024 * 8;
        o.packetSize = 2324;
        o.muxRate = 2352 * 75 * 8;
        o.audioBitrate = 224000;
        o.sampleRate = 44100;
        // Only this target fixes the channel count; for DVD an earlier -ac stays in force.
        o.channels = 2;
    }
    return true;
}

// The options with a stream part: encoder settings by name and metadata.
bool parseExpert(const QString& base, const QString& specText, const QString& name,
                 const QString& value, ParsedOptions& o, QString* error) {
    // Both helpers return false, so a caller can report and leave in one statement. They name the
    // option as typed, with its stream part.
    auto bad = [&]() {
        if (error) *error = QString("Invalid value \"%1\" for option %2").arg(value, name);
        return false;
    };
    auto unknown = [&]() {
        if (error) *error = QString("Unknown option %1").arg(name);
        return false;
    };
    if (base == "-metadata") {
        // "-metadata", "-metadata:g": the file's; "-metadata:s[:spec]": streams'.
        MetadataEntry m;
        if (specText.isEmpty() || specText == "g") {
            m.global = true;
        } else if (specText == "s") {
            // The spec keeps its defaults, type 0 and index -1, which match every stream.
            m.global = false;
        } else if (specText.startsWith("s:")) {
            m.global = false;
            if (!parseSpec(specText.mid(2), m.spec)) return unknown();
        } else {
            return unknown();
        }
        const int eq = value.indexOf('=');
        // Refuses a value without '=' and one with an empty key. Only the first '=' divides, so
        // "title=a=b" sets title to "a=b", and "title=" gives an empty value.
        if (eq <= 0) return bad();
        m.key = value.left(eq);
        m.value = value.mid(eq + 1);
        o.metadata.push_back(m);
        return true;
    }
    CodecOption c;
    if (!specText.isEmpty() && !parseSpec(specText, c.spec)) return unknown();
    // The entry is stored without the dash, the form in which applyTarget looks for "g", "maxrate"
    // and "bufsize".
    c.name = base.mid(1);
    if (base == "-crf") {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < -1 || v > 63) return bad();
        // The text is kept as typed; the number was needed only for the range check.
        c.value = value;
    } else if (base == "-preset" || base == "-tune") {
        if (!plainWord(value)) return bad();
        c.value = value;
    } else if (base == "-x264-params") {
        if (value.trimmed().isEmpty() || !value.contains('=')) return bad();
        c.value = value;
    } else if (base == "-g") {
        int g = 0;
        if (!parseInt(value, 0, 1 << 20, g)) return bad();
        // Written back from the parsed number, so the stored text is always plain digits.
        c.value = QString::number(g);
    } else {  // -maxrate, -bufsize
        int64_t bits = 0;
        // The rate must fit an int, so "3G" is refused although ParseBitrate reads it. The suffix
        // is resolved here: "1500k" is stored as "1500000".
        if (!ParseBitrate(value, bits) || bits > INT_MAX) return bad();
        c.value = QString::number(bits);
    }
    o.codecOptions.push_back(c);
    return true;
}

}  // namespace

bool SpecMatches(const StreamSpec& spec, char type, int typeIndex, int index) {
    // With a type, the index counts among streams of that type: "a:0" is the first audio stream
    // even when it is stream 1 of the output. Without one, "0" is only the output's first stream.
    if (spec.type) return spec.type == type && (spec.index < 0 || spec.index == typeIndex);
    return spec.index < 0 || spec.index == index;
}

bool ParseOptions(const QString& text, bool output, ParsedOptions& o, QString* error) {
    QStringList tokens;
    // `o` is not reset first, so what it held stays unless an option replaces it. After a failure
    // it keeps the options read up to that point.
    if (!TokenizeOptions(text, tokens, error)) return false;
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    static const QStringList inputOptions{"-f", "-ar", "-ac", "-sample_fmt", "-t", "-threads"};
    static const QStringList flags{"-sn", "-an", "-vn", "-shortest"};
    for (int i = 0; i < tokens.size(); ++i) {
        const QString name = tokens[i];
        if (!name.startsWith('-') || name.size() < 2) {
            return fail(QString("Unexpected \"%1\" in the options \"%2\"").arg(name, text));
        }
        // The whole name is compared, so for an input a stream part is refused as well, and so are
        // the flags below.
        if (!output && !inputOptions.contains(name)) {
            return fail(QString("Option %1 is not allowed for an input").arg(name));
        }
        if (flags.contains(name)) {
            if (name == "-sn") o.noSubtitles = true;
            if (name == "-an") o.noAudio = true;
            if (name == "-vn") o.noVideo = true;
            if (name == "-shortest") o.shortest = true;
            continue;
        }
        if (i + 1 >= tokens.size()) return fail(QString("Option %1 needs a value").arg(name));
        // The next token is taken whatever it looks like, which lets "-map_metadata -1" have a
        // value that starts with a dash.
        const QString value = tokens[++i];
        QString base, specText;
        // Comes before the comparisons below, which know only complete names and would report
        // "-crf:v" as unknown.
        if (splitSpec(name, base, specText)) {
            if (!parseExpert(base, specText, name, value, o, error)) return false;
            continue;
        }
        const QByteArray v8 = value.toUtf8();
        auto bad = [&]() {
            return fail(QString("Invalid value \"%1\" for option %2").arg(value, name));
        };
        if (name == "-f") {
            o.format = value;
        } else if (name == "-ar") {
            if (!parseInt(value, 1, 768000, o.sampleRate)) return bad();
        } else if (name == "-ac") {
            if (!parseInt(value, 1, 64, o.channels)) return bad();
        } else if (name == "-sample_fmt") {
            o.sampleFormat = av_get_sample_fmt(v8.constData());
            if (o.sampleFormat == AV_SAMPLE_FMT_NONE) return bad();
        } else if (name == "-t") {
            if (!ParseDuration(value, o.durationUs)) return bad();
        } else if (name == "-threads") {
            if (value == "auto") {
                // "auto" and 0 mean the same; -1 stays for an option that was not given.
                o.threads = 0;
            } else if (!parseInt(value, 0, 1024, o.threads)) {
                return bad();
            }
        } else if (name == "-b:v" || name == "-vb" || name == "-b") {
            if (!ParseBitrate(value, o.videoBitrate)) return bad();
        } else if (name == "-b:a" || name == "-ab") {
            if (!ParseBitrate(value, o.audioBitrate)) return bad();
        } else if (name == "-qscale" || name == "-q:v" || name == "-qscale:v" || name == "-q") {
            bool ok = false;
            o.qscale = value.toDouble(&ok);
            if (!ok || o.qscale < 0 || o.qscale > 255) return bad();
        } else if (name == "-r") {
            // Besides numbers and fractions such as 30000/1001, FFmpeg's parser takes rate names
            // such as "ntsc".
            if (av_parse_video_rate(&o.frameRate, v8.constData()) < 0 || o.frameRate.num <= 0)
                return bad();
        } else if (name == "-s") {
            // Reads "640x480" as well as FFmpeg's size names, such as "vga".
            if (av_parse_video_size(&o.width, &o.height, v8.constData()) < 0) return bad();
        } else if (name == "-c:v" || name == "-vcodec" || name == "-codec:v") {
            o.videoCodec = value;
        } else if (name == "-c:a" || name == "-acodec" || name == "-codec:a") {
            o.audioCodec = value;
        } else if (name == "-tag:v" || name == "-vtag") {
            if (value.size() != 4 || !value.at(0).isPrint()) return bad();
            o.videoTag = value;
        } else if (name == "-vstrict" || name == "-strict:v") {
            int s = 0;
            if (!parseStrict(value, s)) return bad();
            o.videoStrict = s;
        } else if (name == "-astrict" || name == "-strict:a") {
            int s = 0;
            if (!parseStrict(value, s)) return bad();
            o.audioStrict = s;
        } else if (name == "-strict") {
            int s = 0;
            if (!parseStrict(value, s)) return bad();
            // Sets both kinds, replacing an earlier -vstrict or -astrict; one that comes later
            // changes its own kind again.
            o.videoStrict = s;
            o.audioStrict = s;
        } else if (name == "-aspect") {
            AVRational q{0, 0};
            // av_parse_ratio accepts zero and negative terms as valid, so they are refused here.
            if (av_parse_ratio(&q, v8.constData(), 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
                return bad();
            o.aspect = q;
        } else if (name == "-vf" || name == "-filter:v") {
            if (value.trimmed().isEmpty()) return bad();
            o.videoFilters = value;
        } else if (name == "-pix_fmt" || name == "-pix_fmt:v") {
            o.pixelFormat = av_get_pix_fmt(v8.constData());
            if (o.pixelFormat < 0) return bad();
        } else if (name == "-vol") {
            if (!parseInt(value, 0, 65536, o.volume)) return bad();
        } else if (name == "-target") {
            o.target = value;
            // Expanded at once rather than after the loop: "-s 640x480 -target dvd" ends with the
            // target's size, the other order with 640x480.
            if (!applyTarget(o, error)) return false;
        } else if (name == "-movflags") {
            if (!plainWord(value)) return bad();
            o.formatOptions.emplace_back("movflags", value);
        } else if (name == "-map_metadata" || name == "-map_metadata:g") {
            // "N" or "N:g": the global metadata of input N; -1 for none.
            QString input = value;
            if (input.endsWith(":g")) input.chop(2);
            // The lowest value is -1, so kAutomatic (-2) cannot be typed and keeps meaning that
            // the option was not given.
            if (!parseInt(input, -1, 63, o.mapMetadata)) return bad();
        } else if (name == "-map_chapters") {
            if (!parseInt(value, -1, 63, o.mapChapters)) return bad();
        } else if (name == "-map") {
            StreamMap m;
            if (!parseMap(value, m)) return bad();
            // Each -map adds an entry, kept in the order of the text.
            o.maps.push_back(m);
        } else {
            return fail(QString("Unknown option %1").arg(name));
        }
    }
    return true;
}

}  // namespace ffpack

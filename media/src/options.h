// The option texts of a conversion task, read with FFmpeg command-line meaning: one parse per
// input or output, every unknown or malformed option refused with a clear message.
#pragma once

#include <QString>
#include <QStringList>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

namespace ffpack {

// One "-map" entry: an input index, an optional media type ('v', 'a', 's' or 0 for any) and
// an optional stream index (-1 for every stream that matches).
struct StreamMap {
    int input = 0;
    char type = 0;
    int index = -1;
};

// Which output streams an option is for, as FFmpeg's tool writes it after the option's name
// ("-crf:v", "-metadata:s:a:0"): a media type ('v', 'a', 's' or 0 for any) and an index
// among the streams of that type, or among all streams without a type (-1 for every one).
struct StreamSpec {
    char type = 0;
    int index = -1;
};

// An encoder option given by name (-crf, -preset, -tune, -x264-params, -g, -maxrate,
// -bufsize), handed to the encoders of the streams it names.
struct CodecOption {
    StreamSpec spec;
    QString name;
    QString value;
};

// A "-metadata[:g|:s[:spec]] key=value" entry; an empty value removes the key.
struct MetadataEntry {
    bool global = true;
    StreamSpec spec;
    QString key;
    QString value;
};

// The input that global metadata or chapters come from: -1 for none; kAutomatic for what the
// tool does unasked (metadata from the first input, chapters from the first with any).
constexpr int kAutomatic = -2;

struct ParsedOptions {
    QString format;  // -f
    int sampleRate = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int64_t durationUs = -1;  // -t
    int threads = -1;

    int64_t videoBitrate = -1;
    int64_t audioBitrate = -1;
    double qscale = -1;
    AVRational frameRate{0, 0};
    QString videoCodec;  // empty: the muxer's default; "copy": stream copy
    QString audioCodec;
    QString videoTag;
    std::optional<int> videoStrict;
    std::optional<int> audioStrict;
    AVRational aspect{0, 0};
    QString videoFilters;
    int pixelFormat = -1;  // -pix_fmt, an AVPixelFormat; -1 lets the encoder's rule choose
    int width = 0;         // -s or the target's size
    int height = 0;
    bool noVideo = false;
    bool noAudio = false;
    bool noSubtitles = false;
    bool shortest = false;  // -shortest: the output ends with its shortest stream
    int volume = -1;        // 256 is unchanged
    QString target;
    std::vector<StreamMap> maps;

    std::vector<CodecOption> codecOptions;
    std::vector<std::pair<QString, QString>> formatOptions;  // -movflags
    std::vector<MetadataEntry> metadata;
    // -map_metadata N: global metadata from input N (-1: none). As with the tool, naming it at
    // all ends the automatic copying of stream and chapter metadata.
    int mapMetadata = kAutomatic;
    int mapChapters = kAutomatic;  // -map_chapters N: chapters from input N (-1: none)

    // Filled in by a target (vcd, dvd): rate control and multiplexer settings.
    int gopSize = -1;
    int64_t maxRate = -1;
    int64_t minRate = -1;
    int64_t bufferSize = -1;
    int64_t muxRate = -1;
    int packetSize = -1;
};

// Splits an option text on blanks; double or single quotes group a value (and are removed).
// False with `error` set for an unterminated quote.
bool TokenizeOptions(const QString& text, QStringList& tokens, QString* error);

// Reads an option text. `output` tells which options are allowed: inputs take only the
// format and the raw audio description (-f, -ar, -ac, -sample_fmt, -t, -threads).
bool ParseOptions(const QString& text, bool output, ParsedOptions& out, QString* error);

// Whether `spec` names the output stream that is `typeIndex`-th of its `type` and `index`-th
// of all.
bool SpecMatches(const StreamSpec& spec, char type, int typeIndex, int index);

// "12.2k" -> 12200, "1500k" -> 1500000, "2M" -> 2000000; false when not a bit rate.
bool ParseBitrate(const QString& text, int64_t& bits);

// "63.5" seconds or "[-][HH:]MM:SS[.m...]" -> microseconds; false when not a duration.
bool ParseDuration(const QString& text, int64_t& us);

}  // namespace ffpack

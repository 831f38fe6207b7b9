// The output lists' entries and the settings each stands for.
#include "core/output_lists.h"

#include <cmath>
#include <iterator>

namespace {

// The number an entry shows ("900", "23.97"); absent for a word ("Keep Original", "Auto").
std::optional<double> numberOf(const ListChoice& c) {
    bool ok = false;
    const double v = c.text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Drops any fraction, so "23.97" would give 23. A "0" gives a present 0, which is not the same as
// absent.
std::optional<int> wholeOf(const ListChoice& c) {
    const std::optional<double> v = numberOf(c);
    if (!v) return std::nullopt;
    return int(*v);
}

// "640x480" -> 640, 480 and "16:9" -> 16, 9; absent for a word.
std::optional<Dimensions> pairOf(const ListChoice& c, QChar separator) {
    // "Keep Original" holds no 'x' and "Auto" no ':', so each stays in one part and reads as
    // absent.
    const QStringList parts = c.text.split(separator);
    if (parts.size() != 2) return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int a = parts[0].trimmed().toInt(&ok1), b = parts[1].trimmed().toInt(&ok2);
    // Both numbers must be positive, because the option builder divides width by height.
    if (!ok1 || !ok2 || a <= 0 || b <= 0) return std::nullopt;
    return Dimensions{a, b};
}

// "Auto" is the profile's own encoder; any other entry names one.
QString encoderOf(const ListChoice& c) {
    // Lower case matters: the option builder compares with names such as "xvid", "h264" and
    // "divx".
    return c.text == QLatin1String("Auto") ? QString() : c.text.toLower();
}

// Matches the exact texts of AudioChannelEntries(). Other text means Keep, one of the conditions
// for copying the source's sound unchanged.
AudioChannels channelsOf(const ListChoice& c) {
    if (c.text == QLatin1String("Mono")) return AudioChannels::Mono;
    if (c.text == QLatin1String("Stereo")) return AudioChannels::Stereo;
    if (c.text == QLatin1String("5.1 Channel Surround")) return AudioChannels::Surround;
    return AudioChannels::Keep;
}

// Text other than the two norms gives Auto, which a disc target treats as NTSC, since it tests for
// Pal alone.
TvNorm normOf(const ListChoice& c) {
    if (c.text == QLatin1String("PAL")) return TvNorm::Pal;
    if (c.text == QLatin1String("NTSC")) return TvNorm::Ntsc;
    return TvNorm::Auto;
}

}  // namespace

// Reads the text of each choice and not its index, so the text must be kept in step with the
// selection. Words become absent values, which leave the decision to BuildOutputOptions.
OutputSettings SettingsOf(const OutputChoices& c) {
    OutputSettings s;
    s.toNewFolder = c.toNewFolder;
    s.outputFolder = c.outputFolder;
    s.format = c.format;
    s.frameSize = pairOf(c.frameSize, 'x');
    s.videoBitrate = wholeOf(c.videoBitrate);
    s.vbr = c.vbr;
    s.videoEncoder = encoderOf(c.videoEncoder);
    s.frameRate = numberOf(c.frameRate);
    s.aspectRatio = pairOf(c.aspectRatio, ':');
    s.norm = normOf(c.norm);
    s.audioChannels = channelsOf(c.audioChannels);
    s.audioBitrate = wholeOf(c.audioBitrate);
    s.sampleRate = wholeOf(c.sampleRate);
    s.audioEncoder = encoderOf(c.audioEncoder);
    // "0" arrives as a present 0 and drops the sound with -an, while "Keep Original" is absent and
    // adds no volume option.
    s.volume = wholeOf(c.volume);
    s.subtitle = c.subtitle;
    return s;
}

// The position is the format number, shared with ProfileExt() and the encoder table in
// ListsForProfile(). A new or moved entry needs the same change in all three.
QStringList FormatEntries() {
    return {QStringLiteral("AVI  (*.avi) Audio Video Interleaved"),
            QStringLiteral("MPG (*.mpg) Moving Pictures Experts Group"),
            QStringLiteral("MP4  (*.mp4) Optimized for portable device"),
            QStringLiteral("WMV  (*.wmv) Windows media video"),
            QStringLiteral("MKV  (*.mkv) Matroska video"),
            QStringLiteral("MOV  (*.mov) Apple QuickTime format"),
            QStringLiteral("RM   (*.rm) RealMedia"),
            QStringLiteral("3GP  (*.3gp) 3GPP file format"),
            QStringLiteral("FLV  (*.flv) Flash Video"),
            QStringLiteral("SWF  (*.swf) ShockWave Flash"),
            QStringLiteral("VCD  (*.mpg) Video compact disc"),
            QStringLiteral("DVD  (*.vob) Video object")};
}

QStringList FrameSizeEntries() {
    return QStringLiteral(
               "Keep Original|128x96|160x120|176x144|320x200|320x240|352x288|"
               "640x350|640x480|704x576|720x480|720x576|800x600|852x480|1024x768|"
               "1280x720|1280x1024|1366x768|1600x1024|1600x1200|1920x1080")
        .split('|');
}

QStringList VideoBitrateEntries() {
    return QStringLiteral(
               "Smart Fit|64|128|256|384|512|640|768|900|1200|1500|2000|2500|3000|"
               "4000|6000|8000|10000|12000|15000|20000|25000|30000|35000|40000|"
               "45000|50000")
        .split('|');
}

// 23.97 and 29.97 are also the limits the MPG profile applies, so they pass unchanged there, while
// 30 is lowered to 29.97.
QStringList FrameRateEntries() {
    return QStringLiteral("Keep Original|10|12|15|23.97|25|29.97|30").split('|');
}

// pairOf reads whole numbers only, hence 37:20 for 1.85 and 47:20 for 2.35.
QStringList AspectRatioEntries() { return QStringLiteral("Auto|4:3|16:9|37:20|47:20").split('|'); }

QStringList AudioChannelEntries() {
    return QStringLiteral("Keep Original|Mono|Stereo|5.1 Channel Surround").split('|');
}

// The builder narrows these by profile: for AVI, 16 becomes 64 and 480 becomes 256.
QStringList AudioBitrateEntries() {
    return QStringLiteral("Smart Fit|16|32|64|80|96|128|160|192|256|320|360|400|480").split('|');
}

QStringList SampleRateEntries() {
    return QStringLiteral("Keep Original|8000|11025|22050|44100|48000").split('|');
}

QStringList VolumeEntries() {
    return QStringLiteral("Keep Original|255|225|200|180|150|100|50|0").split('|');
}

// The order differs from the AVI row in ListsForProfile(), where MPEG4 precedes H264, so an index
// into one list does not fit the other.
QStringList InitialVideoEncoderEntries() {
    return QStringLiteral("Auto|DivX|XviD|H264|MPEG4").split('|');
}

QStringList InitialAudioEncoderEntries() {
    return QStringLiteral("Auto|AAC|AC3|FLAC|MP3").split('|');
}

ProfileLists ListsForProfile(int format) {
    auto list = [](const char* s) { return QString::fromLatin1(s).split('|'); };
    // The video and audio encoders of each profile in the order of FormatEntries(); VCD and DVD
    // offer only "Auto".
    static const char* const kEncoders[][2] = {
        {"Auto|DivX|XviD|MPEG4|H264", "Auto|MP3"},    // AVI
        {"Auto|MPEG1VIDEO|MPEG2VIDEO", "Auto"},       // MPG
        {"Auto|MPEG4|H264", "Auto|AAC|AC3|MP3"},      // MP4
        {"Auto|WMV1|WMV2|WMV3", "Auto|WMAV1|WMAV2"},  // WMV
        {"Auto|H264|AVC1", "Auto|AAC|AC3"},           // MKV
        {"Auto|MPEG4|H264", "Auto|AAC|AC3|MP3"},      // MOV
        {"Auto|RV10|RV20", "Auto"},                   // RM
        {"Auto|H263", "Auto"},                        // 3GP
        {"Auto|FLV", "Auto|AAC|MP3"},                 // FLV
        {"Auto|FLV", "Auto|MP3"},                     // SWF
    };
    // The table has ten rows, so 10 (VCD) and 11 (DVD) fall past its end, as does any number out
    // of range. This keeps the indexing below within bounds.
    const bool disc = format < 0 || size_t(format) >= std::size(kEncoders);
    ProfileLists l;
    l.videoEncoders = list(disc ? "Auto" : kEncoders[format][0]);
    l.audioEncoders = list(disc ? "Auto" : kEncoders[format][1]);
    if (disc) {
        l.norms = list("PAL|NTSC");
        // There is no "Auto" in this list, so index 1 is NTSC.
        l.normIndex = 1;
        l.frameRates = list("Auto");
        l.frameSizes = list("Auto");
        return l;
    }
    l.norms = list("Auto|PAL|NTSC");
    l.frameRates = FrameRateEntries();
    l.frameSizes = FrameSizeEntries();
    if (format == 1) l.normIndex = 2;  // MPG: NTSC
    if (format == 7) {                 // 3GP: the picture sizes H.263 allows
        // Without a "Keep Original" entry a size is always set. Index 1 selects 176x144.
        l.frameSizes = list("128x96|176x144|352x288|704x576");
        l.frameSizeIndex = 1;
    }
    return l;
}

// Index and text come from the same new list, so they agree: format 7 gives frame size {1,
// "176x144"}, format 11 gives norm {1, "NTSC"}. Earlier picks in these lists are lost, even if the
// new profile offers them too; bit rates, channels, sample rate, aspect ratio and volume stay.
void ApplyProfileChange(OutputChoices& s, int format) {
    const ProfileLists l = ListsForProfile(format);
    s.format = format;
    s.videoEncoder = {0, l.videoEncoders.at(0)};
    s.audioEncoder = {0, l.audioEncoders.at(0)};
    s.norm = {l.normIndex, l.norms.at(l.normIndex)};
    s.frameRate = {0, l.frameRates.at(0)};
    s.frameSize = {l.frameSizeIndex, l.frameSizes.at(l.frameSizeIndex)};
}

// Turning the output window's settings and one listed video's facts into an encoder task:
// the option text, the output file name and the progress and clock arithmetic. Plain
// functions, so the command-line tool and the tests use them without any window.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/video_item.h"
#include "layers/effects.h"
#include "layers/layer.h"

struct MediaApi;

// A width and height, or a shape as width:height ("16:9").
struct Dimensions {
    int width = 0;
    int height = 0;
    bool operator==(const Dimensions&) const = default;
};

enum class AudioChannels { Keep, Mono, Stereo, Surround };
// The television norm of a disc; a disc left to Auto is NTSC, as the window chooses.
enum class TvNorm { Auto, Pal, Ntsc };

// What the output should be. An absent value keeps the source's (or lets the profile and
// the source decide); encoder names are FFmpeg's in lower case, empty for the profile's own.
struct OutputSettings {
    bool toNewFolder = true;  // false: beside each source
    QString outputFolder;
    int format =
        0;  // the output profile: avi, mpg, mp4, wmv, mkv, mov, rm, 3gp, flv, swf, vcd, dvd
    std::optional<Dimensions> frameSize;
    std::optional<int> videoBitrate;  // kbit/s; absent: fitted to the source's
    bool vbr = false;                 // constant quality instead of a bit rate
    QString videoEncoder;
    std::optional<double> frameRate;  // absent: the source's, as far as the encoder carries it
    std::optional<Dimensions> aspectRatio;
    TvNorm norm = TvNorm::Auto;
    AudioChannels audioChannels = AudioChannels::Keep;
    std::optional<int> audioBitrate;  // kbit/s; absent: fitted to the source's
    std::optional<int> sampleRate;    // Hz
    QString audioEncoder;
    std::optional<int> volume;  // FFmpeg's volume (256 unchanged); 0 leaves the sound out
    bool subtitle = true;
    bool operator==(const OutputSettings&) const = default;
};

// The profile's extension, ".avi" ... ".dvd"; the first for an unknown profile.
QString ProfileExt(int format);

// The encoder names FFmpeg would choose; null entries find nothing.
struct EncoderNames {
    QString (*defaultEncoderName)(const QString& fileName, bool video) = nullptr;
    bool (*encoderAvailable)(const QString& name) = nullptr;
};
EncoderNames EncoderNamesFrom(const MediaApi& api);

// Empty when not found.
QString DefaultEncoderName(const EncoderNames& names, const QString& fileName, bool video);
// "libfaac" when that encoder is built in, else "aac".
QString AacEncoderName(const EncoderNames& names);

QString MakePadFilter(int w, int h, int top, int bottom, int left, int right);
// The pad filter that brings a SW x SH picture to the shape of TW x TH; empty for none.
QString LetterboxFilter(int sw, int sh, int tw, int th);
QString DotDecimal(double x);
QString FormatClock(int64_t us);

// Halves to the even neighbour.
int64_t RoundEven(double x);

struct OutputOptions {
    QString outputPath;
    QString optionText;
    bool videoInputHook = false;
    QString outputFolder;  // the folder text with its trailing separator, for Edit1
};

struct BuildContext {
    EncoderNames names;
    bool hook = false;   // a visible layer or an active effect
    int processors = 1;  // processor count
    // Whether a file is already there; the real file system when empty.
    std::function<bool(const QString&)> exists;
};

OutputOptions BuildOutputOptions(const OutputSettings& s, const TList_item& src,
                                 const BuildContext& ctx);

// base + "_(new)" + ext, or the first free base + "_(new_" + n + ")" + ext.
QString UniqueOutputPath(const QString& base, const QString& ext,
                         const std::function<bool(const QString&)>& exists);

// Frames are drawn into when a layer is visible or any whole-frame effect is set.
bool VideoHookNeeded(const TLayerList& layers, const EffectSettings& effects);

// The output options of a task whose audio comes from a silent WAV as second input: no
// audio copy, video from the first input and audio from the WAV.
QString WithSilentTrack(QString optionText);

// Length of the silent track for a video: two seconds longer than the video.
QString SilentWavSeconds(int64_t duration);

// Progress arithmetic of the run. A report with no usable total gives no figure.
std::optional<int> ClipPercent(int64_t timeDone, int64_t totalTime);
int OverallPercent(int clipPercent, int taskCount, int taskIndex);
inline int TrayIconIndex(int overall) { return overall / 10; }
QString TrayHint(const QString& title, const QString& elapsed, const QString& remaining,
                 int overall);

// The remaining-time clock after one more second: `remaining` keeps the last estimate.
QString RemainingClockText(int gaugeValue, int gaugeMax, int64_t elapsed, int64_t& remaining);

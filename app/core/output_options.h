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

// One list of the output window: the selected index and the entry as shown.
struct ListChoice {
    int index = 0;
    QString text;
};

// Exactly what the output window's controls hold.
struct OutputSettings {
    bool toNewFolder = true;  // RadioButton2; false = "Original Folder(s)"
    QString outputFolder;     // Edit1
    int format = 0;           // ComboBox_format
    ListChoice frameSize{0, QStringLiteral("Keep Original")};
    ListChoice videoBitrate{0, QStringLiteral("Smart Fit")};
    bool vbr = false;
    ListChoice videoEncoder{0, QStringLiteral("Auto")};
    ListChoice frameRate{0, QStringLiteral("Keep Original")};
    ListChoice aspectRatio{0, QStringLiteral("Auto")};
    ListChoice norm{0, QStringLiteral("Auto")};
    ListChoice audioChannels{0, QStringLiteral("Keep Original")};
    ListChoice audioBitrate{0, QStringLiteral("Smart Fit")};
    ListChoice sampleRate{0, QStringLiteral("Keep Original")};
    ListChoice audioEncoder{0, QStringLiteral("Auto")};
    ListChoice volume{0, QStringLiteral("Keep Original")};
    bool subtitle = true;  // text_check
};

// The entries of every list, index 0 first.
QStringList FormatEntries();
QStringList FrameSizeEntries();  // the standard list
QStringList VideoBitrateEntries();
QStringList FrameRateEntries();  // the standard list
QStringList AspectRatioEntries();
QStringList AudioChannelEntries();
QStringList AudioBitrateEntries();
QStringList SampleRateEntries();
QStringList VolumeEntries();
// The encoder lists before the profile was first changed.
QStringList InitialVideoEncoderEntries();
QStringList InitialAudioEncoderEntries();

// The lists that depend on the output profile, with the index each gets on a change.
struct ProfileLists {
    QStringList videoEncoders;
    QStringList audioEncoders;
    QStringList norms;
    int normIndex = 0;
    QStringList frameRates;
    QStringList frameSizes;
    int frameSizeIndex = 0;
};
ProfileLists ListsForProfile(int format);

// Selects `format` and rebuilds the dependent lists the way the window does on a change.
void ApplyProfileChange(OutputSettings& s, int format);

// "." + the first word of the profile entry in lower case (".avi" ... ".dvd").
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

// Option text, output name and run arithmetic of the output window.
#include "core/output_options.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/media_api.h"
#include "ffpack/frame_rates.h"

namespace {

// Whole-number reading of a text, as the list values are read; nullopt when not a number.
std::optional<int64_t> wholeNumber(const QString& t) {
    // Blanks around the digits are accepted, while "23.97", "128k" and an empty text all give
    // nullopt.
    bool ok = false;
    const qlonglong v = t.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<double> realNumber(const QString& t) {
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Text before the first "(", as the probe writes codec names like "h264(high)".
QString cutAtParen(const QString& s) {
    const int p = s.indexOf('(');
    return p < 0 ? s : s.left(p);
}

// Shapes given to the letterbox rule as whole numbers: width per this much height.
constexpr int kShapeScale = 10000;

// An even margin from the difference of two lengths.
int margin(int64_t diff) {
    // Gives the bar for one side: a difference of 213 halves to 106, and 254 halves to 127 and
    // drops to 126. A negative difference stays negative or becomes 0, and MakePadFilter then adds
    // no bars.
    const int64_t half = diff / 2;
    return int(half / 2 * 2);
}

// Gives the extension in lower case with its dot. The last dot must come after the last separator,
// so "/a.b/clip" gives an empty text instead of ".b/clip".
QString extOfShortName(const QString& shortName) {
    const int slash = std::max(shortName.lastIndexOf('/'), shortName.lastIndexOf('\\'));
    const int dot = shortName.lastIndexOf('.');
    if (dot <= slash) return {};
    return shortName.mid(dot).toLower();
}

}  // namespace

QString ProfileExt(int format) {
    static const char* const kExts[] = {".avi", ".mpg", ".mp4", ".wmv", ".mkv", ".mov",
                                        ".rm",  ".3gp", ".flv", ".swf", ".vcd", ".dvd"};
    if (format < 0 || size_t(format) >= std::size(kExts)) format = 0;
    return QString::fromLatin1(kExts[format]);
}

EncoderNames EncoderNamesFrom(const MediaApi& api) {
    return {api.defaultEncoderName, api.encoderAvailable};
}

// A missing lookup function gives an empty name, which the copy tests in BuildOutputOptions treat
// as no match.
QString DefaultEncoderName(const EncoderNames& names, const QString& fileName, bool video) {
    return names.defaultEncoderName ? names.defaultEncoderName(fileName, video) : QString();
}

QString AacEncoderName(const EncoderNames& names) {
    if (names.encoderAvailable && names.encoderAvailable(QStringLiteral("libfaac")))
        return QStringLiteral("libfaac");
    return QStringLiteral("aac");
}

// Each margin is cut to an even number, so a margin of 1 vanishes. The filter takes the full
// padded size first and then the picture's offset: 640x480 with 106 left and right gives
// "pad=852:480:106:0:black".
QString MakePadFilter(int w, int h, int top, int bottom, int left, int right) {
    top = top / 2 * 2;
    bottom = bottom / 2 * 2;
    left = left / 2 * 2;
    right = right / 2 * 2;
    if (top > 0 || bottom > 0 || left > 0 || right > 0) {
        return QString::asprintf("pad=%d:%d:%d:%d:black", w + left + right, h + top + bottom, left,
                                 top);
    }
    return {};
}

// nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives 4.
int64_t RoundEven(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

// Bars are computed in source pixels, since scaling comes later. For 640x480 to 1280x720, the full
// target width would need 960 lines, more than 720, so bars go left and right: 853 - 640 = 213, or
// 106 a side. For 1280x720 to 640x480, 360 lines fit into 480, so 120 lines go above and below.
QString LetterboxFilter(int sw, int sh, int tw, int th) {
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return {};
    const double srcAR = double(sw) / double(sh);
    const double targetAR = double(tw) / double(th);
    auto sideBars = [&] {
        const int m = margin(RoundEven(targetAR * sh) - sw);
        return MakePadFilter(sw, sh, 0, 0, m, m);
    };
    auto topBars = [&] {
        const int m = margin(RoundEven(sw / targetAR) - sh);
        return MakePadFilter(sw, sh, m, m, 0, 0);
    };
    // Both branches ask whether the picture, fitted to one target side, overflows the other. Equal
    // shapes lead to a difference of 0 and so to an empty filter.
    if (sw > sh) return RoundEven(tw / srcAR) > th ? sideBars() : topBars();
    return RoundEven(th * srcAR) > tw ? topBars() : sideBars();
}

// The letterbox rule for the picture as it is shown: a source in pixels that are not square
// (a 16:9 DVD's 720 x 480) is padded by its shown shape, which the rule's sizes alone would
// stretch. Square pixels take the rule as it stands.
QString shownLetterbox(const TList_item& src, int tw, int th) {
    if (src.Width <= 0 || src.Height <= 0 || tw <= 0 || th <= 0) return {};
    const double stored = double(src.Width) / double(src.Height);
    const double shown = src.AspectRatio > 0 ? double(src.AspectRatio) : stored;
    if (std::fabs(shown / stored - 1) < 0.005)
        return LetterboxFilter(src.Width, src.Height, tw, th);
    // The frame's shape in the source's own pixels.
    const double frame = double(tw) / double(th) * stored / shown;
    return LetterboxFilter(src.Width, src.Height, int(RoundEven(frame * kShapeScale)), kShapeScale);
}

// snprintf writes the decimal separator of the current C locale, which may be a comma, so whatever
// is not an ASCII digit becomes a dot. The loop starts at 1 to spare a leading minus sign. Pass
// values that print without an exponent, as its letter would be replaced too.
QString DotDecimal(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    QString t = QString::fromLatin1(buf);
    for (int i = 1; i < t.size(); ++i) {
        if (!t.at(i).isDigit() || t.at(i).unicode() > '9') t[i] = '.';
    }
    return t;
}

// Takes microseconds and drops the fraction: 3725900000 gives "01:02:05". Hours don't wrap at 24
// and may take more than two digits.
QString FormatClock(int64_t us) {
    const int64_t s = us / 1000000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 60 / 60),
                             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
}

// Tries "clip_(new).mp4", then "clip_(new_1).mp4", "clip_(new_2).mp4" and so on. Nothing is
// created here, so the name is free only as of the last check, and `exists` must return false at
// some point for the loop to end.
QString UniqueOutputPath(const QString& base, const QString& ext,
                         const std::function<bool(const QString&)>& exists) {
    QString path = base + "_(new)" + ext;
    for (int n = 1; exists(path); ++n) path = base + "_(new_" + QString::number(n) + ")" + ext;
    return path;
}

namespace {

// The option text as the steps build it: what each step decides, for the steps after it.
struct Draft {
    const OutputSettings& s;
    const TList_item& src;
    const EncoderNames& names;
    QString srcExt, audioCodec, videoCodec;  // the source's, in lower case
    QString ext, vdef, adef;
    QString ch, rate, fps, aspect, size, vcodec, acodec;
    QString O, F;  // options and video filters
    int tw = 0, th = 0;
    bool sizeChosen = false;
    bool hasAudioRate = false;
    bool target = false;

    Draft(const OutputSettings& settings, const TList_item& source, const EncoderNames& n)
        : s(settings), src(source), names(n) {
        srcExt = extOfShortName(src.ShortName);
        audioCodec = src.AudioCodec.toLower();
        videoCodec = src.VideoCodec.toLower();
    }
    void append(const QString& x) { O += " " + x; }
    void addFilter(const QString& x) { F = F.isEmpty() ? x : F + "," + x; }
};

// Steps 1 to 3: the profile's default encoders and the channel count.
void chooseChannels(Draft& d) {
    const OutputSettings& s = d.s;
    d.ext = ProfileExt(s.format);
    d.vdef = DefaultEncoderName(d.names, d.ext, true);
    d.adef = DefaultEncoderName(d.names, d.ext, false);

    // A mono or silent source counts as stereo.
    const int srcChannels = std::max(2, int(d.src.AudioChannels));

    auto surround = [&] {
        QString name = s.audioEncoder.isEmpty() ? d.adef.toLower() : s.audioEncoder;
        if (name.contains("ac3")) name = "ac3";
        if (name.contains("aac")) name = "aac";
        d.ch = (name == "ac3" || name == "aac") ? "6" : "2";
        if (d.ch == "6") d.acodec = name;
    };
    if (s.audioChannels == AudioChannels::Mono) {
        d.ch = "1";
    } else if (s.audioChannels == AudioChannels::Stereo) {
        d.ch = "2";
    } else if (s.audioChannels == AudioChannels::Surround) {
        surround();
    } else if (srcChannels > 2) {
        surround();
    } else {
        d.ch = QString::number(srcChannels);
    }
}

// Steps 4 to 7: the audio encoder, whether the sound is copied, its rate and its volume.
void chooseAudio(Draft& d) {
    const OutputSettings& s = d.s;
    if (!s.audioEncoder.isEmpty()) {
        d.acodec = s.audioEncoder;
        d.adef = d.acodec;
    } else if (d.ext == ".mkv") {
        d.acodec = "ac3";
        d.adef = "ac3";
    }

    // An unknown default encoder never matches: nothing is copied on a guess.
    if (!s.audioBitrate && s.audioChannels == AudioChannels::Keep && !s.sampleRate) {
        const QString sc = cutAtParen(d.audioCodec);
        if (sc == "ac3" && d.acodec.isEmpty() && d.ext == ".mp4") d.adef = "ac3";
        if (!d.adef.isEmpty() && sc == d.adef) {
            d.acodec = "copy";
        } else if (!d.adef.isEmpty() && !sc.isEmpty()) {
            if (DefaultEncoderName(d.names, "aaa." + sc, false) == d.adef) d.acodec = "copy";
        }
        if (d.srcExt == d.ext && s.audioEncoder.isEmpty()) d.acodec = "copy";
    }

    if (s.sampleRate) d.rate = QString::number(*s.sampleRate);

    if (d.acodec != "copy") {
        if (s.volume == 0) {
            d.append("-an");
        } else if (s.volume) {
            d.append("-vol " + QString::number(*s.volume));
        }
    }
}

// Steps 8 to 12: the picture size, the frame rate and the shape.
void choosePicture(Draft& d) {
    const OutputSettings& s = d.s;
    const TList_item& src = d.src;
    d.sizeChosen = s.frameSize.has_value();
    if (d.sizeChosen) {
        d.tw = s.frameSize->width;
        d.th = s.frameSize->height;
        d.size = QString::number(d.tw) + "x" + QString::number(d.th);
    }

    // The source's rate, as far as the encoder can carry it; film rate only for a rate that
    // cannot be read.
    if (s.frameRate) {
        d.fps = DotDecimal(*s.frameRate);
    } else {
        const std::optional<double> v = realNumber(src.FrameRateText);
        const bool readable = v && *v >= 1 && *v <= 240;
        d.fps = readable ? src.FrameRateText.trimmed() : DotDecimal(23.976);
        const QString encoder = s.videoEncoder.isEmpty() ? d.vdef : s.videoEncoder;
        int num = int(std::llround((readable ? *v : 23.976) * 1000)), den = 1000;
        ffpack::CarriedFrameRate(ffpack::RateLimitOf(encoder.toStdString()), num, den);
        if (den == 1) {
            d.fps = QString::number(num);
        } else if (den == 1001) {
            d.fps = QStringLiteral("29.97");
        }
    }

    // MPEG-1/2 only know rates from 23.97 to 29.97.
    if (d.ext == ".mpg") {
        const double v = s.frameRate ? *s.frameRate : realNumber(src.FrameRateText).value_or(30);
        if (v > 29.97) {
            d.fps = "29.97";
        } else if (v < 23.97) {
            d.fps = "23.97";
        } else if (!s.frameRate) {
            d.fps = src.FrameRateText;
        }
    }

    // The disc targets set their own rate.
    if (d.ext == ".vcd" || d.ext == ".dvd") d.fps.clear();

    if (s.aspectRatio)
        d.aspect =
            QString::number(s.aspectRatio->width) + ":" + QString::number(s.aspectRatio->height);
}

// Step 13.
void chooseVideoBitrate(Draft& d) {
    const OutputSettings& s = d.s;
    const QString& ext = d.ext;
    if (s.vbr) {
        d.append("-qscale 6 ");
    } else if (s.videoBitrate) {
        d.append("-b:v " + QString::number(*s.videoBitrate) + "k");
    } else {
        const std::optional<int64_t> parsed = wholeNumber(d.src.VideoBitrateText);
        const int64_t n = parsed.value_or(1000);
        // An unreadable source figure falls back to 1000 rather than an empty "-b:v k".
        const QString B = parsed ? d.src.VideoBitrateText.trimmed() : QString::number(n);
        const QString& venc = s.videoEncoder;
        if (d.videoCodec.contains("h264") || d.videoCodec.contains("avc")) {
            const bool keep = ((venc.isEmpty() || venc == "h264" || venc == "avc1") &&
                               ext != ".mpg" && ext != ".wmv" && ext != ".avi") ||
                              (ext == ".avi" && venc == "h264");
            d.append("-b:v " + (keep ? B : QString::number(2 * n)) + "k");
        } else {
            const bool h264Bound = venc == "h264" || venc == "avc1" || ext == ".mkv" ||
                                   ((ext == ".mp4" || ext == ".mov") && venc.isEmpty());
            QString b;
            if (d.srcExt == ".rmvb" || d.srcExt == ".rm") {
                b = QString::number(h264Bound ? 2 * n : 4 * n);
            } else {
                b = h264Bound ? QString::number(n / 2) : B;
            }
            d.append("-b:v " + b + "k");
        }
    }
}

// Step 14.
void chooseAudioBitrate(Draft& d) {
    const std::optional<int64_t> srcAudioRate = wholeNumber(d.src.AudioBitrateText);
    d.hasAudioRate = srcAudioRate && *srcAudioRate != -1;
    if (!d.hasAudioRate) return;
    const QString& ext = d.ext;
    const bool chosen = d.s.audioBitrate.has_value();
    const int64_t A = d.s.audioBitrate.value_or(0);
    auto clamp = [](int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
    if (ext == ".mpg") {
        d.append("-b:a " + QString::number(chosen ? clamp(A, 128, 192) : 128) + "k");
    } else if (ext == ".mkv") {
        d.append("-b:a " + QString::number(chosen ? clamp(A, 128, 256) : 256) + "k");
    } else if (ext == ".3gp" || ext == ".vcd" || ext == ".dvd") {
        // the profile rules decide
    } else if (chosen) {
        d.append("-b:a " + QString::number(clamp(A, 64, 256)) + "k");
    } else {
        QString t = d.src.AudioBitrateText.trimmed();
        if (*srcAudioRate > 256) t = "256";
        if (*srcAudioRate < 64) t = "64";
        d.append("-b:a " + t + "k");
    }
}

// Steps 16 and 17: the video encoder, and the copy of the video, only when no frame is drawn
// into (step 15) and nothing about the picture changes.
void chooseVideoEncoder(Draft& d, bool hook) {
    const OutputSettings& s = d.s;
    if (!s.videoEncoder.isEmpty()) {
        d.vcodec = s.videoEncoder;
        d.vdef = d.vcodec;
    }
    if (!hook && !s.videoBitrate && !s.frameRate &&
        ((d.tw == d.src.Width && d.th == d.src.Height) || (d.tw == 0 && d.th == 0))) {
        const QString sc = cutAtParen(d.videoCodec);
        if (!d.vdef.isEmpty() && sc == d.vdef) {
            d.vcodec = "copy";
        } else if (!d.vdef.isEmpty() && !sc.isEmpty()) {
            if (DefaultEncoderName(d.names, "aaa." + sc, true) == d.vdef) d.vcodec = "copy";
        }
        if (d.srcExt == d.ext && s.videoEncoder.isEmpty()) d.vcodec = "copy";
    }
}

// Step 18, a disc: the target of its norm, its picture fitted into the shape it is shown at.
void discTarget(Draft& d) {
    const TList_item& src = d.src;
    d.target = true;
    QString name = d.ext.mid(1);
    const bool vcd = d.ext == ".vcd";
    d.tw = vcd ? 352 : 720;
    if (d.s.norm == TvNorm::Pal) {
        d.th = vcd ? 288 : 576;
        name = "pal-" + name;
    } else {
        d.th = vcd ? 240 : 480;
        name = "ntsc-" + name;
    }
    d.size.clear();
    d.append("-target " + name);
    // A disc's picture is always shown at 4:3 or 16:9 (or the shape the user chose): the
    // source is fitted into that shape with black bars and flagged with it, since the
    // target's fixed size would otherwise stretch it (a phone's portrait clip most).
    const double shown = src.AspectRatio > 0 ? double(src.AspectRatio)
                         : src.Height > 0    ? double(src.Width) / double(src.Height)
                                             : 0.0;
    const std::optional<Dimensions>& chosen = d.s.aspectRatio;
    double frame = chosen ? double(chosen->width) / double(chosen->height) : 0.0;
    if (d.aspect.isEmpty() && shown > 0) {
        frame = shown >= std::sqrt(4.0 / 3.0 * 16.0 / 9.0) ? 16.0 / 9.0 : 4.0 / 3.0;
        d.append("-aspect " + DotDecimal(frame));
    }
    if (frame > 0) {
        const QString pad = shownLetterbox(src, int(RoundEven(frame * kShapeScale)), kShapeScale);
        if (!pad.isEmpty()) d.addFilter(pad);
    }
}

// Steps 18 and 19: what each profile requires, and no audio settings for a source whose audio
// bit rate cannot be read (but Flash keeps its sound rate: it takes no other).
void profileRules(Draft& d) {
    const QString& ext = d.ext;
    if (ext == ".flv" || ext == ".swf") {
        if (d.rate != "11025" && d.rate != "22050" && d.rate != "44100") d.rate = "44100";
    } else if (ext == ".mp4") {
        if (d.acodec != "copy") d.acodec = AacEncoderName(d.names);
    } else if (ext == ".mov") {
        if (d.s.audioEncoder.isEmpty() && d.acodec != "copy") d.acodec = AacEncoderName(d.names);
    } else if (ext == ".wmv") {
        if (d.vcodec.isEmpty()) d.vcodec = "wmv2";
        if (d.acodec.isEmpty()) d.acodec = "wmav2";
    } else if (ext == ".mkv") {
        d.vcodec = "libx264";
    } else if (ext == ".3gp") {
        d.ch = "1";
        d.rate = "8000";
        d.append("-b:a 12.2k");
    } else if (ext == ".vcd" || ext == ".dvd") {
        discTarget(d);
    }

    if (!d.hasAudioRate) {
        d.acodec.clear();
        d.ch.clear();
        if (ext != ".flv" && ext != ".swf") d.rate.clear();
    }
}

// Steps 20 to 22: the stream options and the encoders by their library names.
void appendStreams(Draft& d) {
    if (!d.ch.isEmpty()) d.append("-ac " + d.ch);
    if (!d.rate.isEmpty()) d.append("-ar " + d.rate);
    if (!d.fps.isEmpty()) d.append("-r " + d.fps);

    if (d.acodec == "mp3") d.acodec = "libmp3lame";
    if (!d.acodec.isEmpty()) d.append("-c:a " + d.acodec);
    if (d.acodec == "aac") d.append("-astrict experimental");

    if (d.vcodec == "xvid") d.vcodec = "libxvid";
    if (d.vcodec == "x264" || d.vcodec == "h264") d.vcodec = "libx264";
    if (d.vcodec == "divx") {
        d.vcodec.clear();
        d.append("-c:v mpeg4 -tag:v DIVX -vstrict unofficial");
    }
    if (!d.vcodec.isEmpty()) d.append("-c:v " + d.vcodec);
}

// Steps 24 to 26: a chosen size is padded to its shape first so the picture is never
// stretched, then the shape and the scale.
void appendShape(Draft& d) {
    if (d.sizeChosen && !d.target && d.tw > 0 && d.th > 0) {
        d.aspect = DotDecimal(double(d.tw) / double(d.th));
        const QString pad = shownLetterbox(d.src, d.tw, d.th);
        if (!pad.isEmpty()) d.addFilter(pad);
        d.size = QString::number(d.tw) + "x" + QString::number(d.th);
    }
    if (!d.aspect.isEmpty()) d.append("-aspect " + d.aspect);
    if (!d.size.isEmpty()) {
        QString sc = d.size;
        sc.replace(sc.indexOf('x'), 1, ":");
        d.addFilter("scale=" + sc);
    }
}

// Steps 23 and 27: the output file's name, a disc's named after its norm.
void chooseOutputPath(const Draft& d, const BuildContext& ctx, OutputOptions& out) {
    const OutputSettings& s = d.s;
    const TList_item& src = d.src;
    const QString ext =
        !d.target ? d.ext
                  : QString(s.norm == TvNorm::Pal ? "_pal_" : "_ntsc_") + d.ext.mid(1) + ".mpg";
    QString base;
    if (s.toNewFolder) {
        QString folder = s.outputFolder;
        if (!folder.endsWith('/')) folder += '/';
        out.outputFolder = folder;
        base = folder + QFileInfo(src.SourcePath).completeBaseName();
    } else {
        out.outputFolder = s.outputFolder;
        const QString ext0 = extOfShortName(src.SourcePath);
        base = src.SourcePath.left(src.SourcePath.size() - ext0.size());
    }
    auto exists = ctx.exists ? ctx.exists
                             : std::function<bool(const QString&)>(
                                   [](const QString& p) { return QFileInfo::exists(p); });
    out.outputPath = UniqueOutputPath(base, ext, exists);
}

}  // namespace

OutputOptions BuildOutputOptions(const OutputSettings& s, const TList_item& src,
                                 const BuildContext& ctx) {
    Draft d(s, src, ctx.names);
    chooseChannels(d);
    chooseAudio(d);
    choosePicture(d);
    chooseVideoBitrate(d);
    chooseAudioBitrate(d);
    chooseVideoEncoder(d, ctx.hook);
    profileRules(d);
    appendStreams(d);
    appendShape(d);

    OutputOptions out;
    chooseOutputPath(d, ctx, out);
    // Steps 28 to 30.
    if (!d.F.isEmpty()) d.append("-vf \"" + d.F + "\"");
    if (d.vcodec == "libx264" && ctx.processors > 1)
        d.append("-threads " + QString::number(ctx.processors));
    if (!s.subtitle) d.append("-sn");

    out.optionText = d.O;
    out.videoInputHook = ctx.hook;
    return out;
}

bool VideoHookNeeded(const TLayerList& layers, const EffectSettings& effects) {
    for (const auto& l : layers) {
        if (l && l->Visible) return true;
    }
    // Any effect that is on, not their sum: brightness -10 with contrast +10 still changes
    // the picture.
    return effects.Any();
}

QString WithSilentTrack(QString optionText) {
    // The second input is an uncompressed WAV, which has to be encoded for the output. Other audio
    // codec options stay as they are.
    optionText.remove(QStringLiteral("-c:a copy"));
    // The silent track runs two seconds past the video; the output ends with the video.
    return optionText + QString::asprintf(" -shortest -map 0:%d -map 1:%d", 0, 0);
}

// Turns microseconds into seconds as text: 10500000 gives "12.5".
QString SilentWavSeconds(int64_t duration) {
    return DotDecimal(double(duration + 2000000) / 1000000.0);
}

std::optional<int> ClipPercent(int64_t timeDone, int64_t totalTime) {
    if (totalTime <= 0) return std::nullopt;
    // A value just below zero may still round to 0; a clearly negative one gives no figure, and
    // anything above 100 is capped.
    int64_t p = RoundEven(double(timeDone) / double(totalTime) * 100.0);
    if (p < 0) return std::nullopt;
    if (p > 100) p = 100;
    return int(p);
}

// Each task has an equal share and taskIndex counts from 0: 50 % of the second of four tasks is
// 12.5 + 25 = 37.5, rounded to 38. Without tasks the clip's own figure is returned unchanged.
int OverallPercent(int clipPercent, int taskCount, int taskIndex) {
    if (taskCount <= 0) return clipPercent;
    const int64_t m = RoundEven(double(clipPercent) / taskCount + 100.0 / taskCount * taskIndex);
    return int(std::clamp<int64_t>(m, 0, 100));
}

QString TrayHint(const QString& title, const QString& elapsed, const QString& remaining,
                 int overall) {
    return title + "\nElapsed time:" + elapsed + "\nRemaining time:" + remaining + "\n" +
           QString::number(overall) + " % Processed";
}

// Assumes that the rest runs at the pace so far: at 25 of 100 after 60 seconds, 75 / 25 * 60 gives
// "00:03:00". Times are in microseconds, as FormatClock expects.
QString RemainingClockText(int gaugeValue, int gaugeMax, int64_t elapsed, int64_t& remaining) {
    const int d = gaugeMax - gaugeValue;
    if (d > 0) {
        // Without progress there is no pace to divide by, so the stored estimate is left alone.
        if (gaugeValue <= 0) return QStringLiteral("??:??:??");
        remaining = RoundEven(double(d) / double(gaugeValue) * double(elapsed));
    }
    // Reached with a full gauge too, where the last estimate is shown again; a negative one means
    // that there is nothing to show yet.
    if (remaining < 0) return QStringLiteral("??:??:??");
    return FormatClock(remaining);
}

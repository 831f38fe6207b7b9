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
    const int64_t half = diff / 2;
    return int(half / 2 * 2);
}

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

QString DefaultEncoderName(const EncoderNames& names, const QString& fileName, bool video) {
    return names.defaultEncoderName ? names.defaultEncoderName(fileName, video) : QString();
}

QString AacEncoderName(const EncoderNames& names) {
    if (names.encoderAvailable && names.encoderAvailable(QStringLiteral("libfaac")))
        return QStringLiteral("libfaac");
    return QStringLiteral("aac");
}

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

int64_t RoundEven(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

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

QString DotDecimal(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    QString t = QString::fromLatin1(buf);
    for (int i = 1; i < t.size(); ++i) {
        if (!t.at(i).isDigit() || t.at(i).unicode() > '9') t[i] = '.';
    }
    return t;
}

QString FormatClock(int64_t us) {
    const int64_t s = us / 1000000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 60 / 60),
                             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
}

QString UniqueOutputPath(const QString& base, const QString& ext,
                         const std::function<bool(const QString&)>& exists) {
    QString path = base + "_(new)" + ext;
    for (int n = 1; exists(path); ++n) path = base + "_(new_" + QString::number(n) + ")" + ext;
    return path;
}

OutputOptions BuildOutputOptions(const OutputSettings& s, const TList_item& src,
                                 const BuildContext& ctx) {
    const QString srcExt = extOfShortName(src.ShortName);
    const QString audioCodec = src.AudioCodec.toLower();
    const QString videoCodec = src.VideoCodec.toLower();
    const EncoderNames& names = ctx.names;

    QString ch, rate, fps, aspect, size, vcodec, acodec, O, F;
    int tw = 0, th = 0;
    bool target = false;
    auto append = [&O](const QString& x) { O += " " + x; };
    auto addFilter = [&F](const QString& x) { F = F.isEmpty() ? x : F + "," + x; };

    // 1.
    QString ext = ProfileExt(s.format);
    QString vdef = DefaultEncoderName(names, ext, true);
    QString adef = DefaultEncoderName(names, ext, false);

    // 2. A mono or silent source counts as stereo.
    const int srcChannels = std::max(2, int(src.AudioChannels));

    // 3. Channels.
    auto surround = [&] {
        QString name = s.audioEncoder.isEmpty() ? adef.toLower() : s.audioEncoder;
        if (name.contains("ac3")) name = "ac3";
        if (name.contains("aac")) name = "aac";
        ch = (name == "ac3" || name == "aac") ? "6" : "2";
        if (ch == "6") acodec = name;
    };
    if (s.audioChannels == AudioChannels::Mono) {
        ch = "1";
    } else if (s.audioChannels == AudioChannels::Stereo) {
        ch = "2";
    } else if (s.audioChannels == AudioChannels::Surround) {
        surround();
    } else if (srcChannels > 2) {
        surround();
    } else {
        ch = QString::number(srcChannels);
    }

    // 4. Audio encoder.
    if (!s.audioEncoder.isEmpty()) {
        acodec = s.audioEncoder;
        adef = acodec;
    } else if (ext == ".mkv") {
        acodec = "ac3";
        adef = "ac3";
    }

    // 5. Audio copy. An unknown default encoder never matches: nothing is copied on a guess.
    if (!s.audioBitrate && s.audioChannels == AudioChannels::Keep && !s.sampleRate) {
        const QString sc = cutAtParen(audioCodec);
        if (sc == "ac3" && acodec.isEmpty() && ext == ".mp4") adef = "ac3";
        if (!adef.isEmpty() && sc == adef) {
            acodec = "copy";
        } else if (!adef.isEmpty() && !sc.isEmpty()) {
            if (DefaultEncoderName(names, "aaa." + sc, false) == adef) acodec = "copy";
        }
        if (srcExt == ext && s.audioEncoder.isEmpty()) acodec = "copy";
    }

    // 6.
    if (s.sampleRate) rate = QString::number(*s.sampleRate);

    // 7. Volume.
    if (acodec != "copy") {
        if (s.volume == 0) {
            append("-an");
        } else if (s.volume) {
            append("-vol " + QString::number(*s.volume));
        }
    }

    // 8. Size.
    const bool sizeChosen = s.frameSize.has_value();
    if (sizeChosen) {
        tw = s.frameSize->width;
        th = s.frameSize->height;
        size = QString::number(tw) + "x" + QString::number(th);
    }

    // 9. Frame rate: the source's, as far as the encoder can carry it; film rate only for a
    // rate that cannot be read.
    if (s.frameRate) {
        fps = DotDecimal(*s.frameRate);
    } else {
        const std::optional<double> v = realNumber(src.FrameRateText);
        const bool readable = v && *v >= 1 && *v <= 240;
        fps = readable ? src.FrameRateText.trimmed() : DotDecimal(23.976);
        const QString encoder = s.videoEncoder.isEmpty() ? vdef : s.videoEncoder;
        int num = int(std::llround((readable ? *v : 23.976) * 1000)), den = 1000;
        ffpack::CarriedFrameRate(ffpack::RateLimitOf(encoder.toStdString()), num, den);
        if (den == 1) {
            fps = QString::number(num);
        } else if (den == 1001) {
            fps = QStringLiteral("29.97");
        }
    }

    // 10. MPEG-1/2 only know rates from 23.97 to 29.97.
    if (ext == ".mpg") {
        const double v = s.frameRate ? *s.frameRate : realNumber(src.FrameRateText).value_or(30);
        if (v > 29.97) {
            fps = "29.97";
        } else if (v < 23.97) {
            fps = "23.97";
        } else if (!s.frameRate) {
            fps = src.FrameRateText;
        }
    }

    // 11. The disc targets set their own rate.
    if (ext == ".vcd" || ext == ".dvd") fps.clear();

    // 12.
    if (s.aspectRatio)
        aspect =
            QString::number(s.aspectRatio->width) + ":" + QString::number(s.aspectRatio->height);

    // 13. Video bit rate.
    if (s.vbr) {
        append("-qscale 6 ");
    } else if (s.videoBitrate) {
        append("-b:v " + QString::number(*s.videoBitrate) + "k");
    } else {
        const std::optional<int64_t> parsed = wholeNumber(src.VideoBitrateText);
        const int64_t n = parsed.value_or(1000);
        // An unreadable source figure falls back to 1000 rather than an empty "-b:v k".
        const QString B = parsed ? src.VideoBitrateText.trimmed() : QString::number(n);
        const QString& venc = s.videoEncoder;
        if (videoCodec.contains("h264") || videoCodec.contains("avc")) {
            const bool keep = ((venc.isEmpty() || venc == "h264" || venc == "avc1") &&
                               ext != ".mpg" && ext != ".wmv" && ext != ".avi") ||
                              (ext == ".avi" && venc == "h264");
            append("-b:v " + (keep ? B : QString::number(2 * n)) + "k");
        } else {
            const bool h264Bound = venc == "h264" || venc == "avc1" || ext == ".mkv" ||
                                   ((ext == ".mp4" || ext == ".mov") && venc.isEmpty());
            QString b;
            if (srcExt == ".rmvb" || srcExt == ".rm") {
                b = QString::number(h264Bound ? 2 * n : 4 * n);
            } else {
                b = h264Bound ? QString::number(n / 2) : B;
            }
            append("-b:v " + b + "k");
        }
    }

    // 14. Audio bit rate.
    const std::optional<int64_t> srcAudioRate = wholeNumber(src.AudioBitrateText);
    const bool hasAudioRate = srcAudioRate && *srcAudioRate != -1;
    if (hasAudioRate) {
        const bool chosen = s.audioBitrate.has_value();
        const int64_t A = s.audioBitrate.value_or(0);
        auto clamp = [](int64_t v, int64_t lo, int64_t hi) {
            return v < lo ? lo : (v > hi ? hi : v);
        };
        if (ext == ".mpg") {
            append("-b:a " + QString::number(chosen ? clamp(A, 128, 192) : 128) + "k");
        } else if (ext == ".mkv") {
            append("-b:a " + QString::number(chosen ? clamp(A, 128, 256) : 256) + "k");
        } else if (ext == ".3gp" || ext == ".vcd" || ext == ".dvd") {
            // the profile rules below decide
        } else if (chosen) {
            append("-b:a " + QString::number(clamp(A, 64, 256)) + "k");
        } else {
            const std::optional<int64_t> sr = wholeNumber(src.AudioBitrateText);
            QString t = sr ? src.AudioBitrateText.trimmed() : QStringLiteral("128");
            const int64_t v = sr.value_or(128);
            if (v > 256) t = "256";
            if (v < 64) t = "64";
            append("-b:a " + t + "k");
        }
    }

    // 15.
    const bool hook = ctx.hook;

    // 16.
    if (!s.videoEncoder.isEmpty()) {
        vcodec = s.videoEncoder;
        vdef = vcodec;
    }

    // 17. Video copy: only when no frame is drawn into and nothing about the picture changes.
    if (!hook && !s.videoBitrate && !s.frameRate &&
        ((tw == src.Width && th == src.Height) || (tw == 0 && th == 0))) {
        const QString sc = cutAtParen(videoCodec);
        if (!vdef.isEmpty() && sc == vdef) {
            vcodec = "copy";
        } else if (!vdef.isEmpty() && !sc.isEmpty()) {
            if (DefaultEncoderName(names, "aaa." + sc, true) == vdef) vcodec = "copy";
        }
        if (srcExt == ext && s.videoEncoder.isEmpty()) vcodec = "copy";
    }

    // 18. Profile rules.
    if (ext == ".flv" || ext == ".swf") {
        if (rate != "11025" && rate != "22050" && rate != "44100") rate = "44100";
    } else if (ext == ".mp4") {
        if (acodec != "copy") acodec = AacEncoderName(names);
    } else if (ext == ".mov") {
        if (s.audioEncoder.isEmpty() && acodec != "copy") acodec = AacEncoderName(names);
    } else if (ext == ".wmv") {
        if (vcodec.isEmpty()) vcodec = "wmv2";
        if (acodec.isEmpty()) acodec = "wmav2";
    } else if (ext == ".mkv") {
        vcodec = "libx264";
    } else if (ext == ".3gp") {
        ch = "1";
        rate = "8000";
        append("-b:a 12.2k");
    } else if (ext == ".vcd" || ext == ".dvd") {
        target = true;
        QString name = ext.mid(1);
        const bool vcd = ext == ".vcd";
        if (s.norm == TvNorm::Pal) {
            tw = vcd ? 352 : 720;
            th = vcd ? 288 : 576;
            name = "pal-" + name;
        } else {
            tw = vcd ? 352 : 720;
            th = vcd ? 240 : 480;
            name = "ntsc-" + name;
        }
        size.clear();
        append("-target " + name);
        // A disc's picture is always shown at 4:3 or 16:9 (or the shape the user chose): the
        // source is fitted into that shape with black bars and flagged with it, since the
        // target's fixed size would otherwise stretch it (a phone's portrait clip most).
        const double shown = src.AspectRatio > 0 ? double(src.AspectRatio)
                             : src.Height > 0    ? double(src.Width) / double(src.Height)
                                                 : 0.0;
        double frame =
            s.aspectRatio ? double(s.aspectRatio->width) / double(s.aspectRatio->height) : 0.0;
        if (aspect.isEmpty() && shown > 0) {
            frame = shown >= std::sqrt(4.0 / 3.0 * 16.0 / 9.0) ? 16.0 / 9.0 : 4.0 / 3.0;
            append("-aspect " + DotDecimal(frame));
        }
        if (frame > 0) {
            const QString pad =
                shownLetterbox(src, int(RoundEven(frame * kShapeScale)), kShapeScale);
            if (!pad.isEmpty()) addFilter(pad);
        }
    }

    // 19. Sources whose audio bit rate cannot be read get no audio settings, but Flash keeps
    // the sound rate of step 18: it takes no other.
    if (!hasAudioRate) {
        acodec.clear();
        ch.clear();
        if (ext != ".flv" && ext != ".swf") rate.clear();
    }

    // 20.
    if (!ch.isEmpty()) append("-ac " + ch);
    if (!rate.isEmpty()) append("-ar " + rate);
    if (!fps.isEmpty()) append("-r " + fps);

    // 21.
    if (acodec == "mp3") acodec = "libmp3lame";
    if (!acodec.isEmpty()) append("-c:a " + acodec);
    if (acodec == "aac") append("-astrict experimental");

    // 22.
    if (vcodec == "xvid") vcodec = "libxvid";
    if (vcodec == "x264" || vcodec == "h264") vcodec = "libx264";
    if (vcodec == "divx") {
        vcodec.clear();
        append("-c:v mpeg4 -tag:v DIVX -vstrict unofficial");
    }
    if (!vcodec.isEmpty()) append("-c:v " + vcodec);

    // 23.
    if (target) ext = QString(s.norm == TvNorm::Pal ? "_pal_" : "_ntsc_") + ext.mid(1) + ".mpg";

    // 24. Letterbox: pad to the target's shape first so the picture is never stretched.
    if (sizeChosen && !target && tw > 0 && th > 0) {
        aspect = DotDecimal(double(tw) / double(th));
        const QString pad = shownLetterbox(src, tw, th);
        if (!pad.isEmpty()) addFilter(pad);
        size = QString::number(tw) + "x" + QString::number(th);
    }

    // 25.
    if (!aspect.isEmpty()) append("-aspect " + aspect);

    // 26.
    if (!size.isEmpty()) {
        QString sc = size;
        sc.replace(sc.indexOf('x'), 1, ":");
        addFilter("scale=" + sc);
    }

    // 27. Output path.
    OutputOptions out;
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

    // 28.
    if (!F.isEmpty()) append("-vf \"" + F + "\"");

    // 29.
    if (vcodec == "libx264" && ctx.processors > 1)
        append("-threads " + QString::number(ctx.processors));

    // 30.
    if (!s.subtitle) append("-sn");

    out.optionText = O;
    out.videoInputHook = hook;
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
    optionText.remove(QStringLiteral("-c:a copy"));
    // The silent track runs two seconds past the video; the output ends with the video.
    return optionText + QString::asprintf(" -shortest -map 0:%d -map 1:%d", 0, 0);
}

QString SilentWavSeconds(int64_t duration) {
    return DotDecimal(double(duration + 2000000) / 1000000.0);
}

std::optional<int> ClipPercent(int64_t timeDone, int64_t totalTime) {
    if (totalTime <= 0) return std::nullopt;
    int64_t p = RoundEven(double(timeDone) / double(totalTime) * 100.0);
    if (p < 0) return std::nullopt;
    if (p > 100) p = 100;
    return int(p);
}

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

QString RemainingClockText(int gaugeValue, int gaugeMax, int64_t elapsed, int64_t& remaining) {
    const int d = gaugeMax - gaugeValue;
    if (d > 0) {
        if (gaugeValue <= 0) return QStringLiteral("??:??:??");
        remaining = RoundEven(double(d) / double(gaugeValue) * double(elapsed));
    }
    if (remaining < 0) return QStringLiteral("??:??:??");
    return FormatClock(remaining);
}

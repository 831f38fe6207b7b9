// stampora-cli render: paints a watermark template onto one frame (a blank frame of a given
// size and colour, or a picture) at a given time, applies the effects and saves the result
// in a lossless format. The frame shows what a burn shows at that time: animations are played
// up to it and the old film takes the grain clip's frame a burn would reach.
#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>

#include "cli/commands.h"
#include "cli/usage.h"
#include "core/design_preview.h"
#include "core/film_clip.h"
#include "core/linked_media.h"
#include "core/probe.h"
#include "layers/effects.h"
#include "layers/layer.h"
#include "layers/template.h"
#include "layers/text_fields.h"

namespace cli {

namespace {

int Fail(const QString& message, int status = 1) {
    if (status == kExitUsage) return UsageError("render", message);
    std::fprintf(stderr, "stampora-cli render: %s\n", qPrintable(message));
    return status;
}

// The picture stands for a video of 25 frames a second, the rate of a still picture's burn.
constexpr int64_t kStillFrameStep = 40000;

// Frames larger than this are refused: a typo in --size must not eat the machine's memory.
constexpr int kMaxSide = 16384;

bool ParseSize(const QString& text, QSize& size) {
    const QStringList parts = text.toLower().split('x');
    if (parts.size() != 2) return false;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    size = QSize(w, h);
    return true;
}

bool LosslessFormat(const QString& path, QByteArray& format) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList lossless = {"png", "bmp", "ppm", "tif", "tiff"};
    if (!lossless.contains(suffix)) return false;
    format = suffix == "tiff" ? QByteArray("tif") : suffix.toLatin1();
    return QImageWriter::supportedImageFormats().contains(format);
}

}  // namespace

int RunRender(const QStringList& args) {
    QString templatePath, framePath, outPath, sizeText, colorText, timeText, seedText;
    QStringList videoPaths;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--template")
            ok = value(templatePath);
        else if (a == "--time")
            ok = value(timeText);
        else if (a == "--size")
            ok = value(sizeText);
        else if (a == "--color")
            ok = value(colorText);
        else if (a == "--frame")
            ok = value(framePath);
        else if (a == "--seed")
            ok = value(seedText);
        else if (a == "--video") {
            QString path;
            ok = value(path);
            videoPaths.append(path);
        } else if (a == "-o" || a == "--output")
            ok = value(outPath);
        else if (a == "--" && i + 1 < args.size())
            return Fail("unexpected argument " + EchoedValue(args[i + 1]), 2);
        else if (a == "--")
            break;
        else if (a.startsWith('-'))
            return Fail(EchoedValue(a) + ": unknown option", 2);
        else
            return Fail("unexpected argument " + EchoedValue(a), 2);
        if (!ok) return Fail(a + " needs a value", 2);
    }
    if (templatePath.isEmpty()) return Fail("--template is required", 2);
    if (timeText.isEmpty()) return Fail("--time is required", 2);
    if (outPath.isEmpty()) return Fail("-o OUT.png is required", 2);
    // Without a blank frame or a picture, the videos' own frames are painted.
    const bool onVideos = sizeText.isEmpty() && framePath.isEmpty() && !videoPaths.isEmpty();
    if (!onVideos && sizeText.isEmpty() == framePath.isEmpty())
        return Fail("give either --size WxH, --frame PICTURE or --video FILE", 2);
    if (!onVideos && videoPaths.size() > 1)
        return Fail(
            "several --video files make a sheet of their own frames: leave out --size "
            "and --frame",
            2);
    if (!colorText.isEmpty() && !framePath.isEmpty())
        return Fail("--color goes with --size, not with --frame", 2);
    bool timeOk = false;
    const qint64 time = timeText.toLongLong(&timeOk);
    if (!timeOk)
        return Fail("--time takes whole microseconds, not \"" + EchoedValue(timeText) + "\"", 2);
    // The old film's scratches and speckle are random, as in a burn; a seed repeats them.
    uint64_t seed = 0;  // the effects stage picks a random one
    if (!seedText.isEmpty()) {
        bool seedOk = false;
        const uint64_t n = seedText.toULongLong(&seedOk);
        if (!seedOk)
            return Fail("--seed takes a whole number, not \"" + EchoedValue(seedText) + "\"", 2);
        seed = n + 1 == 0 ? 1 : n + 1;  // 0 would mean "random" to the stage
    }
    QByteArray format;
    if (!LosslessFormat(outPath, format))
        return Fail("the output must be a lossless picture (.png, .bmp, .ppm or .tif): " + outPath,
                    2);

    for (const QString& v : videoPaths)
        if (QFileInfo(v).exists() && QFileInfo(outPath).exists() &&
            QFileInfo(v).canonicalFilePath() == QFileInfo(outPath).canonicalFilePath())
            return Fail("the output would overwrite the video " + v, 2);

    TLayerList layers;
    EffectSettings effects;
    DesignFrame design;
    QString error;
    // A template that cannot be used is a usage error, as for every command that takes one.
    if (!LoadWatermarkTemplate(templatePath, layers, effects, &error, &design)) {
        Fail(error);
        return kExitUsage;
    }

    const QDateTime runTime = QDateTime::currentDateTime();
    std::unique_ptr<ffpack::Decoder> decoder;
    auto probe = [&](const QString& path, QString& why) -> std::unique_ptr<TList_item> {
        if (!decoder) decoder = LinkedMedia().decoder();
        if (!decoder) {
            why = QStringLiteral("the media library did not load");
            return nullptr;
        }
        return ProbeFile(*decoder, path, why, false);
    };
    auto noteFields = [&](const TLayerList& l, const VideoContext& video) {
        for (const QString& field : UnknownTextFields(l, video))
            std::fprintf(stderr, "stampora-cli render: %s\n",
                         qPrintable(UnknownTextFieldNote(field)));
    };
    // The effects as a burn applies them after the layers.
    auto applyEffects = [&](QImage& picture) {
        std::unique_ptr<DecoderFilmClip> clip;
        if (effects.OldFilm > 0) {
            clip =
                OpenFilmClip(LinkedMedia().decoder(), QCoreApplication::applicationDirPath() + "/");
            const int64_t videoFrame = std::max<int64_t>(0, time) / kStillFrameStep;
            if (!clip || !SkipFilmClip(*clip, videoFrame)) {
                clip.reset();
                std::fputs(
                    "stampora-cli render: the old-film grain clip is missing; the look is made "
                    "without it\n",
                    stderr);
            }
        }
        ApplyEffectsOnce(picture, effects, clip.get(), seed);
    };

    QImage frame;
    if (onVideos) {
        // Each video's own frame at the time, painted as its burn paints it; several make one
        // sheet in the order given.
        std::vector<std::unique_ptr<TList_item>> items;
        std::vector<const TList_item*> order;
        for (const QString& path : videoPaths) {
            QString why;
            items.push_back(probe(path, why));
            if (!items.back()) return Fail("cannot read the video " + path + ": " + why);
            noteFields(layers, *MakeVideoContext(*items.back(), runTime));
            order.push_back(items.back().get());
        }
        const std::vector<SheetCell> cells =
            PaintDesignOnVideos([] { return LinkedMedia().decoder(); }, order, layers, design, time,
                                runTime, applyEffects);
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].Picture.isNull())
                return Fail("cannot read the video " + videoPaths[int(i)] + ": " + cells[i].Note);
        frame = cells.size() == 1 ? cells.front().Picture : ContactSheet(cells);
        if (frame.isNull()) return Fail("not enough memory for the sheet of the videos");
    } else {
        if (!framePath.isEmpty()) {
            if (QFileInfo(framePath).exists() && QFileInfo(outPath).exists() &&
                QFileInfo(framePath).canonicalFilePath() == QFileInfo(outPath).canonicalFilePath())
                return Fail("the output would overwrite the frame picture " + framePath, 2);
            QImageReader reader(framePath);
            reader.setAutoTransform(true);
            const QImage picture = reader.read();
            if (picture.isNull())
                return Fail("cannot read the frame picture " + framePath + " (" +
                            reader.errorString() + ")");
            frame = picture.convertToFormat(QImage::Format_RGB32);
        } else {
            QSize size;
            if (!ParseSize(sizeText, size))
                return Fail(QString("--size takes WxH with sides 1..%1, not \"%2\"")
                                .arg(kMaxSide)
                                .arg(EchoedValue(sizeText)),
                            2);
            QColor color(Qt::black);
            if (!colorText.isEmpty()) {
                color = QColor::fromString(colorText);
                if (!color.isValid() || !colorText.startsWith('#') || colorText.size() != 7)
                    return Fail("--color takes #RRGGBB, not \"" + EchoedValue(colorText) + "\"", 2);
            }
            frame = QImage(size, QImage::Format_RGB32);
            if (frame.isNull()) return Fail("not enough memory for a " + sizeText + " frame");
            frame.fill(color.rgb());
        }
        if (frame.isNull()) return Fail("empty frame");
        // The text fields read the video given, else a still picture of the frame's size.
        std::shared_ptr<VideoContext> video;
        if (!videoPaths.isEmpty()) {
            QString why;
            const std::unique_ptr<TList_item> item = probe(videoPaths.front(), why);
            if (!item) return Fail("cannot read the video " + videoPaths.front() + ": " + why);
            video = MakeVideoContext(*item, runTime);
        } else {
            video = std::make_shared<VideoContext>();
            video->Width = frame.width();
            video->Height = frame.height();
            video->RateNum = int(1000000 / kStillFrameStep);
            video->RunTime = runTime;
        }
        noteFields(layers, *video);
        PaintDesignOnFrame(layers, design, video, frame, time, kStillFrameStep);
        applyEffects(frame);
    }

    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly))
        return Fail("cannot write " + outPath + " (" + file.errorString() + ")");
    QImageWriter writer(&file, format);
    if (!writer.write(frame)) {
        file.cancelWriting();
        return Fail("cannot write " + outPath + " (" + writer.errorString() + ")");
    }
    if (!file.commit()) return Fail("cannot write " + outPath + " (" + file.errorString() + ")");
    return 0;
}

}  // namespace cli

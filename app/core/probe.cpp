// Probing of one file for the video list: the record's texts are read out of the decoder's
// information text by the same fixed rules the file information window uses.
#include "core/probe.h"

#include <QFileInfo>
#include <QPainter>
#include <cmath>

#include "core/shorten_path.h"

namespace {

// The window the text rules scan from a label for the end of a value.
constexpr int kScanWidth = 51;

// The text from `from` up to the first `stop` found within kScanWidth characters of
// `labelPos` (or up to the end of that window when none is found).
QString ScanValue(const QString& info, qsizetype labelPos, qsizetype from, QChar stop) {
    const qsizetype windowEnd = std::min<qsizetype>(info.size(), labelPos + kScanWidth);
    qsizetype end = windowEnd;
    for (qsizetype i = labelPos; i < windowEnd; ++i) {
        if (info.at(i) == stop) {
            end = i;
            break;
        }
    }
    if (from >= end) return QString();
    return info.mid(from, end - from);
}

// The labels are searched in the text without its "File Name: " line, so that a file
// whose name happens to contain "Video: " or "Duration:" reads the same as any other.
QString WithoutFileName(const QString& info) {
    const qsizetype p = info.indexOf(QLatin1String("File Name: "));
    if (p < 0) return info;
    qsizetype e = info.indexOf(QLatin1String("\r\n"), p);
    e = e < 0 ? info.size() : e + 2;
    return QString(info).remove(p, e - p);
}

// Rounding of a real number to the nearest whole number, halves to the even neighbour.
int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

}  // namespace

bool IsStillPicture(const QString& info) {
    const QString text = WithoutFileName(info);
    const qsizetype p = text.indexOf(QLatin1String("Duration:"));
    if (p < 0) return false;
    return text.mid(p + 10, 12) == QLatin1String("00:00:00.040");
}

QString DurationTextOf(const QString& info) {
    const QString text = WithoutFileName(info);
    const qsizetype p = text.indexOf(QLatin1String("Duration:"));
    if (p < 0) return QString();
    QString d = text.mid(p + 10, 8);
    // An unknown duration reads "N/A", not "N/A, sta".
    const qsizetype comma = d.indexOf(',');
    if (comma >= 0) d.truncate(comma);
    return d;
}

QString SizeTextOf(const QString& info) {
    const QString text = WithoutFileName(info);
    const qsizetype p = text.indexOf(QLatin1String("File Size:"));
    if (p < 0) return QString();
    return ScanValue(text, p, p + 11, '\r').toUpper();
}

QString CodecOf(const QString& info, const QString& label) {
    const QString text = WithoutFileName(info);
    const qsizetype p = text.indexOf(label);
    if (p < 0) return QString();
    QString codec = ScanValue(text, p, p + label.size(), ',');
    const qsizetype space = codec.indexOf(' ');
    if (space >= 0) codec.truncate(space);
    return codec;
}

QString VideoBitrateTextOf(const QString& info, int64_t videoStreamBitRate) {
    const QString text = WithoutFileName(info);
    QString rate;
    const QLatin1String label("bitrate: ");
    const qsizetype p = text.indexOf(label);
    if (p >= 0) rate = ScanValue(text, p, p + label.size(), QChar('\r'));
    // Drop the unit: "1234 kb/s" gives "1234 ".
    rate.chop(std::min<qsizetype>(4, rate.size()));
    if (videoStreamBitRate > 1000 && videoStreamBitRate < 5000000)
        rate = QString::number(videoStreamBitRate / 1000);
    rate = rate.trimmed();
    bool ok = false;
    const int value = rate.toInt(&ok);
    if (!ok || value < 200 || value > 5000) return QStringLiteral("1000");
    return rate;
}

QString AudioBitrateTextOf(int64_t audioStreamBitRate) {
    QString text = QString::number(double(audioStreamBitRate) / 1000.0, 'g', 15);
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!text.at(i).isDigit()) text[i] = '.';
    }
    if (text.contains('-')) return QStringLiteral("128");
    return text;
}

QString FrameRateTextOf(int num, int den) {
    if (den == 0) return QString();
    const double rate = double(num) / double(den);
    if (!std::isfinite(rate)) return QString();
    // "#.###": at most three decimals, no trailing zeros, no zero before the point.
    QString text = QString::number(rate, 'f', 3);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    if (text == QLatin1String("0") || text == QLatin1String("-0")) return QString();
    if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
    if (text.startsWith(QLatin1String("-0."))) text.remove(1, 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit()) text[i] = '.';
    }
    return text;
}

QImage MakeThumbnail(const QImage& frame) {
    constexpr int kWidth = 100;
    constexpr int kHeight = 80;
    QImage thumb(kWidth, kHeight, QImage::Format_RGB32);
    thumb.fill(Qt::black);
    if (frame.isNull()) return thumb;
    // Larger pictures shrink to fit with their aspect kept; smaller ones keep their size.
    QImage fitted = frame;
    if (frame.width() > kWidth || frame.height() > kHeight)
        fitted = frame.scaled(kWidth, kHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&thumb);
    painter.drawImage((kWidth - fitted.width()) / 2, (kHeight - fitted.height()) / 2, fitted);
    return thumb;
}

std::unique_ptr<TList_item> ProbeFile(ffpack::Decoder& decoder, const QString& path,
                                      QString& whyRefused, bool thumbnail) {
    struct CloseGuard {
        ffpack::Decoder& d;
        ~CloseGuard() { d.closeFile(); }
    } guard{decoder};

    // What is not a file is named as such: the decoder would only say it does not open.
    const QFileInfo file(path);
    if (!file.exists()) {
        whyRefused = QStringLiteral("not found");
        return nullptr;
    }
    if (file.isDir()) {
        whyRefused = QStringLiteral("is a folder");
        return nullptr;
    }
    if (!file.isFile()) {
        whyRefused = QStringLiteral("not a regular file");
        return nullptr;
    }
    if (!decoder.openFile(path)) {
        whyRefused = QStringLiteral("the file does not open as a video");
        return nullptr;
    }
    if (!decoder.decodeFirstPicture()) {
        whyRefused = QStringLiteral("no picture could be decoded");
        return nullptr;
    }
    const QString info = decoder.informationText();
    if (IsStillPicture(info)) {
        whyRefused = QStringLiteral("a single still picture, not a video");
        return nullptr;
    }

    auto item = std::make_unique<TList_item>();
    const ffpack::AudioStreamFacts audio = decoder.audioStreamFacts();
    const ffpack::VideoStreamFacts video = decoder.videoStreamFacts();
    item->AudioChannels = audio.channels;
    item->AspectRatio = video.aspectRatio;
    item->SourcePath = path;
    item->Highlighted = false;
    item->ShortName = ShortenPath(path, 45);
    item->DurationText = DurationTextOf(info);
    item->SizeText = SizeTextOf(info);
    item->VideoCodec = CodecOf(info, QStringLiteral("Video: "));
    item->AudioCodec = CodecOf(info, QStringLiteral("Audio: "));
    item->Width = video.width;
    item->Height = video.height;
    item->Duration = decoder.fileDuration();
    item->DynamicRange = video.dynamicRange;

    item->VideoBitrateText = VideoBitrateTextOf(info, video.bitRate);
    item->AudioBitrateText = AudioBitrateTextOf(audio.bitRate);
    item->FrameRateText = FrameRateTextOf(video.frameRateNum, video.frameRateDen);
    item->RateNum = video.frameRateNum;
    item->RateDen = video.frameRateDen;
    item->StartTimecode = video.startTimecode;
    item->CreationTime = video.creationTime;
    if (!thumbnail) return item;

    decoder.seek(RoundEven(double(item->Duration) * 0.1));
    // When nothing decodes after the seek, the picture of the first decode still serves.
    decoder.decodeNextFrame(-1);
    QImage frame;
    if (decoder.copyPicture(frame)) item->Thumbnail = MakeThumbnail(frame);
    return item;
}

std::shared_ptr<VideoContext> MakeVideoContext(const TList_item& item, const QDateTime& runTime) {
    auto video = std::make_shared<VideoContext>();
    video->FilePath = item.SourcePath;
    video->Width = item.Width;
    video->Height = item.Height;
    video->RateNum = item.RateNum;
    video->RateDen = item.RateDen;
    video->Duration = item.Duration;
    video->StartTimecode = item.StartTimecode;
    video->RunTime = runTime;
    if (!item.CreationTime.isEmpty()) {
        video->Created = QDateTime::fromString(item.CreationTime, Qt::ISODateWithMs);
        if (!video->Created.isValid())
            video->Created = QDateTime::fromString(item.CreationTime, Qt::ISODate);
    }
    if (!video->Created.isValid() && !item.SourcePath.isEmpty()) {
        const QFileInfo file(item.SourcePath);
        video->Created = file.birthTime().isValid() ? file.birthTime() : file.lastModified();
    }
    return video;
}

std::unique_ptr<TList_item> ProbeFile(ffpack::Decoder& decoder, const QString& path) {
    QString ignored;
    return ProbeFile(decoder, path, ignored);
}

// Picture layer: loading frames (with alpha and GIF timing), the size rules, tiling and the
// straight or turned blend. Decoded frames, scaled and tiled pictures and the turned picture are
// kept between paints and rebuilt only when their inputs change.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

#include "layers/blend.h"
#include "layers/design_frame.h"
#include "layers/layer.h"
#include "layers/video_context.h"

namespace {

// Largest picture kept after scaling (pixels), and its longest side in frame sides. Larger
// requests are drawn from the visible part only when straight, and shrunk to fit when turned
// or tiled: a long thin picture must not cost more than its area says.
constexpr int64_t kMaxScaledPixels = int64_t(1) << 24;
constexpr int kMaxScaledSideInFrames = 4;
// Decoded animation frames kept in memory, in bytes.
constexpr int64_t kMaxFrameCacheBytes = int64_t(96) << 20;

struct Frame {
    QImage picture;
    QImage mask;
    int delay = 0;  // hundredths of a second, as the file gives it
};

// The delay of every image of a GIF file, in hundredths of a second, as each image's graphic
// control extension gives it (0 for an image without one). Qt's reader reports delays of 0 and
// 1 as a tenth of a second and 2 as 20 ms, so the raise of short delays to 3 would never see
// them. Empty when the data is not a GIF; a damaged file gives the images up to the damage.
std::vector<int> GifDelays(const uchar* data, qint64 size) {
    std::vector<int> delays;
    if (size < 13 || std::memcmp(data, "GIF8", 4) != 0) return delays;
    qint64 at = 13;
    if (data[10] & 0x80) at += 3 * (qint64(1) << ((data[10] & 7) + 1));  // global colour table
    // Skips a chain of data sub-blocks; false when the file ends inside it.
    auto skipSubBlocks = [&]() {
        while (at < size) {
            const int n = data[at++];
            if (n == 0) return true;
            at += n;
        }
        return false;
    };
    int pending = 0;
    while (at < size) {
        const uchar block = data[at++];
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {
            if (at >= size) break;
            const uchar label = data[at++];
            if (label == 0xF9 && at + 5 <= size && data[at] >= 4)
                pending = data[at + 2] | (data[at + 3] << 8);
            if (!skipSubBlocks()) break;
        } else if (block == 0x2C) {
            if (at + 9 > size) break;
            const uchar flags = data[at + 8];
            at += 9;
            if (flags & 0x80) at += 3 * (qint64(1) << ((flags & 7) + 1));  // local colour table
            ++at;                                                          // code size
            if (at > size) break;
            delays.push_back(pending);
            pending = 0;  // an extension governs the one image that follows it
            if (!skipSubBlocks()) break;
        } else {
            break;  // not a GIF block: the rest cannot be read
        }
    }
    return delays;
}

// Reads a picture file whole, once: opened without blocking (a FIFO), taken only as a regular
// file of a size it states (/proc files say 0 and never end) and not larger than a picture
// can be, its first bytes a picture's, and never read beyond that size.
// What tells one content of a file from another without reading it: its inode, size and
// change time (empty when it cannot be looked at).
QByteArray FileVersion(const QString& fileName) {
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' +
           QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

bool ReadPictureFile(const QString& fileName, QByteArray& bytes, QString& why) {
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = file.errorString();
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = QStringLiteral("not a regular file");
        return false;
    }
    if (st.st_size == 0) {
        why = QStringLiteral("an empty file");
        return false;
    }
    if (st.st_size > kMaxPictureFileBytes) {
        why = QStringLiteral("larger than %1 MB").arg(kMaxPictureFileBytes >> 20);
        return false;
    }
    bytes = file.read(std::min<qint64>(st.st_size, 64 * 1024));
    QBuffer head(&bytes);
    if (!head.open(QIODevice::ReadOnly) || QImageReader::imageFormat(&head).isEmpty()) {
        why = QStringLiteral("not a picture");
        return false;
    }
    head.close();
    bytes += file.read(st.st_size - bytes.size());
    if (bytes.size() != st.st_size) {
        why = QStringLiteral("cannot be read whole");
        return false;
    }
    return true;
}

// Splits a decoded image into the colour picture (un-premultiplied colour, white where fully
// transparent) and its alpha as a grey mask.
Frame SplitAlpha(const QImage& decoded) {
    Frame out;
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) return out;
    out.picture = QImage(argb.size(), QImage::Format_RGB32);
    out.mask = QImage(argb.size(), QImage::Format_Grayscale8);
    if (out.picture.isNull() || out.mask.isNull()) return {};
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb* p = reinterpret_cast<QRgb*>(out.picture.scanLine(y));
        uchar* m = out.mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(s[x]);
            m[x] = static_cast<uchar>(a);
            p[x] = a == 0 ? 0xFFFFFFFFu : (s[x] | 0xFF000000u);
        }
    }
    return out;
}

QImage SolidMask(QSize size, int value) {
    QImage mask(size, QImage::Format_Grayscale8);
    if (!mask.isNull()) mask.fill(value);
    return mask;
}

int64_t Area(int w, int h) { return int64_t(w) * int64_t(h); }

}  // namespace

struct TImageLayer::Cache {
    int64_t decodes = 0;
    int64_t scales = 0;
    // The file as read, why it gave no picture, and its decoded frames by index (empty
    // entries not decoded yet).
    QString framesOf;
    QByteArray bytes;
    QByteArray format;  // the reader's format; empty: found from the bytes
    QString error;
    std::vector<Frame> frames;
    std::vector<int> gifDelays;  // per image, from the file itself (empty: not a GIF)
    int64_t frameBytes = 0;
    // Frames are read in sequence: the reader goes on from where it stopped and starts again
    // only for an earlier frame, so a loop decodes each frame once.
    QBuffer buffer;
    std::unique_ptr<QImageReader> reader;
    int readNext = 0;
    int count = 0;
    // The file as it was when read: a file changed under the same name is read again.
    QByteArray version;
    // Scaled picture and mask.
    qint64 scaledPictureKey = -1, scaledMaskKey = -1;
    QSize scaledSize;
    QImage scaledPicture, scaledMask;
    // Tiled pictures: straight, the part of the tiled square that covers the frame; turned,
    // one cell (the picture and its gap) that the turned blend repeats.
    qint64 tiledPictureKey = -1, tiledMaskKey = -1;
    int tiledSide = -1, tiledGap = -1;
    bool tiledTurned = false;
    QSize tiledFrame;
    QImage tiledPicture, tiledMask;
    QPoint tiledAt;
    // The turned picture, kept while the turn stays the same.
    TurnedBlend turned;
};

TImageLayer::TImageLayer(const QImage& picture, const QString& fileName, const QImage& alphaMask)
    : FileName(fileName), cache_(std::make_unique<Cache>()) {
    Kind = lkImage;
    if (!LoadFrame(0)) {
        Picture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
        if (!alphaMask.isNull() && alphaMask.size() == picture.size())
            AlphaMask = alphaMask.convertToFormat(QImage::Format_Grayscale8);
        else if (!Picture.isNull())
            AlphaMask = SolidMask(Picture.size(), 255);
    }
    CurrentFrame = 0;
}

TImageLayer::~TImageLayer() = default;

int64_t TImageLayer::DecodeCount() const { return cache_->decodes; }
int64_t TImageLayer::ScaleCount() const { return cache_->scales; }

QString TImageLayer::LoadError() const { return cache_->error; }

void TImageLayer::ShareFileOf(const TImageLayer& from) {
    Cache& c = *cache_;
    const Cache& f = *from.cache_;
    if (f.framesOf.isEmpty() || f.framesOf == c.framesOf) return;
    c.reader.reset();
    c.buffer.close();
    c.framesOf = f.framesOf;
    c.bytes = f.bytes;
    c.format = f.format;
    c.error = f.error;
    c.gifDelays = f.gifDelays;
    c.count = f.count;
    c.version = f.version;
    c.frames.clear();
    c.frameBytes = 0;
}

namespace {

// Opens the file's bytes for reading from the first frame: the number of frames (0 when it
// cannot be read, `why` says why).
int OpenFrames(QByteArray* bytes, const QByteArray& format, QBuffer& buffer,
               std::unique_ptr<QImageReader>& reader, QString& why) {
    reader.reset();
    buffer.close();
    buffer.setBuffer(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return 0;
    reader = std::make_unique<QImageReader>(&buffer, format);
    reader->setDecideFormatFromContent(format.isEmpty());
    if (!reader->canRead()) {
        why = QStringLiteral("not a picture");
        return 0;
    }
    QSize size = reader->size();
    // A GIF's frames are drawn on its canvas, which the reader does not report.
    if (bytes->startsWith("GIF8") && bytes->size() >= 10) {
        const auto* d = reinterpret_cast<const uchar*>(bytes->constData());
        size = size.expandedTo(QSize(d[6] | (d[7] << 8), d[8] | (d[9] << 8)));
    }
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        why = QStringLiteral("%1x%2 pixels, more than %3 a side")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(kMaxPictureSide);
        return 0;
    }
    const int count = std::max(1, reader->imageCount());
    if (count > kMaxAnimationFrames) {
        why = QStringLiteral("an animation of %1 frames, more than %2")
                  .arg(count)
                  .arg(kMaxAnimationFrames);
        return 0;
    }
    if (count >= 2 && int64_t(size.width()) * size.height() > kMaxAnimationPixels) {
        why = QStringLiteral("an animation of %1x%2 pixels, more than 3840x2160")
                  .arg(size.width())
                  .arg(size.height());
        return 0;
    }
    return count;
}

// The format to read a picture's bytes in: the one its file name says when the bytes are of
// that format, else the one its first bytes show. Some formats have no mark of their own at
// the start: an uncompressed TGA begins as a cursor does.
QByteArray PictureFormat(const QString& fileName, QByteArray* bytes) {
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (suffix.isEmpty() || !QImageReader::supportedImageFormats().contains(suffix)) return {};
    QBuffer buffer(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, suffix);
    reader.setDecideFormatFromContent(false);
    return reader.canRead() ? suffix : QByteArray();
}

}  // namespace

bool TImageLayer::LoadFrame(int32_t index) {
    if (FileName.isEmpty()) return false;
    const int32_t wanted = Animated ? index : 0;
    if (wanted < 0) return false;
    Cache& c = *cache_;
    if (c.framesOf != FileName || (!c.version.isEmpty() && FileVersion(FileName) != c.version)) {
        c.framesOf = FileName;
        c.frames.clear();
        c.frameBytes = 0;
        c.reader.reset();
        c.error.clear();
        c.bytes.clear();
        c.count = 0;
        c.gifDelays.clear();
        c.version = FileVersion(FileName);
        if (ReadPictureFile(FileName, c.bytes, c.error)) {
            c.gifDelays =
                GifDelays(reinterpret_cast<const uchar*>(c.bytes.constData()), c.bytes.size());
            c.format = PictureFormat(FileName, &c.bytes);
            c.count = OpenFrames(&c.bytes, c.format, c.buffer, c.reader, c.error);
            c.readNext = 0;
        }
        if (c.count == 0) {
            // Tried again next time: the file may be mended meanwhile.
            c.framesOf.clear();
            c.bytes.clear();
            c.reader.reset();
            return false;
        }
    }
    // Every frame brings its own delay, whether decoded now or taken from the cache.
    auto show = [&](const Frame& f) {
        FrameDelay = std::max(3, f.delay);
        Picture = f.picture;
        AlphaMask = f.mask;
    };
    if (wanted < static_cast<int32_t>(c.frames.size()) && !c.frames[wanted].picture.isNull()) {
        show(c.frames[wanted]);
        return true;
    }
    const int count = c.count;
    if (wanted >= count) return false;
    if (!c.reader || wanted < c.readNext) {
        if (OpenFrames(&c.bytes, c.format, c.buffer, c.reader, c.error) == 0) return false;
        c.readNext = 0;
    }
    QImageReader& reader = *c.reader;
    ++c.decodes;
    Frame found;
    for (int i = c.readNext; i <= wanted; ++i) {
        QImage image;
        if (!reader.read(&image) || image.isNull()) {
            c.reader.reset();
            return false;
        }
        c.readNext = i + 1;
        const int delay = c.gifDelays.empty()                        ? reader.nextImageDelay() / 10
                          : i < static_cast<int>(c.gifDelays.size()) ? c.gifDelays[size_t(i)]
                                                                     : 0;
        const bool cacheIt =
            count >= 2 && c.frameBytes + image.sizeInBytes() <= kMaxFrameCacheBytes;
        if (i != wanted && !cacheIt) continue;
        if (i < static_cast<int>(c.frames.size()) && !c.frames[i].picture.isNull()) {
            if (i == wanted) found = c.frames[i];
            continue;
        }
        Frame split = SplitAlpha(image);
        if (split.picture.isNull()) return false;
        split.delay = delay;
        if (cacheIt) {
            if (static_cast<int>(c.frames.size()) <= i) c.frames.resize(i + 1);
            c.frames[i] = split;
            c.frameBytes += split.picture.sizeInBytes() + split.mask.sizeInBytes();
        }
        if (i == wanted) found = split;
    }
    FrameCount = count;
    Animated = FrameCount >= 2;
    show(found);
    return true;
}

QSize ImageDrawnSize(const TMyIMAGE_LAYER& s, int pictureWidth, int pictureHeight, int frameWidth) {
    int64_t w = pictureWidth, h = pictureHeight;
    if (s.AutoSize) {
        const long double ratio = static_cast<long double>(pictureWidth) / pictureHeight;
        w = RoundEven(frameWidth * static_cast<long double>(s.AutoWidthRatio));
        h = RoundEven(w / ratio);
    } else if (s.WidthPercent != 100 || s.HeightPercent != 100) {
        auto factor = [](int32_t p) {
            const long double f = p / 100.0L;
            return p <= 100 ? f : f * f;
        };
        w = RoundEven(factor(s.WidthPercent) * pictureWidth);
        h = RoundEven(factor(s.HeightPercent) * pictureHeight);
    }
    // Zero (and the negative sizes of a bad setting) become 1; absurd sizes stay in int.
    constexpr int64_t kLimit = 1 << 30;
    w = std::clamp<int64_t>(w, 1, kLimit);
    h = std::clamp<int64_t>(h, 1, kLimit);
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

bool TImageLayer::StepAnimation(int64_t Time) {
    if (!ResolveKeys(Time)) return false;
    if (Settings.Opacity <= 0) return false;
    if (Animated && FrameCount > 0) {
        const int64_t elapsed = Keys.empty() ? Time : Time - Keys.front()->KeyTime;
        int64_t v = RoundEven(static_cast<long double>(elapsed) / 10000 / std::max(3, FrameDelay));
        if (v < 0) v = 0;
        if (v / FrameCount < 1 || KeepLooping) {
            v %= FrameCount;
            if (v != CurrentFrame && LoadFrame(static_cast<int32_t>(v)))
                CurrentFrame = static_cast<int32_t>(v);
        }
    }
    return true;
}

void TImageLayer::Paint(QImage& Frame, bool Final, int64_t Time) {
    (void)Final;
    if (Frame.isNull()) return;
    if (!StepAnimation(Time)) return;
    if (Frame.depth() != 32) Frame = Frame.convertToFormat(QImage::Format_RGB32);
    const int fw = Frame.width(), fh = Frame.height();
    int px = static_cast<int>(RoundEven(fw * static_cast<long double>(Settings.X) / 100));
    int py = static_cast<int>(RoundEven(fh * static_cast<long double>(Settings.Y) / 100));
    if (Picture.isNull()) return;
    if (AlphaMask.size() != Picture.size()) AlphaMask = SolidMask(Picture.size(), 255);

    Settings.DrawnWidth = Picture.width();
    Settings.DrawnHeight = Picture.height();
    QSize size = ImageDrawnSize(Settings, Picture.width(), Picture.height(), fw);
    const double factor = LayerScale(*this);
    int tileSpacing = Settings.TileSpacing;
    if (ScalesWithDesign(*this)) {
        // A picture sized as a share of the frame already follows the video.
        if (!Settings.AutoSize)
            size = QSize(std::clamp(ScaledPixels(size.width(), factor), 1, 1 << 30),
                         std::clamp(ScaledPixels(size.height(), factor), 1, 1 << 30));
        tileSpacing = ScaledPixels(tileSpacing, factor);
        if (!Settings.TileMode) {
            // It stays as far inside the frame as it was inside the design's.
            px = int(RoundEven(KeepScaledInFrame(Settings.X / 100, 0, size.width(), fw,
                                                 Video->DesignWidth, factor)));
            py = int(RoundEven(KeepScaledInFrame(Settings.Y / 100, 0, size.height(), fh,
                                                 Video->DesignHeight, factor)));
        }
    }
    Settings.DrawnWidth = size.width();
    Settings.DrawnHeight = size.height();
    const bool straight = !Settings.TileMode && Settings.Rotation == 0;
    Cache& c = *cache_;

    const QImage* pic = &Picture;
    const QImage* mask = &AlphaMask;
    QImage partPicture, partMask;
    int drawX = px, drawY = py;
    const int64_t sideCap = int64_t(kMaxScaledSideInFrames) * std::max(fw, fh);
    const bool oversized = Area(size.width(), size.height()) > kMaxScaledPixels ||
                           size.width() > sideCap || size.height() > sideCap;
    if (size != Picture.size()) {
        if (straight && oversized) {
            // Only what lands in the frame is scaled.
            const QRect part = QRect(-px, -py, fw, fh).intersected(QRect(QPoint(0, 0), size));
            if (part.isEmpty()) {
                Settings.Bounds = TRect{px, py, px + size.width(), py + size.height()};
                return;
            }
            partPicture = ResizeBilinearPart(Picture, size.width(), size.height(), part);
            partMask = ResizeBilinearPart(AlphaMask, size.width(), size.height(), part);
            ++c.scales;
            pic = &partPicture;
            mask = &partMask;
            drawX = px + part.x();
            drawY = py + part.y();
        } else {
            QSize target = size;
            if (oversized) {
                const double k =
                    std::min({std::sqrt(double(kMaxScaledPixels) /
                                        double(Area(size.width(), size.height()))),
                              double(sideCap) / size.width(), double(sideCap) / size.height()});
                target =
                    QSize(std::max(1, int(size.width() * k)), std::max(1, int(size.height() * k)));
            }
            if (c.scaledPictureKey != Picture.cacheKey() ||
                c.scaledMaskKey != AlphaMask.cacheKey() || c.scaledSize != target) {
                c.scaledPicture = ResizeBilinear(Picture, target.width(), target.height());
                c.scaledMask = ResizeBilinear(AlphaMask, target.width(), target.height());
                c.scaledPictureKey = Picture.cacheKey();
                c.scaledMaskKey = AlphaMask.cacheKey();
                c.scaledSize = target;
                ++c.scales;
            }
            if (c.scaledPicture.isNull() || c.scaledMask.isNull()) return;
            pic = &c.scaledPicture;
            mask = &c.scaledMask;
        }
    }
    const int w = straight && pic == &partPicture ? size.width() : pic->width();
    const int h = straight && pic == &partPicture ? size.height() : pic->height();
    const int32_t mode = Settings.Effect;
    const int opacity = std::clamp(Settings.Opacity, 0, 255);

    if (Settings.TileMode) {
        const int side = static_cast<int>(RoundEven(
            std::sqrt(static_cast<long double>(fw) * fw + static_cast<long double>(fh) * fh)));
        const int gap = std::max(0, tileSpacing);
        const bool turned = Settings.Rotation != 0;
        if (c.tiledPictureKey != pic->cacheKey() || c.tiledMaskKey != mask->cacheKey() ||
            c.tiledSide != side || c.tiledGap != gap || c.tiledTurned != turned ||
            c.tiledFrame != Frame.size()) {
            // The square's pattern repeats every picture plus gap from its top-left corner.
            const int cellW =
                static_cast<int>(std::min<int64_t>(int64_t(pic->width()) + gap, side));
            const int cellH =
                static_cast<int>(std::min<int64_t>(int64_t(pic->height()) + gap, side));
            int w = cellW, h = cellH, dropX = 0, dropY = 0;
            if (!turned) {
                // Only the part over the frame is made: whole cells left of and above the
                // frame are dropped, so the copies keep their places.
                dropX = (side / 2 - fw / 2) / cellW;
                dropY = (side / 2 - fh / 2) / cellH;
                w = std::min(side - dropX * cellW, fw + cellW);
                h = std::min(side - dropY * cellH, fh + cellH);
            }
            c.tiledPicture = QImage(w, h, QImage::Format_RGB32);
            c.tiledMask = QImage(w, h, QImage::Format_Grayscale8);
            if (c.tiledPicture.isNull() || c.tiledMask.isNull()) return;
            c.tiledPicture.fill(0xFF000000u);
            c.tiledMask.fill(0);
            TilePicture(*pic, c.tiledPicture, gap);
            TilePicture(*mask, c.tiledMask, gap);
            c.tiledAt =
                QPoint(fw / 2 - side / 2 + dropX * cellW, fh / 2 - side / 2 + dropY * cellH);
            c.tiledPictureKey = pic->cacheKey();
            c.tiledMaskKey = mask->cacheKey();
            c.tiledSide = side;
            c.tiledGap = gap;
            c.tiledTurned = turned;
            c.tiledFrame = Frame.size();
            ++c.scales;
        }
        if (turned)
            c.turned.BlendTiled(c.tiledPicture, c.tiledMask, side, side, Frame, true,
                                double(Settings.Rotation), mode, opacity, fw / 2, fh / 2);
        else
            BlendMaskedMode(c.tiledPicture, c.tiledMask, Frame, mode, opacity, c.tiledAt.x(),
                            c.tiledAt.y());
        Settings.Bounds = TRect{-100, -100, -10, -10};
        return;
    }

    if (Settings.Rotation != 0) {
        const long double r =
            static_cast<long double>(Settings.Rotation) * std::numbers::pi_v<long double> / 180;
        const long double cs = std::cos(r), sn = std::sin(r);
        const int ox = px + w / 2, oy = py + h / 2;
        auto turn = [&](long double x, long double y, long double& tx, long double& ty) {
            tx = (x - ox) * cs + (y - oy) * sn + ox;
            ty = (y - oy) * cs - (x - ox) * sn + oy;
        };
        long double tx, ty;
        turn(px, py, tx, ty);
        const int cornerX = static_cast<int>(RoundEven(tx));
        const int cornerY = static_cast<int>(RoundEven(ty));
        c.turned.Blend(*pic, *mask, Frame, false, double(Settings.Rotation), mode, opacity, cornerX,
                       cornerY);
        // Each corner's distance and angle to the centre are taken in whole pixels and degrees.
        long double minX = 1e30L, minY = 1e30L, maxX = -1e30L, maxY = -1e30L;
        const int cornersX[4] = {px, px + w, px + w, px};
        const int cornersY[4] = {py, py, py + h, py + h};
        for (int k = 0; k < 4; ++k) {
            const long double dx = cornersX[k] - ox, dy = cornersY[k] - oy;
            const long double dist = RoundEven(std::sqrt(dx * dx + dy * dy));
            const long double angle =
                RoundEven(std::atan2(-dy, dx) * 180 / std::numbers::pi_v<long double>);
            const long double a =
                (angle + Settings.Rotation) * std::numbers::pi_v<long double> / 180;
            const long double x = ox + dist * std::cos(a), y = oy - dist * std::sin(a);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        Settings.Bounds = TRect{int32_t(RoundEven(minX)), int32_t(RoundEven(minY)),
                                int32_t(RoundEven(maxX)), int32_t(RoundEven(maxY))};
        return;
    }

    BlendMaskedMode(*pic, *mask, Frame, mode, opacity, drawX, drawY);
    Settings.Bounds = TRect{px, py, px + w, py + h};
}

int32_t TImageLayer::DelayOfFrame(int32_t index) {
    const Cache& c = *cache_;
    if (!c.gifDelays.empty())
        return std::max(
            3, index < static_cast<int32_t>(c.gifDelays.size()) ? c.gifDelays[size_t(index)] : 0);
    // Other formats tell a frame's delay only when it is decoded.
    const int32_t shown = CurrentFrame, delay = FrameDelay;
    const QImage picture = Picture, mask = AlphaMask;
    const int32_t out = LoadFrame(index) ? FrameDelay : delay;
    FrameDelay = delay;
    CurrentFrame = shown;
    Picture = picture;
    AlphaMask = mask;
    return std::max(3, out);
}

namespace {

// Paints beyond which the frame is found from the period of the animation (or, when it has
// none this short, from the paints just before the time) instead of paint by paint.
constexpr int64_t kMaxPaintsStepped = 4000000;

int64_t Lcm(int64_t a, int64_t b) {
    const int64_t g = std::gcd(a, b);
    const int64_t m = a / g;
    return m > kMaxPaintsStepped / std::max<int64_t>(1, b) ? -1 : m * b;
}

}  // namespace

void TImageLayer::PlayUntil(int64_t time, int64_t frameStep) {
    if (frameStep <= 0 || !Visible || !Animated || FrameCount < 2) return;
    // The paints are played from the frames' delays alone; only the frame reached at the end
    // is decoded.
    const int n = FrameCount;
    std::vector<int32_t> delays(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) delays[size_t(i)] = DelayOfFrame(i);
    const int64_t origin = Keys.empty() ? 0 : Keys.front()->KeyTime;
    // The frame a paint at `at` shows after `shown`; -1 once a non-looping animation stays.
    const auto next = [&](int64_t at, int shown) -> int {
        int64_t v =
            RoundEven(static_cast<long double>(at - origin) / 10000 / delays[size_t(shown)]);
        if (v < 0) v = 0;
        if (v / n >= 1 && !KeepLooping) return -1;
        return int(v % n);
    };
    int shown = CurrentFrame;
    // While keys still change the settings, each paint in turn, as a conversion makes them.
    const int64_t lastKey = Keys.empty() ? 0 : Keys.back()->KeyTime;
    int64_t t = 0;
    for (; t < time && t <= lastKey; t += frameStep) {
        if (!ResolveKeys(t) || Settings.Opacity <= 0) continue;
        if (const int v = next(t, shown); v >= 0) shown = v;
    }
    const auto show = [&] {
        if (shown != CurrentFrame && LoadFrame(shown)) CurrentFrame = shown;
    };
    // From then on the settings stay, and a paint's frame follows from its time and the
    // delay of the frame shown before it alone.
    if (t >= time || !ResolveKeys(t) || Settings.Opacity <= 0) return show();
    // Paints at t, t + step, ... before `time`, started from `shown` at `from`.
    const auto play = [&](int64_t from, int64_t paints, int frame) {
        for (int64_t k = 0; k < paints; ++k) {
            const int v = next(from + k * frameStep, frame);
            if (v < 0) break;
            frame = v;
        }
        return frame;
    };
    const int64_t paints = (time - t + frameStep - 1) / frameStep;
    if (paints <= kMaxPaintsStepped || !KeepLooping) {
        // A non-looping animation stays on a frame once its count passes the last one: at the
        // latest after its longest delay times its frames.
        shown = play(t, paints, shown);
    } else {
        // Every delay's count of frames passes whole loops after `period` paints: from
        // there the frames repeat as a function of the frame shown at its start.
        int64_t period = 1;
        for (const int32_t d : delays) {
            if (period < 0) break;
            const int64_t loop = int64_t(10000) * n * d;
            period = Lcm(period, loop / std::gcd(loop, frameStep));
        }
        std::vector<int64_t> seen(size_t(n), -1);
        std::vector<int> states;
        const int64_t periods = period > 0 ? paints / period : 0;
        if (period > 0 && period * (n + 1) <= kMaxPaintsStepped) {
            for (int64_t j = 0; j < periods; ++j) {
                if (seen[size_t(shown)] >= 0) {
                    const int64_t first = seen[size_t(shown)], cycle = j - first;
                    shown = states[size_t(first + (periods - first) % cycle)];
                    break;
                }
                seen[size_t(shown)] = j;
                states.push_back(shown);
                shown = play(t, period, shown);
            }
            shown = play(t + periods * period * frameStep, paints % period, shown);
        } else {
            // No short period: the paints just before the time decide, as the frame each
            // shows is mostly its time's alone.
            shown = play(t + (paints - kMaxPaintsStepped) * frameStep, kMaxPaintsStepped, shown);
        }
    }
    show();
}

void PlayLayersUntil(const TLayerList& layers, int64_t time, int64_t frameStep) {
    for (const auto& layer : layers) {
        if (auto* image = dynamic_cast<TImageLayer*>(layer.get()))
            image->PlayUntil(time, frameStep);
    }
}

// Picture layer: loading frames (with alpha and GIF timing), the size rules, tiling and the
// straight or turned blend. Decoded frames, scaled and tiled pictures and the turned picture are
// kept between paints and rebuilt only when their inputs change.
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <cstring>
#include <numbers>

#include "layers/blend.h"
#include "layers/layer.h"

namespace {

// Largest picture kept after scaling (pixels). Larger requests are drawn from the visible
// part only when straight, and shrunk to this size when turned or tiled.
constexpr int64_t kMaxScaledPixels = int64_t(1) << 24;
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

std::vector<int> GifDelays(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    if (const uchar* mapped = size > 0 ? file.map(0, size) : nullptr)
        return GifDelays(mapped, size);
    const QByteArray bytes = file.readAll();
    return GifDelays(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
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
    // Decoded frames of the file, by index (empty entries not decoded yet).
    QString framesOf;
    std::vector<Frame> frames;
    std::vector<int> gifDelays;  // per image, from the file itself (empty: not a GIF)
    int64_t frameBytes = 0;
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

bool TImageLayer::LoadFrame(int32_t index) {
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return false;
    const int32_t wanted = Animated ? index : 0;
    if (wanted < 0) return false;
    Cache& c = *cache_;
    if (c.framesOf != FileName) {
        c.framesOf = FileName;
        c.frames.clear();
        c.frameBytes = 0;
        c.gifDelays = GifDelays(FileName);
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
    // Multi-frame formats are read in sequence: frames before the wanted one are decoded on
    // the way and kept while they fit the cache.
    QImageReader reader(FileName);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return false;
    const int count = std::max(1, reader.imageCount());
    if (wanted >= count) return false;
    ++c.decodes;
    Frame found;
    for (int i = 0; i <= wanted; ++i) {
        QImage image;
        if (!reader.read(&image) || image.isNull()) return false;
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
    const int px = static_cast<int>(RoundEven(fw * static_cast<long double>(Settings.X) / 100));
    const int py = static_cast<int>(RoundEven(fh * static_cast<long double>(Settings.Y) / 100));
    if (Picture.isNull()) return;
    if (AlphaMask.size() != Picture.size()) AlphaMask = SolidMask(Picture.size(), 255);

    Settings.DrawnWidth = Picture.width();
    Settings.DrawnHeight = Picture.height();
    QSize size = ImageDrawnSize(Settings, Picture.width(), Picture.height(), fw);
    Settings.DrawnWidth = size.width();
    Settings.DrawnHeight = size.height();
    const bool straight = !Settings.TileMode && Settings.Rotation == 0;
    Cache& c = *cache_;

    const QImage* pic = &Picture;
    const QImage* mask = &AlphaMask;
    QImage partPicture, partMask;
    int drawX = px, drawY = py;
    if (size != Picture.size()) {
        if (straight && Area(size.width(), size.height()) > kMaxScaledPixels) {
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
            const int64_t area = Area(size.width(), size.height());
            if (area > kMaxScaledPixels) {
                const double k = std::sqrt(double(kMaxScaledPixels) / double(area));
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
        const int gap = std::max(0, Settings.TileSpacing);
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

void PlayLayersUntil(const TLayerList& layers, int64_t time, int64_t frameStep) {
    if (frameStep <= 0) return;
    for (const auto& layer : layers) {
        auto* image = dynamic_cast<TImageLayer*>(layer.get());
        if (!image || !image->Visible || !image->Animated) continue;
        for (int64_t t = 0; t < time; t += frameStep) image->StepAnimation(t);
    }
}

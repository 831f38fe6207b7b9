/*
 * Turns a list of equal-sized images into the bytes of one looping GIF. Encode converts the frames
 * to ARGB32, has MakePalette scan all their pixels for one shared palette, and only then writes
 * header, colour table and frames, since the table precedes the frames. Each frame is mapped to
 * palette indexes and passed to Compress, whose codes BitWriter packs into length-prefixed blocks.
 * Palette index 0 is reserved for transparency throughout, so colour i of the palette sits at
 * index i + 1.
 */
#include "gif_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace gif {
namespace {

constexpr int kTransparent = 0;   // palette index of transparent pixels
constexpr int kMaxColours = 255;  // the other entries

// Palette building and lookup must share this test: an opaque pixel that was skipped while
// building would be missing from the exact map.
bool Opaque(QRgb p) { return qAlpha(p) >= 128; }

// ---- palette ---------------------------------------------------------------------------------

struct Palette {
    std::vector<QRgb> colours;  // entries 1.. of the colour table
    // Either an exact lookup (few colours) or one entry per 15-bit colour.
    std::unordered_map<uint32_t, uint8_t> exact;
    std::vector<uint8_t> bins;

    // The state of bins selects the mode. In exact mode at() throws for a colour not seen by
    // MakePalette, so only pixels of the scanned frames may be looked up.
    uint8_t indexOf(QRgb p) const {
        if (!Opaque(p)) return kTransparent;
        if (bins.empty()) return exact.at(p & 0xFFFFFFu);
        return bins[Key15(p)];
    }
    // Keeps the top five bits of each channel, red highest: (200, 100, 50) gives 25, 12 and 6, so
    // 25 * 1024 + 12 * 32 + 6 = 25990.
    static uint32_t Key15(QRgb p) {
        return (uint32_t(qRed(p)) >> 3) << 10 | (uint32_t(qGreen(p)) >> 3) << 5 |
               (uint32_t(qBlue(p)) >> 3);
    }
};

struct Bin {
    uint32_t key = 0;
    uint64_t count = 0;
    // Sums of the full 8-bit channel values, so a box's average is finer than the 5-bit key.
    uint64_t r = 0, g = 0, b = 0;
    int channel(int c) const { return int(key >> (10 - 5 * c)) & 31; }
};

// Median cut over 15-bit colour bins, weighted by how often each occurs: the box with the
// widest channel range is split at its weighted median until there are enough boxes.
void MedianCut(std::vector<Bin>& bins, Palette& palette) {
    struct Box {
        size_t begin, end;
    };
    auto range = [&](const Box& box, int& widest) {
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 31, hi = 0;
            for (size_t i = box.begin; i < box.end; ++i) {
                lo = std::min(lo, bins[i].channel(c));
                hi = std::max(hi, bins[i].channel(c));
            }
            if (hi - lo > best) {
                best = hi - lo;
                widest = c;
            }
        }
        return best;
    };
    std::vector<Box> boxes{{0, bins.size()}};
    while (int(boxes.size()) < kMaxColours) {
        int pick = -1, pickRange = 0, pickChannel = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int channel = 0;
            const int r = range(boxes[i], channel);
            // Starting from zero leaves out boxes with no spread; when none qualifies, pick stays
            // -1 and splitting ends early with fewer colours.
            if (r > pickRange) {
                pickRange = r;
                pick = i;
                pickChannel = channel;
            }
        }
        if (pick < 0) break;
        // Taken by value because the push_back below may reallocate the vector.
        Box box = boxes[size_t(pick)];
        std::sort(bins.begin() + long(box.begin), bins.begin() + long(box.end),
                  [&](const Bin& a, const Bin& b) {
                      return a.channel(pickChannel) < b.channel(pickChannel);
                  });
        uint64_t total = 0, running = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += bins[i].count;
        size_t cut = box.begin + 1;
        // Stopping one short of the end leaves at least one bin on each side. Counts 1, 1, 1, 5
        // never reach half of 8 before the last bin, so the cut falls just before it.
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            running += bins[i].count;
            cut = i + 1;
            if (running * 2 >= total) break;
        }
        boxes[size_t(pick)] = {box.begin, cut};
        boxes.push_back({cut, box.end});
    }
    // Keys that no pixel used keep entry 1, an opaque colour, and not the transparent index.
    palette.bins.assign(32768, 1);
    for (const Box& box : boxes) {
        uint64_t n = 0, r = 0, g = 0, b = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            n += bins[i].count;
            r += bins[i].r;
            g += bins[i].g;
            b += bins[i].b;
        }
        const uint8_t index = uint8_t(palette.colours.size() + 1);
        palette.colours.push_back(qRgb(int(r / n), int(g / n), int(b / n)));
        for (size_t i = box.begin; i < box.end; ++i) palette.bins[bins[i].key] = index;
    }
}

// Gathers the exact map and the bins in a single pass, because it is not known beforehand whether
// the colours will fit.
Palette MakePalette(const std::vector<QImage>& frames) {
    Palette palette;
    bool few = true;
    std::vector<Bin> bins(32768);
    for (const QImage& f : frames)
        for (int y = 0; y < f.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < f.width(); ++x) {
                const QRgb p = line[x];
                if (!Opaque(p)) continue;
                Bin& bin = bins[Palette::Key15(p)];
                ++bin.count;
                bin.r += uint64_t(qRed(p));
                bin.g += uint64_t(qGreen(p));
                bin.b += uint64_t(qBlue(p));
                if (few && !palette.exact.count(p & 0xFFFFFFu)) {
                    // A 256th distinct colour ends exact mode; the bins go on counting, as they
                    // need every opaque pixel.
                    if (int(palette.exact.size()) == kMaxColours) {
                        few = false;
                    } else {
                        palette.exact.emplace(p & 0xFFFFFFu, uint8_t(palette.exact.size() + 1));
                        palette.colours.push_back(p | 0xFF000000u);
                    }
                }
            }
        }
    if (few) return palette;
    palette.exact.clear();
    palette.colours.clear();
    std::vector<Bin> used;
    for (uint32_t k = 0; k < bins.size(); ++k)
        if (bins[k].count) {
            bins[k].key = k;
            used.push_back(bins[k]);
        }
    MedianCut(used, palette);
    return palette;
}

// ---- LZW -------------------------------------------------------------------------------------

class BitWriter {
  public:
    explicit BitWriter(QByteArray& out) : out_(out) {}
    // Codes fill bytes from the low bit up. Code 256 in 9 bits emits 0x00 and leaves a 1 pending;
    // code 5 in 9 bits then makes 1 + (5 << 1) = 11, emitting 0x0B and leaving two bits.
    void put(uint32_t code, int bits) {
        acc_ |= uint64_t(code) << used_;
        used_ += bits;
        while (used_ >= 8) {
            byte(uint8_t(acc_ & 0xFF));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    // Pads the last byte with zero bits, then writes the zero-length block that ends the image
    // data.
    void finish() {
        if (used_ > 0) byte(uint8_t(acc_ & 0xFF));
        acc_ = 0;
        used_ = 0;
        flushBlock();
        out_.append('\0');
    }

  private:
    void byte(uint8_t b) {
        block_[size_t(blockSize_++)] = b;
        if (blockSize_ == 255) flushBlock();
    }
    void flushBlock() {
        // An empty block would be read as the end of the data.
        if (blockSize_ == 0) return;
        out_.append(char(blockSize_));
        out_.append(reinterpret_cast<const char*>(block_.data()), blockSize_);
        blockSize_ = 0;
    }
    QByteArray& out_;
    uint64_t acc_ = 0;
    int used_ = 0;
    std::array<uint8_t, 255> block_{};
    int blockSize_ = 0;
};

// Extends the current string while the tree knows it, otherwise emits its code and records the
// longer string. Indexes 7 7 7 7 emit 7, then 258 (the pair 7 7 just recorded), then 7.
void Compress(const std::vector<uint8_t>& indexes, QByteArray& out) {
    constexpr int kMinCodeSize = 8;
    constexpr uint32_t kClear = 1u << kMinCodeSize, kEnd = kClear + 1;
    out.append(char(kMinCodeSize));
    BitWriter bits(out);
    // Child code of (code, next index); 0 means none yet.
    std::vector<uint16_t> tree(4096 * 256, 0);
    int codeSize = kMinCodeSize + 1;
    uint32_t maxCode = kEnd;
    bits.put(kClear, codeSize);
    int32_t current = -1;
    for (uint8_t v : indexes) {
        if (current < 0) {
            current = v;
            continue;
        }
        // Zero can mean "none" because recorded strings start at 258.
        uint16_t& child = tree[size_t(current) * 256 + v];
        if (child) {
            current = child;
            continue;
        }
        bits.put(uint32_t(current), codeSize);
        child = uint16_t(++maxCode);
        // The reader records each string one code later than this side, so the width grows when
        // 512 is assigned, not 511.
        if (maxCode >= (1u << codeSize)) ++codeSize;
        // 4095 is the last code that fits in 12 bits, the GIF limit, so the table restarts here.
        // The clear code still goes out at the old width.
        if (maxCode == 4095) {
            bits.put(kClear, codeSize);
            std::fill(tree.begin(), tree.end(), uint16_t(0));
            codeSize = kMinCodeSize + 1;
            maxCode = kEnd;
        }
        // The index that broke the match begins the next string, as it has not been emitted yet.
        current = v;
    }
    if (current >= 0) bits.put(uint32_t(current), codeSize);
    // A clear before the end code leaves no doubt about the width the end code is read at.
    bits.put(kClear, codeSize);
    bits.put(kEnd, kMinCodeSize + 1);
    bits.finish();
}

// GIF stores 16-bit numbers low byte first.
void Put16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

}  // namespace

QByteArray Encode(const std::vector<Frame>& frames) {
    if (frames.empty()) return {};
    const QSize size = frames.front().image.size();
    // The format holds width and height in 16 bits; anything larger, or an empty first image,
    // yields an empty result.
    if (size.isEmpty() || size.width() > 65535 || size.height() > 65535) return {};
    std::vector<QImage> images;
    for (const Frame& f : frames) {
        if (f.image.size() != size) return {};
        // This format stores each pixel as a QRgb, which the scan line casts here and in
        // MakePalette depend on.
        images.push_back(f.image.convertToFormat(QImage::Format_ARGB32));
    }
    const Palette palette = MakePalette(images);

    QByteArray out("GIF89a");
    Put16(out, size.width());
    Put16(out, size.height());
    out.append(char(0xF7));  // a global table of 256 colours, 8 bits per primary
    out.append('\0');        // background: the transparent entry
    out.append('\0');
    // All 256 entries must be present as the header promises; index 0 and unused ones are filled
    // with white.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i >= 1 && i <= int(palette.colours.size()) ? palette.colours[size_t(i - 1)]
                                                                  : qRgb(255, 255, 255);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    Put16(out, 0);
    out.append('\0');

    // Reused for each frame, which overwrites it completely.
    std::vector<uint8_t> indexes(size_t(size.width()) * size_t(size.height()));
    for (size_t f = 0; f < images.size(); ++f) {
        const QImage& image = images[f];
        // Graphic control: restore to background after the frame, transparent index 0.
        out.append("\x21\xF9\x04", 3);
        // Disposal method 2 in bits 2 to 4 plus the transparency flag in bit 0, giving 9.
        out.append(char((2 << 2) | 1));
        Put16(out, std::clamp(frames[f].delayCs, 2, 65535));
        out.append(char(kTransparent));
        out.append('\0');
        // The image descriptor: placed at 0, 0, covering the full canvas, with no colour table of
        // its own.
        out.append(char(0x2C));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, size.width());
        Put16(out, size.height());
        out.append('\0');
        size_t k = 0;
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) indexes[k++] = palette.indexOf(line[x]);
        }
        Compress(indexes, out);
    }
    out.append(char(0x3B));
    return out;
}

}  // namespace gif

// The whole-frame effect chain that runs after the layers in both frame hooks: flips,
// brightness, contrast, saturation, mosaic, blur, sharpen, emboss, noise and the old-film look
// (moving scratch lines, speckle, a grain clip multiplied over the picture, colour loss).
//
// Frames are QImage Format_RGB32 (bytes B, G, R, x) worked on in place; the fourth byte is
// left as it is. The arithmetic is that of 24-bit pictures, channel by channel.
#pragma once

#include <QImage>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct EffectSettings {
    int32_t FlipHorizontal = 0;
    int32_t FlipVertical = 0;
    int32_t Brightness = 0;
    int32_t Contrast = 0;
    int32_t Saturation = 0;
    int32_t Mosaic = 0;
    int32_t Blur = 0;
    int32_t Sharpen = 0;
    int32_t Emboss = 0;
    int32_t Noise = 0;
    int32_t OldFilm = 0;

    int64_t Sum() const {
        return int64_t(FlipHorizontal) + FlipVertical + Brightness + Contrast + Saturation +
               Mosaic + Blur + Sharpen + Emboss + Noise + OldFilm;
    }
    // True when any value is non-zero, i.e. the chain changes something.
    bool Any() const {
        return FlipHorizontal || FlipVertical || Brightness || Contrast || Saturation || Mosaic ||
               Blur || Sharpen || Emboss || Noise || OldFilm;
    }
    bool operator==(const EffectSettings&) const = default;
};

// Every value pulled into its range (flips 0/1, -255..255, 0..100, 0..10, 0..255), so that a
// value from a template file can never make a pass loop for ages.
EffectSettings ClampedEffects(const EffectSettings& s);

// Small, fast random numbers for the per-pixel steps (noise, speckle) and the scratch lines.
class EffectRandom {
  public:
    explicit EffectRandom(uint64_t seed = 0x9E3779B97F4A7C15ull) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t next64() {
        // xorshift64*: plenty for picture noise and cheap enough for millions a frame.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Moves on as if next64() had been called `steps` times, in a few thousand operations
    // whatever the count: lets a frame be filled by several streams that together give the
    // very numbers one stream would.
    void jump(uint64_t steps);
    // The whole state, for loops that step several generators side by side.
    uint64_t state() const { return state_; }
    void setState(uint64_t state) { state_ = state; }
    // Uniform 0 .. n - 1 (0 when n <= 0).
    int32_t below(int32_t n) {
        if (n <= 0) return 0;
        return int32_t((uint64_t(uint32_t(next64() >> 32)) * uint64_t(n)) >> 32);
    }

  private:
    uint64_t state_ = 1;
};

// One moving scratch of the old-film look.
class TOLDLine {
  public:
    TOLDLine(double x, int32_t color, double speed, int32_t life);
    virtual ~TOLDLine() = default;

    // Draws a full-height vertical line of `Color` at column round(X) (nothing when that column
    // lies outside the picture), then moves by `Speed` and ages by one frame.
    virtual void Draw(QImage& bitmap);

    bool Done = false;
    int32_t Life = 0;
    double X = 0;
    double Speed = 0;
    int32_t Color = 0;  // TColor, 0x00BBGGRR
};

// The grain-and-dust clip that the old-film look multiplies over the picture. The program
// supplies one over its decoder; the effects stage never waits for frames that cannot come.
class FilmClipSource {
  public:
    virtual ~FilmClipSource() = default;
    virtual bool isOpen() const = 0;
    // Back to the first frame; false when the clip cannot be read any more.
    virtual bool rewind() = 0;
    // The next frame (Format_RGB32); false at the end of the clip or on an error.
    virtual bool next(QImage& picture) = 0;
};

class ChainWorker;

// The effects stage: the chain, its scratch lines and the clip. Each painter has its own (the
// preview's player thread, the conversion, the effects window, each service of a batch): a
// stage is used by one thread at a time, and nobody waits for another's frame.
class EffectsStage {
  public:
    // Runs with the settings it is given at each call; the forms without settings use
    // `settings`, which must outlive the stage.
    explicit EffectsStage(const EffectSettings& settings, uint64_t seed = 0);
    explicit EffectsStage(uint64_t seed = 0);
    ~EffectsStage();

    // Runs the chain on `frame` unless a run is already in progress (then false, frame left
    // alone: a run that calls back into its own stage). With `ToFrame` the result replaces
    // the frame's pixels; without it the frame is left as it was and the result goes to
    // preview().
    bool TryApplyEffects(QImage& frame, bool ToFrame);
    bool TryApplyEffects(QImage& frame, bool ToFrame, const EffectSettings& settings);
    // The same, never skipping (encoder hook). The stage is its caller's alone.
    void ApplyEffects(QImage& frame, bool ToFrame);
    void ApplyEffects(QImage& frame, bool ToFrame, const EffectSettings& settings);

    // The result of the last run with ToFrame false.
    const QImage& preview() const { return preview_; }

    // The stage owns the clip given here...
    void setClip(std::unique_ptr<FilmClipSource> clip);
    // ...or borrows one that outlives it.
    void useClip(FilmClipSource* clip);
    FilmClipSource* clip() const { return clip_; }
    bool clipOpen() const { return clip_ && clip_->isOpen(); }
    // Back to the clip's first frame (a conversion starts, the effects window opens).
    void rewindClip();

    // Releases every scratch line and creates `count` new ones over a picture `width` wide. The
    // old-film step does so itself when the level it is run with changes.
    void ResetScratchLines(int count, int width);
    std::unique_ptr<TOLDLine> NewScratchLine(int width);

    std::vector<std::unique_ptr<TOLDLine>> ScratchLines;
    std::atomic<bool> EffectsBusy{false};

  private:
    void run(QImage& frame, bool ToFrame, const EffectSettings& settings);
    void oldFilm(QImage& a, int level);
    // The steps after the flips, a few rows at a time, the later ones on a worker thread.
    void chain(QImage& a, const EffectSettings& s);
    bool nextClipFrame(QImage& out);

    const EffectSettings* settings_;
    std::unique_ptr<FilmClipSource> ownedClip_;
    FilmClipSource* clip_ = nullptr;
    EffectRandom random_;
    std::mt19937_64 speckleRandom_;
    QImage preview_;
    QImage clipFrame_;
    std::unique_ptr<ChainWorker> worker_;
    int linesLevel_ = -1;  // the level the scratch lines are for; -1 any (lines set by hand)
};

// Moves the clip on as `videoFrames` frames of a conversion would (two clip frames a video
// frame, starting over at the clip's end): the next two frames it gives are the two that the
// conversion decodes for its video frame `videoFrames`. Reads the clip about twice through.
// False when the clip gives no pair of frames.
bool SkipFilmClip(FilmClipSource& clip, int64_t videoFrames);

// The chain applied once to a single picture, for tools that render one frame (stampora-cli
// render): scratch lines are created for the old-film look and the clip is optional.
void ApplyEffectsOnce(QImage& frame, const EffectSettings& settings, FilmClipSource* clip = nullptr,
                      uint64_t seed = 1);

// The steps one by one, for tests and benchmarks. Each works in place on a Format_RGB32
// picture and leaves the fourth byte of each pixel alone.
namespace effects {

using ChannelTable = std::array<uint8_t, 256>;

// Whether the busiest loops use AVX2: on by default where the processor has it. Tests turn it
// off to check the paths every x86-64 processor runs, benchmarks to time them. Turning it on
// where the processor lacks AVX2 leaves it off.
bool WideVectors();
void SetWideVectors(bool on);

ChannelTable BrightnessTable(int b);
ChannelTable ContrastTable(int k);
void ApplyChannelTable(QImage& image, const ChannelTable& table);
// How the stage runs the chain after the flips: every step goes down the picture `rows` rows at
// a time behind the one before, so the rows stay in the processor's cache from step to step,
// and on a second processor the later steps run on a worker thread a few rows behind the
// earlier ones; pictures of fewer than `minPixelsForWorker` pixels stay on the calling thread.
// The bytes are the same whatever the values; tests make them small to cross every seam.
void SetChainStrip(int rows, int64_t minPixelsForWorker);

// Brightness b, then contrast k, in one pass.
void BrightnessContrast(QImage& image, int b, int k);

void FlipHorizontal(QImage& image);
void FlipVertical(QImage& image);
// Both flips in one pass: the picture turned half a turn.
void FlipBoth(QImage& image);
// k = saturation + 255 (0..510); the old-film colour loss uses the same step.
void Saturate(QImage& image, int k);
void Mosaic(QImage& image, int n);
// One blur pass at distance d.
void BlurPass(QImage& image, int d);
// All passes of the blur step: d = n, n - 1, ..., 1.
void Blur(QImage& image, int n);
void Sharpen(QImage& image, int d);
void Emboss(QImage& image);
void Noise(QImage& image, int n, EffectRandom& random);
// The clip frame `f` (same size as `a`) multiplied over `a`.
void MultiplyClip(QImage& a, const QImage& f);
// The clip frame `f`, of any size, multiplied over `a` as if first brought to `a`'s size with
// ResizeBilinear (the same bytes), row by row without a picture-sized copy.
void MultiplyScaledClip(QImage& a, const QImage& f);
// The multiply blend of one channel: clip value f over picture value a.
inline int MultiplyChannel(int f, int a) {
    const int m = f * a / 255;
    return f + ((255 * (m - f)) >> 8);
}
// The saturation factor of the old-film colour loss at `level`.
inline int OldFilmSaturation(int level) { return level * 25 >= 255 ? 0 : 255 - 25 * level; }

}  // namespace effects

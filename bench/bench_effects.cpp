// Per-frame cost of each effect step and of the whole chain at 1920x1080. The chain goes down
// the frame a few rows at a time and shares its steps with a worker thread; the CPU column
// counts both threads. ChainTypicalStepByStep runs the same steps one after another over the
// whole frame on one thread, for comparison. STAMPORA_EFFECTS_BASELINE=1 times the SSE2 paths
// that every x86-64 processor runs instead of the AVX2 ones; STAMPORA_EFFECTS_ONE_THREAD=1
// keeps the chain on the calling thread; STAMPORA_EFFECTS_STRIP=N works N rows at a time.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "fixed_iterations.h"
#include "layers/effects.h"

namespace {

QImage Frame() {
    QImage img(1920, 1080, QImage::Format_RGB32);
    std::mt19937 g(1);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = 0xFF000000u | (uint32_t(x * 255 / 1919) << 16) |
                     (uint32_t(y * 255 / 1079) << 8) | (g() & 0x3F);
    }
    return img;
}

// A clip stand-in: a light grain picture at the generated clip's size.
class GrainClip : public FilmClipSource {
  public:
    GrainClip() : picture_(320, 240, QImage::Format_RGB32) {
        std::mt19937 g(2);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const int v = 230 + int(g() % 26);
                picture_.setPixel(x, y, qRgb(v, v, v));
            }
    }
    bool isOpen() const override { return true; }
    bool rewind() override { return true; }
    bool next(QImage& picture) override {
        picture = picture_;
        return true;
    }

  private:
    QImage picture_;
};

void Run(benchmark::State& state, const std::function<void(EffectSettings&)>& set,
         bool clip = false) {
    EffectSettings s;
    set(s);
    EffectsStage stage(s, 1);
    if (clip) stage.setClip(std::make_unique<GrainClip>());
    const QImage source = Frame();
    QImage frame = source.copy();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(frame.bits(), source.constBits(), size_t(source.sizeInBytes()));
        state.ResumeTiming();
        stage.ApplyEffects(frame, true);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

#define STEP(name, body)                             \
    void name(benchmark::State& state) {             \
        Run(state, [](EffectSettings& s) { body; }); \
    }                                                \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Apply(FixedIterations)

STEP(FlipHorizontal, s.FlipHorizontal = 1);
STEP(FlipVertical, s.FlipVertical = 1);
STEP(Brightness, s.Brightness = 80);
STEP(Contrast, s.Contrast = 80);
STEP(Saturation, s.Saturation = 120);
STEP(Mosaic8, s.Mosaic = 8);
STEP(Blur1, s.Blur = 1);
STEP(Blur10, s.Blur = 10);
STEP(Sharpen1, s.Sharpen = 1);
STEP(Sharpen2, s.Sharpen = 2);
STEP(Sharpen3, s.Sharpen = 3);
STEP(Sharpen5, s.Sharpen = 5);
STEP(Sharpen10, s.Sharpen = 10);
STEP(Emboss, s.Emboss = 1);
STEP(Noise, s.Noise = 40);
STEP(OldFilmNoClip, s.OldFilm = 10);

// Every step but old film, at typical values.
STEP(ChainTypical, {
    s.FlipHorizontal = 1;
    s.FlipVertical = 1;
    s.Brightness = 40;
    s.Contrast = 40;
    s.Saturation = 60;
    s.Mosaic = 4;
    s.Blur = 2;
    s.Sharpen = 2;
    s.Emboss = 1;
    s.Noise = 30;
});
// Every step but old film, with blur and sharpen at their heaviest.
STEP(ChainHeaviest, {
    s.FlipHorizontal = 1;
    s.FlipVertical = 1;
    s.Brightness = 255;
    s.Contrast = 255;
    s.Saturation = 255;
    s.Mosaic = 2;
    s.Blur = 10;
    s.Sharpen = 10;
    s.Emboss = 10;
    s.Noise = 255;
});

void ChainWithOldFilm(benchmark::State& state) {
    Run(
        state,
        [](EffectSettings& s) {
            s.Brightness = 40;
            s.Contrast = 40;
            s.Saturation = 60;
            s.Blur = 2;
            s.Sharpen = 2;
            s.Noise = 30;
            s.OldFilm = 10;
        },
        true);
}
BENCHMARK(ChainWithOldFilm)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Apply(FixedIterations);

void OldFilmWithClip(benchmark::State& state) {
    Run(
        state, [](EffectSettings& s) { s.OldFilm = 10; }, true);
}
BENCHMARK(OldFilmWithClip)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Apply(FixedIterations);

// ChainTypical's steps one after another, each over the whole frame, on one thread.
void ChainTypicalStepByStep(benchmark::State& state) {
    const QImage source = Frame();
    QImage frame = source.copy();
    EffectRandom random(1);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(frame.bits(), source.constBits(), size_t(source.sizeInBytes()));
        state.ResumeTiming();
        effects::FlipBoth(frame);
        effects::BrightnessContrast(frame, 40, 40);
        effects::Saturate(frame, 60 + 255);
        effects::Mosaic(frame, 4);
        effects::Blur(frame, 2);
        effects::Sharpen(frame, 2);
        effects::Emboss(frame);
        effects::Noise(frame, 30, random);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(ChainTypicalStepByStep)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Apply(FixedIterations);

}  // namespace

int main(int argc, char** argv) {
    if (const char* baseline = std::getenv("STAMPORA_EFFECTS_BASELINE"); baseline && *baseline)
        effects::SetWideVectors(false);
    {
        const char* rows = std::getenv("STAMPORA_EFFECTS_STRIP");
        const char* one = std::getenv("STAMPORA_EFFECTS_ONE_THREAD");
        effects::SetChainStrip(rows && std::atoi(rows) > 0 ? std::atoi(rows) : 16,
                               one && *one ? INT64_MAX : 100000);
    }
    benchmark::AddCustomContext("wide vectors", effects::WideVectors() ? "AVX2" : "SSE2");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

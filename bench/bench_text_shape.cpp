// Per-frame cost of the text and shape layers on a 1920x1080 frame: plain, turned, tiled and
// scrolling text, and shape layers, painted the way the frame hooks paint them (same
// settings frame after frame, the time moving on).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "fixed_iterations.h"
#include "layers/design_frame.h"
#include "layers/layer.h"
#include "layers/video_context.h"

namespace {

QImage Frame() {
    QImage f(1920, 1080, QImage::Format_RGB32);
    f.fill(qRgb(40, 80, 120));
    return f;
}

TFixedPoint P(double x, double y) { return TFixedPoint{ToFixed(x), ToFixed(y)}; }

std::unique_ptr<TTextLayer> Text() {
    auto layer = std::make_unique<TTextLayer>(QStringList{"Stampora watermark", "(c) 2026"});
    layer->Settings = DefaultTextSettings();
    layer->Settings.FontSize = 36;
    layer->Settings.ShadowEnabled = true;
    return layer;
}

// The 1920x1080 frame as the video under a design made on a frame a pixel taller: every pixel
// size is scaled (by 1080 / 1081), the drawn size is that of the unscaled benchmark, so the two
// compare the cost of the scaled paint at the same output size.
std::shared_ptr<const VideoContext> ScaledVideo() {
    auto v = std::make_shared<VideoContext>();
    v->Width = 1920;
    v->Height = 1080;
    return ScaledVideoContext(v, DesignFrame{1920, 1081, true});
}

void RunText(benchmark::State& state, TTextLayer& layer) {
    QImage frame = Frame();
    int64_t t = 0;
    for (auto _ : state) {
        layer.Paint(frame, true, t);
        t += 40000;
        benchmark::ClobberMemory();
    }
}

void BM_TextPlain(benchmark::State& state) {
    auto layer = Text();
    RunText(state, *layer);
}
BENCHMARK(BM_TextPlain)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_TextPlainScaled(benchmark::State& state) {
    auto layer = Text();
    layer->Video = ScaledVideo();
    RunText(state, *layer);
}
BENCHMARK(BM_TextPlainScaled)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// A running timecode over a static line: the text changes every frame (25 frames a second,
// against the static text of BM_TextPlain).
std::unique_ptr<TTextLayer> Timecode(const QStringList& lines) {
    auto layer = Text();
    layer->Lines = lines;
    auto video = std::make_shared<VideoContext>();
    video->FilePath = "A001_C002.mov";
    video->RateNum = 25;
    video->StartTimecode = "01:00:00:00";
    layer->Video = video;
    return layer;
}

void BM_TextTimecode(benchmark::State& state) {
    auto layer = Timecode({"{timecode}"});
    RunText(state, *layer);
}
BENCHMARK(BM_TextTimecode)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_TextStaticLine(benchmark::State& state) {
    auto layer = Timecode({"01:00:00:00"});
    RunText(state, *layer);
}
BENCHMARK(BM_TextStaticLine)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_TextDailies(benchmark::State& state) {
    auto layer = Timecode({"{name}  {timecode}", "(c) 2026"});
    RunText(state, *layer);
}
BENCHMARK(BM_TextDailies)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_TextPlainStroked(benchmark::State& state) {
    auto layer = Text();
    layer->Settings.StrokeEnabled = true;
    layer->Settings.StrokeWidth = 2;
    layer->Settings.InnerFilled = true;
    layer->Settings.Rotation = 20;
    RunText(state, *layer);
}
BENCHMARK(BM_TextPlainStroked)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// Two key frames: the settings as they are at time 0, and with `change` made at `time`.
template <class Change>
void KeyTo(TTextLayer& layer, int64_t time, Change change) {
    layer.Settings.KeyTime = 0;
    layer.AddKey();
    change(layer.Settings);
    layer.Settings.KeyTime = time;
    layer.AddKey();
}

// Moving text: a key-frame animation changes the position on every frame.
void BM_TextMoving(benchmark::State& state) {
    auto layer = Text();
    KeyTo(*layer, 1000000000, [](TMyTEXT_LAYER& s) { s.X = 80; });
    RunText(state, *layer);
}
BENCHMARK(BM_TextMoving)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

std::unique_ptr<TTextLayer> Tiled(int64_t rotation) {
    auto layer = Text();
    layer->Settings.TileMode = true;
    layer->Settings.TileSpacing = 40;
    layer->Settings.Rotation = rotation;
    return layer;
}

void BM_TextTiled(benchmark::State& state) {
    auto layer = Tiled(state.range(0));
    RunText(state, *layer);
}
BENCHMARK(BM_TextTiled)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// Tiled text turned 30 degrees with key frames moving it: the tiling does not depend on the
// place, so its turned picture is kept.
void BM_TextTiledMoving(benchmark::State& state) {
    auto layer = Tiled(30);
    KeyTo(*layer, 1000000000, [](TMyTEXT_LAYER& s) { s.X = 80; });
    RunText(state, *layer);
}
BENCHMARK(BM_TextTiledMoving)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// Tiled text that turns a degree a frame: the whole turned pattern is made anew every frame.
void BM_TextTiledSpinning(benchmark::State& state) {
    auto layer = Tiled(1);
    KeyTo(*layer, int64_t(3600) * 40000, [](TMyTEXT_LAYER& s) { s.Rotation = 3601; });
    RunText(state, *layer);
}
BENCHMARK(BM_TextTiledSpinning)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_TextScrolling(benchmark::State& state) {
    auto layer = Text();
    layer->Settings.ScrollEnabled = true;
    layer->Settings.ScrollLength = 1200;
    layer->Settings.ScrollRepeat = true;
    layer->Settings.ScrollFadeFar = true;
    layer->Settings.ScrollFadeNear = true;
    RunText(state, *layer);
}
BENCHMARK(BM_TextScrolling)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void RunShape(benchmark::State& state, bool scaled) {
    auto layer = std::make_unique<TSignLayer>(int32_t(state.range(0)));
    if (scaled) layer->Video = ScaledVideo();
    layer->Settings = DefaultSignSettings(int32_t(state.range(0)));
    layer->Settings.LineWidth = 6;
    layer->Settings.Filled = true;
    layer->Settings.Closed = true;
    layer->Settings.Points = {P(300, 300), P(900, 700), P(1300, 350), P(1600, 800)};
    QImage frame = Frame();
    int64_t t = 0;
    for (auto _ : state) {
        layer->Paint(frame, true, t);
        t += 40000;
        benchmark::ClobberMemory();
    }
}
// Each shape kind (line, curve, rectangle, ellipse).
void ShapeKinds(benchmark::internal::Benchmark* b) {
    b->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);
}
void BM_Shape(benchmark::State& state) { RunShape(state, false); }
BENCHMARK(BM_Shape)->Apply(ShapeKinds);
void BM_ShapeScaled(benchmark::State& state) { RunShape(state, true); }
BENCHMARK(BM_ShapeScaled)->Apply(ShapeKinds);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

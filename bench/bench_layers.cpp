// Per-frame cost of the picture layer and the blend at 1920x1080 (budget: 2 ms a layer).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

#include "fixed_iterations.h"
#include "layers/blend.h"
#include "layers/design_frame.h"
#include "layers/layer.h"
#include "layers/layer_frame_plan.h"
#include "layers/video_context.h"

namespace {

// Each benchmark fills its frame once, outside the timed loop, and never refills it. Every pass
// therefore blends over the result of the one before, and the time measured holds no clearing or
// copying.
QImage Frame() {
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(qRgb(40, 80, 120));
    return frame;
}

// A 400x400 logo with a soft round alpha edge.
std::unique_ptr<TImageLayer> Logo() {
    QImage picture(400, 400, QImage::Format_RGB32);
    QImage alpha(400, 400, QImage::Format_Grayscale8);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
            const double r = std::hypot(x - 200.0, y - 200.0);
            // Alpha falls off by 8 per pixel towards a radius of 200. At r = 190 it is 80, from
            // about r = 168 inwards it is clamped to 255, and in the corners, where r is near 283,
            // the negative value is clamped to 0. The edge is thus some 32 pixels of partial alpha
            // around a solid disc.
            alpha.scanLine(y)[x] = uchar(std::clamp(int((200 - r) * 8), 0, 255));
        }
    auto layer = std::make_unique<TImageLayer>(picture, QString(), alpha);
    layer->Settings = DefaultImageSettings();
    layer->Settings.Opacity = 200;
    return layer;
}

// Settings and time stay the same on every pass, so whatever the layer can keep from one paint to
// the next counts in its favour here. BM_PictureSpinning is the opposite case.
void BM_PictureStraight(benchmark::State& state) {
    QImage frame = Frame();
    auto layer = Logo();
    for (auto _ : state) {
        layer->Paint(frame, true, 0);
        // Nothing reads the painted frame, so this keeps the compiler from treating the work as
        // dead.
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PictureStraight)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_PictureTurned(benchmark::State& state) {
    QImage frame = Frame();
    auto layer = Logo();
    layer->Settings.Rotation = 30;
    for (auto _ : state) {
        layer->Paint(frame, true, 0);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PictureTurned)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// The same pictures under a design made on a frame a pixel taller: scaled by 1080 / 1081, so
// drawn at the size of the unscaled ones and comparable with them.
void RunPictureScaled(benchmark::State& state, int64_t rotation) {
    QImage frame = Frame();
    auto layer = Logo();
    layer->Settings.Rotation = rotation;
    auto video = std::make_shared<VideoContext>();
    video->Width = 1920;
    video->Height = 1080;
    // 400 * 1080 / 1081 is about 399.6, which still rounds to 400 pixels, yet the scale is not
    // exactly 1. The context is set before the first paint so that every pass is scaled.
    layer->Video = ScaledVideoContext(video, DesignFrame{1920, 1081, true});
    for (auto _ : state) {
        layer->Paint(frame, true, 0);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
void BM_PictureStraightScaled(benchmark::State& state) { RunPictureScaled(state, 0); }
BENCHMARK(BM_PictureStraightScaled)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);
void BM_PictureTurnedScaled(benchmark::State& state) { RunPictureScaled(state, 30); }
BENCHMARK(BM_PictureTurnedScaled)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// A picture that spins a degree a frame (key-framed turn): nothing can be kept between frames.
std::unique_ptr<TImageLayer> SpinningLogo() {
    auto layer = Logo();
    // Each key is set up in Settings first and then added with AddKey, so KeyTime and Rotation
    // have to be assigned before the call.
    layer->Settings.KeyTime = 0;
    layer->AddKey();
    layer->Settings.Rotation = 3600;
    // Key times are in microseconds: 3600 degrees over 3600 steps of 40000 gives one degree per
    // step, at 25 frames a second. The loops that use this layer must advance by the same 40000.
    layer->Settings.KeyTime = int64_t(3600) * 40000;
    layer->AddKey();
    return layer;
}

void BM_PictureSpinning(benchmark::State& state) {
    QImage frame = Frame();
    auto layer = SpinningLogo();
    // Starts one step past the first key, so even the first paint falls between the two keys.
    int64_t t = 40000;
    for (auto _ : state) {
        layer->Paint(frame, true, t);
        t += 40000;
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PictureSpinning)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// The same as a burn paints it: noted first for the region the encoder converts, then
// replayed into the frame.
void BM_PictureSpinningBurnt(benchmark::State& state) {
    QImage frame = Frame();
    TLayerList layers;
    layers.push_back(SpinningLogo());
    int64_t t = 40000;
    for (auto _ : state) {
        // Preparing and painting must get the same t, and the size given here must be that of the
        // frame, so t moves on only after both calls.
        benchmark::DoNotOptimize(PrepareLayerFrame(layers, 1920, 1080, t, false));
        PaintPreparedLayers(layers, frame, t);
        t += 40000;
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PictureSpinningBurnt)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_PictureScaledScreen(benchmark::State& state) {
    QImage frame = Frame();
    auto layer = Logo();
    // At 90 percent the 400 pixel logo is drawn 360 pixels wide and high, so it has to be
    // resampled as well as blended with the screen mode.
    layer->Settings.WidthPercent = 90;
    layer->Settings.HeightPercent = 90;
    layer->Settings.Effect = bmScreen;
    for (auto _ : state) {
        layer->Paint(frame, true, 0);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PictureScaledScreen)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_PictureTiled(benchmark::State& state) {
    QImage frame = Frame();
    auto layer = Logo();
    // Copies cover the frame, so the cost follows the frame's area and not that of a single logo.
    layer->Settings.TileMode = true;
    layer->Settings.TileSpacing = 40;
    for (auto _ : state) {
        layer->Paint(frame, true, 0);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PictureTiled)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// The masked blend of a whole 1920x1080 picture through a grey mask.
void BM_BlendMaskedFullFrame(benchmark::State& state) {
    QImage frame = Frame();
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 90));
    QImage mask(1920, 1080, QImage::Format_Grayscale8);
    // The XOR gives each row every mask value from 0 to 255, with neighbouring pixels always
    // different, so the blend meets clear, partial and full coverage and no long runs of one
    // value.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) mask.scanLine(y)[x] = uchar((x ^ y) & 0xFF);
    for (auto _ : state) {
        BlendMasked(picture, mask, frame, 230, 0, 0);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_BlendMaskedFullFrame)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; it lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Headless preview playback: a 1080p30 clip (made at run time with the ffmpeg command-line
// tool) played for ten seconds with sound through SDL's dummy driver, the layers drawn by the
// frame hook: a text, a picture and a shape layer; and a diagonal tiled text over the whole
// frame with a spinning picture and the typical effect chain. Reports frames shown, late and
// dropped.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <cstdio>
#include <functional>

#include "ffpack/ffpack.h"
#include "layers/effects.h"
#include "layers/layer.h"
#include "layers/template.h"

namespace {

QString BenchFolder() {
    const QString dir = QDir::tempPath() + "/stampora-bench-playback";
    QDir().mkpath(dir);
    return dir;
}

// Kept between runs: encoding the clip takes longer than playing it.
QString Clip1080p() {
    const QString path = BenchFolder() + "/clip-1080p30.mp4";
    if (QFileInfo(path).size() > 0) return path;
    QProcess p;
    p.start("ffmpeg", {"-y",        "-hide_banner",
                       "-loglevel", "error",
                       "-f",        "lavfi",
                       "-i",        "testsrc2=size=1920x1080:rate=30:duration=12",
                       "-f",        "lavfi",
                       "-i",        "sine=frequency=440:sample_rate=48000:duration=12",
                       "-c:v",      "libx264",
                       "-preset",   "veryfast",
                       "-pix_fmt",  "yuv420p",
                       "-c:a",      "aac",
                       path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return QString();
    return path;
}

// Layers and effects through the watermark template reader.
bool LoadTemplate(const QByteArray& json, TLayerList& layers, EffectSettings& effects) {
    const QString dir = BenchFolder();
    QImage logo(400, 400, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(25, 167, 161, 200));
        p.setPen(QPen(Qt::white, 12));
        p.drawEllipse(20, 20, 360, 360);
    }
    if (!logo.save(dir + "/logo.png")) return false;
    QFile f(dir + "/bench.json");
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size()) return false;
    f.close();
    QString error;
    if (!LoadWatermarkTemplate(dir + "/bench.json", layers, effects, &error)) {
        std::fprintf(stderr, "template: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Three layers, one of each kind.
bool LoadLayers(TLayerList& layers) {
    const QByteArray json = R"({"layers": [
        {"kind": "text", "Lines": ["Stampora preview", "1080p30"], "X": 30, "Y": 20},
        {"kind": "image", "FileName": "logo.png", "X": 80, "Y": 70},
        {"kind": "shape", "ShapeKind": 2, "Points": [[200, 600], [900, 980], [1500, 700]]}
    ], "effects": {}})";
    EffectSettings effects;
    return LoadTemplate(json, layers, effects) && layers.size() == 3;
}

// The protective watermark: CONFIDENTIAL tiled over the whole frame and turned by 30 degrees,
// a logo that turns once round in the clip's twelve seconds (a degree a frame, so nothing of
// its turn can be kept), and every effect but old film at the values the effect benchmark
// calls typical.
bool LoadProtective(TLayerList& layers, EffectSettings& effects) {
    const QByteArray json = R"({"layers": [
        {"kind": "image", "FileName": "logo.png", "X": 60, "Y": 40,
         "Keys": [{"KeyTime": 0, "Rotation": 0}, {"KeyTime": 12000000, "Rotation": 360}]},
        {"kind": "text", "Lines": ["CONFIDENTIAL"], "FontSize": 40, "TileMode": true,
         "TileSpacing": 60, "Rotation": 30, "Opacity": 160}
    ], "effects": {"FlipHorizontal": 1, "FlipVertical": 1, "Brightness": 40, "Contrast": 40,
                   "Saturation": 60, "Mosaic": 4, "Blur": 2, "Sharpen": 2, "Emboss": 1,
                   "Noise": 30}})";
    return LoadTemplate(json, layers, effects) && layers.size() == 2;
}

// Plays the clip for ten seconds with `hook` drawing each frame and reports what the player
// counted.
void Play(benchmark::State& state, const QString& clip, const char* what,
          const std::function<void(QImage&, int64_t)>& hook) {
    for (auto _ : state) {
        std::unique_ptr<ffpack::Player> player(ffpack_create_player());
        QObject context;
        int64_t pictures = 0;
        ffpack::PlayerEvents events;
        events.picture = [&](const QImage&) { ++pictures; };
        player->setEvents(&context, events);
        player->setFrameHook([&](QImage& frame, int64_t time, bool&) { hook(frame, time); });
        player->setVolume(240);
        if (!player->openAndPlay(clip)) {
            state.SkipWithError("clip does not play");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        const ffpack::PlayerStats stats = player->stats();
        player->stop(true);
        state.counters["shown"] = double(stats.shown);
        state.counters["late"] = double(stats.late);
        state.counters["dropped"] = double(stats.dropped);
        state.counters["pictures_delivered"] = double(pictures);
        std::fprintf(stderr, "10 s of 1080p30 with %s: shown %lld, late %lld, dropped %lld\n", what,
                     static_cast<long long>(stats.shown), static_cast<long long>(stats.late),
                     static_cast<long long>(stats.dropped));
    }
}

void BM_Playback1080p30ThreeLayers(benchmark::State& state) {
    const QString clip = Clip1080p();
    TLayerList layers;
    if (clip.isEmpty() || !LoadLayers(layers)) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    Play(state, clip, "3 layers",
         [&](QImage& frame, int64_t time) { PaintLayers(layers, frame, true, time); });
}
BENCHMARK(BM_Playback1080p30ThreeLayers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// As the preview draws: the layers, then the effect chain into the frame.
void BM_Playback1080p30TiledTurnedSpinningEffects(benchmark::State& state) {
    const QString clip = Clip1080p();
    TLayerList layers;
    EffectSettings settings;
    if (clip.isEmpty() || !LoadProtective(layers, settings)) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    EffectsStage stage;
    Play(state, clip, "tiled turned text, spinning picture and effects",
         [&](QImage& frame, int64_t time) {
             PaintLayers(layers, frame, true, time);
             stage.TryApplyEffects(frame, true, settings);
         });
}
BENCHMARK(BM_Playback1080p30TiledTurnedSpinningEffects)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Headless preview playback: a 1080p30 clip (made at run time with the ffmpeg command-line
// tool) with a text, a picture and a shape layer drawn by the frame hook, played for ten
// seconds with sound through SDL's dummy driver. Reports frames shown, late and dropped.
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

#include "ffpack/ffpack.h"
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

// Three layers, one of each kind, through the watermark template reader.
bool LoadLayers(TLayerList& layers) {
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
    const QByteArray json = R"({"layers": [
        {"kind": "text", "Lines": ["Stampora preview", "1080p30"], "X": 30, "Y": 20},
        {"kind": "image", "FileName": "logo.png", "X": 80, "Y": 70},
        {"kind": "shape", "ShapeKind": 2, "Points": [[200, 600], [900, 980], [1500, 700]]}
    ], "effects": {}})";
    QFile f(dir + "/bench.json");
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size()) return false;
    f.close();
    EffectSettings effects;
    QString error;
    if (!LoadWatermarkTemplate(dir + "/bench.json", layers, effects, &error)) {
        std::fprintf(stderr, "template: %s\n", qPrintable(error));
        return false;
    }
    return layers.size() == 3;
}

void BM_Playback1080p30ThreeLayers(benchmark::State& state) {
    const QString clip = Clip1080p();
    TLayerList layers;
    if (clip.isEmpty() || !LoadLayers(layers)) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<ffpack::Player> player(ffpack_create_player());
        QObject context;
        int64_t pictures = 0;
        ffpack::PlayerEvents events;
        events.picture = [&](const QImage&) { ++pictures; };
        player->setEvents(&context, events);
        player->setFrameHook(
            [&](QImage& frame, int64_t time, bool&) { PaintLayers(layers, frame, true, time); });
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
        std::fprintf(stderr, "10 s of 1080p30 with 3 layers: shown %lld, late %lld, dropped %lld\n",
                     static_cast<long long>(stats.shown), static_cast<long long>(stats.late),
                     static_cast<long long>(stats.dropped));
    }
}
BENCHMARK(BM_Playback1080p30ThreeLayers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

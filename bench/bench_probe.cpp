// Probe speed: the video list's probe (open, first picture, seek to 10 %, thumbnail) over
// 50 short clips, as when a folder of videos is added.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "core/probe.h"
#include "ffpack/ffpack.h"

namespace {

// Filled by MakeClips before the benchmarks start, and only read after that.
QStringList gClips;

bool MakeClips(const QString& dir) {
    const QStringList kinds = {"mp4", "mkv", "avi", "mov", "ts"};
    // One clip is encoded for each container and copied ten times, which gives the 50 clips with
    // only five encodes. The base files stay out of the list.
    for (const QString& ext : kinds) {
        const QString base = dir + "/base." + ext;
        QProcess p;
        p.start("ffmpeg",
                {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:d=3",
                 "-f", "lavfi", "-i", "sine=d=3", "-pix_fmt", "yuv420p", base});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return false;
        for (int i = 0; i < 10; ++i) {
            // QFile::copy does not overwrite, so each name must be new: the number differs within
            // a kind, the extension between kinds.
            const QString copy = dir + QString("/clip_%1.").arg(i) + ext;
            if (!QFile::copy(base, copy)) return false;
            gClips << copy;
        }
    }
    return true;
}

void BM_ProbeFiftyClips(benchmark::State& state) {
    // One decoder serves all the clips and passes, so creating it is not timed.
    std::unique_ptr<ffpack::Decoder> decoder(ffpack_create_decoder());
    for (auto _ : state) {
        int accepted = 0;
        for (const QString& clip : gClips) accepted += ProbeFile(*decoder, clip) ? 1 : 0;
        // A refused clip may cost less time than a probed one, so the run is reported as an error
        // instead of a misleading figure.
        if (accepted != gClips.size()) state.SkipWithError("a clip was refused");
    }
    state.counters["clips"] = double(gClips.size());
}
BENCHMARK(BM_ProbeFiftyClips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Removes the folder with the clips when main returns, so it has to outlive the benchmark run.
    QTemporaryDir dir;
    if (!MakeClips(dir.path())) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// stampora-cli burn: converts files on the same encoder engine as the Run button, one task per
// file, with a progress line on stderr; exit status 0 only when every task finished.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/output_settings.h"
#include "cli/usage.h"
#include "ffpack/ffpack.h"
#include "layers/layer_frame_plan.h"
#include "layers/template.h"
#include "layers/text_render.h"
#include "main/app_state.h"
#include "main/film_clip.h"
#include "main/probe.h"
#include "output/output_options.h"
#include "output/silent_wav.h"

namespace cli {

namespace {

// The expert flags; everything else is read as output settings by ParseOutputArguments.
struct ExpertArgs {
    QString options;       // --options: an output option text used as it stands
    QString inputOptions;  // --input-options
    QStringList outputs;   // --output, one per input file, in order
    QString ext;           // --ext: the output extension with --options and no --output
    int priority = 3;      // --priority 0..5, as the options window's "Thread Priority"
};

int burnUsage(const QString& why) { return UsageError("burn", why); }

bool takeExpertArgs(const QStringList& args, ExpertArgs& out, QStringList& rest, QString& error) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--") {
            rest << args.mid(i);
            break;
        }
        const bool known = a == "--options" || a == "--input-options" || a == "--output" ||
                           a == "--ext" || a == "--priority";
        if (!known) {
            rest << a;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const QString v = args[++i];
        if (a == "--options") {
            out.options = v;
        } else if (a == "--input-options") {
            out.inputOptions = v;
        } else if (a == "--output") {
            out.outputs << v;
        } else if (a == "--ext") {
            out.ext = v.startsWith('.') ? v : "." + v;
        } else {
            bool ok = false;
            out.priority = v.toInt(&ok);
            if (!ok || out.priority < 0 || out.priority > 5) {
                error = "--priority takes 0 to 5";
                return false;
            }
        }
    }
    if (!out.outputs.isEmpty() && out.options.isNull()) {
        error = "--output goes with --options";
        return false;
    }
    return true;
}

// The first free "<base>_(new)<ext>", then "<base>_(new_1)<ext>" and so on; names given to
// earlier files of the run count as taken.
QString freeOutputName(const QString& base, const QString& ext, const QSet<QString>& claimed) {
    return UniqueOutputPath(base, ext, [&claimed](const QString& p) {
        return claimed.contains(p) || QFileInfo::exists(p);
    });
}

// Runs the main thread's events until `done` says so. The loop sleeps until an event comes
// (the encoder's events wake it); a slow timer is only a safety net, so the main thread
// does not spin and take a core away from the encoder.
void waitFor(const std::function<bool()>& done) {
    QTimer wake;
    wake.start(250);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int RunBurn(const QStringList& args) {
    ExpertArgs expert;
    QStringList rest;
    QString error;
    if (!takeExpertArgs(args, expert, rest, error)) return burnUsage(error);
    OutputArguments parsed;
    if (!ParseOutputArguments(rest, DefaultOutputFolder(), parsed, error)) return burnUsage(error);
    if (parsed.files.isEmpty()) return burnUsage("no input file");
    if (!expert.outputs.isEmpty() && expert.outputs.size() != parsed.files.size()) {
        return burnUsage("give one --output per input file");
    }
    const bool expertMode = !expert.options.isNull();
    OutputSettings& settings = parsed.settings;
    if (settings.toNewFolder && expert.outputs.isEmpty() &&
        !QFileInfo(settings.outputFolder).isDir()) {
        std::fputs(
            "stampora-cli burn: Can not find the output folder, please reselect an output "
            "folder.\n",
            stderr);
        return 1;
    }

    AppState state;
    state.Media.createDecoder = &ffpack_create_decoder;
    state.Media.createPlayer = &ffpack_create_player;
    state.Media.createEncoder = &ffpack_create_encoder;
    state.Media.playSound = &ffpack_play_sound;
    TLayerList layers;
    EffectSettings effectSettings;
    if (!parsed.templatePath.isEmpty() &&
        !LoadWatermarkTemplate(parsed.templatePath, layers, effectSettings, &error)) {
        std::fprintf(stderr, "stampora-cli burn: %s: %s\n", qPrintable(parsed.templatePath),
                     qPrintable(error));
        return 2;
    }
    const bool hookNeeded = VideoHookNeeded(layers, effectSettings);
    EffectsStage effects(effectSettings);
    const bool anyEffect = effectSettings.Any();
    if (effectSettings.OldFilm != 0) {
        // The old-film grain comes from the clip beside the program, as in the window.
        auto clip = std::make_unique<DecoderFilmClip>(state.Media.decoder());
        if (clip->open(FilmClipPath(QCoreApplication::applicationDirPath() + "/"))) {
            effects.setClip(std::move(clip));
        } else {
            std::fputs(
                "stampora-cli burn: the old-film grain clip is missing; the look is made "
                "without it\n",
                stderr);
        }
    }

    // Fonts take a moment to set up the first time: do it while the files are probed rather
    // than on the first frame. The painting waits for it.
    std::vector<const TTextLayer*> texts;
    for (const auto& l : layers) {
        if (auto* t = dynamic_cast<const TTextLayer*>(l.get()); t && l->Visible) texts.push_back(t);
    }
    std::shared_future<void> fontsReady;
    if (!texts.empty()) {
        fontsReady = std::async(std::launch::async, [texts] { WarmUpTextFonts(texts); }).share();
    }
    const auto waitForFonts = [fontsReady] {
        if (fontsReady.valid()) fontsReady.wait();
    };

    std::unique_ptr<ffpack::Encoder> encoder = state.Media.encoder();
    std::unique_ptr<ffpack::Decoder> decoder = state.Media.decoder();
    if (!encoder || !decoder) {
        std::fputs("stampora-cli burn: the media library is incomplete\n", stderr);
        return 2;
    }
    QObject context;
    bool ended = false;
    int finished = 0;
    const int total = int(parsed.files.size());
    ffpack::EncoderEvents events;
    events.progress = [&](const ffpack::ProgressReport& r) {
        const std::optional<int> p = ClipPercent(r.timeDone, r.totalTime);
        std::fprintf(stderr, "\r[%d/%d] %s %3d %%  %s / %s\033[K", r.taskIndex + 1, total,
                     qPrintable(QFileInfo(encoder->outputFile(r.taskIndex)).fileName()),
                     p.value_or(0), qPrintable(FormatClock(r.timeDone)),
                     qPrintable(FormatClock(r.totalTime)));
        std::fflush(stderr);
    };
    events.taskEnd = [&](const ffpack::TaskEndReport& r) {
        if (r.taskIndex < 0) {
            ended = true;
            return;
        }
        const QString out = encoder->outputFile(r.taskIndex);
        if (r.finished) {
            ++finished;
            std::fprintf(stderr, "\r[%d/%d] %s done\033[K\n", r.taskIndex + 1, total,
                         qPrintable(out));
        } else {
            std::fprintf(stderr, "\r[%d/%d] %s %s: %s\033[K\n", r.taskIndex + 1, total,
                         qPrintable(out), r.failed ? "failed" : "stopped", qPrintable(r.errorText));
        }
    };
    encoder->setEvents(&context, events);
    encoder->setThreadPriority(expert.priority);
    // The layers, then the effects, into every frame on the encoding thread; the effects
    // stage never skips a frame here.
    // Only the part of each frame the layers change is turned into a picture; the effects
    // change every pixel.
    encoder->setVideoHookRegion(
        [&layers, anyEffect, waitForFonts](int width, int height, int64_t time) {
            waitForFonts();
            return PrepareLayerFrame(layers, width, height, time, anyEffect);
        });
    encoder->setVideoInputHook(
        [&layers, &effects, anyEffect, waitForFonts](QImage& frame, int64_t time) {
            waitForFonts();
            PaintPreparedLayers(layers, frame, time);
            if (anyEffect) effects.ApplyEffects(frame, true);
        });

    // Silent tracks for files without sound, as the Run button makes them.
    QTemporaryDir wavDir;
    TForm_WAVEFILE wavWriter(state);
    BuildContext ctx;
    ctx.names = {&ffpack_default_encoder_name, &ffpack_encoder_available};
    ctx.hook = hookNeeded;
    ctx.processors = QThread::idealThreadCount();
    QSet<QString> claimed;
    ctx.exists = [&claimed](const QString& p) {
        return claimed.contains(p) || QFileInfo::exists(p);
    };

    // A file the video list would refuse stops the run before anything is written.
    const auto probe = [&decoder](const QString& file) {
        QString why;
        std::unique_ptr<TList_item> item = ProbeFile(*decoder, file, why, false);
        if (!item) {
            std::fprintf(stderr, "stampora-cli burn: File open error: %s: %s\n", qPrintable(file),
                         qPrintable(why.isEmpty() ? QStringLiteral("not a video") : why));
        }
        return item;
    };
    // The conversions start as soon as the first task is set up, their output held back until
    // every file has passed: the other files are probed while the first one gets ready. With
    // an option text of its own, which does not depend on what the probe finds, the first
    // file is probed alongside too.
    const bool probeAlongside = expertMode;
    encoder->holdOutput(true);
    bool started = false;
    const auto quit = [&](int status) {
        if (started) encoder->stop(true);
        return status;
    };

    for (int i = 0; i < total; ++i) {
        const QString& file = parsed.files[i];
        std::unique_ptr<TList_item> item;
        if (!probeAlongside && !(item = probe(file))) return quit(1);
        OutputOptions o;
        if (expertMode) {
            o.optionText = expert.options;
            o.videoInputHook = hookNeeded;
            if (!expert.outputs.isEmpty()) {
                o.outputPath = expert.outputs[i];
            } else {
                const QFileInfo fi(file);
                const QString folder = settings.toNewFolder ? settings.outputFolder : fi.path();
                const QString ext = expert.ext.isEmpty() ? ProfileExt(settings.format) : expert.ext;
                o.outputPath =
                    freeOutputName(QDir(folder).filePath(fi.completeBaseName()), ext, claimed);
            }
        } else {
            o = BuildOutputOptions(settings, *item, ctx);
        }
        claimed.insert(o.outputPath);

        const int task = encoder->addTask(file, expert.inputOptions);
        if (task < 0) {
            if (probeAlongside && !probe(file)) return quit(1);  // the probe's reason is clearer
            std::fprintf(stderr, "stampora-cli burn: File open error: %s\n",
                         qPrintable(encoder->lastError()));
            return quit(1);
        }
        if (!expertMode && item->AudioChannels < 1) {
            if (!wavWriter.FFEncoder1 && !wavWriter.FormCreate()) {
                std::fputs("stampora-cli burn: the media library is incomplete\n", stderr);
                return quit(2);
            }
            const QString wav = wavDir.filePath(QString("temp%1.wav").arg(i));
            if (wavWriter.WriteSilentWav(wav, SilentWavSeconds(item->Duration))) {
                waitFor([&state] { return !state.WavBusy; });
            }
            if (encoder->addInput(task, wav, "") < 0) {
                std::fprintf(stderr, "stampora-cli burn: Cannot do convert, Error: %s\n",
                             qPrintable(encoder->lastError()));
                return quit(1);
            }
            o.optionText = WithSilentTrack(o.optionText);
        }
        if (encoder->setOutput(task, o.outputPath, o.optionText.trimmed()) < 0) {
            std::fprintf(stderr, "stampora-cli burn: Can't process! %s: %s\n",
                         qPrintable(o.outputPath), qPrintable(encoder->lastError()));
            return quit(1);
        }
        encoder->setVideoInputHookSwitch(task, o.videoInputHook);
        if (!started) {
            if (!encoder->startTask(1)) {
                std::fprintf(stderr, "stampora-cli burn: %s\n", qPrintable(encoder->lastError()));
                return 1;
            }
            started = true;
        }
    }
    if (probeAlongside) {
        for (const QString& file : parsed.files) {
            if (!probe(file)) return quit(1);
        }
    }
    encoder->holdOutput(false);
    waitFor([&ended] { return ended; });
    encoder->clearTasks();
    return finished == total ? 0 : 1;
}

}  // namespace cli

// stampora-cli burn: converts files on the same encoder engine as the Run button, one task per
// file, with a progress line on stderr; exit status 0 only when every task finished.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/output_settings.h"
#include "cli/usage.h"
#include "core/batch_service.h"
#include "core/film_clip.h"
#include "core/media_api.h"
#include "core/output_options.h"
#include "core/probe.h"
#include "ffpack/ffpack.h"
#include "layers/template.h"

namespace cli {

namespace {

// The expert flags; everything else is read as output settings by ParseOutputArguments.
struct ExpertArgs {
    QString options;         // --options: an output option text used as it stands
    QString inputOptions;    // --input-options
    QStringList outputs;     // --output, one per input file, in order
    QString ext;             // --ext: the output extension with --options and no --output
    int priority = 3;        // --priority 0..5, as the options window's "Thread Priority"
    bool verbose = false;    // --verbose: the activity log's lines on stderr
    bool overwrite = false;  // --overwrite: an existing file named by --output is replaced
};

int burnUsage(const QString& why) { return UsageError("burn", why); }

bool takeExpertArgs(const QStringList& args, ExpertArgs& out, QStringList& rest, QString& error) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--") {
            rest << args.mid(i);
            break;
        }
        if (a == "--verbose" || a == "--overwrite") {
            (a == "--verbose" ? out.verbose : out.overwrite) = true;
            continue;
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

// Runs the main thread's events until `done` says so. The loop sleeps until an event comes
// (the encoder's events wake it); a slow timer is only a safety net, so the main thread
// does not spin and take a core away from the encoder.
void waitFor(const std::function<bool()>& done) {
    QTimer wake;
    wake.start(250);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// SIGINT, SIGTERM and SIGHUP end a burn by the signal, but first the main thread lets the
// current write finish and removes what the run has not finished. The handler only wakes it.
class SignalGuard {
  public:
    SignalGuard() {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        writeEnd_ = pipe_[1];
        struct sigaction sa {};
        sa.sa_handler = &SignalGuard::handler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (const int sig : kSignals) sigaction(sig, &sa, nullptr);
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    }
    ~SignalGuard() {
        for (const int sig : kSignals) std::signal(sig, SIG_DFL);
        notifier_.reset();
        writeEnd_ = -1;
        for (const int fd : pipe_) {
            if (fd >= 0) ::close(fd);
        }
    }
    // Calls `cleanUp` on the main thread for the first signal, then ends by that signal.
    void onSignal(const std::function<void()>& cleanUp) {
        if (!notifier_) return;
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, cleanUp] {
            unsigned char sig = 0;
            if (::read(pipe_[0], &sig, 1) != 1) return;
            notifier_->setEnabled(false);
            cleanUp();
            std::signal(sig, SIG_DFL);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, sig);
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            std::raise(sig);
        });
    }

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static void handler(int sig) {
        const int saved = errno;
        const unsigned char s = static_cast<unsigned char>(sig);
        if (writeEnd_ >= 0) (void)!::write(writeEnd_, &s, 1);
        errno = saved;
    }
    static inline volatile sig_atomic_t writeEnd_ = -1;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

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

    MediaApi media;
    media.createDecoder = &ffpack_create_decoder;
    media.createPlayer = &ffpack_create_player;
    media.createEncoder = &ffpack_create_encoder;
    media.playSound = &ffpack_play_sound;
    WatermarkSnapshot watermark;
    if (!parsed.templatePath.isEmpty() &&
        !LoadWatermarkTemplate(parsed.templatePath, watermark.Layers, watermark.Effects, &error)) {
        // The error names the template file itself.
        std::fprintf(stderr, "stampora-cli burn: %s\n", qPrintable(error));
        return 2;
    }
    EffectsStage effects;
    if (watermark.Effects.OldFilm != 0) {
        // The old-film grain comes from the clip beside the program, as in the window.
        auto clip = std::make_unique<DecoderFilmClip>(media.decoder());
        if (clip->open(FilmClipPath(QCoreApplication::applicationDirPath() + "/"))) {
            effects.setClip(std::move(clip));
        } else {
            std::fputs(
                "stampora-cli burn: the old-film grain clip is missing; the look is made "
                "without it\n",
                stderr);
        }
    }

    std::unique_ptr<ffpack::Encoder> encoder = media.encoder();
    std::unique_ptr<ffpack::Decoder> decoder = media.decoder();
    if (!encoder || !decoder) {
        std::fputs("stampora-cli burn: the media library is incomplete\n", stderr);
        return 2;
    }
    std::atomic<bool> wavBusy{false};
    BatchService batch(*encoder, media, QCoreApplication::applicationDirPath() + "/", wavBusy);
    batch.begin(watermark, &effects, {&ffpack_default_encoder_name, &ffpack_encoder_available});
    batch.setInputs(parsed.files);
    batch.setOverwrite(expert.overwrite);
    // An interrupted burn leaves no partial file: a script cannot tell one from a whole one.
    batch.setKeepStopped(false);
    if (expert.verbose) {
        QObject::connect(&batch, &BatchService::logLine, [](const QString& line) {
            std::fprintf(stderr, "\r\033[K%s\n", qPrintable(line));
        });
    }
    bool ended = false;
    int finished = 0;
    const int total = int(parsed.files.size());
    QObject::connect(&batch, &BatchService::progress, [&](const ffpack::ProgressReport& r) {
        const std::optional<int> p = ClipPercent(r.timeDone, r.totalTime);
        std::fprintf(stderr, "\r[%d/%d] %s %3d %%  %s / %s\033[K", r.taskIndex + 1, total,
                     qPrintable(QFileInfo(batch.outputFile(r.taskIndex)).fileName()), p.value_or(0),
                     qPrintable(FormatClock(r.timeDone)), qPrintable(FormatClock(r.totalTime)));
        std::fflush(stderr);
    });
    QObject::connect(&batch, &BatchService::taskEnded, [&](const ffpack::TaskEndReport& r) {
        if (r.taskIndex < 0) {
            ended = true;
            return;
        }
        const QString out = batch.outputFile(r.taskIndex);
        if (r.finished) {
            ++finished;
            std::fprintf(stderr, "\r[%d/%d] %s done\033[K\n", r.taskIndex + 1, total,
                         qPrintable(out));
        } else {
            std::fprintf(stderr, "\r[%d/%d] %s %s: %s\033[K\n", r.taskIndex + 1, total,
                         qPrintable(out), r.failed ? "failed" : "stopped", qPrintable(r.errorText));
        }
    });
    encoder->setThreadPriority(expert.priority);

    // Silent tracks for files without sound, as the Run button makes them, in a folder of this
    // run's own: runs at the same time never share one.
    QTemporaryDir wavDir;
    SignalGuard interrupts;
    interrupts.onSignal([&] {
        encoder->stop(true);
        // Outputs that finished before the signal still take their names.
        QCoreApplication::sendPostedEvents();
        batch.discard();
        wavDir.remove();
        std::fputs("\n", stderr);
    });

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
        // A signal between two files is answered now, not after the whole list is queued.
        QCoreApplication::processEvents();
        const QString& file = parsed.files[i];
        std::unique_ptr<TList_item> item;
        if (!probeAlongside && !(item = probe(file))) return quit(1);
        BatchJob job;
        job.input = file;
        job.inputOptions = expert.inputOptions;
        if (expertMode) {
            job.output.optionText = expert.options;
            job.output.videoInputHook = batch.drawsFrames();
            if (!expert.outputs.isEmpty()) {
                job.output.outputPath = expert.outputs[i];
            } else {
                const QFileInfo fi(file);
                const QString folder = settings.toNewFolder ? settings.outputFolder : fi.path();
                const QString ext = expert.ext.isEmpty() ? ProfileExt(settings.format) : expert.ext;
                job.output.outputPath =
                    batch.reserveUnique(QDir(folder).filePath(fi.completeBaseName()), ext);
            }
        } else {
            job.output = batch.plan(settings, *item);
            if (item->AudioChannels < 1) {
                job.silentSeconds = SilentWavSeconds(item->Duration);
                job.silentTrackPath = wavDir.filePath(QString("temp%1.wav").arg(i));
            }
        }
        BatchFailure failure;
        if (!batch.queue(job, &failure)) {
            // With the probe left for later, its reason is clearer than the encoder's.
            if (failure.step == BatchFailure::OpenInput && probeAlongside && !probe(file))
                return quit(1);
            switch (failure.step) {
                case BatchFailure::OpenInput:
                    std::fprintf(stderr, "stampora-cli burn: File open error: %s\n",
                                 qPrintable(failure.error));
                    break;
                case BatchFailure::SilentTrack:
                    std::fprintf(stderr, "stampora-cli burn: Cannot do convert, Error: %s\n",
                                 qPrintable(failure.error));
                    break;
                case BatchFailure::OutputExists:
                    std::fprintf(stderr,
                                 "stampora-cli burn: Can't process! %s: %s (--overwrite replaces "
                                 "it)\n",
                                 qPrintable(job.output.outputPath), qPrintable(failure.error));
                    break;
                default:
                    std::fprintf(stderr, "stampora-cli burn: Can't process! %s: %s\n",
                                 qPrintable(job.output.outputPath), qPrintable(failure.error));
                    break;
            }
            return quit(1);
        }
        if (!started) {
            if (!batch.start()) {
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

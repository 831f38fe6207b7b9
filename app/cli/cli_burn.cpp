// stampora-cli burn: converts files on the same encoder engine as the Run button, one task per
// file and --jobs of them at once, with progress on stderr (a line for people or JSON lines
// for programs); exit status 0 only when every file was converted or already was.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/output_settings.h"
#include "cli/usage.h"
#include "core/batch_service.h"
#include "core/core_share.h"
#include "core/film_clip.h"
#include "core/linked_media.h"
#include "core/output_options.h"
#include "core/probe.h"
#include "core/recipients.h"
#include "ffpack/ffpack.h"
#include "layers/effects.h"
#include "layers/template.h"
#include "layers/text_fields.h"

namespace cli {

namespace {

// The flags burn reads itself; everything else is read as output settings by
// ParseOutputArguments.
struct BurnArgs {
    QString options;            // --options: an output option text used as it stands
    QString inputOptions;       // --input-options
    QStringList outputs;        // --output, one per input file, in order
    QString ext;                // --ext: the output extension with --options and no --output
    int priority = 3;           // --priority 0..5, as the options window's "Thread Priority"
    bool verbose = false;       // --verbose: the activity log's lines on stderr
    bool overwrite = false;     // --overwrite: an existing file named by --output is replaced
    int jobs = 1;               // --jobs: files converted at once; 0: auto
    bool skipExisting = false;  // --skip-existing: a file whose output is there is done
    QString from;               // --from FILE or -: more input files, one a line
    bool json = false;          // --progress json
    QString recipients;         // --recipients PEOPLE.csv: a copy of every input for each row
    QString namePattern;        // --name PATTERN: the outputs' names, fields filled
};

int burnUsage(const QString& why) { return UsageError("burn", why); }

bool takeBurnArgs(const QStringList& args, BurnArgs& out, QStringList& rest, QString& error) {
    static const QStringList valued{"--options",    "--input-options", "--output", "--ext",
                                    "--priority",   "--jobs",          "--from",   "--progress",
                                    "--recipients", "--name"};
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--") {
            rest << args.mid(i);
            break;
        }
        if (a == "--verbose" || a == "--skip-existing" || a == "--overwrite") {
            (a == "--verbose"     ? out.verbose
             : a == "--overwrite" ? out.overwrite
                                  : out.skipExisting) = true;
            continue;
        }
        const qsizetype eq = a.startsWith("--") ? a.indexOf('=') : -1;
        const QString name = eq > 0 ? a.left(eq) : a;
        if (!valued.contains(name)) {
            rest << a;
            continue;
        }
        if (eq < 0 && i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const QString v = eq > 0 ? a.mid(eq + 1) : args[++i];
        bool ok = true;
        if (name == "--options") {
            out.options = v;
        } else if (name == "--input-options") {
            out.inputOptions = v;
        } else if (name == "--output") {
            out.outputs << v;
        } else if (name == "--ext") {
            out.ext = v.startsWith('.') ? v : "." + v;
        } else if (name == "--priority") {
            out.priority = v.toInt(&ok);
            if (!ok || out.priority < 0 || out.priority > 5) error = "--priority takes 0 to 5";
        } else if (name == "--jobs") {
            out.jobs = v == "auto" ? 0 : v.toInt(&ok);
            if (!ok || out.jobs < 0 || (out.jobs == 0 && v != "auto"))
                error = "--jobs takes a number of files, 1 or more, or auto";
        } else if (name == "--recipients") {
            out.recipients = v;
            if (v.isEmpty()) error = "--recipients needs a CSV file";
        } else if (name == "--name") {
            out.namePattern = v;
            if (!IsFileNamePattern(v))
                error = "--name takes a file name without a folder, fields in braces";
        } else if (name == "--from") {
            out.from = v;
            if (v.isEmpty()) error = "--from needs a file, or - for standard input";
        } else if (v == "json" || v == "text") {
            out.json = v == "json";
        } else {
            error = "--progress takes json or text";
        }
        if (!error.isEmpty()) return false;
    }
    if (!out.outputs.isEmpty() && out.options.isNull()) {
        error = "--output goes with --options";
        return false;
    }
    if (!out.outputs.isEmpty() && (!out.recipients.isNull() || !out.namePattern.isNull())) {
        error =
            "--output names one output per input; with --recipients or --name, --name "
            "names them";
        return false;
    }
    if (!out.recipients.isNull() && out.skipExisting) {
        error = "--skip-existing goes without --recipients: each copy has a code of its own";
        return false;
    }
    return true;
}

// One input path a line (a name may hold spaces; a carriage return before the line's end is
// dropped; empty lines are skipped), from a file or, for "-", standard input.
bool readFileList(const QString& from, QStringList& files, QString& error) {
    QFile list;
    const bool opened = from == "-" ? list.open(stdin, QIODevice::ReadOnly)
                                    : (list.setFileName(from), list.open(QIODevice::ReadOnly));
    for (QByteArray line; opened && !(line = list.readLine()).isEmpty();) {
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) files << QFile::decodeName(line);
    }
    if (!opened || list.error() != QFileDevice::NoError) {
        error = "--from " + from + ": " + list.errorString();
        return false;
    }
    return true;
}

// Runs the main thread's events until `done` says so. The loop sleeps until an event comes:
// what `done` looks at changes only in the handlers of the encoders' and writers' events,
// so the main thread neither spins nor wakes for nothing.
void waitFor(const std::function<bool()>& done) {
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

// Where a file of the batch stands. The last four are final.
enum class FileState { Waiting, Running, Done, Failed, Stopped, Skipped, Refused };

const char* stateName(FileState s) {
    static const char* const names[] = {"waiting", "running", "done",   "failed",
                                        "stopped", "skipped", "refused"};
    return names[int(s)];
}

struct BatchFile {
    QString input;
    int row = -1;  // a copy for the recipient of this row (from 0); -1: no recipients
    QString copy;  // the copy's code
    BatchJob job;
    FileState state = FileState::Waiting;
    QString error;
    double frameRate = 0;  // of the source, for the frames converted a second
    int percent = -1;
    int64_t timeDone = 0;  // microseconds of it converted
    QElapsedTimer clock;   // since its conversion started

    double fps() const {
        const double seconds = clock.isValid() ? clock.elapsed() / 1000.0 : 0;
        return seconds > 0 ? timeDone / 1e6 * frameRate / seconds : 0;
    }
};

// One JSON object on a line of its own: one write, so lines of several threads do not mix.
void jsonLine(const QJsonObject& o) {
    std::fprintf(stderr, "%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stderr);
}

// One encoder of the batch with what it needs of its own beside the others: its batch service
// (with its copy of the watermark and its silent-track writer) and its effects stage.
struct Lane {
    std::unique_ptr<ffpack::Encoder> encoder;
    std::unique_ptr<EffectsStage> effects;
    std::atomic<bool> wavBusy{false};
    std::unique_ptr<BatchService> batch;
    std::vector<int> files;  // the files it was given, by task index
    bool started = false;
    bool ended = false;
};

// What the user or the calling program sees of the batch on stderr.
class Reporter {
  public:
    Reporter(bool json, const std::vector<BatchFile>& files) : json_(json), files_(files) {}

    // A message about the whole run.
    void note(const QString& text) const {
        if (json_) {
            jsonLine(QJsonObject{{"message", text}});
        } else {
            std::fprintf(stderr, "\r\033[Kstampora-cli burn: %s\n", qPrintable(text));
        }
    }
    void log(const QString& text) const {
        if (json_) {
            jsonLine(QJsonObject{{"log", text}});
        } else {
            std::fprintf(stderr, "\r\033[K%s\n", qPrintable(text));
        }
    }
    void progress(int i, int64_t done, int64_t total) const {
        const BatchFile& f = files_[size_t(i)];
        if (json_) {
            report(i);
        } else {
            std::fprintf(stderr, "\r[%d/%d] %s %3d %%  %s / %s\033[K", i + 1, count(),
                         qPrintable(QFileInfo(f.job.output.outputPath).fileName()),
                         std::max(0, f.percent), qPrintable(FormatClock(done)),
                         qPrintable(FormatClock(total)));
            std::fflush(stderr);
        }
    }
    // A file's final state.
    void ended(int i) const {
        const BatchFile& f = files_[size_t(i)];
        if (json_) return report(i);
        const QString out = f.job.output.outputPath;
        switch (f.state) {
            case FileState::Done:
                fileLine(i, out + " done");
                break;
            case FileState::Skipped:
                fileLine(i, out + " is there already: skipped");
                break;
            case FileState::Failed:
            case FileState::Stopped:
                // Files the run never reached are not listed to people.
                if (f.state == FileState::Failed || f.clock.isValid())
                    fileLine(i, out + " " + stateName(f.state) + ": " + f.error);
                break;
            default:
                note(f.error);
                break;
        }
    }

  private:
    int count() const { return int(files_.size()); }
    // A line of its own about file `i`, over the progress line.
    void fileLine(int i, const QString& text) const {
        std::fprintf(stderr, "\r[%d/%d] %s\033[K\n", i + 1, count(), qPrintable(text));
    }
    void report(int i) const {
        const BatchFile& f = files_[size_t(i)];
        QJsonObject line(
            {{"file", f.input},
             {"task", i + 1},
             {"tasks", count()},
             {"output", f.job.output.outputPath.isEmpty() ? QJsonValue()
                                                          : QJsonValue(f.job.output.outputPath)},
             {"state", stateName(f.state)},
             {"percent", std::max(0, f.percent)},
             {"fps", std::round(f.fps() * 10) / 10},
             {"error", f.error.isEmpty() ? QJsonValue() : QJsonValue(f.error)}});
        if (f.row >= 0) {
            line.insert("row", f.row + 1);
            line.insert("copy", f.copy);
        }
        jsonLine(line);
    }

    const bool json_;
    const std::vector<BatchFile>& files_;
};

// An output of an earlier run counts only when it is whole: a file cut short by a run that was
// killed (or the empty file that held its name) is made again, under the same name.
bool wholeOutput(ffpack::Decoder& decoder, const QString& path, const TList_item& source) {
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() == 0) return false;
    QString why;
    const std::unique_ptr<TList_item> out = ProbeFile(decoder, path, why, false);
    if (!out) return false;
    // Containers and audio priming move a whole output's end by a few hundredths of a second.
    const int64_t slack = 500000;
    return source.Duration <= 0 || out->Duration >= source.Duration - slack;
}

// --jobs auto: as many files at once as the cores keep busy, judged by the largest picture of
// the first few files (a list of thousands is not probed twice for it).
int autoJobs(MediaApi& media, const QStringList& files, int cores, QString& choice) {
    constexpr int kLooked = 8;
    int width = 0, height = 0;
    if (std::unique_ptr<ffpack::Decoder> decoder = media.decoder()) {
        for (int i = 0; i < std::min(kLooked, int(files.size())); ++i) {
            QString why;
            if (const auto item = ProbeFile(*decoder, files[i], why, false);
                item && int64_t(item->Width) * item->Height > int64_t(width) * height) {
                width = item->Width;
                height = item->Height;
            }
        }
    }
    const int jobs = AutoJobs(cores, width, height, int(files.size()));
    choice = QString("--jobs auto: %1 at once, %2 threads each (%3 cores, pictures up to %4 x %5)")
                 .arg(jobs)
                 .arg(jobs > 1 ? TaskThreads(cores, jobs) : cores)
                 .arg(cores)
                 .arg(width)
                 .arg(height);
    return jobs;
}

void jsonMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    jsonLine({{"message", text}});
}

}  // namespace

void PrepareBurn(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--") return;
        if (a == "--progress=json" ||
            (a == "--progress" && i + 1 < argc && argv[i + 1] == QByteArray("json")))
            qInstallMessageHandler(&jsonMessage);
    }
}

int RunBurn(const QStringList& args) {
    BurnArgs burn;
    QStringList rest;
    QString error;
    if (!takeBurnArgs(args, burn, rest, error)) return burnUsage(error);
    if (!burn.from.isNull()) {
        QStringList listed;
        if (!readFileList(burn.from, listed, error)) return burnUsage(error);
        if (!rest.contains("--")) rest << "--";
        rest << listed;
    }
    OutputArguments parsed;
    if (!ParseOutputArguments(rest, DefaultOutputFolder(), parsed, error)) return burnUsage(error);
    if (parsed.files.isEmpty()) return burnUsage("no input file");
    if (!burn.outputs.isEmpty() && burn.outputs.size() != parsed.files.size()) {
        return burnUsage("give one --output per input file");
    }
    const bool expertMode = !burn.options.isNull();
    OutputSettings& settings = parsed.settings;
    RecipientList recipients;
    if (!burn.recipients.isNull() && !ReadRecipients(burn.recipients, recipients, error)) {
        std::fprintf(stderr, "stampora-cli burn: %s\n", qPrintable(error));
        return 2;
    }
    // With recipients every input gives one copy a row, each with a code of its own.
    const int copies = burn.recipients.isNull() ? 1 : int(recipients.Rows.size());
    const int total = int(parsed.files.size()) * copies;
    std::vector<BatchFile> files(static_cast<size_t>(total));
    QSet<QString> codes;
    for (int i = 0; i < total; ++i) {
        BatchFile& f = files[size_t(i)];
        f.input = parsed.files[i / copies];
        if (burn.recipients.isNull()) continue;
        f.row = i % copies;
        f.copy = NewCopyCode(codes);
    }
    const QString namePattern = !burn.namePattern.isNull() ? burn.namePattern
                                : burn.recipients.isNull() ? QString()
                                                           : DefaultCopyPattern();
    Reporter out(burn.json, files);
    // FFmpeg's own messages are JSON lines too, so every line parses.
    if (burn.json) ffpack_set_log_sink([](const QString& line) { jsonLine({{"ffmpeg", line}}); });
    if (settings.toNewFolder && burn.outputs.isEmpty() &&
        !QFileInfo(settings.outputFolder).isDir()) {
        out.note("Can not find the output folder, please reselect an output folder.");
        return 1;
    }

    MediaApi media = LinkedMedia();
    WatermarkSnapshot watermark;
    if (!parsed.templatePath.isEmpty() &&
        !LoadWatermarkTemplate(parsed.templatePath, watermark.Layers, watermark.Effects, &error)) {
        // The error names the template file itself.
        std::fprintf(stderr, "stampora-cli burn: %s\n", qPrintable(error));
        return 2;
    }

    // Each file at once gets its share of the cores; one file at a time gets them all.
    const int cores = QThread::idealThreadCount();
    QString autoChoice;
    if (burn.jobs == 0) burn.jobs = autoJobs(media, parsed.files, cores, autoChoice);
    const int laneCount = std::min(burn.jobs, total);
    const int taskThreads = laneCount > 1 ? TaskThreads(cores, laneCount) : 0;
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int l = 0; l < laneCount; ++l) {
        auto lane = std::make_unique<Lane>();
        lane->encoder = media.encoder();
        lane->effects = std::make_unique<EffectsStage>();
        if (!lane->encoder) {
            out.note("the media library is incomplete");
            return 2;
        }
        if (watermark.Effects.OldFilm != 0) {
            // The old-film grain comes from the clip beside the program, as in the window.
            if (auto clip =
                    OpenFilmClip(media.decoder(), QCoreApplication::applicationDirPath() + "/")) {
                lane->effects->setClip(std::move(clip));
            } else if (l == 0) {
                out.note("the old-film grain clip is missing; the look is made without it");
            }
        }
        lane->batch = std::make_unique<BatchService>(
            *lane->encoder, media, QCoreApplication::applicationDirPath() + "/", lane->wavBusy);
        lane->batch->setTaskThreads(taskThreads);
        lane->batch->setPartOfBatch(true);
        lane->batch->begin(watermark, lane->effects.get(), LinkedEncoderNames());
        lane->batch->setInputs(parsed.files);
        lane->batch->setOverwrite(burn.overwrite);
        // An interrupted burn leaves no partial file: a script cannot tell one from a whole one.
        lane->batch->setKeepStopped(false);
        lane->encoder->setThreadPriority(burn.priority);
        lane->encoder->holdOutput(true);
        lanes.push_back(std::move(lane));
    }
    std::unique_ptr<ffpack::Decoder> decoder = media.decoder();
    if (!decoder) {
        out.note("the media library is incomplete");
        return 2;
    }
    std::vector<const BatchService*> services;
    for (auto& lane : lanes) services.push_back(lane->batch.get());
    for (auto& lane : lanes) lane->batch->setBatch(services);
    // The first encoder's service names every output, so names given in this run are known.
    BatchService& planner = *lanes.front()->batch;

    // A copy's line in the manifest beside it, once its state is final.
    bool manifestFailed = false;
    const auto record = [&](const BatchFile& f) {
        if (f.row < 0) return;
        const RecipientCopy copy{
            f.input, f.row + 1, f.copy, f.job.output.outputPath,
            settings.toNewFolder ? settings.outputFolder : QFileInfo(f.input).path()};
        QString why;
        if (!RecordCopy(copy, QString::fromLatin1(stateName(f.state)), why)) {
            out.note("the manifest cannot be written: " + why);
            manifestFailed = true;
        }
    };
    int finished = 0;
    const auto end = [&](int i, FileState state, const QString& why = QString()) {
        BatchFile& f = files[size_t(i)];
        if (f.state >= FileState::Done) return;
        f.state = state;
        f.error = why;
        if (state == FileState::Done) {
            ++finished;
            f.percent = 100;
        }
        out.ended(i);
        record(f);
    };
    // Silent tracks for files without sound, as the Run button makes them, in a folder of this
    // run's own: runs at the same time never share one.
    QTemporaryDir wavDir;
    SignalGuard interrupts;
    interrupts.onSignal([&] {
        for (auto& lane : lanes) lane->encoder->stop(true);
        // Outputs that finished before the signal still take their names.
        QCoreApplication::sendPostedEvents();
        for (auto& lane : lanes) lane->batch->discard();
        wavDir.remove();
        std::fputs("\n", stderr);
    });
    for (auto& lanePtr : lanes) {
        Lane* lane = lanePtr.get();
        if (burn.verbose)
            QObject::connect(lane->batch.get(), &BatchService::logLine,
                             [&out](const QString& line) { out.log(line); });
        QObject::connect(lane->batch.get(), &BatchService::progress,
                         [&, lane](const ffpack::ProgressReport& r) {
                             const int i = lane->files.at(size_t(r.taskIndex));
                             BatchFile& f = files[size_t(i)];
                             const int p = ClipPercent(r.timeDone, r.totalTime).value_or(0);
                             // JSON lines only when the figure moves: at most 101 a file.
                             if (burn.json && p == f.percent) return;
                             if (f.state == FileState::Waiting) {
                                 f.state = FileState::Running;
                                 f.clock.start();
                             }
                             f.percent = p;
                             f.timeDone = r.timeDone;
                             out.progress(i, r.timeDone, r.totalTime);
                         });
        QObject::connect(lane->batch.get(), &BatchService::taskEnded,
                         [&, lane](const ffpack::TaskEndReport& r) {
                             if (r.taskIndex >= 0) {
                                 const int i = lane->files.at(size_t(r.taskIndex));
                                 const FileState s = r.finished ? FileState::Done
                                                     : r.failed ? FileState::Failed
                                                                : FileState::Stopped;
                                 end(i, s, r.finished ? QString() : r.errorText);
                                 return;
                             }
                             // A stop ends the queue without a report for the task it
                             // interrupted, nor for those after it.
                             for (const int i : lane->files) end(i, FileState::Stopped, "Stopped");
                             lane->ended = true;
                         });
    }

    if (burn.verbose && !autoChoice.isEmpty())
        out.log(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + "  " + autoChoice);

    // A file that could not be queued, and why; the run stops before anything is written.
    bool refused = false;
    const auto refuse = [&](int i, const BatchFailure& failure) {
        refused = true;
        const QString output = files[size_t(i)].job.output.outputPath;
        QString why;
        switch (failure.step) {
            case BatchFailure::OpenInput:
                why = "File open error: " + failure.error;
                break;
            case BatchFailure::SilentTrack:
                why = "Cannot do convert, Error: " + failure.error;
                break;
            case BatchFailure::OutputExists:
                why = "Can't process! " + output + ": " + failure.error +
                      " (--overwrite replaces it)";
                break;
            case BatchFailure::Start:
                why = failure.error;
                break;
            default:
                why = "Can't process! " + output + ": " + failure.error;
                break;
        }
        end(i, FileState::Failed, why);
    };
    // Files after one without sound are queued once its silent track is written.
    for (auto& lanePtr : lanes) {
        Lane* lane = lanePtr.get();
        QObject::connect(lane->batch.get(), &BatchService::queueFailed,
                         [&, lane](int task, const BatchFailure& failure) {
                             if (task >= 0 && task < int(lane->files.size()))
                                 refuse(lane->files[size_t(task)], failure);
                             else
                                 refused = true;
                         });
    }

    // A file the video list would refuse stops the run before anything is written.
    // The copies of an input share its probe.
    QHash<QString, std::shared_ptr<const TList_item>> probed;
    const auto probe = [&](int i) {
        BatchFile& f = files[size_t(i)];
        QString why;
        std::unique_ptr<TList_item> item;
        if (const auto known = probed.constFind(f.input); known != probed.cend())
            item = std::make_unique<TList_item>(**known);
        else if ((item = ProbeFile(*decoder, f.input, why, false)))
            probed.insert(f.input, std::make_shared<const TList_item>(*item));
        if (!item) {
            end(i, FileState::Refused,
                "File open error: " + f.input + ": " +
                    (why.isEmpty() ? QStringLiteral("not a video") : why));
        } else {
            f.frameRate = item->FrameRateText.toDouble();
        }
        return item;
    };
    const auto quit = [&](int status, const QString& why) {
        for (auto& lane : lanes) lane->encoder->stop(true);
        for (int i = 0; i < total; ++i) end(i, FileState::Stopped, why);
        return status;
    };

    // Every file is checked and queued before any output is written: the files are dealt to
    // the encoders in turn, each converting its own in order. The conversions start as soon
    // as the first tasks are set up, their output held back until every file has passed: the
    // other files are probed while the first ones get ready. With an option text of its own,
    // which does not depend on what the probe finds, the files are probed alongside too
    // (unless the probe is needed to judge an output that is already there).
    // Fields in the text are filled from the probe, which is then needed first.
    bool fields = false;
    for (const auto& l : watermark.Layers) {
        if (const auto* t = dynamic_cast<const TTextLayer*>(l.get()); t && t->Visible)
            fields = fields || MayHoldTextFields(t->Lines);
    }
    const bool probeAlongside = expertMode && !burn.skipExisting && !fields && namePattern.isNull();
    int dealt = 0;
    for (int i = 0; i < total; ++i) {
        // A signal between two files is answered now, not after the whole list is queued.
        QCoreApplication::processEvents();
        if (refused) return quit(1, "not converted: the run stopped");
        BatchFile& f = files[size_t(i)];
        std::unique_ptr<TList_item> item;
        if (!probeAlongside && !(item = probe(i))) return quit(1, "not converted: " + f.error);
        BatchJob& job = f.job;
        job.input = f.input;
        job.inputOptions = burn.inputOptions;
        if (item) {
            auto video = planner.videoOf(*item);
            video->Copy = f.copy;
            if (f.row >= 0) video->Recipient = RecipientRow(recipients, size_t(f.row));
            job.video = video;
        }
        const QString copyName =
            namePattern.isNull() || !job.video ? QString() : CopyFileName(namePattern, *job.video);
        if (expertMode) {
            job.output.optionText = burn.options;
            job.output.videoInputHook = planner.drawsFrames();
            if (!burn.outputs.isEmpty()) {
                job.output.outputPath = burn.outputs[i];
            } else {
                const QFileInfo fi(f.input);
                const QString folder = settings.toNewFolder ? settings.outputFolder : fi.path();
                const QString ext = burn.ext.isEmpty() ? ProfileExt(settings.format) : burn.ext;
                // Resuming, a file there from the earlier run keeps its name.
                job.output.outputPath =
                    !copyName.isNull()
                        ? planner.reserveNamed(folder, copyName, ext, burn.skipExisting)
                        : planner.reserveUnique(QDir(folder).filePath(fi.completeBaseName()), ext,
                                                burn.skipExisting);
            }
        } else {
            job.output = !copyName.isNull()
                             ? planner.planNamed(settings, *item, copyName, burn.skipExisting)
                         : burn.skipExisting ? planner.planResumed(settings, *item)
                                             : planner.plan(settings, *item);
            job.addSilentTrackIfMute(*item, wavDir.filePath(QString("temp%1.wav").arg(i)));
        }
        if (burn.skipExisting) {
            if (wholeOutput(*decoder, job.output.outputPath, *item)) {
                end(i, FileState::Skipped);
                continue;
            }
            // What is there under its name is this file's output cut short: made again.
            job.replacesBroken = true;
        }
        Lane& lane = *lanes[size_t(dealt++ % laneCount)];
        lane.batch->takeName(planner, job.output.outputPath);
        BatchFailure failure;
        if (!lane.batch->queue(job, &failure)) {
            // With the probe left for later, its reason is clearer than the encoder's.
            if (failure.step == BatchFailure::OpenInput && probeAlongside && !probe(i))
                return quit(1, "not converted: " + f.error);
            refuse(i, failure);
            return quit(1, "not converted: the run stopped");
        }
        lane.files.push_back(i);
        if (!lane.started) {
            if (!lane.batch->start()) {
                end(i, FileState::Failed, lane.encoder->lastError());
                return quit(1, "not converted: the run stopped");
            }
            lane.started = true;
        }
    }
    if (probeAlongside) {
        for (int i = 0; i < total; ++i) {
            if (!probe(i)) return quit(1, "not converted: " + files[size_t(i)].error);
        }
    }
    waitFor([&] {
        for (auto& lane : lanes) {
            if (lane->batch->queuing()) return refused;
        }
        return true;
    });
    if (refused) return quit(1, "not converted: the run stopped");
    // Every file has passed: the outputs may be written.
    for (auto& lane : lanes) {
        lane->encoder->holdOutput(false);
        if (!lane->started) lane->ended = true;
    }
    waitFor([&] {
        for (auto& lane : lanes) {
            if (!lane->ended) return false;
        }
        return true;
    });
    for (auto& lane : lanes) lane->encoder->clearTasks();
    int skipped = 0, stopped = 0;
    for (const BatchFile& f : files) {
        skipped += f.state == FileState::Skipped;
        stopped += f.state == FileState::Stopped;
    }
    if (total > skipped) planner.logRunEnd(finished, total - skipped, stopped);
    return finished + skipped == total && !manifestFailed ? 0 : 1;
}

}  // namespace cli

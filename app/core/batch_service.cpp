// The batch both front ends drive: planning, silent tracks, tasks, the burnt watermark and the
// activity log's lines.
#include "core/batch_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/core_share.h"
#include "core/layer_painter.h"
#include "core/partial_output.h"
#include "core/probe.h"
#include "core/silent_wav.h"
#include "layers/effects.h"
#include "layers/layer_frame_plan.h"
#include "layers/text_fields.h"
#include "layers/text_render.h"

void BatchJob::addSilentTrackIfMute(const TList_item& item, const QString& path) {
    if (item.AudioChannels >= 1) return;
    silentSeconds = SilentWavSeconds(std::max<int64_t>(0, item.Duration));
    silentTrackPath = path;
}

BatchService::BatchService(ffpack::Encoder& encoder, MediaApi& media, const QString& programFolder,
                           std::atomic<bool>& wavBusy, QObject* parent)
    : QObject(parent),
      encoder_(encoder),
      media_(media),
      programFolder_(programFolder),
      wavBusy_(wavBusy) {
    ffpack::EncoderEvents events;
    events.progress = [this](const ffpack::ProgressReport& r) {
        if (!closing_) emit progress(r);
    };
    events.taskEnd = [this](const ffpack::TaskEndReport& r) { onTaskEnd(r); };
    // The encoding thread's copy of the watermark paints the task's own video from its first
    // frame; the copy and its caches stay, so what does not change from video to video (a
    // static text, the pictures) is not drawn again.
    events.taskBegins = [this](int task) {
        std::shared_ptr<const VideoContext> video;
        {
            std::lock_guard lock(videosLock_);
            if (const auto it = videos_.find(task); it != videos_.end()) video = it->second;
        }
        if (burn_) burn_->setVideo(std::move(video));
    };
    events.note = [this](int task, const QString& text) {
        log(QStringLiteral("Note: ") + outputFile(task) + QStringLiteral(": ") + text);
    };
    encoder_.setEvents(this, events);
    // The layers, then the effects, on the encoding thread. Only the part of each frame the
    // layers change is turned into a picture; the effects change every pixel.
    encoder_.setVideoHookRegion([this](int width, int height, int64_t time) {
        return burn_ ? drawnRegion(*burn_, width, height, time) : QRegion();
    });
    encoder_.setVideoInputHook([this](QImage& frame, int64_t time) {
        if (burn_) draw(*burn_, stage_, frame, time);
    });
    encoder_.setVideoHookRows([this](QImage& band, int64_t time, int top, int frameHeight) {
        if (burn_) drawRows(*burn_, band, time, top, frameHeight);
    });
    encoder_.setVideoHookFork([this](int64_t start, int64_t step, ffpack::VideoHooks& hooks,
                                     QString& why) { return forkHooks(start, step, hooks, why); });
}

// The layers, then the effects, on an encoding thread. Only the part of each frame the layers
// change is turned into a picture; the effects change every pixel.
QRegion BatchService::drawnRegion(const LayerPainter& painter, int width, int height,
                                  int64_t time) const {
    waitForFonts();
    return PrepareLayerFrame(painter.layers(), width, height, time, painter.effects().Any());
}

void BatchService::draw(const LayerPainter& painter, EffectsStage* stage, QImage& frame,
                        int64_t time) const {
    waitForFonts();
    PaintPreparedLayers(painter.layers(), frame, time);
    // The output always gets the effects: wait for the preview's run instead of skipping.
    const EffectSettings& effects = painter.effects();
    if (stage && effects.Any()) stage->ApplyEffects(frame, true, effects);
}

// Frames with effects answer the whole frame in drawnRegion and so never come by bands.
void BatchService::drawRows(const LayerPainter& painter, QImage& band, int64_t time, int top,
                            int frameHeight) const {
    waitForFonts();
    PaintPreparedLayerRows(painter.layers(), band, time, top, frameHeight);
}

namespace {

QByteArray localName(const QString& path) { return QFile::encodeName(path); }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The cores one task may count on: its share, or every core when it has them all.
int processorsPerTask(int taskThreads) {
    return taskThreads > 0 ? taskThreads : QThread::idealThreadCount();
}

// Creates `path` empty, only if nothing of that name is there (a dangling link included): 0
// when it did, with what it is in `made`, else the reason.
int createExclusive(const QString& path, struct stat* made = nullptr) {
    const int fd =
        ::open(localName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (made) ::fstat(fd, made);
    ::close(fd);
    return 0;
}

}  // namespace

BatchService::~BatchService() {
    // The hooks refer to this object.
    encoder_.stop(true);
    // Reports still on their way say which outputs finished: those take their names, the
    // rest is removed.
    closing_ = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    discard();
    encoder_.setEvents(nullptr, {});
    encoder_.setVideoHookRegion({});
    encoder_.setVideoInputHook({});
    encoder_.setVideoHookRows({});
    encoder_.setVideoHookFork({});
    if (fontsReady_.valid()) fontsReady_.wait();
}

// The hooks of one piece, on the encoder's thread: a painter and an effects stage of its own,
// its animations played up to the piece, as if it had drawn every frame before.
bool BatchService::forkHooks(int64_t start, int64_t step, ffpack::VideoHooks& hooks,
                             QString& why) const {
    if (!pristine_) return true;
    const EffectSettings effects = pristine_->effects();
    if (effects.Noise || effects.OldFilm) {
        why = QStringLiteral("the noise and the old-film look carry on from frame to frame");
        return false;
    }
    WatermarkSnapshot copy{CloneLayers(pristine_->layers()), effects, 0, pristine_->design()};
    const auto painter = std::make_shared<LayerPainter>(copy);
    // The task's own video, for the text fields: the conversion's copy has it by now.
    if (burn_) painter->setVideo(burn_->video());
    PlayLayersUntil(painter->layers(), start, step);
    const auto stage = effects.Any() ? std::make_shared<EffectsStage>() : nullptr;
    hooks.region = [this, painter](int width, int height, int64_t time) {
        return drawnRegion(*painter, width, height, time);
    };
    hooks.hook = [this, painter, stage](QImage& frame, int64_t time) {
        draw(*painter, stage.get(), frame, time);
    };
    hooks.rows = [this, painter](QImage& band, int64_t time, int top, int frameHeight) {
        drawRows(*painter, band, time, top, frameHeight);
    };
    return true;
}

void BatchService::begin(const WatermarkSnapshot& watermark, EffectsStage* stage,
                         const EncoderNames& names) {
    // Only between runs: the encoder thread paints the copy in hand while one converts.
    if (fontsReady_.valid()) fontsReady_.wait();
    burn_ = std::make_unique<LayerPainter>(watermark);
    pristine_ = std::make_unique<LayerPainter>(watermark);
    stage_ = stage;
    queued_ = 0;
    discard();
    named_.clear();
    swept_.clear();
    outputs_.clear();
    inputs_.clear();
    overwrite_ = false;
    finished_ = 0;
    failed_ = 0;
    runTime_ = QDateTime::currentDateTime();
    unknownFields_.clear();
    {
        std::lock_guard lock(videosLock_);
        videos_.clear();
    }
    context_ = BuildContext();
    context_.names = names;
    context_.hook = VideoHookNeeded(burn_->layers(), burn_->effects());
    context_.processors = processorsPerTask(taskThreads_);
    // A name is chosen by taking it: the first that can be created exclusively.
    context_.exists = [this](const QString& p) {
        if (reserved_.contains(p)) return true;
        return reserve(p) == EEXIST;
    };

    // Fonts take a moment to set up the first time: done while the videos are queued rather
    // than on the first frame, which waits for it.
    std::vector<const TTextLayer*> texts;
    for (const auto& l : burn_->layers()) {
        if (auto* t = dynamic_cast<const TTextLayer*>(l.get()); t && l->Visible) texts.push_back(t);
    }
    fontsReady_ = {};
    if (!texts.empty())
        fontsReady_ = std::async(std::launch::async, [texts] { WarmUpTextFonts(texts); }).share();
}

void BatchService::waitForFonts() const {
    if (fontsReady_.valid()) fontsReady_.wait();
}

void BatchService::setTaskThreads(int threads) {
    taskThreads_ = std::max(0, threads);
    context_.processors = processorsPerTask(taskThreads_);
}

std::shared_ptr<VideoContext> BatchService::videoOf(const TList_item& item) const {
    return MakeVideoContext(item, runTime_);
}

OutputOptions BatchService::plan(const OutputSettings& settings, const TList_item& item) {
    return BuildOutputOptions(settings, item, context_);
}

OutputOptions BatchService::planNamed(const OutputSettings& settings, const TList_item& item,
                                      const QString& name, bool resumed) {
    // Planned as if no name were taken, so only the folder and the extension are read off it.
    BuildContext free = context_;
    free.exists = [](const QString&) { return false; };
    OutputOptions o = BuildOutputOptions(settings, item, free);
    const qsizetype mark = o.outputPath.lastIndexOf(QLatin1String("_(new)"));
    const QString ext = mark >= 0 ? o.outputPath.mid(mark + 6) : QString();
    o.outputPath = reserveNamed(QFileInfo(o.outputPath).path(), name, ext, resumed);
    return o;
}

QString BatchService::reserveNamed(const QString& folder, const QString& name, const QString& ext,
                                   bool resumed) {
    const auto exists = resumed ? resumedExists() : context_.exists;
    const QString base = QDir(folder).filePath(name);
    QString path = base + ext;
    for (int n = 1; exists(path); ++n) path = base + '_' + QString::number(n) + ext;
    if (resumed) takeResumed(path);
    return path;
}

QString BatchService::reserveUnique(const QString& base, const QString& ext, bool resumed) {
    const QString path = UniqueOutputPath(base, ext, resumed ? resumedExists() : context_.exists);
    if (resumed) takeResumed(path);
    return path;
}

// Resuming, a name counts as taken only when a video of this run was given it: a file there
// is the output of the earlier run.
std::function<bool(const QString&)> BatchService::resumedExists() const {
    return [this](const QString& p) { return named_.contains(p); };
}

void BatchService::takeResumed(const QString& path) {
    named_.insert(path);
    reserve(path);  // a free name is taken now, as plan() takes it; a file there stays
}

OutputOptions BatchService::planResumed(const OutputSettings& settings, const TList_item& item) {
    BuildContext resumed = context_;
    resumed.exists = resumedExists();
    OutputOptions o = BuildOutputOptions(settings, item, resumed);
    takeResumed(o.outputPath);
    return o;
}

void BatchService::takeName(BatchService& from, const QString& path) {
    if (&from == this) return;
    if (const auto it = from.reserved_.constFind(path); it != from.reserved_.cend()) {
        reserved_.insert(path, *it);
        from.reserved_.erase(it);
    }
}

void BatchService::setInputs(const QStringList& inputs) {
    inputs_.clear();
    for (const QString& in : inputs) {
        struct stat st;
        if (::stat(localName(in).constData(), &st) == 0) inputs_.push_back({st.st_dev, st.st_ino});
    }
}

QString BatchService::outputFile(int task) const {
    const auto it = outputs_.find(task);
    return it != outputs_.end() ? it->second.path : encoder_.outputFile(task, 0);
}

// Creates `path` empty and exclusively for this run: 0 when it did, else the reason (EEXIST
// when something of that name is there, a dangling link included).
int BatchService::reserve(const QString& path) {
    sweep(QFileInfo(path).absolutePath());
    struct stat st;
    if (const int e = createExclusive(path, &st); e != 0) return e;
    reserved_.insert(path, {st.st_dev, st.st_ino});
    return 0;
}

// What a run cut short left in `folder` goes before this run names anything there.
void BatchService::sweep(const QString& folder) {
    if (swept_.contains(folder)) return;
    swept_.insert(folder);
    for (const QString& line : RemoveStalePartials(folder)) log(line);
}

// Removes a name this run took, as long as it is still the empty file made for it.
void BatchService::unreserve(const QString& path, const FileId& id) {
    struct stat st;
    const QByteArray name = localName(path);
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        FileId{st.st_dev, st.st_ino} == id)
        ::unlink(name.constData());
}

// Checks that `path` may receive an output, takes its name and makes the file the encoder
// writes into: beside it, hidden, with the same extension (FFmpeg picks the container by it).
BatchFailure::Step BatchService::prepareOutput(const QString& path, bool replace, Output& out,
                                               QString& why) {
    out = Output();
    out.path = path;
    // FFmpeg would read "pipe:1", "tcp://..." or "http://..." as a stream, not a file.
    static const QRegularExpression protocol(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (path.isEmpty() || path.endsWith('/') || protocol.match(path).hasMatch()) {
        why = QStringLiteral("an output must be a file in a folder");
        return BatchFailure::Output;
    }
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        why = QStringLiteral("the folder does not exist: ") + folder;
        return BatchFailure::Output;
    }
    sweep(folder);
    const QByteArray name = localName(path);
    if (const auto r = reserved_.constFind(path); r != reserved_.cend()) {
        out.reserved = true;
        out.id = *r;
        reserved_.erase(r);
    } else {
        struct stat st;
        if (::stat(name.constData(), &st) == 0) {
            const FileId id{st.st_dev, st.st_ino};
            if (S_ISDIR(st.st_mode)) {
                why = QStringLiteral("is a folder");
                return BatchFailure::Output;
            }
            if (!S_ISREG(st.st_mode)) {
                why = QStringLiteral("not a regular file");
                return BatchFailure::Output;
            }
            for (const FileId& in : inputs_) {
                if (in == id) {
                    why = QStringLiteral("is one of the files this run reads");
                    return BatchFailure::Output;
                }
            }
            for (const BatchService* service : batch_) {
                for (const auto& [task, o] : service->outputs_) {
                    if (o.id == id) {
                        why = QStringLiteral("is already the output of another file of this run");
                        return BatchFailure::Output;
                    }
                }
            }
            if (!overwrite_ && !replace) {
                why = QStringLiteral("the file already exists");
                return BatchFailure::OutputExists;
            }
            out.id = id;
        } else if (const int e = reserve(path); e == 0) {
            out.reserved = true;
            out.id = reserved_.take(path);
        } else if (e == EEXIST && !overwrite_) {
            // A link to nothing, or a file made just now by another program.
            why = QStringLiteral("the file already exists");
            return BatchFailure::OutputExists;
        } else if (e != EEXIST) {
            why = systemError(e);
            return BatchFailure::Output;
        }
    }
    for (int attempt = 0;; ++attempt) {
        const QString partial = PartialOutputPath(path);
        const int e = createExclusive(partial);
        if (e == 0) {
            out.partial = partial;
            return BatchFailure::None;
        }
        if (e != EEXIST || attempt > 100) {
            why = systemError(e);
            if (out.reserved) unreserve(path, out.id);
            return BatchFailure::Output;
        }
    }
}

// Puts a task's output in place (`keep`: what the encoder wrote takes the output's name) or
// removes it with the name taken for it.
void BatchService::settle(Output& out, bool keep, QString* error) {
    if (out.settled) return;
    out.settled = true;
    const QByteArray partial = localName(out.partial);
    if (keep) {
        // The name taken for this output must still be the empty file made for it: a file
        // put there meanwhile by someone else is not replaced.
        struct stat st;
        const bool mine =
            !out.reserved || (::lstat(localName(out.path).constData(), &st) == 0 &&
                              FileId{st.st_dev, st.st_ino} == out.id && st.st_size == 0);
        if (mine && ::rename(partial.constData(), localName(out.path).constData()) == 0) return;
        if (error)
            *error = QStringLiteral("The output cannot take its name ") + out.path +
                     QStringLiteral(": ") +
                     (mine ? systemError(errno) : QStringLiteral("another file is there now"));
    }
    ::unlink(partial.constData());
    if (out.reserved) unreserve(out.path, out.id);
}

void BatchService::giveBackUnfinished() {
    // Beside other services of one batch, the names taken for videos not yet handed out stay
    // until the batch ends.
    if (!partOfBatch_) return discard();
    for (auto& [task, out] : outputs_) settle(out, false);
}

void BatchService::discard() {
    stopWaiting();
    for (auto& [task, out] : outputs_) settle(out, false);
    for (auto it = reserved_.cbegin(); it != reserved_.cend(); ++it) unreserve(it.key(), *it);
    reserved_.clear();
}

void BatchService::log(const QString& text) {
    if (closing_) return;
    emit logLine(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                 QStringLiteral("  ") + text);
}

bool BatchService::fail(BatchFailure* failure, BatchFailure::Step step, const QString& input,
                        const QString& what) {
    return fail(failure, step, input, what, encoder_.lastError());
}

bool BatchService::fail(BatchFailure* failure, BatchFailure::Step step, const QString& input,
                        const QString& what, const QString& error) {
    dropQueue();
    if (failure) *failure = {step, error};
    log(QStringLiteral("Not converted: ") + input + QStringLiteral(": ") + what +
        (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    return false;
}

void BatchService::dropQueue() {
    encoder_.clearTasks();
    queued_ = 0;
    waiting_.clear();
    startWhenQueued_ = false;
    // Nothing of the queue is converted: the names taken for it are given back.
    giveBackUnfinished();
    outputs_.clear();
}

bool BatchService::startSilentTrack(const BatchJob& job) {
    if (!wav_) {
        auto writer = std::make_unique<TForm_WAVEFILE>(media_, programFolder_, wavBusy_);
        if (!writer->FormCreate()) return false;
        wav_ = std::move(writer);
        connect(wav_.get(), &TForm_WAVEFILE::written, this, [this] { trackWritten(); });
    }
    return wav_->WriteSilentWav(job.silentTrackPath, silentTrackSeconds(job));
}

// A small file whose clock jumped by hours "lasts" hours, and its track would fill the disk,
// while the encoder closes such gaps up: the track then lasts as long as the pictures do.
// Telling that reads the whole file, so it is done only where that costs less than the track.
QString BatchService::silentTrackSeconds(const BatchJob& job) {
    constexpr double kBytesPerSecond = 44100.0 * 2 * 2;
    constexpr double kLongestSeconds = TForm_WAVEFILE::MaxBlocks * 1024.0 / 44100.0;
    const double seconds = job.silentSeconds.toDouble();
    if (double(QFileInfo(job.input).size()) >= std::min(seconds, kLongestSeconds) * kBytesPerSecond)
        return job.silentSeconds;
    const std::unique_ptr<ffpack::Decoder> decoder = media_.decoder();
    const int64_t present = decoder ? decoder->presentDuration(job.input) : -1;
    if (present < 0) return job.silentSeconds;
    const QString shorter = SilentWavSeconds(present);
    if (shorter.toDouble() >= seconds) return job.silentSeconds;
    log(QStringLiteral("Note: ") + job.input + QStringLiteral(": its pictures last ") +
        DotDecimal(double(present) / 1e6) +
        QStringLiteral(" s with the gaps in their time stamps closed up: the silent track is ") +
        shorter + QStringLiteral(" s long, not ") + job.silentSeconds + QStringLiteral(" s"));
    return shorter;
}

// The writer has ended: the video that waited for its track is queued, then those after it up
// to the next that needs a track of its own, whose writing starts.
void BatchService::trackWritten() {
    bool written = true;  // the first waiting video's track
    while (!waiting_.empty()) {
        const BatchJob job = waiting_.front();
        const int index = encoder_.taskCount();
        BatchFailure failure;
        if (!job.silentSeconds.isEmpty() && !written) {
            if (startSilentTrack(job)) return;
            fail(&failure, BatchFailure::SilentTrack, job.input,
                 "the silent audio track cannot be written: " + job.silentTrackPath);
            emit queueFailed(index, failure);
            return;
        }
        written = false;
        waiting_.pop_front();
        if (!enqueue(job, &failure)) {
            emit queueFailed(index, failure);
            return;
        }
    }
    if (!startWhenQueued_) return;
    startWhenQueued_ = false;
    if (!startQueue()) {
        const QString error = encoder_.lastError();
        dropQueue();
        emit queueFailed(0, {BatchFailure::Start, error});
    }
}

void BatchService::stopWaiting() {
    waiting_.clear();
    startWhenQueued_ = false;
    if (!wav_ || !wavBusy_) return;
    wav_->FFEncoder1->stop(true);
    // Its end report now, so that it cannot be taken for the end of a later track.
    QCoreApplication::sendPostedEvents(wav_.get(), QEvent::MetaCall);
}

void BatchService::abandon() {
    const int given = encoder_.taskCount() + int(waiting_.size());
    stopWaiting();
    dropQueue();
    if (given > 0) logRunEnd(0, given, given);
}

namespace {

bool hasThreads(const QString& options) {
    static const QRegularExpression threads(QStringLiteral("(^|\\s)-threads(\\s|$)"));
    return options.contains(threads);
}

}  // namespace

bool BatchService::queue(const BatchJob& job, BatchFailure* failure) {
    // Behind a video whose track is being written, a video waits its turn.
    if (!waiting_.empty()) {
        waiting_.push_back(job);
        return true;
    }
    if (job.silentSeconds.isEmpty()) return enqueue(job, failure);
    if (!startSilentTrack(job))
        return fail(failure, BatchFailure::SilentTrack, job.input,
                    "the silent audio track cannot be written: " + job.silentTrackPath);
    waiting_.push_back(job);
    return true;
}

bool BatchService::enqueue(const BatchJob& job, BatchFailure* failure) {
    // The encoder takes the file's share, its decoders the part of it decoding needs.
    const QString share = QStringLiteral("-threads %1").arg(taskThreads_);
    QString inputOptions = job.inputOptions;
    if (taskThreads_ > 0 && !hasThreads(inputOptions))
        inputOptions =
            (QStringLiteral("-threads %1 ").arg(DecoderThreads(taskThreads_)) + inputOptions)
                .trimmed();
    const int task = encoder_.addTask(job.input, inputOptions);
    if (task < 0)
        return fail(failure, BatchFailure::OpenInput, job.input, "the file cannot be read");
    QString options = job.output.optionText;
    if (taskThreads_ > 0 && !hasThreads(options))
        options = options.trimmed() + QLatin1Char(' ') + share;
    if (!job.silentSeconds.isEmpty()) {
        if (!QFileInfo(job.silentTrackPath).isFile())
            return fail(failure, BatchFailure::SilentTrack, job.input,
                        "the silent audio track cannot be written: " + job.silentTrackPath);
        if (encoder_.addInput(task, job.silentTrackPath, QString()) < 0)
            return fail(failure, BatchFailure::SilentTrack, job.input,
                        "the silent audio track cannot be read");
        options = WithSilentTrack(options);
    }
    Output out;
    QString why;
    if (const BatchFailure::Step refused =
            prepareOutput(job.output.outputPath, job.replacesBroken, out, why);
        refused != BatchFailure::None)
        return fail(failure, refused, job.input,
                    "the output cannot be made: " + job.output.outputPath, why);
    outputs_[task] = out;
    if (encoder_.setOutput(task, out.partial, options.trimmed()) < 0)
        return fail(failure, BatchFailure::Output, job.input,
                    "the output cannot be made: " + job.output.outputPath);
    encoder_.setVideoInputHookSwitch(task, job.output.videoInputHook);
    {
        std::lock_guard lock(videosLock_);
        videos_[task] = job.video;
    }
    if (job.video) {
        if (burn_) {
            for (const QString& field : UnknownTextFields(burn_->layers(), *job.video)) {
                if (unknownFields_.contains(field)) continue;
                unknownFields_.insert(field);
                log(QStringLiteral("Note: ") + job.input + QStringLiteral(": ") +
                    UnknownTextFieldNote(field));
            }
        }
    }
    encoder_.setPieces(task, pieces_, cuts_);
    queued_ = encoder_.taskCount();
    log(QStringLiteral("Queued: ") + job.input + QStringLiteral(" -> ") + job.output.outputPath +
        QStringLiteral(" with \"") + options.trimmed() + QStringLiteral("\""));
    return true;
}

bool BatchService::start() {
    if (queuing()) {
        startWhenQueued_ = true;
        return true;
    }
    return startQueue();
}

bool BatchService::queueAndStart(const std::vector<BatchJob>& jobs, BatchFailure* failure) {
    for (const BatchJob& job : jobs)
        if (!queue(job, failure)) return false;
    if (start()) return true;
    if (failure) *failure = {BatchFailure::Start, encoder_.lastError()};
    return false;
}

bool BatchService::startQueue() {
    if (encoder_.startTask(1)) {
        emit started();
        return true;
    }
    log(QStringLiteral("Not started: ") + encoder_.lastError());
    return false;
}

void BatchService::onTaskEnd(const ffpack::TaskEndReport& report) {
    ffpack::TaskEndReport r = report;
    if (r.taskIndex >= 0) {
        if (const auto it = outputs_.find(r.taskIndex); it != outputs_.end()) {
            const bool stopped = !r.finished && !r.failed;
            // The user knows the output by its own name, not by the hidden one written meanwhile.
            r.errorText.replace(it->second.partial, it->second.path);
            QString error;
            // A stopped task that wrote nothing yet leaves no empty file behind either.
            const bool keepPartial =
                stopped && keepStopped_ && QFileInfo(it->second.partial).size() > 0;
            settle(it->second, r.finished || keepPartial, &error);
            if (!error.isEmpty() && r.finished) {
                r.finished = false;
                r.failed = true;
                r.errorText = error;
            }
        }
        const QString out = outputFile(r.taskIndex);
        if (r.finished) {
            ++finished_;
            log(QStringLiteral("Finished: ") + out);
        } else if (r.failed) {
            ++failed_;
            log(QStringLiteral("Failed: ") + out + QStringLiteral(": ") + r.errorText);
        } else {
            log(QStringLiteral("Stopped: ") + out);
        }
    } else {
        // Tasks that never ran give their names back.
        giveBackUnfinished();
    }
    if (r.taskIndex < 0 && !partOfBatch_) {
        // Counted from what was queued: a stop clears the encoder's queue before this report
        // arrives, and the task it interrupted may or may not have reported.
        logRunEnd(finished_, queued_, queued_ - finished_ - failed_);
    }
    if (!closing_) emit taskEnded(r);
}

void BatchService::logRunEnd(int finished, int total, int stopped) {
    log(QStringLiteral("Run ended: %1 of %2 finished").arg(finished).arg(total) +
        (stopped > 0 ? QStringLiteral(", %1 stopped").arg(stopped) : QString()));
}

// The batch both front ends drive: planning, silent tracks, tasks, the burnt watermark and the
// activity log's lines.
#include "core/batch_service.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <vector>

#include "core/layer_painter.h"
#include "core/silent_wav.h"
#include "layers/effects.h"
#include "layers/layer_frame_plan.h"
#include "layers/text_render.h"

BatchService::BatchService(ffpack::Encoder& encoder, MediaApi& media, const QString& programFolder,
                           std::atomic<bool>& wavBusy, QObject* parent)
    : QObject(parent),
      encoder_(encoder),
      media_(media),
      programFolder_(programFolder),
      wavBusy_(wavBusy) {
    ffpack::EncoderEvents events;
    events.progress = [this](const ffpack::ProgressReport& r) { emit progress(r); };
    events.taskEnd = [this](const ffpack::TaskEndReport& r) { onTaskEnd(r); };
    encoder_.setEvents(this, events);
    // The layers, then the effects, on the encoding thread. Only the part of each frame the
    // layers change is turned into a picture; the effects change every pixel.
    encoder_.setVideoHookRegion([this](int width, int height, int64_t time) {
        if (!burn_) return QRegion();
        waitForFonts();
        return PrepareLayerFrame(burn_->layers(), width, height, time, burn_->effects().Any());
    });
    encoder_.setVideoInputHook([this](QImage& frame, int64_t time) {
        if (!burn_) return;
        waitForFonts();
        PaintPreparedLayers(burn_->layers(), frame, time);
        // The output always gets the effects: wait for the preview's run instead of skipping.
        const EffectSettings& effects = burn_->effects();
        if (stage_ && effects.Any()) stage_->ApplyEffects(frame, true, effects);
    });
}

BatchService::~BatchService() {
    // The hooks refer to this object.
    encoder_.stop(true);
    encoder_.setEvents(nullptr, {});
    encoder_.setVideoHookRegion({});
    encoder_.setVideoInputHook({});
    if (fontsReady_.valid()) fontsReady_.wait();
}

void BatchService::begin(const WatermarkSnapshot& watermark, EffectsStage* stage,
                         const EncoderNames& names) {
    // Only between runs: the encoder thread paints the copy in hand while one converts.
    if (fontsReady_.valid()) fontsReady_.wait();
    burn_ = std::make_unique<LayerPainter>(watermark);
    stage_ = stage;
    claimed_.clear();
    queued_ = 0;
    finished_ = 0;
    failed_ = 0;
    context_ = BuildContext();
    context_.names = names;
    context_.hook = VideoHookNeeded(burn_->layers(), burn_->effects());
    context_.processors = QThread::idealThreadCount();
    context_.exists = [this](const QString& p) { return taken(p); };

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

OutputOptions BatchService::plan(const OutputSettings& settings, const TList_item& item) {
    OutputOptions o = BuildOutputOptions(settings, item, context_);
    claim(o.outputPath);
    return o;
}

bool BatchService::taken(const QString& path) const {
    return claimed_.contains(path) || QFileInfo::exists(path);
}

void BatchService::log(const QString& text) {
    emit logLine(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                 QStringLiteral("  ") + text);
}

bool BatchService::fail(BatchFailure* failure, BatchFailure::Step step, const QString& input,
                        const QString& what) {
    const QString error = encoder_.lastError();
    encoder_.clearTasks();
    queued_ = 0;
    if (failure) *failure = {step, error};
    log(QStringLiteral("Not converted: ") + input + QStringLiteral(": ") + what +
        (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    return false;
}

bool BatchService::writeSilentTrack(const BatchJob& job) {
    if (!wav_) {
        auto writer = std::make_unique<TForm_WAVEFILE>(media_, programFolder_, wavBusy_);
        if (!writer->FormCreate()) return false;
        wav_ = std::move(writer);
    }
    QEventLoop wait;
    connect(wav_.get(), &TForm_WAVEFILE::written, &wait, &QEventLoop::quit);
    if (!wav_->WriteSilentWav(job.silentTrackPath, job.silentSeconds)) return false;
    // The writer's end event ends the wait; the window stays responsive meanwhile.
    if (wavBusy_) wait.exec();
    return QFileInfo(job.silentTrackPath).isFile();
}

bool BatchService::queue(const BatchJob& job, BatchFailure* failure) {
    const int task = encoder_.addTask(job.input, job.inputOptions);
    if (task < 0)
        return fail(failure, BatchFailure::OpenInput, job.input, "the file cannot be read");
    QString options = job.output.optionText;
    if (!job.silentSeconds.isEmpty()) {
        if (!writeSilentTrack(job))
            return fail(failure, BatchFailure::SilentTrack, job.input,
                        "the silent audio track cannot be written: " + job.silentTrackPath);
        if (encoder_.addInput(task, job.silentTrackPath, QString()) < 0)
            return fail(failure, BatchFailure::SilentTrack, job.input,
                        "the silent audio track cannot be read");
        options = WithSilentTrack(options);
    }
    if (encoder_.setOutput(task, job.output.outputPath, options.trimmed()) < 0)
        return fail(failure, BatchFailure::Output, job.input,
                    "the output cannot be made: " + job.output.outputPath);
    encoder_.setVideoInputHookSwitch(task, job.output.videoInputHook);
    queued_ = encoder_.taskCount();
    log(QStringLiteral("Queued: ") + job.input + QStringLiteral(" -> ") + job.output.outputPath +
        QStringLiteral(" with \"") + options.trimmed() + QStringLiteral("\""));
    return true;
}

bool BatchService::start() {
    if (encoder_.startTask(1)) return true;
    log(QStringLiteral("Not started: ") + encoder_.lastError());
    return false;
}

void BatchService::onTaskEnd(const ffpack::TaskEndReport& r) {
    if (r.taskIndex >= 0) {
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
        // Counted from what was queued: a stop clears the encoder's queue before this report
        // arrives, and the task it interrupted may or may not have reported.
        const int stopped = queued_ - finished_ - failed_;
        log(QStringLiteral("Run ended: %1 of %2 finished").arg(finished_).arg(queued_) +
            (stopped > 0 ? QStringLiteral(", %1 stopped").arg(stopped) : QString()));
    }
    emit taskEnded(r);
}

// The encoder component's task queue, worker thread and event delivery.
#include "encoder.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFileInfo>

#include "encoder_pieces.h"
#include "ffpack/wave_input.h"
#include "post_call.h"

extern "C" {
#include <libavutil/log.h>
}

namespace ffpack {

namespace {

// Canonical paths resolve links and relative parts, so two spellings of one file match. A path
// that does not exist matches nothing, so an output that is still to be created passes.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists()) return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

}  // namespace

// The log level belongs to the whole process. It changes only while it still stands at
// AV_LOG_INFO, so any other level chosen by the host program survives.
EncoderEngine::EncoderEngine() {
    // The libraries' own chatter (encoder statistics) is no use to a user; errors still show.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
}

EncoderEngine::~EncoderEngine() { stop(true); }

// Returns -1 so that callers can write `return fail(...)`. It takes mutex_ itself; code already
// holding that lock assigns lastError_ directly.
int EncoderEngine::fail(const QString& message) {
    std::lock_guard lock(mutex_);
    lastError_ = message;
    return -1;
}

// The worker copies the callbacks once as it starts, so new ones given during a run serve from the
// next start. The context is read again for every posted event and changes at once.
void EncoderEngine::setEvents(QObject* context, EncoderEvents events) {
    std::lock_guard lock(mutex_);
    context_ = context;
    events_ = std::move(events);
}

void EncoderEngine::setVideoInputHook(VideoInputHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void EncoderEngine::setVideoHookRegion(VideoHookRegion region) {
    std::lock_guard lock(mutex_);
    hookRegion_ = std::move(region);
}

void EncoderEngine::setVideoHookRows(VideoHookRows rows) {
    std::lock_guard lock(mutex_);
    hookRows_ = std::move(rows);
}

void EncoderEngine::setVideoHookFork(VideoHookFork fork) {
    std::lock_guard lock(mutex_);
    hookFork_ = std::move(fork);
}

// Only the pointer is kept, and a running job can look it up later, so the adapter has to outlive
// its use here.
void EncoderEngine::registerWaveInput(TWaveInputAdapter* adapter) {
    std::lock_guard lock(mutex_);
    if (adapter) waveInputs_.insert(adapter);
}

bool EncoderEngine::checkInput(const QString& file, const QString& options, JobInput& input) {
    QString error;
    if (!ParseOptions(options, false, input.options, &error)) {
        fail(error);
        return false;
    }
    input.file = file;
    // For a wave input `file` is an adapter's identity, not a path, so the disk checks below do
    // not apply. The adapter must be registered before the input is added.
    if (input.options.format == "waveinput") {
        std::lock_guard lock(mutex_);
        for (TWaveInputAdapter* a : waveInputs_) {
            if (a->Identity() == file) return true;
        }
        lastError_ = QString("No wave input is registered as %1").arg(file);
        return false;
    }
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists()) {
        fail(QString("The file %1 does not exist").arg(file));
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        fail(QString("The file %1 cannot be read").arg(file));
        return false;
    }
    return true;
}

// Returns the new task's zero-based index, which the other calls take: the third task added gets
// 2. The input is checked before mutex_ is taken because checkInput locks it too.
int EncoderEngine::addTask(const QString& inputFile, const QString& inputOptions) {
    JobInput input;
    if (!checkInput(inputFile, inputOptions, input)) return -1;
    std::lock_guard lock(mutex_);
    Task task;
    task.inputs.push_back(std::move(input));
    tasks_.push_back(std::move(task));
    return int(tasks_.size()) - 1;
}

// Success is 0, not the position of the input within the task.
int EncoderEngine::addInput(int task, const QString& file, const QString& inputOptions) {
    JobInput input;
    if (!checkInput(file, inputOptions, input)) return -1;
    std::lock_guard lock(mutex_);
    if (task < 0 || task >= int(tasks_.size())) {
        lastError_ = QString("There is no task %1").arg(task);
        return -1;
    }
    tasks_[size_t(task)].inputs.push_back(std::move(input));
    return 0;
}

int EncoderEngine::setOutput(int task, const QString& outputFile, const QString& outputOptions) {
    ParsedOptions options;
    QString error;
    if (!ParseOptions(outputOptions, true, options, &error)) return fail(error);
    if (outputFile.isEmpty()) return fail("No output file name");
    std::lock_guard lock(mutex_);
    if (task < 0 || task >= int(tasks_.size())) {
        lastError_ = QString("There is no task %1").arg(task);
        return -1;
    }
    Task& t = tasks_[size_t(task)];
    // Writing over a file that is still being read would destroy the input. Only inputs added so
    // far are seen here; workerMain repeats the test for later ones.
    for (const JobInput& in : t.inputs) {
        if (sameFile(in.file, outputFile)) {
            lastError_ = QString("The output file %1 is also an input").arg(outputFile);
            return -1;
        }
    }
    t.output = outputFile;
    t.options = std::move(options);
    t.outputSet = true;
    return 0;
}

void EncoderEngine::setVideoInputHookSwitch(int task, bool on) {
    std::lock_guard lock(mutex_);
    if (task >= 0 && task < int(tasks_.size())) tasks_[size_t(task)].hookSwitch = on;
}

void EncoderEngine::setPieces(int task, int pieces, const std::vector<int64_t>& cuts) {
    std::lock_guard lock(mutex_);
    if (task < 0 || task >= int(tasks_.size())) return;
    // A negative count is stored as 0.
    tasks_[size_t(task)].pieces = std::max(0, pieces);
    tasks_[size_t(task)].cuts = cuts;
}

void EncoderEngine::removeTask(int task) {
    if (running_) return;  // the running queue keeps its indexes
    std::lock_guard lock(mutex_);
    // Erasing moves later tasks down: after removing task 1 of 0, 1 and 2, the former task 2
    // answers to index 1.
    if (task >= 0 && task < int(tasks_.size())) tasks_.erase(tasks_.begin() + task);
}

void EncoderEngine::clearTasks() {
    if (running_) stop(true);
    // A worker that ran to its end by itself has running_ false but still needs joining.
    joinWorker();
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

int EncoderEngine::taskCount() const {
    std::lock_guard lock(mutex_);
    return int(tasks_.size());
}

QString EncoderEngine::outputFile(int task, int output) const {
    std::lock_guard lock(mutex_);
    if (output != 0 || task < 0 || task >= int(tasks_.size())) return QString();
    return tasks_[size_t(task)].output;
}

QString EncoderEngine::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

// A thread cannot join itself, and taskBegins runs on the worker, so a stop(true) from that
// callback must pass through here without waiting.
void EncoderEngine::joinWorker() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool EncoderEngine::startTask(int simultaneous) {
    // One task at a time is all the product asks for; more would compete for the same cores.
    (void)simultaneous;
    if (running_) return false;
    // The previous worker may have finished without being joined, and assigning to a std::thread
    // that is still joinable ends the program.
    joinWorker();
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) {
            lastError_ = "There is no task to start";
            return false;
        }
    }
    // The flags are set before the thread exists: a stop_ left from the last run would end the new
    // one at once, and running_ already turns away a second start.
    stop_ = false;
    paused_ = false;
    running_ = true;
    worker_ = std::thread([this] { workerMain(); });
    return true;
}

void EncoderEngine::pause() {
    if (running_ && !paused_) paused_ = true;
}

void EncoderEngine::resume() {
    {
        // Clearing the flag under the lock keeps a thread waiting on pauseWake_ from testing it,
        // missing the notify and sleeping on.
        std::lock_guard lock(pauseLock_);
        paused_ = false;
    }
    pauseWake_.notify_all();
}

// Wakes both kinds of waiting: the held output through holdWake_ and a paused job through
// resume(). Without the latter, a paused job could keep the join waiting.
void EncoderEngine::stop(bool wait) {
    {
        std::lock_guard lock(holdLock_);
        stop_ = true;
    }
    holdWake_.notify_all();
    resume();
    if (wait) joinWorker();
}

// Clamped to 0..5 and read once by workerMain as it starts, so a change during a run applies to
// the next one.
void EncoderEngine::setThreadPriority(int priority) { priority_ = std::clamp(priority, 0, 5); }

void EncoderEngine::holdOutput(bool hold) {
    {
        std::lock_guard lock(holdLock_);
        outputHeld_ = hold;
    }
    holdWake_.notify_all();
}

// Returns the level actually reached. Level 0 asks for SCHED_IDLE and falls back to level 1, nice
// 10, if refused. Level 4 asks for nice -5, which usually needs privileges; if refused, the thread
// gets nice 0 and the answer is 3.
int EncoderEngine::ApplyThreadPriority(int priority) {
    const pid_t tid = pid_t(syscall(SYS_gettid));
    if (priority <= 0) {
        sched_param param{};
        if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return 0;
        priority = 1;
    }
    static const int niceOf[] = {19, 10, 5, 0, -5, -10};
    const int nice = niceOf[std::clamp(priority, 1, 5)];
    if (setpriority(PRIO_PROCESS, id_t(tid), nice) == 0) return priority;
    setpriority(PRIO_PROCESS, id_t(tid), 0);
    return 3;
}

// The lock is released before the call is posted. With no context, or one already destroyed, the
// event is dropped.
void EncoderEngine::post(std::function<void()> fn) {
    QPointer<QObject> context;
    {
        std::lock_guard lock(mutex_);
        context = context_;
    }
    if (context) PostCall(context.data(), std::move(fn));
}

// Runs the queue in index order on the worker thread. A failed task does not end the run; a stop
// does.
void EncoderEngine::workerMain() {
    ApplyThreadPriority(priority_);
    EncoderEvents events;
    VideoInputHook hook;
    VideoHookRegion hookRegion;
    VideoHookRows hookRows;
    VideoHookFork hookFork;
    {
        std::lock_guard lock(mutex_);
        events = events_;
        hook = hook_;
        hookRegion = hookRegion_;
        hookRows = hookRows_;
        hookFork = hookFork_;
    }
    bool stopped = false;
    for (int i = 0;; ++i) {
        if (stop_) {
            stopped = true;
            break;
        }
        Task task;
        {
            std::lock_guard lock(mutex_);
            // The size is read afresh each round, so a task added during the run is still reached.
            // The copy below shields the task being encoded from later setter calls.
            if (i >= int(tasks_.size())) break;
            task = tasks_[size_t(i)];
        }
        TaskEndReport end;
        end.taskIndex = i;
        QString error;
        JobResult result = JobResult::Failed;
        if (!task.outputSet) {
            error = QString("Task %1 has no output").arg(i + 1);
        } else {
            JobSpec job;
            job.inputs = task.inputs;
            job.output = task.output;
            job.options = task.options;
            job.hookSwitch = task.hookSwitch;
            job.pieces = task.pieces;
            job.cuts = task.cuts;
            for (const JobInput& in : job.inputs) {
                // Catches an input added after setOutput, or an output file that has come into
                // being since.
                if (sameFile(in.file, job.output)) {
                    error = QString("The output file %1 is also an input").arg(job.output);
                }
            }
            if (error.isEmpty()) {
                JobControl control;
                control.stop = &stop_;
                control.paused = &paused_;
                control.pauseLock = &pauseLock_;
                control.pauseWake = &pauseWake_;
                control.hook = hook;
                control.hookRegion = hookRegion;
                control.hookRows = hookRows;
                control.hookFork = hookFork;
                // The posted call carries its own copy of the callback because it may run after
                // this function, and `events` with it, is gone.
                control.progress = [this, i, &events](int64_t done, int64_t total) {
                    if (!events.progress) return;
                    ProgressReport r{i, done, total};
                    post([cb = events.progress, r] { cb(r); });
                };
                control.findWaveInput = [this](const QString& id) -> TWaveInputAdapter* {
                    std::lock_guard lock(mutex_);
                    for (TWaveInputAdapter* a : waveInputs_) {
                        if (a->Identity() == id) return a;
                    }
                    return nullptr;
                };
                control.note = [this, i, &events](const QString& text) {
                    if (events.note)
                        post([cb = events.note, i, text] { cb(i, text); });
                    else
                        qInfo("%s", qPrintable(text));
                };
                control.mayCreateOutput = [this] {
                    std::unique_lock lock(holdLock_);
                    // Holds the job until holdOutput(false) or a stop. A stop wins: the answer is
                    // then false even if the output was released.
                    holdWake_.wait(lock, [this] { return !outputHeld_ || stop_; });
                    return !stop_;
                };
                // Called directly on the worker thread, not posted, so it returns before encoding
                // begins.
                if (events.taskBegins) events.taskBegins(i);
                result = RunTask(job, control, &error);
            }
        }
        end.finished = result == JobResult::Finished;
        end.failed = result == JobResult::Failed;
        // A stopped task reports neither finished nor failed, only the text.
        if (result == JobResult::Stopped) {
            end.errorText = "Stopped";
            stopped = true;
        } else {
            end.errorText = error;
        }
        if (end.failed) {
            std::lock_guard lock(mutex_);
            lastError_ = error;
        }
        if (events.taskEnd) post([cb = events.taskEnd, end] { cb(end); });
        if (stopped) break;
    }
    TaskEndReport last;
    // Index -1 marks the end of the whole queue. `finished` means only that nobody stopped it:
    // with task 0 failed and task 1 done, it is still true.
    last.taskIndex = -1;
    last.finished = !stopped;
    // Cleared before the last report is posted, so its receiver can call startTask again.
    running_ = false;
    paused_ = false;
    if (events.taskEnd) post([cb = events.taskEnd, last] { cb(last); });
}

}  // namespace ffpack

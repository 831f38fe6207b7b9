// The encoder component: a queue of conversion tasks run one at a time on a worker thread,
// with pause, resume, stop, thread priority and events delivered on the caller's thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "encoder_job.h"
#include "ffpack/encoder.h"

namespace ffpack {

class EncoderEngine : public Encoder {
  public:
    EncoderEngine();
    ~EncoderEngine() override;

    void setEvents(QObject* context, EncoderEvents events) override;
    void setVideoInputHook(VideoInputHook hook) override;
    void setVideoHookRegion(VideoHookRegion region) override;
    void setVideoHookRows(VideoHookRows rows) override;
    void setVideoHookFork(VideoHookFork fork) override;
    int addTask(const QString& inputFile, const QString& inputOptions) override;
    int addInput(int task, const QString& file, const QString& inputOptions) override;
    int setOutput(int task, const QString& outputFile, const QString& outputOptions) override;
    void removeTask(int task) override;
    void clearTasks() override;
    int taskCount() const override;
    QString outputFile(int task, int output = 0) const override;
    bool startTask(int simultaneous = 1) override;
    bool working() const override { return running_; }
    bool paused() const override { return paused_; }
    void pause() override;
    void resume() override;
    void stop(bool wait) override;
    QString lastError() const override;
    void setThreadPriority(int priority) override;
    void holdOutput(bool hold) override;
    void setVideoInputHookSwitch(int task, bool on) override;
    void setPieces(int task, int pieces, const std::vector<int64_t>& cuts) override;
    void registerWaveInput(TWaveInputAdapter* adapter) override;

    // Applies a priority 0..5 to the calling thread; returns the level it got (a raise that
    // the system refuses stays at normal, 3).
    static int ApplyThreadPriority(int priority);

  private:
    struct Task {
        std::vector<JobInput> inputs;
        QString output;
        ParsedOptions options;
        bool outputSet = false;
        bool hookSwitch = true;
        int pieces = 0;
        std::vector<int64_t> cuts;
    };

    int fail(const QString& message);
    bool checkInput(const QString& file, const QString& options, JobInput& input);
    void workerMain();
    void post(std::function<void()> fn);
    void joinWorker();

    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
    QString lastError_;
    QPointer<QObject> context_;
    EncoderEvents events_;
    VideoInputHook hook_;
    VideoHookRegion hookRegion_;
    VideoHookRows hookRows_;
    VideoHookFork hookFork_;
    std::set<TWaveInputAdapter*> waveInputs_;

    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};  // cleared under pauseLock_, for the wake-up
    std::mutex pauseLock_;
    std::condition_variable pauseWake_;
    std::atomic<bool> stop_{false};
    std::atomic<int> priority_{3};
    std::mutex holdLock_;
    std::condition_variable holdWake_;
    std::atomic<bool> outputHeld_{false};  // changed under holdLock_, for the wake-up
};

}  // namespace ffpack

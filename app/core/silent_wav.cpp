// The silent audio track writer.
#include "core/silent_wav.h"

#include <cstring>

TForm_WAVEFILE::TForm_WAVEFILE(MediaApi& media, const QString& programFolder,
                               std::atomic<bool>& busy, QObject* parent)
    : QObject(parent), media_(media), programFolder_(programFolder), busy_(busy) {
    setObjectName("Form_WAVEFILE");
    WIA.OnReadWaveData = [this](void* sender, uint8_t* data, const ffpack::TWaveInfo& info) {
        return WIAReadWaveData(sender, data, info);
    };
}

TForm_WAVEFILE::~TForm_WAVEFILE() {
    // The encoder reads the adapter on its own thread: it must be gone before the adapter.
    if (FFEncoder1) FFEncoder1->stop(true);
    FFEncoder1.reset();
}

bool TForm_WAVEFILE::FormCreate() {
    if (!media_.loaded() && !LoadMediaLibrary(programFolder_ + "Data", media_)) return false;
    FFEncoder1 = media_.encoder();
    if (!FFEncoder1) return false;
    ffpack::EncoderEvents events;
    events.taskEnd = [this](const ffpack::TaskEndReport& r) { FFEncoder1Terminate(r); };
    FFEncoder1->setEvents(this, events);
    FFEncoder1->registerWaveInput(&WIA);
    return true;
}

bool TForm_WAVEFILE::WriteSilentWav(const QString& path, const QString& seconds) {
    if (!FFEncoder1) return false;
    FFEncoder1->clearTasks();
    const int task =
        FFEncoder1->addTask(WIA.Identity(), "-f waveinput -ar 44100 -ac 2 -sample_fmt s16");
    if (task < 0) return false;
    if (FFEncoder1->setOutput(task, path, "-t " + seconds) < 0) {
        FFEncoder1->removeTask(task);
        return false;
    }
    busy_ = true;
    if (!FFEncoder1->startTask(1)) {
        busy_ = false;
        return false;
    }
    return true;
}

int TForm_WAVEFILE::WIAReadWaveData(void*, uint8_t* data, const ffpack::TWaveInfo& info) {
    if (info.BlocksRequested > MaxBlocks) return -1;
    // A constant level of 1 rather than 0: inaudible, but never digital silence.
    const int frames = info.BlockSize / 2 / info.Channels;
    int16_t* samples = reinterpret_cast<int16_t*>(data);
    for (int i = 0; i < frames * info.Channels; ++i) samples[i] = 1;
    return info.BlockSize;
}

void TForm_WAVEFILE::FFEncoder1Terminate(const ffpack::TaskEndReport& report) {
    // Only the end of the queue: the task's own end report comes first, and clearing on it
    // would let a late queue-end report clear the flag of the next write.
    if (report.taskIndex < 0) {
        busy_ = false;
        emit written();
    }
}

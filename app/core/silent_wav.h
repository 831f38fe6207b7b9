// The silent audio track writer: a never-shown service with its own encoder queue that
// writes a practically silent stereo WAV for videos without sound.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/media_api.h"
#include "ffpack/encoder.h"
#include "ffpack/wave_input.h"

class TForm_WAVEFILE : public QObject {
    Q_OBJECT
  public:
    // Blocks the adapter gives before it reports the end of its data (about 3 h 32 min).
    static constexpr int64_t MaxBlocks = 550000;

    // `media` is loaded from `programFolder` + "Data" when it is not yet; `busy` (the program's
    // `WavBusy`) is set while a track is being written.
    TForm_WAVEFILE(MediaApi& media, const QString& programFolder, std::atomic<bool>& busy,
                   QObject* parent = nullptr);
    ~TForm_WAVEFILE() override;

    // Loads the media library when that has not happened yet and makes the wave input
    // readable; false when the library cannot be loaded (the program then ends).
    bool FormCreate();

    // Starts writing `path`, `seconds` long (a decimal text such as "63.5"); true when the
    // writer was started, and `WavBusy` stays set until it ends.
    bool WriteSilentWav(const QString& path, const QString& seconds);

    int WIAReadWaveData(void* sender, uint8_t* data, const ffpack::TWaveInfo& info);
    void FFEncoder1Terminate(const ffpack::TaskEndReport& report);

    std::unique_ptr<ffpack::Encoder> FFEncoder1;
    ffpack::TWaveInputAdapter WIA;

  signals:
    // The write started by WriteSilentWav has ended (`busy` is clear again).
    void written();

  private:
    MediaApi& media_;
    const QString programFolder_;
    std::atomic<bool>& busy_;
};

// Wave input adapter: an audio source that an encoder reads like a file (input format
// "waveinput"), whose samples come from a program callback block by block.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace ffpack {

struct TWaveInfo {
    int64_t BlocksRequested = 0;  // counting the block being asked for
    int BlockSize = 0;            // bytes in one block of 1024 sample frames
    int Channels = 0;
    int SampleRate = 0;
    int BytesPerSample = 0;
};

// Header-only on purpose: the main program holds adapters without linking the media library.
// An encoder reads an adapter only after registerWaveInput() (see encoder.h); the input's file
// name is then Identity().
class TWaveInputAdapter {
  public:
    static constexpr int FramesPerBlock = 1024;

    // Returns the number of bytes written into `data` (at most info.BlockSize), or a negative
    // number at the end of the data. Called on the encoding thread.
    using ReadWaveData = std::function<int(void* sender, uint8_t* data, const TWaveInfo& info)>;

    ReadWaveData OnReadWaveData;

    QString Identity() const { return QString::number(reinterpret_cast<quintptr>(this)); }
};

}  // namespace ffpack

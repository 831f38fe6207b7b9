// Short sounds (the completion chime) played through SDL without waiting for them to end.
#pragma once

#include <QString>

namespace ffpack {

// Starts playing a WAV file and returns at once; false when it cannot be read or played.
bool PlayWaveFile(const QString& path);

}  // namespace ffpack

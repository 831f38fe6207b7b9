// Short sounds (the completion chime) played through SDL without waiting for them to end.
#pragma once

#include <QString>

namespace ffpack {

// Starts SDL's sound, once for the process. SDL would otherwise take over SIGINT and SIGTERM
// for its own event queue, which no one here reads, and the program would no longer end on them.
bool StartSdlAudio();

// Starts playing a WAV file and returns at once; false when it cannot be read or played.
bool PlayWaveFile(const QString& path);

// How many of those sounds still hold their device: they are closed once heard to the end.
int SoundsPlaying();

}  // namespace ffpack

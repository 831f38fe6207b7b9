// Short sounds through SDL: the whole file is queued on a device of its own, which a small
// thread closes once everything has been heard.
#include "sound.h"

#include <SDL.h>

#include <QFile>
#include <thread>

namespace ffpack {

bool StartSdlAudio() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool PlayWaveFile(const QString& path) {
    // SDL's subsystem start is not thread-safe; keep it initialised once started, so the
    // closing thread never has to shut it down.
    if (!StartSdlAudio()) return false;
    SDL_AudioSpec wave{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    const QByteArray name = QFile::encodeName(path);
    if (!SDL_LoadWAV(name.constData(), &wave, &buffer, &length)) return false;
    wave.callback = nullptr;
    wave.userdata = nullptr;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wave, nullptr, 0);
    if (!device) {
        SDL_FreeWAV(buffer);
        return false;
    }
    const int queued = SDL_QueueAudio(device, buffer, length);
    SDL_FreeWAV(buffer);
    if (queued != 0) {
        SDL_CloseAudioDevice(device);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    const int bytesPerSecond = wave.freq * wave.channels * int(SDL_AUDIO_BITSIZE(wave.format) / 8);
    std::thread([device, bytesPerSecond, length] {
        // Bounded by the sound's own length, in case a device stops consuming.
        const Uint32 limitMs =
            bytesPerSecond > 0 ? Uint32(uint64_t(length) * 1000 / uint64_t(bytesPerSecond)) + 2000
                               : 2000;
        Uint32 waited = 0;
        while (SDL_GetQueuedAudioSize(device) > 0 && waited < limitMs) {
            SDL_Delay(20);
            waited += 20;
        }
        SDL_Delay(100);  // the device's own buffer
        SDL_CloseAudioDevice(device);
    }).detach();
    return true;
}

}  // namespace ffpack

// Short sounds through SDL: each plays on a device of its own, fed by a callback that tells a
// small thread when the last byte has gone; that thread closes the device once it is heard.
#include "sound.h"

#include <SDL.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace ffpack {

namespace {

std::atomic<int> openSounds{0};

// One sound being played; owned by its closing thread, read by the device's callback on
// SDL's audio thread until the device is closed.
struct WaveFeed {
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    Uint32 fed = 0;  // guarded by mutex
    Uint8 silence = 0;
    std::mutex mutex;
    std::condition_variable allFed;

    ~WaveFeed() { SDL_FreeWAV(buffer); }

    static void callback(void* user, Uint8* stream, int len) {
        auto* feed = static_cast<WaveFeed*>(user);
        Uint32 n = 0;
        bool last = false;
        {
            std::lock_guard lock(feed->mutex);
            n = std::min(Uint32(len), feed->length - feed->fed);
            std::memcpy(stream, feed->buffer + feed->fed, n);
            last = n > 0 && feed->fed + n == feed->length;
            feed->fed += n;
        }
        std::memset(stream + n, feed->silence, size_t(len) - n);
        if (last) feed->allFed.notify_one();
    }
};

}  // namespace

bool StartSdlAudio() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool PlayWaveFile(const QString& path) {
    // SDL's subsystem start is not thread-safe; keep it initialised once started, so the
    // closing thread never has to shut it down.
    if (!StartSdlAudio()) return false;
    auto feed = std::make_unique<WaveFeed>();
    SDL_AudioSpec wave{};
    const QByteArray name = QFile::encodeName(path);
    if (!SDL_LoadWAV(name.constData(), &wave, &feed->buffer, &feed->length)) return false;
    wave.callback = &WaveFeed::callback;
    wave.userdata = feed.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the device takes, so the callback hands over
    // the file's bytes as they are.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wave, &have, 0);
    if (!device) return false;
    feed->silence = have.silence;
    ++openSounds;
    SDL_PauseAudioDevice(device, 0);
    const int bytesPerSecond = wave.freq * wave.channels * int(SDL_AUDIO_BITSIZE(wave.format) / 8);
    const auto soundLength = std::chrono::milliseconds(
        bytesPerSecond > 0 ? int64_t(feed->length) * 1000 / bytesPerSecond : 0);
    // What the device holds after the last byte went: the buffer it was given, and about as
    // much again waiting in the sound server.
    const auto deviceBuffer =
        std::chrono::milliseconds(have.freq > 0 ? 2 * int64_t(have.samples) * 1000 / have.freq : 0);
    std::thread([device, feed = std::move(feed), soundLength, deviceBuffer] {
        {
            // Bounded, in case a device stops consuming.
            std::unique_lock lock(feed->mutex);
            feed->allFed.wait_for(lock, soundLength + std::chrono::seconds(2),
                                  [&] { return feed->fed == feed->length; });
        }
        SDL_Delay(Uint32(deviceBuffer.count()));
        // Closing stops the callback for good, so the feed may go after it.
        SDL_CloseAudioDevice(device);
        --openSounds;
    }).detach();
    return true;
}

int SoundsPlaying() { return openSounds.load(); }

}  // namespace ffpack

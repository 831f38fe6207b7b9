// Writes the completion sound (Complete.wav): a soft two-note bell chime, a major third
// rising to the fifth, 1.6 seconds of 16-bit stereo PCM at 44100 Hz. Each note is a few
// inharmonic partials with their own decay, as a small struck bell has, so the sound is
// pleasant rather than a bare beep. Made from fixed numbers, so every build carries the same
// file; the player reads it with SDL, which takes plain PCM WAV.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kSeconds = 1.6;

struct Partial {
    double ratio;  // of the note's pitch
    double level;
    double decay;  // per second
};

// A small bell: the strike tone, its octave, a slightly sharp twelfth and a faint
// inharmonic shimmer that dies first.
constexpr Partial kBell[] = {
    {1.0, 1.00, 3.2}, {2.0, 0.42, 5.0}, {3.01, 0.16, 7.5}, {4.17, 0.07, 11.0}};

struct Note {
    double start;  // seconds
    double pitch;  // Hz
    double level;
};

// E5 then B5, both ringing together at the end.
constexpr Note kNotes[] = {{0.00, 659.26, 0.55}, {0.18, 987.77, 0.45}};

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_chime OUTPUT.wav\n");
        return 2;
    }
    const int frames = int(kSeconds * kRate);
    std::vector<double> mono(size_t(frames), 0.0);
    for (const Note& n : kNotes) {
        const int first = int(n.start * kRate);
        for (int i = first; i < frames; ++i) {
            const double t = double(i - first) / kRate;
            // A 4 ms attack keeps the strike from clicking.
            const double attack = std::min(1.0, t / 0.004);
            double v = 0.0;
            for (const Partial& p : kBell)
                v += p.level * std::exp(-p.decay * t) *
                     std::sin(2.0 * std::numbers::pi * n.pitch * p.ratio * t);
            mono[size_t(i)] += n.level * attack * v;
        }
    }
    // A 60 ms fade at the end so the file stops in silence.
    const int fade = int(0.06 * kRate);
    for (int i = 0; i < fade; ++i) mono[size_t(frames - 1 - i)] *= double(i) / fade;

    double peak = 0.0;
    for (double v : mono) peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0.0 ? 0.7 / peak : 0.0;

    std::vector<uint8_t> pcm;
    pcm.reserve(size_t(frames) * kChannels * 2);
    for (int i = 0; i < frames; ++i) {
        const auto s = int16_t(std::lround(mono[size_t(i)] * gain * 32767.0));
        for (int c = 0; c < kChannels; ++c) PutLe(pcm, uint16_t(s), 2);
    }

    std::vector<uint8_t> file;
    const uint32_t dataBytes = uint32_t(pcm.size());
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    PutLe(file, 36 + dataBytes, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);  // PCM
    PutLe(file, kChannels, 2);
    PutLe(file, kRate, 4);
    PutLe(file, kRate * kChannels * 2, 4);
    PutLe(file, kChannels * 2, 2);
    PutLe(file, 16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    PutLe(file, dataBytes, 4);
    file.insert(file.end(), pcm.begin(), pcm.end());

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "make_chime: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}

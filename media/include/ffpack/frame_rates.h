// The frame rates an encoder can carry. Most take any rate; a few keep time on a clock of their
// own, in their pictures or their container, and a faster rate there loses or repeats frames.
// Shared by the option texts and the engine, so both give such an encoder the same rate.
#pragma once

#include <cmath>
#include <string_view>

namespace ffpack {

enum class RateLimit {
    Any,
    WholeNumbers,  // RealVideo: the RealMedia header holds whole frames a second
    UpToNtsc,      // H.263: a picture clock of 30000/1001 a second
    UpTo30,        // FLV's Sorenson H.263: a clock of 30 a second
};

inline RateLimit RateLimitOf(std::string_view encoder) {
    if (encoder == "rv10" || encoder == "rv20") return RateLimit::WholeNumbers;
    if (encoder == "h263") return RateLimit::UpToNtsc;
    if (encoder == "flv" || encoder == "flv1") return RateLimit::UpTo30;
    return RateLimit::Any;
}

// The rate an encoder carries for `num`/`den` frames a second: the nearest it accepts at or
// below it (whole rates never below 1).
inline void CarriedFrameRate(RateLimit limit, int& num, int& den) {
    if (num <= 0 || den <= 0) return;
    const double fps = double(num) / double(den);
    switch (limit) {
        case RateLimit::Any:
            return;
        case RateLimit::WholeNumbers:
            if (den != 1) {
                num = fps < 1 ? 1 : int(std::floor(fps + 1e-9));
                den = 1;
            }
            return;
        case RateLimit::UpToNtsc:
            if (fps > 30000.0 / 1001.0 + 1e-9) {
                num = 30000;
                den = 1001;
            }
            return;
        case RateLimit::UpTo30:
            if (fps > 30) {
                num = 30;
                den = 1;
            }
            return;
    }
}

}  // namespace ffpack

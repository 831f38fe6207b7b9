// Closing up the gaps in a video's time stamps: a recorder paused for hours, a clock that
// jumped. Where nothing else keeps time (no sound of the file's own), a gap is taken out, so
// the output lasts as long as the frames that are there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ffpack {

// A gap longer than this between one frame's end and the next frame is closed up.
constexpr int64_t kClosedGapUs = 5'000'000;

class TimeGapCloser {
  public:
    // Takes the next packet's presentation time, its decoding time (`dtsUs`, or `ptsUs`
    // again when it has none) and its length, in microseconds and in the order the file holds
    // them. A picture more than the limit past every picture before it opens a gap. Pictures
    // stored out of their order (B-frames) may still come from before it: the frames after a
    // gap start far enough past the last one before it to leave them room. Answers how much
    // of the file's time the gap it closed took out, else 0.
    int64_t feed(int64_t ptsUs, int64_t dtsUs, int64_t lengthUs) {
        // A length past the limit is a gap of its own (how MP4 keeps one): the caller gives
        // such a picture one frame's length, and here it counts as none.
        const int64_t length = lengthUs > kClosedGapUs ? 0 : std::max<int64_t>(0, lengthUs);
        const int64_t t = map(ptsUs);
        int64_t closed = 0;
        if (!started_) {
            started_ = true;
            end_ = t + length;
        } else if (t > end_ + kClosedGapUs) {
            // Room for the pictures before the gap still to come, and one frame.
            const int64_t room = 2 * reorderUs_ + length;
            closed = t - (end_ + room);
            // Every picture before the gap lies well before half the limit short of this one.
            const int64_t before = gaps_.empty() ? 0 : gaps_.back().shift;
            gaps_.push_back({ptsUs - kClosedGapUs / 2, before + closed});
        } else if (ptsUs - dtsUs < kClosedGapUs) {
            reorderUs_ = std::max(reorderUs_, ptsUs - dtsUs);
        }
        end_ = std::max(end_, map(ptsUs) + length);
        return closed;
    }
    // Where a time of the file lies with the gaps closed.
    int64_t map(int64_t us) const {
        for (auto g = gaps_.rbegin(); g != gaps_.rend(); ++g) {
            if (us >= g->from) return us - g->shift;
        }
        return us;
    }
    bool anyGap() const { return !gaps_.empty(); }
    // Where the frames fed so far end, with the gaps closed.
    int64_t end() const { return end_; }

  private:
    struct Gap {
        int64_t from;   // a time of the file from which on this shift holds
        int64_t shift;  // what is taken off from there on (this gap and those before it)
    };
    std::vector<Gap> gaps_;
    bool started_ = false;
    int64_t end_ = 0;
    int64_t reorderUs_ = 0;  // how far a picture's showing lies after its decoding, at most
};

}  // namespace ffpack

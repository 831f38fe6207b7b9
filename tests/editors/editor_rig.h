// What the editor tests start from: one listed clip, with the decoder the editors borrow.
#pragma once

#include <memory>

#include "core/app_state.h"
#include "support/fixtures.h"

namespace testing_support {

// Lists `clip` as the only video, selected, with the time line in seconds (a short clip gets a
// usable time line that way).
inline void ListOneClip(AppState& state, const QString& clip, int64_t duration) {
    state.DataFolder = MakeFolder("data") + "/";
    state.Media = LinkedMedia();
    state.FFDecoder = state.Media.decoder();
    auto item = std::make_unique<TList_item>();
    item->SourcePath = clip;
    item->Duration = duration;
    state.VideoList.push_back(std::move(item));
    state.CurrentIndex = 0;
    state.MinuteScale = false;
}

}  // namespace testing_support

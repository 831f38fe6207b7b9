// What the composition root hands every editor window: the document it edits, the dialogs,
// the folders, the media library (each editor reads its video with a decoder of its own) and
// two questions it asks the main window's side: which video is highlighted, and whether the
// program is closing. The editors know nothing else of the main window.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/media_api.h"
#include "layers/video_context.h"

class WatermarkDocument;
namespace platform {
class Dialogs;
}

// The video an editor opens: the highlighted row of the main window's list.
struct EditedVideo {
    QString path;
    int64_t duration = 0;                        // microseconds, as the list's probe found it
    std::shared_ptr<const VideoContext> fields;  // what the text fields read for it
};

// What the three editors share for the program's run. Owned by the context (every copy of it
// shares the one block); written and read by the editors only.
struct EditorsShared {
    // The time line's scale: 50 pixels a minute (true) or a second, the same in all three.
    bool MinuteScale = true;
};

struct EditorContext {
    WatermarkDocument& document;
    platform::Dialogs& dialogs;
    QString programFolder;  // with a trailing "/"
    QString dataFolder;     // with a trailing "/"
    MediaApi media;
    // The video to edit; none when the list has no highlighted row.
    std::function<std::optional<EditedVideo>()> video;
    // True once the program is closing: an editor then does not open its video.
    std::function<bool()> closing;
    std::shared_ptr<EditorsShared> shared = std::make_shared<EditorsShared>();
};

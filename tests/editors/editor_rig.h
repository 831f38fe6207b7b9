// What the editor tests start from: the context the composition root hands an editor, with
// one clip as the highlighted video, and a wait for the frames the editor asked for.
#pragma once

#include <QTest>
#include <memory>

#include "core/linked_media.h"
#include "editors/editor_context.h"
#include "editors/editor_frame.h"
#include "support/fixtures.h"

namespace testing_support {

// `clip` as the highlighted video (`duration` microseconds), with the time line in seconds (a
// short clip gets a usable time line that way). An empty `clip`: no highlighted video.
inline EditorContext OneClipContext(WatermarkDocument& doc, platform::Dialogs& dialogs,
                                    const QString& clip, int64_t duration,
                                    const QString& dataFolder = MakeFolder("data") + "/",
                                    const QString& programFolder = QString()) {
    EditorContext context{doc, dialogs, programFolder, dataFolder, LinkedMedia(), {}, {}};
    if (!clip.isEmpty()) {
        context.video = [clip, duration] { return std::optional(EditedVideo{clip, duration, {}}); };
    }
    context.closing = [] { return false; };
    context.shared->MinuteScale = false;
    return context;
}

// Runs the event loop until the editor has shown every frame it asked for.
inline bool Settle(const EditorFrameForm& editor) {
    return QTest::qWaitFor([&] { return editor.settled(); }, 20000);
}

}  // namespace testing_support

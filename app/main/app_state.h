// Program-wide state, owned by the main window and handed by reference to the windows
// and hooks that need it. Tests build their own.
#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "core/media_api.h"
#include "core/video_item.h"
#include "core/watermark_document.h"
#include "layers/effects.h"
#include "layers/layer.h"

struct AppState {
    QString ProgramFolder;  // with a trailing "/"
    QString DataFolder;     // with a trailing "/"

    std::vector<std::unique_ptr<TList_item>> VideoList;
    int CurrentIndex = -1;

    // The layers and the effect settings: every window changes them through the document, the
    // preview and a conversion paint copies it publishes.
    WatermarkDocument Document;
    int SelectedLayer = -1;
    bool Updating = false;
    QImage EditorFrame;
    bool MinuteScale = true;  // the editors' time-line scale, shared by the three
    bool HintShown = false;   // the shape editor's drawing hint was shown in this run

    // The chain, its scratch lines and the film clip; each caller hands it the settings to run.
    EffectsStage EffectStage;

    bool Closing = false;
    bool Dragging = false;
    bool PausedByDrag = false;

    // Run state shared by the main window, the output window and the silent track writer.
    QString LastOutputFile;
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> WavBusy{false};
    int AfterDone = 2;  // "Open Destination Folder" at every start

    MediaApi Media;
    std::unique_ptr<ffpack::Decoder> FFDecoder;
    std::unique_ptr<ffpack::Player> FFPlayer;
    std::unique_ptr<ffpack::Encoder> FFEncoder;
};

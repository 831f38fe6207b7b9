// What the windows of the main program share. Each block says who owns it (the only code
// that writes it) and who reads it; state that has one user lives in that user instead.
// The composition root (app/main/main.cpp) builds one; tests build their own.
#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "core/media_api.h"
#include "core/video_item.h"
#include "core/watermark_document.h"
#include "layers/effects.h"
#include "layers/layer.h"

struct AppState {
    // The program's folders, each with a trailing "/". Set by the composition root before
    // any window exists; read by every window (settings, snapshots, logs, temporary tracks).
    QString ProgramFolder;
    QString DataFolder;

    // The media library and its components. Loaded and made by the composition root; the
    // player belongs to the preview, the encoder to the conversion run, the decoder to the file
    // information window (the list's prober, the editors and the effect window read with
    // decoders of their own).
    MediaApi Media;
    std::unique_ptr<ffpack::Decoder> FFDecoder;
    std::unique_ptr<ffpack::Player> FFPlayer;
    std::unique_ptr<ffpack::Encoder> FFEncoder;

    // The video list and its current row. Written only by the main window (adding, removing,
    // clearing, the row clicked); read by the preview, the effect window, the editors (the
    // video they show, through their context) and the output window (the videos a run
    // converts).
    std::vector<std::unique_ptr<TList_item>> VideoList;
    int CurrentIndex = -1;

    // The layers and the effect settings. Every window changes them through the document's
    // calls; the preview and a conversion paint the snapshots it publishes.
    WatermarkDocument Document;

    // Set by the main window when it closes; the list, the preview and the editors start no
    // new work once it is set.
    bool Closing = false;
};

// What the layers know of the video they are painted on, beyond the frame itself: the file,
// its probed facts and the run it is burnt in. Filled by whoever opens the video (the
// preview, a conversion, stampora-cli); the layers read it and never learn of the decoder.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

struct VideoContext {
    QString FilePath;  // the source as given
    int Width = 0;     // the upright picture's size
    int Height = 0;
    int RateNum = 0;  // frames a second as a fraction; 0 when unknown
    int RateDen = 1;
    int64_t Duration = -1;  // microseconds, -1 when unknown
    // The first frame's timecode as the source writes it ("HH:MM:SS:FF", ";" before the frames
    // when drop-frame); empty: the count starts at 00:00:00:00.
    QString StartTimecode;
    QDateTime Created;  // when the source was made; invalid when unknown
    QDateTime RunTime;  // when the burn (or the preview) began
    // One copy of a run that makes a copy for each recipient: its code and its row, by column
    // name. Both empty outside such a run.
    QString Copy;
    std::vector<std::pair<QString, QString>> Recipient;
    // The design's pixel sizes are drawn Scale times as large on this video (the design
    // scales with each video and was made on a DesignWidth x DesignHeight frame, see
    // layers/design_frame.h); 1 and 0 x 0 when it is drawn as designed.
    double Scale = 1;
    int DesignWidth = 0;
    int DesignHeight = 0;
};

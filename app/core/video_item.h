// One listed video: its path, the texts the list shows and the facts the output options
// are built from.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

struct TList_item {
    bool Highlighted = false;
    QImage Thumbnail;  // 100 x 80
    QString ShortName;
    QString SourcePath;
    QString DurationText;
    QString SizeText;
    QString FrameRateText;
    QString VideoBitrateText;
    QString AudioBitrateText;
    int32_t AudioChannels = -1;
    float AspectRatio = -1.0f;
    QString AudioCodec;
    QString VideoCodec;
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t Duration = -1;
    int32_t RateNum = 0;  // frames a second as a fraction, 0 when unknown
    int32_t RateDen = 1;
    QString StartTimecode;  // as the source writes it, empty when none
    QString CreationTime;   // the source's "creation_time" (ISO 8601), empty when none
    QString DynamicRange;   // "HDR (PQ)" or "HDR (HLG)" for an HDR source; empty for SDR
};

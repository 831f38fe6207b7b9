// Probing of one file for the video list: opens it with the decoder, reads the facts the
// list shows and the output options need, and makes the 100 x 80 thumbnail.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>

#include "core/video_item.h"
#include "ffpack/decoder.h"
#include "layers/video_context.h"

// The probed record, or nullptr when the list must refuse the file (it does not open,
// yields no picture, or is a single 40 ms frame such as a still picture). The decoder's
// file is always closed afterwards.
std::unique_ptr<TList_item> ProbeFile(ffpack::Decoder& decoder, const QString& path);
// The same, telling in a few words why a refused file was refused. Without `thumbnail` the
// record has no picture, which saves a seek and a decode (the command line needs none).
std::unique_ptr<TList_item> ProbeFile(ffpack::Decoder& decoder, const QString& path,
                                      QString& whyRefused, bool thumbnail = true);

// What the fields of the text layers read for the probed video, in a run begun at `runTime`:
// the source's creation time from its metadata, else the file's.
std::shared_ptr<VideoContext> MakeVideoContext(const TList_item& item, const QDateTime& runTime);

// The text pieces the probe reads out of the decoder's information text; exposed so the
// file information window and the tests use the same rules.
QString DurationTextOf(const QString& info);                 // "hh:mm:ss", empty when absent
QString SizeTextOf(const QString& info);                     // upper-cased, empty when absent
QString CodecOf(const QString& info, const QString& label);  // label "Video: " or "Audio: "
bool IsStillPicture(const QString& info);                    // duration reads "00:00:00.040"

// Bit-rate and frame-rate texts of the list record.
QString VideoBitrateTextOf(const QString& info, int64_t videoStreamBitRate);
QString AudioBitrateTextOf(int64_t audioStreamBitRate);
QString FrameRateTextOf(int num, int den);

// Scales a frame into a 100 x 80 black box, aspect kept, centred.
QImage MakeThumbnail(const QImage& frame);

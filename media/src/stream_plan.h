// What of a source goes into an output besides its picture and sound: the other audio tracks,
// the subtitles (converted where the container takes text in another codec) and the chapters,
// and, for whatever cannot go, the words that say so.
#pragma once

#include <QString>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVOutputFormat;
struct AVFormatContext;
struct AVStream;

namespace ffpack {

// Whether the container keeps chapters (Matroska, the MP4 family, ASF, Ogg, ...).
bool HoldsChapters(const AVOutputFormat* format);

// Whether the container holds one sound track only (FLV, SWF, RealMedia, a video CD).
bool HoldsOneAudioTrack(const AVOutputFormat* format);

// The codec a subtitle stream is written in: its own where the container takes it, else a
// text codec the container takes for a text stream; AV_CODEC_ID_NONE with `why` set when it
// cannot go.
AVCodecID SubtitleCodecFor(const AVOutputFormat* format, const AVStream* stream, QString* why);

// "stream 0:2 (subtitle, subrip, fra, "Director")": a source stream as the log names it.
QString DescribeStream(int input, const AVStream* stream);

// Copies the chapters of `from` into `to` as the ffmpeg tool does: moved by the input's start
// time, cut at the output's length (-1: none), with their titles when `withMetadata`.
// Returns how many were copied; -1 when out of memory.
int CopyChapters(const AVFormatContext* from, AVFormatContext* to, int64_t startUs,
                 int64_t lengthUs, bool withMetadata);

}  // namespace ffpack

// Tracks, subtitles and chapters of an output.
#include "stream_plan.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace ffpack {

namespace {

// Names are compared whole and by case, so a variant needs its own entry: "asf" does not cover
// "asf_stream". A null format matches nothing.
bool named(const AVOutputFormat* format, std::initializer_list<const char*> names) {
    if (!format || !format->name) return false;
    for (const char* n : names)
        if (std::strcmp(format->name, n) == 0) return true;
    return false;
}

// An id without a descriptor counts as not text.
bool textCodec(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d && (d->props & AV_CODEC_PROP_TEXT_SUB);
}

const char* codecName(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d ? d->name : "unknown";
}

}  // namespace

bool HoldsChapters(const AVOutputFormat* format) {
    // The muxers of this build that write what AVFormatContext.chapters holds.
    return named(format, {"matroska", "webm", "mov", "mp4", "3gp",        "3g2",       "ipod",
                          "ismv",     "psp",  "f4v", "asf", "asf_stream", "ogg",       "ogv",
                          "oga",      "opus", "spx", "nut", "mp3",        "ffmetadata"});
}

bool HoldsOneAudioTrack(const AVOutputFormat* format) {
    return named(format, {"flv", "swf", "avm2", "rm", "vcd", "svcd"});
}

AVCodecID SubtitleCodecFor(const AVOutputFormat* format, const AVStream* stream, QString* why) {
    const AVCodecID own = stream->codecpar->codec_id;
    // The query answers 1 for yes, 0 for no and a negative code when the muxer cannot tell; only a
    // clear yes lets the stream go unconverted.
    if (avformat_query_codec(format, own, FF_COMPLIANCE_NORMAL) == 1) return own;
    if (!textCodec(own)) {
        if (why) {
            *why = QString(
                       "the %1 format takes no %2 subtitles, and pictures cannot be made "
                       "into text")
                       .arg(format->name, codecName(own));
        }
        return AV_CODEC_ID_NONE;
    }
    // The container's own text codec first, then the others any text converts to.
    const AVCodecID candidates[] = {format->subtitle_codec, AV_CODEC_ID_MOV_TEXT,
                                    AV_CODEC_ID_SUBRIP, AV_CODEC_ID_ASS, AV_CODEC_ID_WEBVTT};
    for (const AVCodecID id : candidates) {
        // The container's own codec may be none or a picture codec, and an encoder may be absent
        // from the FFmpeg build, so each candidate is checked before the muxer is asked. SubRip
        // bound for MP4 ends up as mov_text this way.
        if (id == AV_CODEC_ID_NONE || !textCodec(id) || !avcodec_find_encoder(id)) continue;
        if (avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) == 1) return id;
    }
    if (why) *why = QString("the %1 format takes no text subtitles").arg(format->name);
    return AV_CODEC_ID_NONE;
}

QString DescribeStream(int input, const AVStream* stream) {
    const AVCodecParameters* p = stream->codecpar;
    QStringList facts;
    const char* type = av_get_media_type_string(p->codec_type);
    facts << (type ? type : "data");
    if (p->codec_id != AV_CODEC_ID_NONE) facts << codecName(p->codec_id);
    if (const AVDictionaryEntry* e = av_dict_get(stream->metadata, "language", nullptr, 0))
        facts << QString::fromUtf8(e->value);
    if (const AVDictionaryEntry* e = av_dict_get(stream->metadata, "title", nullptr, 0))
        facts << "\"" + QString::fromUtf8(e->value) + "\"";
    if (const AVDictionaryEntry* e = av_dict_get(stream->metadata, "filename", nullptr, 0))
        facts << QString::fromUtf8(e->value);
    // The facts are put in last, so a title that holds "%1" is not taken for a place marker.
    return QString("stream %1:%2 (%3)").arg(input).arg(stream->index).arg(facts.join(", "));
}

int CopyChapters(const AVFormatContext* from, AVFormatContext* to, int64_t startUs,
                 int64_t lengthUs, bool withMetadata) {
    int copied = 0;
    for (unsigned i = 0; i < from->nb_chapters; ++i) {
        const AVChapter* in = from->chapters[i];
        // Start and length are brought into the chapter's own time base, which can differ from one
        // chapter to the next. With a start of 10 s, a length of 60 s and a base of 1/1000, offset
        // is 10000 and limit 60000; a chapter from 5000 to 20000 then comes out as 0 to 10000.
        const int64_t offset = av_rescale_q(startUs, AV_TIME_BASE_Q, in->time_base);
        const int64_t limit =
            lengthUs >= 0 ? av_rescale_q(lengthUs, AV_TIME_BASE_Q, in->time_base) : INT64_MAX;
        if (in->end < offset) continue;
        // Chapters are taken to be in order of start, so the first one past the cut ends the loop.
        // Testing for INT64_MAX first keeps the sum from overflowing when there is no cut.
        if (limit != INT64_MAX && in->start > limit + offset) break;
        // FFmpeg's allocator is needed here, as the output context frees its chapters itself.
        auto* out = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!out) return -1;
        out->id = in->id;
        out->time_base = in->time_base;
        out->start = std::max<int64_t>(0, in->start - offset);
        out->end = std::min(limit, in->end - offset);
        if (withMetadata) av_dict_copy(&out->metadata, in->metadata, 0);
        // The grown array is held apart until it is known to be there: on failure to->chapters
        // still points at the old one, with the chapters added so far.
        auto** grown = static_cast<AVChapter**>(
            av_realloc_array(to->chapters, to->nb_chapters + 1, sizeof(AVChapter*)));
        if (!grown) {
            // Not yet in the array, this chapter has no other owner to free it.
            av_dict_free(&out->metadata);
            av_free(out);
            return -1;
        }
        to->chapters = grown;
        to->chapters[to->nb_chapters++] = out;
        ++copied;
    }
    return copied;
}

}  // namespace ffpack

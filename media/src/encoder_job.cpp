// Runs one conversion task. The reading thread demuxes, decodes and calls the frame hook;
// the calling thread filters, encodes and writes, with a short queue between the two.
#include "encoder_job.h"

#include <QFileInfo>
#include <QRegion>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "encoder_sizes.h"
#include "ffpack/frame_rates.h"
#include "library_log.h"
#include "picture_colour.h"
#include "picture_fit.h"
#include "region_convert.h"
#include "stream_plan.h"
#include "subtitle_convert.h"
#include "time_gaps.h"
#include "upright.h"
#include "wave_input.h"

namespace ffpack {

namespace {

// What the frames waiting between the two threads may hold: six 4K pictures, one of 8000 x 8000.
constexpr size_t kQueueBytes = size_t(128) << 20;
// Each decoding thread keeps a picture of its own: no more threads than this much memory
// holds.
constexpr size_t kDecoderThreadBytes = size_t(64) << 20;

// Why an FFmpeg call failed: what the library said on this thread since the call began (a
// muxer's "swf does not support that sample rate ..."), else the text of its error code.
QString errText(int err) {
    // The words a user acts on: space must be made before trying again.
    if (err == AVERROR(ENOSPC)) return QStringLiteral("the disk is full");
    const QString said = LastLibraryError();
    if (!said.isEmpty()) return said;
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

QString rationalText(AVRational q) { return QString("%1/%2").arg(q.num).arg(q.den); }

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct InputFile {
    AVFormatContext* ctx = nullptr;
    std::unique_ptr<WaveSource> wave;
    int64_t startUs = 0;
    int64_t lastUs = 0;
    bool eof = false;
    std::vector<int> streamToOut;  // output stream index per input stream, -1 for none
    // Parts joined with their clocks started again: what is added to every time stamp from
    // the last restart on, and per stream where the last packet was and where the next one
    // is due (microseconds, after that addition).
    int64_t restartUs = 0;
    std::vector<int64_t> lastDtsUs, nextDtsUs;
    // A file that gives the output pictures but no sound of its own keeps no time but its
    // pictures': jumps in their stamps are closed up, the stream `gapStream` telling them.
    int gapStream = -1;
    TimeGapCloser gaps;
};

struct OutStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int inFile = 0;
    int typeIndex = 0;  // among the output streams of its type, for "-crf:v:0" and the like
    AVStream* ist = nullptr;
    AVStream* st = nullptr;
    bool copy = false;
    // Text subtitles the container takes in another codec only: converted as they are read.
    std::unique_ptr<SubtitleConverter> subtitles;

    // Reading side.
    AVCodecContext* dec = nullptr;
    UprightTurner upright;
    PictureKeeper oneSize;  // every picture at the first one's size, for the hook and encoder
    int sizeNotes = 0;
    bool hook = false;
    std::unique_ptr<RgbConverter> toRgb;
    AVBufferPool* rgbPool = nullptr;
    int rgbW = 0, rgbH = 0;
    // The colour of the first picture as decoded, and as read after HDR was tone-mapped to
    // SDR (the same for SDR). Set by the reader before that picture is queued.
    PictureColour decodedColour, readColour;
    bool colourRead = false;
    // Region drawing: only the part of each frame the hook changes becomes a picture and goes
    // back; the rest of the frame passes as decoded. Decided on the stream's first frame.
    enum class HookWay { Undecided, WholeFrames, Regions } hookWay = HookWay::Undecided;
    // A band of BGRA (the whole frame when the hook does not draw by bands) of which only the
    // region is ever touched (left uninitialised, so the rest never costs a page).
    std::unique_ptr<uint8_t[]> regionPicture;
    size_t regionPictureSize = 0;
    std::vector<uint8_t> regionBefore;  // a band of the region alone, as the hook got it
    std::vector<std::pair<int, QRect>> regionPieces;  // the region's parts cut into bands
    AVBufferPool* framePool = nullptr;                // copies of decoded pictures to draw into
    int framePoolSize = 0;
    bool readerDone = false;
    int64_t nextAudioPts = AV_NOPTS_VALUE;
    int64_t readEndUs = 0;                // where the last frame read ends
    int64_t lastMuxDts = AV_NOPTS_VALUE;  // in the output stream's time base

    // Writing side.
    const AVCodec* codec = nullptr;
    AVCodecContext* enc = nullptr;
    PictureColour writtenColour;  // what the encoder is given and its output is tagged with
    QString scaleColour;          // the scale filter's options that write it
    AVFilterGraph* graph = nullptr;
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    bool graphEof = false;
    bool finished = false;
    int64_t endPts = AV_NOPTS_VALUE;  // where the last frame given to the filters ends
    int64_t lastVideoPts = AV_NOPTS_VALUE;

    // The join of a video converted in pieces: the video's packets come from the pieces, in
    // this time base.
    bool pieced = false;
    AVRational packetTb{0, 1};
};

// The time base of the packets a stream writes.
static AVRational packetTimeBase(const OutStream& s) {
    return s.pieced ? s.packetTb : s.copy ? s.ist->time_base : s.enc->time_base;
}

// A packet of a piece as its file keeps it, followed by its bytes.
struct PieceRecord {
    int64_t pts, dts, duration;
    int32_t flags, size;
};

static void keepDtsIncreasing(OutStream& s, AVPacket* pkt);

static char typeLetter(AVMediaType t) {
    return t == AVMEDIA_TYPE_VIDEO      ? 'v'
           : t == AVMEDIA_TYPE_AUDIO    ? 'a'
           : t == AVMEDIA_TYPE_SUBTITLE ? 's'
                                        : '?';
}

static bool specMatches(const StreamSpec& spec, const OutStream& s) {
    return SpecMatches(spec, typeLetter(s.type), s.typeIndex, s.st->index);
}

struct Item {
    int stream = -1;
    FramePtr frame;
    PacketPtr packet;
    bool eof = false;
    size_t bytes = 0;  // what the queue counts it as holding, set once as it goes in
};

// The bytes an item holds on to.
static size_t itemBytes(const Item& item) {
    size_t n = 0;
    if (item.frame) {
        for (AVBufferRef* b : item.frame->buf)
            if (b) n += b->size;
    }
    if (item.packet) n += size_t(std::max(0, item.packet->size));
    return n;
}

// A short queue between the reading and the writing thread: a few items, and no more bytes
// than a few big pictures, so huge frames do not pile up (one item always fits).
class ItemQueue {
  public:
    ItemQueue(size_t limit, size_t byteLimit) : limit_(limit), byteLimit_(byteLimit) {}
    // False when the queue was closed (the writer gave up).
    bool push(Item item, const std::atomic<bool>& stop) {
        item.bytes = itemBytes(item);
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [&] {
            return items_.empty() ||
                   (items_.size() < limit_ && bytes_ + item.bytes <= byteLimit_) || closed_ || stop;
        });
        if (closed_ || stop) return false;
        bytes_ += item.bytes;
        items_.push_back(std::move(item));
        notEmpty_.notify_one();
        return true;
    }
    // False when the reader is done and nothing is left, or when stopping.
    bool pop(Item& item, const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [&] { return !items_.empty() || readerDone_ || stop; });
        if (stop || items_.empty()) return false;
        item = std::move(items_.front());
        items_.pop_front();
        bytes_ -= item.bytes;
        notFull_.notify_one();
        return true;
    }
    void readerDone() {
        std::lock_guard lock(mutex_);
        readerDone_ = true;
        notEmpty_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        items_.clear();
        bytes_ = 0;
        notFull_.notify_all();
    }
    void wake() {
        std::lock_guard lock(mutex_);
        notFull_.notify_all();
        notEmpty_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable notFull_, notEmpty_;
    std::deque<Item> items_;
    size_t limit_;
    size_t byteLimit_;
    size_t bytes_ = 0;
    bool readerDone_ = false;
    bool closed_ = false;
};

class Job {
  public:
    Job(const JobSpec& description, const JobControl& control, const JobPart& part)
        : spec_(description), control_(control), part_(part) {}
    ~Job();
    JobResult run(QString* error);

  private:
    bool openInputs();
    bool openOutput();
    bool selectStreams();
    bool addStream(int inFile, int index);
    // Names every source stream that does not go into the output, and why.
    void noteLeftOut();
    bool copyChapters();
    void note(const QString& text) const {
        if (control_.note) control_.note(text);
    }
    // Threads for reading an input: its "-threads" when given (several tasks sharing the
    // cores each ask for their part), else one a core.
    int inputThreads(int inFile) const {
        const int asked = spec_.inputs[size_t(inFile)].options.threads;
        return asked > 0 ? asked : std::max(1, av_cpu_count());
    }
    const AVCodec* chooseEncoder(AVMediaType type, const QString& name);
    void readerLoop();
    void continueRestartedClock(InputFile& in, AVPacket* pkt);
    // Takes the jumps out of a packet's time stamps in a file that closes them up.
    void closeGaps(InputFile& in, AVStream* st, AVPacket* pkt);
    bool readerSend(int os, AVPacket* pkt);
    bool keepOneSize(OutStream& s, AVFrame* frame);
    bool hookFrame(OutStream& s, FramePtr& frame);
    bool hookRegion(OutStream& s, FramePtr& frame, const QRegion& region);
    bool writerHandle(Item& item);
    bool configureGraph(OutStream& s, const AVFrame* frame);
    // The sound rates the stream's encoder and the container take (empty: any), and who
    // limits them, for the activity log.
    std::vector<int> soundRatesTaken(const OutStream& s, QString& who) const;
    bool buildGraph(OutStream& s, const QString& args, const QString& chain);
    // The colour the output is written and tagged in, and the log's note of it.
    void chooseColour(OutStream& s, int width, int height);
    // Whether pictures of `frameFormat` need a scaler to reach the output's colour.
    bool convertsColour(const OutStream& s, int frameFormat) const;
    // The reader is done with a stream: its end goes to the writer.
    bool endOfStream(OutStream& s, int os);
    // Whether what starts `us` into the output lies past its end: the length limit, or the end
    // of the stream that ended first (-shortest).
    bool pastEnd(int64_t us) const {
        const int64_t limit = spec_.options.durationUs, shortest = shortestEndUs_.load();
        return (limit >= 0 && us >= limit) || (shortest >= 0 && us >= shortest);
    }
    // The pixel formats the encoder is given ("a|b|..."), empty to leave it to the filters.
    QString outputPixelFormats(const OutStream& s, int frameFormat) const;
    bool openEncoder(OutStream& s);
    void limitPictureBytes(OutStream& s);
    bool drainSink(OutStream& s);
    bool encode(OutStream& s, AVFrame* frame);
    bool writePacket(OutStream& s, AVPacket* pkt);
    bool writeHeaderIfReady();
    // A piece: where the decoder starts; whether a frame at `us` is given to the filters.
    bool seekPiece();
    bool piecePassesFrame(OutStream& s, int64_t us);
    bool writePieceRecord(const AVPacket* pkt);
    // The join: the next packet of the pieces, or the video's end after the last.
    bool readPiecePacket();
    bool decideHookWay(OutStream& s, bool cut);
    void reportProgress(bool force);
    bool fail(const QString& message) {
        std::lock_guard lock(errorMutex_);
        if (error_.isEmpty()) error_ = message;
        failed_ = true;
        return false;
    }
    bool stopping() const { return control_.stop->load() || failed_.load(); }
    // Stop or failure: both threads leave, a paused reader too.
    void halt() {
        halt_ = true;
        if (!control_.pauseWake) return;
        // Taken once so that a reader about to sleep sees the flag or gets the wake-up.
        { std::lock_guard lock(*control_.pauseLock); }
        control_.pauseWake->notify_all();
    }

    const JobSpec& spec_;
    const JobControl& control_;
    const JobPart& part_;
    FILE* pieceFile_ = nullptr;  // a piece's packets being written, or the join's being read
    size_t pieceIndex_ = 0;      // the join: the piece being read
    int pieceStream_ = -1;       // the join: the output stream of the pieces' video
    int64_t pieceLastUs_ = 0;
    std::vector<uint8_t> pieceBytes_;
    std::vector<InputFile> inputs_;
    std::vector<std::unique_ptr<OutStream>> streams_;
    std::map<std::pair<int, int>, QString> leftOutWhy_;  // (input, stream): why it cannot go
    bool saidVideoSubstitute_ = false, saidAudioSubstitute_ = false;
    AVFormatContext* oc_ = nullptr;
    bool headerWritten_ = false;
    std::vector<PacketPtr> pending_;     // packets made before every encoder was open
    std::vector<bool> codecOptionUsed_;  // per -crf, -preset ...: some encoder took it
    std::atomic<bool> failed_{false};
    std::atomic<bool> halt_{false};  // stop or failure: both threads leave
    std::mutex errorMutex_;
    QString error_;
    ItemQueue queue_{6, kQueueBytes};
    // -shortest: where the stream that ended first ends, in microseconds (-1 while none has).
    std::atomic<int64_t> shortestEndUs_{-1};
    int64_t totalUs_ = 0;
    int64_t doneUs_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
};

Job::~Job() {
    for (auto& s : streams_) {
        avcodec_free_context(&s->dec);
        avcodec_free_context(&s->enc);
        avfilter_graph_free(&s->graph);
        av_buffer_pool_uninit(&s->framePool);
        av_buffer_pool_uninit(&s->rgbPool);
    }
    if (oc_) {
        if (oc_->pb && !(oc_->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc_->pb);
        avformat_free_context(oc_);
    }
    for (auto& in : inputs_) avformat_close_input(&in.ctx);
    if (pieceFile_) fclose(pieceFile_);
}

bool Job::openInputs() {
    for (size_t i = 0; i < spec_.inputs.size(); ++i) {
        const JobInput& in = spec_.inputs[i];
        InputFile file;
        if (in.options.format == "waveinput") {
            TWaveInputAdapter* adapter =
                control_.findWaveInput ? control_.findWaveInput(in.file) : nullptr;
            if (!adapter) return fail(QString("No wave input is registered as %1").arg(in.file));
            QString err;
            const AVSampleFormat fmt = in.options.sampleFormat == AV_SAMPLE_FMT_NONE
                                           ? AV_SAMPLE_FMT_S16
                                           : in.options.sampleFormat;
            file.wave = WaveSource::Open(adapter, in.options.sampleRate, in.options.channels, fmt,
                                         &file.ctx, &err);
            if (!file.wave) return fail(err);
        } else {
            const AVInputFormat* fmt = nullptr;
            if (!in.options.format.isEmpty()) {
                fmt = av_find_input_format(in.options.format.toUtf8().constData());
                if (!fmt) return fail(QString("Unknown input format %1").arg(in.options.format));
            }
            AVDictionary* opts = nullptr;
            if (in.options.sampleRate > 0)
                av_dict_set_int(&opts, "sample_rate", in.options.sampleRate, 0);
            if (in.options.channels > 0) av_dict_set_int(&opts, "channels", in.options.channels, 0);
            ClearLibraryError();
            const int ret =
                avformat_open_input(&file.ctx, in.file.toUtf8().constData(), fmt, &opts);
            av_dict_free(&opts);
            if (ret < 0) {
                return fail(QString("Cannot open %1: %2").arg(in.file, errText(ret)));
            }
        }
        ClearLibraryError();
        const int ret = avformat_find_stream_info(file.ctx, nullptr);
        if (ret < 0) {
            inputs_.push_back(std::move(file));
            return fail(QString("Cannot read the streams of %1: %2").arg(in.file, errText(ret)));
        }
        file.startUs = file.ctx->start_time == AV_NOPTS_VALUE ? 0 : file.ctx->start_time;
        file.streamToOut.assign(file.ctx->nb_streams, -1);
        file.lastDtsUs.assign(file.ctx->nb_streams, AV_NOPTS_VALUE);
        file.nextDtsUs.assign(file.ctx->nb_streams, AV_NOPTS_VALUE);
        inputs_.push_back(std::move(file));
    }
    const AVFormatContext* first = inputs_.front().ctx;
    totalUs_ = first->duration > 0 ? first->duration : 0;
    const int64_t t = spec_.options.durationUs;
    if (t >= 0 && (totalUs_ <= 0 || t < totalUs_)) totalUs_ = t;
    return true;
}

const AVCodec* Job::chooseEncoder(AVMediaType type, const QString& name) {
    const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (!name.isEmpty()) {
        const AVCodec* c = avcodec_find_encoder_by_name(name.toUtf8().constData());
        if (!c) {
            // The tool also takes codec names ("h264" finds libx264).
            const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.toUtf8().constData());
            if (d) c = avcodec_find_encoder(d->id);
        }
        if (!c) {
            fail(QString("Unknown %1 encoder '%2'").arg(kind, name));
            return nullptr;
        }
        if (c->type != type) {
            fail(QString("'%1' is not a %2 encoder").arg(name, kind));
            return nullptr;
        }
        return c;
    }
    const QByteArray out = spec_.output.toUtf8();
    const AVCodecID id = av_guess_codec(oc_->oformat, nullptr, out.constData(), nullptr, type);
    if (id != AV_CODEC_ID_NONE) {
        if (const AVCodec* c = avcodec_find_encoder(id)) return c;
    }
    // The format's own default has no encoder in this build (3GP's AMR-NB): take the first
    // encoder that the format accepts.
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it)) {
        if (!av_codec_is_encoder(c) || c->type != type) continue;
        if (c->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE)) continue;
        if (avformat_query_codec(oc_->oformat, c->id, FF_COMPLIANCE_NORMAL) != 1) continue;
        // Said once, however many sound tracks take the substitute.
        bool& said = type == AVMEDIA_TYPE_VIDEO ? saidVideoSubstitute_ : saidAudioSubstitute_;
        if (control_.note && !said) {
            const AVCodecDescriptor* d = avcodec_descriptor_get(id);
            control_.note(QString("No %1 encoder for %2 in this build; using %3 instead")
                              .arg(kind, d ? d->name : "the default codec", c->name));
            said = true;
        }
        return c;
    }
    fail(QString("No %1 encoder is available for %2").arg(kind, spec_.output));
    return nullptr;
}

bool Job::openOutput() {
    const ParsedOptions& o = spec_.options;
    const QByteArray out = spec_.output.toUtf8();
    const QByteArray fmt = o.format.toUtf8();
    const int ret = avformat_alloc_output_context2(
        &oc_, nullptr, fmt.isEmpty() ? nullptr : fmt.constData(), out.constData());
    if (ret < 0 || !oc_) {
        return fail(QString("Cannot choose an output format for %1").arg(spec_.output));
    }
    // A muxer option the format does not know is refused before anything is written, as the
    // tool refuses it.
    for (const auto& option : o.formatOptions) {
        if (!av_opt_find(oc_, option.first.toUtf8().constData(), nullptr, 0,
                         AV_OPT_SEARCH_CHILDREN)) {
            return fail(
                QString("The %1 format has no option -%2").arg(oc_->oformat->name, option.first));
        }
    }
    return true;
}

bool Job::addStream(int inFile, int index) {
    InputFile& in = inputs_[size_t(inFile)];
    AVStream* ist = in.ctx->streams[index];
    if (in.streamToOut[size_t(index)] >= 0) return true;
    const ParsedOptions& o = spec_.options;
    auto s = std::make_unique<OutStream>();
    s->type = ist->codecpar->codec_type;
    s->inFile = inFile;
    s->ist = ist;
    for (const auto& other : streams_) s->typeIndex += other->type == s->type ? 1 : 0;
    // -map_metadata of any kind ends the copying of stream metadata, as with the tool.
    const bool copyMetadata = o.mapMetadata == kAutomatic;
    if (s->type == AVMEDIA_TYPE_VIDEO) {
        s->copy = o.videoCodec == "copy";
    } else if (s->type == AVMEDIA_TYPE_AUDIO) {
        s->copy = o.audioCodec == "copy";
    } else if (s->type == AVMEDIA_TYPE_SUBTITLE) {
        s->copy = true;
        // A subtitle that cannot go is left out (and named with the other streams left out).
        const AVCodecID to = SubtitleCodecFor(oc_->oformat, ist, nullptr);
        if (to == AV_CODEC_ID_NONE) return true;
        if (to != ist->codecpar->codec_id) {
            s->subtitles = std::make_unique<SubtitleConverter>();
            QString why;
            if (!s->subtitles->open(ist, to, &why)) {
                leftOutWhy_[{inFile, index}] = why;
                return true;
            }
            note(QString("%1 is converted to %2: the %3 format does not take %4")
                     .arg(DescribeStream(inFile, ist), avcodec_get_name(to), oc_->oformat->name,
                          avcodec_get_name(ist->codecpar->codec_id)));
        }
    } else {
        return true;
    }
    if (s->copy && s->type == AVMEDIA_TYPE_AUDIO &&
        avformat_query_codec(oc_->oformat, ist->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0) {
        // The copy was chosen for the sound the probe named (or for a name that promised
        // another container): a track in a codec the container does not take is encoded.
        s->copy = false;
    }
    s->st = avformat_new_stream(oc_, nullptr);
    if (!s->st) return fail("Out of memory");
    if (part_.kind == JobPart::Join && s->type == AVMEDIA_TYPE_VIDEO) {
        // The pieces encoded it; its input packets are not read.
        const PieceVideo& v = *part_.video;
        s->copy = true;
        s->pieced = true;
        s->packetTb = v.timeBase;
        if (avcodec_parameters_copy(s->st->codecpar, v.parameters) < 0)
            return fail("Out of memory");
        s->st->time_base = v.timeBase;
        s->st->avg_frame_rate = v.frameRate;
        s->st->sample_aspect_ratio = v.parameters->sample_aspect_ratio;
        if (copyMetadata) av_dict_copy(&s->st->metadata, ist->metadata, 0);
        av_dict_set(&s->st->metadata, "encoder", nullptr, 0);
        av_dict_set(&s->st->metadata, "rotate", nullptr, 0);
        pieceStream_ = int(streams_.size());
        streams_.push_back(std::move(s));
        return true;
    }
    // Default and forced tracks, commentary and the like stay what they were.
    if (s->type != AVMEDIA_TYPE_VIDEO) s->st->disposition = ist->disposition;
    if (s->subtitles) {
        if (!s->subtitles->fill(s->st->codecpar)) return fail("Out of memory");
        s->st->time_base = ist->time_base;
        if (copyMetadata) av_dict_copy(&s->st->metadata, ist->metadata, 0);
    } else if (s->copy) {
        avcodec_parameters_copy(s->st->codecpar, ist->codecpar);
        const unsigned tag = ist->codecpar->codec_tag;
        s->st->codecpar->codec_tag = 0;
        // Keep the source's tag where the container knows the same tag for the codec.
        if (tag && oc_->oformat->codec_tag) {
            unsigned known = 0;
            if (av_codec_get_tag2(oc_->oformat->codec_tag, ist->codecpar->codec_id, &known) &&
                known == tag)
                s->st->codecpar->codec_tag = tag;
        }
        s->st->time_base = ist->time_base;
        s->st->avg_frame_rate = ist->avg_frame_rate;
        s->st->r_frame_rate = ist->r_frame_rate;
        s->st->sample_aspect_ratio = ist->sample_aspect_ratio;
        if (s->type == AVMEDIA_TYPE_VIDEO && o.aspect.num > 0 && ist->codecpar->width > 0) {
            const AVRational sar =
                av_mul_q(o.aspect, {ist->codecpar->height, ist->codecpar->width});
            s->st->sample_aspect_ratio = sar;
            s->st->codecpar->sample_aspect_ratio = sar;
        }
        if (copyMetadata) av_dict_copy(&s->st->metadata, ist->metadata, 0);
        // A copied picture is still stored as it was: it keeps what tells players to turn it.
        for (int k = 0; k < ist->nb_side_data; ++k) {
            const AVPacketSideData& sd = ist->side_data[k];
            uint8_t* data = av_stream_new_side_data(s->st, sd.type, sd.size);
            if (!data) return fail("Out of memory");
            memcpy(data, sd.data, sd.size);
        }
    } else {
        const AVCodec* dc = avcodec_find_decoder(ist->codecpar->codec_id);
        if (!dc) {
            return fail(
                QString("No decoder for the %1 stream of %2")
                    .arg(av_get_media_type_string(s->type), spec_.inputs[size_t(inFile)].file));
        }
        s->dec = avcodec_alloc_context3(dc);
        avcodec_parameters_to_context(s->dec, ist->codecpar);
        s->dec->pkt_timebase = ist->time_base;
        // One decoding thread a core, not FFmpeg's core + 1: the reading thread has the decoder
        // to itself and the encoder's threads need the cores as much; a thread fewer holds
        // fewer pictures back.
        s->dec->thread_count = inputThreads(inFile);
        if (s->type == AVMEDIA_TYPE_VIDEO && ist->codecpar->width > 0 &&
            ist->codecpar->height > 0) {
            // Huge pictures: a thread's picture of its own costs more than the thread gains.
            const size_t picture =
                size_t(ist->codecpar->width) * size_t(ist->codecpar->height) * 3 / 2;
            const int affordable = int(std::max<size_t>(1, kDecoderThreadBytes / picture));
            s->dec->thread_count = std::min(s->dec->thread_count, affordable);
        }
        if (s->type == AVMEDIA_TYPE_VIDEO)
            s->dec->framerate = av_guess_frame_rate(in.ctx, ist, nullptr);
        ClearLibraryError();
        const int ret = avcodec_open2(s->dec, dc, nullptr);
        if (ret < 0) {
            return fail(QString("Cannot open the %1 decoder: %2").arg(dc->name, errText(ret)));
        }
        const QString asked = s->type == AVMEDIA_TYPE_VIDEO ? o.videoCodec : o.audioCodec;
        s->codec = chooseEncoder(s->type, asked == "copy" ? QString() : asked);
        if (!s->codec) return false;
        if (asked == "copy") {
            note(QString("%1 cannot be copied into the %2 format: encoded with %3")
                     .arg(DescribeStream(inFile, ist), oc_->oformat->name, s->codec->name));
        }
        s->hook = s->type == AVMEDIA_TYPE_VIDEO && spec_.hookSwitch && bool(control_.hook);
        // Decoded pictures are turned upright before anything draws on them, so the output
        // is upright and carries no turn of its own.
        if (s->type == AVMEDIA_TYPE_VIDEO) s->upright.setFilters(UprightFilters(ist));
        if (copyMetadata) av_dict_copy(&s->st->metadata, ist->metadata, 0);
        av_dict_set(&s->st->metadata, "encoder", nullptr, 0);
        av_dict_set(&s->st->metadata, "rotate", nullptr, 0);
    }
    in.streamToOut[size_t(index)] = int(streams_.size());
    streams_.push_back(std::move(s));
    return true;
}

void Job::noteLeftOut() {
    // A piece leaves the sound to the join, which tells what it leaves out.
    if (!control_.note || part_.kind == JobPart::Piece) return;
    const ParsedOptions& o = spec_.options;
    const AVOutputFormat* of = oc_->oformat;
    const QString format = QString::fromUtf8(of->name);
    bool soundTaken = false;
    for (const auto& s : streams_) soundTaken = soundTaken || s->type == AVMEDIA_TYPE_AUDIO;
    for (size_t i = 0; i < inputs_.size(); ++i) {
        const InputFile& in = inputs_[i];
        if (in.wave) continue;
        for (unsigned k = 0; k < in.ctx->nb_streams; ++k) {
            if (in.streamToOut[k] >= 0) continue;
            const AVStream* st = in.ctx->streams[k];
            if (pieceStream_ >= 0 && streams_[size_t(pieceStream_)]->ist == st) continue;
            QString why;
            if (auto found = leftOutWhy_.find({int(i), int(k)}); found != leftOutWhy_.end()) {
                why = found->second;
            } else if (!o.maps.empty()) {
                why = "it is not among the streams -map names";
            } else {
                switch (st->codecpar->codec_type) {
                    case AVMEDIA_TYPE_VIDEO:
                        why = o.noVideo ? "the options leave the picture out (-vn)"
                              : of->video_codec == AV_CODEC_ID_NONE
                                  ? QString("the %1 format holds no video").arg(format)
                              : (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
                                  ? "it is a cover picture, which the output does not carry"
                                  : "the output carries one video stream";
                        break;
                    case AVMEDIA_TYPE_AUDIO:
                        why = o.noAudio ? "the options leave the sound out (-an)"
                              : of->audio_codec == AV_CODEC_ID_NONE
                                  ? QString("the %1 format holds no sound").arg(format)
                              : HoldsOneAudioTrack(of)
                                  ? QString("the %1 format holds one sound track").arg(format)
                              : soundTaken ? "the sound comes from another input"
                                           : "no sound can be written to the output";
                        break;
                    case AVMEDIA_TYPE_SUBTITLE:
                        if (o.noSubtitles) {
                            why = "subtitles are switched off (-sn)";
                        } else if (i > 0) {
                            why = "subtitles come from the first input only";
                        } else {
                            SubtitleCodecFor(of, st, &why);
                        }
                        break;
                    case AVMEDIA_TYPE_ATTACHMENT:
                        why = "the output carries no attachments";
                        break;
                    default:
                        why = "the output carries no data streams";
                        break;
                }
            }
            note(QString("%1 is left out: %2").arg(DescribeStream(int(i), st), why));
        }
    }
}

// Chapters as the ffmpeg tool copies them unasked: from the first input that has any.
bool Job::copyChapters() {
    const ParsedOptions& o = spec_.options;
    int from = o.mapChapters;
    if (from == kAutomatic) {
        from = -1;
        for (size_t i = 0; i < inputs_.size() && from < 0; ++i)
            if (inputs_[i].ctx->nb_chapters > 0) from = int(i);
    }
    if (from < 0 || inputs_[size_t(from)].ctx->nb_chapters == 0) return true;
    const InputFile& in = inputs_[size_t(from)];
    if (!HoldsChapters(oc_->oformat)) {
        note(QString("the %1 chapters of %2 are left out: the %3 format holds none")
                 .arg(in.ctx->nb_chapters)
                 .arg(QFileInfo(in.ctx->url).fileName(), oc_->oformat->name));
        return true;
    }
    if (CopyChapters(in.ctx, oc_, in.startUs, o.durationUs, o.mapMetadata == kAutomatic) < 0)
        return fail("Out of memory");
    return true;
}

bool Job::selectStreams() {
    const ParsedOptions& o = spec_.options;
    const AVOutputFormat* of = oc_->oformat;
    auto allowed = [&](AVMediaType t) {
        if (t == AVMEDIA_TYPE_VIDEO) return !o.noVideo && of->video_codec != AV_CODEC_ID_NONE;
        if (t == AVMEDIA_TYPE_AUDIO) return !o.noAudio && of->audio_codec != AV_CODEC_ID_NONE;
        if (t == AVMEDIA_TYPE_SUBTITLE) return !o.noSubtitles;
        return false;
    };
    if (!o.maps.empty()) {
        for (const StreamMap& m : o.maps) {
            if (m.input >= int(inputs_.size())) {
                return fail(QString("Invalid -map %1: there is no input %1").arg(m.input));
            }
            AVFormatContext* ic = inputs_[size_t(m.input)].ctx;
            int matched = 0;
            int seen = 0;
            for (unsigned k = 0; k < ic->nb_streams; ++k) {
                const AVMediaType t = ic->streams[k]->codecpar->codec_type;
                const char want = t == AVMEDIA_TYPE_VIDEO      ? 'v'
                                  : t == AVMEDIA_TYPE_AUDIO    ? 'a'
                                  : t == AVMEDIA_TYPE_SUBTITLE ? 's'
                                                               : '?';
                if (m.type && m.type != want) continue;
                const int position = m.type ? seen++ : int(k);
                if (m.index >= 0 && position != m.index) continue;
                ++matched;
                if (!allowed(t)) continue;
                if (!addStream(m.input, int(k))) return false;
            }
            if (matched == 0) {
                return fail(QString("Invalid -map: input %1 has no such stream").arg(m.input));
            }
        }
    } else {
        for (AVMediaType t : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
            if (!allowed(t)) continue;
            for (size_t i = 0; i < inputs_.size(); ++i) {
                const int k = av_find_best_stream(inputs_[i].ctx, t, -1, -1, nullptr, 0);
                if (k < 0) continue;
                if (t == AVMEDIA_TYPE_VIDEO &&
                    (inputs_[i].ctx->streams[k]->disposition & AV_DISPOSITION_ATTACHED_PIC))
                    continue;
                if (t == AVMEDIA_TYPE_AUDIO && !HoldsOneAudioTrack(of)) {
                    // Every sound track of that input, in its order, each with its language:
                    // a second language or a commentary is as much the source as the first.
                    AVFormatContext* ic = inputs_[i].ctx;
                    for (unsigned a = 0; a < ic->nb_streams; ++a) {
                        if (ic->streams[a]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                            !addStream(int(i), int(a)))
                            return false;
                    }
                } else if (!addStream(int(i), k)) {
                    return false;
                }
                break;
            }
        }
        if (allowed(AVMEDIA_TYPE_SUBTITLE)) {
            AVFormatContext* ic = inputs_.front().ctx;
            for (unsigned k = 0; k < ic->nb_streams; ++k) {
                if (ic->streams[k]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE &&
                    !addStream(0, int(k)))
                    return false;
            }
        }
    }
    noteLeftOut();
    for (const auto& [option, input] :
         {std::pair{"-map_metadata", o.mapMetadata}, std::pair{"-map_chapters", o.mapChapters}}) {
        if (input >= int(inputs_.size()))
            return fail(QString("Invalid %1: there is no input %2").arg(option).arg(input));
    }
    if (streams_.empty()) {
        return fail(QString("%1 has no stream that can be written to %2")
                        .arg(spec_.inputs.front().file, spec_.output));
    }
    // A file whose pictures go out without sound of its own closes up jumps in their stamps.
    for (InputFile& in : inputs_) {
        int video = -1;
        bool audio = false;
        for (size_t k = 0; k < in.streamToOut.size(); ++k) {
            if (in.streamToOut[k] < 0) continue;
            const AVMediaType t = in.ctx->streams[k]->codecpar->codec_type;
            if (t == AVMEDIA_TYPE_VIDEO && video < 0) video = int(k);
            audio = audio || t == AVMEDIA_TYPE_AUDIO;
        }
        if (!audio) in.gapStream = video;
    }
    return true;
}

// ---- reading thread --------------------------------------------------------------------

// Planar 8-bit YUV without alpha: the formats a region can be cut from by moving the plane
// pointers, on whole chroma samples.
static bool regionFormat(int format, int& chromaW, int& chromaH) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!d || d->nb_components != 3 || d->comp[0].depth != 8) return false;
    if (!(d->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL |
                     AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_ALPHA))) {
        return false;
    }
    if (av_pix_fmt_count_planes(AVPixelFormat(format)) != 3) return false;
    chromaW = 1 << d->log2_chroma_w;
    chromaH = 1 << d->log2_chroma_h;
    return chromaW <= 2 && chromaH <= 2;
}

// The rows of a band when the hook draws by bands: the band's picture (one buffer, used again
// for every band), its copy before drawing and its video rows stay in a core's second-level
// cache between turning the band into a picture, drawing on it and turning it back. An even
// number, so that bands end on whole chroma rows.
constexpr int kBandRows = 32;

// When the hook replaced the picture instead of drawing into it, its pixels are taken back.
static void takeHookPicture(const QImage& image, uint8_t* bits, int w, int h, int stride) {
    if (image.constBits() == bits && image.width() == w && image.height() == h) return;
    const QImage fixed = image.convertToFormat(QImage::Format_RGB32)
                             .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < h; ++y) {
        memcpy(bits + size_t(y) * size_t(stride), fixed.constScanLine(y), size_t(w) * 4);
    }
}

// The decoder may still hold a picture as a reference for later ones: drawing needs a copy of
// its own, taken from a pool so that no frame costs a fresh allocation.
static bool makeWritable(AVBufferPool*& pool, int& poolSize, FramePtr& frame) {
    if (av_frame_is_writable(frame.get())) return true;
    const AVPixelFormat fmt = AVPixelFormat(frame->format);
    const int size = av_image_get_buffer_size(fmt, frame->width, frame->height, 64);
    if (size < 0) return false;
    if (!pool || poolSize != size) {
        av_buffer_pool_uninit(&pool);
        pool = av_buffer_pool_init(size_t(size), nullptr);
        poolSize = size;
    }
    FramePtr copy(av_frame_alloc());
    if (!pool || !copy) return false;
    copy->buf[0] = av_buffer_pool_get(pool);
    if (!copy->buf[0]) return false;
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    if (av_image_fill_arrays(copy->data, copy->linesize, copy->buf[0]->data, fmt, frame->width,
                             frame->height, 64) < 0 ||
        av_frame_copy(copy.get(), frame.get()) < 0 ||
        av_frame_copy_props(copy.get(), frame.get()) < 0) {
        return false;
    }
    frame = std::move(copy);
    return true;
}

bool Job::hookRegion(OutStream& s, FramePtr& frame, const QRegion& region) {
    const int w = frame->width, h = frame->height;
    int cw = 1, ch = 1;
    if (!regionFormat(frame->format, cw, ch)) {
        return fail("The video changes its picture format midway and cannot be drawn into");
    }
    // With a hook that draws a band of rows at a time, each band is turned into a picture,
    // drawn on and turned back while its pixels are still in the cache. Otherwise the frame is
    // one band.
    const bool banded = bool(control_.hookRows);
    const int bandRows = banded ? std::min(h, kBandRows) : h;
    // The region's parts, each grown to whole chroma samples and cut at the bands' edges (which
    // lie on whole chroma rows), with the band each piece lies in. Pieces that then overlap
    // convert the shared pixels alike both times, so nothing needs merging.
    std::vector<std::pair<int, QRect>>& pieces = s.regionPieces;
    pieces.clear();
    for (const QRect& r : region) {
        const int x = r.x() - r.x() % cw, y0 = r.y() - r.y() % ch;
        const int rw = std::min(w, r.x() + r.width()) - x;
        const int bottom = std::min(h, r.y() + r.height());
        if (rw <= 0) continue;
        for (int y = y0; y < bottom;) {
            const int band = y / bandRows;
            const int end = std::min(bottom, (band + 1) * bandRows);
            pieces.emplace_back(band, QRect(x, y, rw, end - y));
            y = end;
        }
    }
    if (pieces.empty()) return true;
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!makeWritable(s.framePool, s.framePoolSize, frame)) return fail("Out of memory");

    // The drawn blocks go back in the picture's own colour; the filters take it from there
    // to the output's.
    const PictureColour colour = ColourOf(frame.get());
    const LumaWeights weights = WeightsOf(colour.matrix);
    const YuvMatrix matrix = MakeYuvMatrix(weights.kr, weights.kb, colour.full());
    YuvPlanes planes;
    for (int p = 0; p < 3; ++p) {
        planes.data[p] = frame->data[p];
        planes.stride[p] = frame->linesize[p];
    }
    planes.chromaW = cw;
    planes.chromaH = ch;

    const int stride = w * 4;
    const size_t bytes = size_t(stride) * size_t(bandRows);
    if (s.regionPictureSize != bytes) {
        s.regionPicture.reset(new (std::nothrow) uint8_t[bytes]);
        s.regionPictureSize = s.regionPicture ? bytes : 0;
        if (!s.regionPicture) return fail("Out of memory");
    }
    uint8_t* const bits = s.regionPicture.get();
    // A piece's first pixel in the picture of the band from frame row `top` on.
    auto at = [&](const QRect& r, int top) {
        return bits + ptrdiff_t(r.y() - top) * stride + ptrdiff_t(r.x()) * 4;
    };
    const int64_t t = av_rescale_q(frame->pts, s.ist->time_base, AV_TIME_BASE_Q);

    for (size_t first = 0; first < pieces.size();) {
        const int band = pieces[first].first;
        size_t last = first;
        size_t total = 0;
        for (; last < pieces.size() && pieces[last].first == band; ++last) {
            const QRect& r = pieces[last].second;
            total += size_t(r.width()) * 4 * size_t(r.height());
        }
        // Each piece as the hook got it, one after the other, to tell afterwards which blocks
        // it drew on; made in the same pass as the picture.
        s.regionBefore.resize(total);
        const int top = band * bandRows, rows = std::min(h, top + bandRows) - top;
        uint8_t* before = s.regionBefore.data();
        for (size_t k = first; k < last; ++k) {
            const QRect& r = pieces[k].second;
            YuvToBgra(planes, matrix, r.x(), r.y(), r.width(), r.height(), at(r, top), stride,
                      before, r.width() * 4);
            before += size_t(r.width()) * 4 * size_t(r.height());
        }

        QImage image(bits, w, rows, stride, QImage::Format_RGB32);
        if (banded) {
            control_.hookRows(image, t, top, h);
        } else {
            control_.hook(image, t);
        }
        takeHookPicture(image, bits, w, rows, stride);

        before = s.regionBefore.data();
        for (size_t k = first; k < last; ++k) {
            const QRect& r = pieces[k].second;
            BgraToYuvChanged(planes, matrix, r.x(), r.y(), r.width(), r.height(), at(r, top),
                             stride, before, r.width() * 4);
            before += size_t(r.width()) * 4 * size_t(r.height());
        }
        first = last;
    }
    return true;
}

bool Job::keepOneSize(OutStream& s, AVFrame* frame) {
    const int w = frame->width, h = frame->height;
    bool changed = false;
    if (!s.oneSize.keep(frame, &changed)) {
        return fail(QString("The video changes its picture to %1 x %2 midway, and it cannot be "
                            "converted to the %3 x %4 of its start")
                        .arg(w)
                        .arg(h)
                        .arg(s.oneSize.width())
                        .arg(s.oneSize.height()));
    }
    // A recording joined from parts may change its size at every part: the first few are
    // named, not every one.
    constexpr int kNamedChanges = 8;
    if (!changed || !control_.note || s.sizeNotes > kNamedChanges) return true;
    const double at =
        frame->pts == AV_NOPTS_VALUE ? 0.0 : double(frame->pts) * av_q2d(s.ist->time_base);
    const QString when = QString::number(std::max(0.0, at), 'f', 2);
    if (++s.sizeNotes > kNamedChanges) {
        control_.note(QString("the video changes its picture size again at %1 s; later changes "
                              "are not named")
                          .arg(when));
    } else if (w == s.oneSize.width() && h == s.oneSize.height()) {
        control_.note(
            QString("the video's picture is %1 x %2 again from %3 s").arg(w).arg(h).arg(when));
    } else {
        control_.note(QString("the video's picture changes from %1 x %2 to %3 x %4 at %5 s: "
                              "scaled into %1 x %2 keeping its shape, with black around it")
                          .arg(s.oneSize.width())
                          .arg(s.oneSize.height())
                          .arg(w)
                          .arg(h)
                          .arg(when));
    }
    return true;
}

// The two ways differ in the pixels the hook leaves alone (a whole frame goes through RGB and
// back), so every piece of a video converted in pieces goes the way its first frame chose.
bool Job::decideHookWay(OutStream& s, bool cut) {
    const auto way = cut ? OutStream::HookWay::Regions : OutStream::HookWay::WholeFrames;
    if (part_.kind != JobPart::Piece || !part_.drawWay) {
        s.hookWay = way;
        return true;
    }
    PieceDrawWay& shared = *part_.drawWay;
    std::unique_lock lock(shared.lock);
    if (part_.first) {
        shared.way = int(way);
        shared.decided.notify_all();
    } else {
        // The first piece decides on its first frame, or gives up (a failure, a stop).
        shared.decided.wait(lock, [&] { return shared.way >= 0; });
    }
    s.hookWay = OutStream::HookWay(shared.way);
    return s.hookWay != OutStream::HookWay::Undecided || fail("The first piece ended early");
}

bool Job::hookFrame(OutStream& s, FramePtr& frame) {
    const int w = frame->width, h = frame->height;
    if (control_.hookRegion && s.hookWay != OutStream::HookWay::WholeFrames) {
        const int64_t t = av_rescale_q(frame->pts, s.ist->time_base, AV_TIME_BASE_Q);
        const QRegion region = control_.hookRegion(w, h, t) & QRect(0, 0, w, h);
        if (s.hookWay == OutStream::HookWay::Undecided) {
            // A hook that changes whole frames from the start (the effects) is cheaper on the
            // threaded whole-frame way; so is a source a region cannot be cut from.
            int cw = 0, ch = 0;
            const bool cut = regionFormat(frame->format, cw, ch) && region != QRegion(0, 0, w, h);
            if (!decideHookWay(s, cut)) return false;
        }
        if (s.hookWay == OutStream::HookWay::Regions) {
            if (region.isEmpty()) return true;
            return hookRegion(s, frame, region);
        }
    }
    if (!s.toRgb) s.toRgb = std::make_unique<RgbConverter>(SWS_BICUBIC, inputThreads(s.inFile));
    if (!s.rgbPool || w != s.rgbW || h != s.rgbH) {
        av_buffer_pool_uninit(&s.rgbPool);
        s.rgbW = w;
        s.rgbH = h;
        s.rgbPool = av_buffer_pool_init(size_t(w) * 4 * size_t(h) + 64, nullptr);
    }
    FramePtr rgb(av_frame_alloc());
    rgb->buf[0] = av_buffer_pool_get(s.rgbPool);
    if (!rgb->buf[0]) return fail("Out of memory");
    rgb->data[0] = rgb->buf[0]->data;
    rgb->linesize[0] = w * 4;
    rgb->width = w;
    rgb->height = h;
    rgb->format = AV_PIX_FMT_BGRA;
    ClearLibraryError();
    const int ret = s.toRgb->convert(frame.get(), rgb.get());
    if (ret < 0) return fail(QString("Cannot convert a video frame: %1").arg(errText(ret)));
    av_frame_copy_props(rgb.get(), frame.get());
    // RGB from here on: the filters write it as the output's colour.
    rgb->colorspace = AVCOL_SPC_RGB;
    rgb->color_range = AVCOL_RANGE_UNSPECIFIED;

    // The frame goes to the hook in place: the hook draws straight into the stream's buffer.
    QImage image(rgb->data[0], w, h, rgb->linesize[0], QImage::Format_RGB32);
    const int64_t t = av_rescale_q(frame->pts, s.ist->time_base, AV_TIME_BASE_Q);
    control_.hook(image, t);
    takeHookPicture(image, rgb->data[0], w, h, rgb->linesize[0]);
    frame = std::move(rgb);
    return true;
}

bool Job::readerSend(int os, AVPacket* pkt) {
    OutStream& s = *streams_[size_t(os)];
    if (s.readerDone) return true;
    InputFile& in = inputs_[size_t(s.inFile)];
    const int64_t offset = av_rescale_q(in.startUs, AV_TIME_BASE_Q, s.ist->time_base);
    if (s.copy) {
        if (!pkt) return endOfStream(s, os);
        PacketPtr p(s.subtitles ? s.subtitles->convert(pkt) : av_packet_clone(pkt));
        if (!p) return true;
        if (p->pts != AV_NOPTS_VALUE) p->pts -= offset;
        if (p->dts != AV_NOPTS_VALUE) p->dts -= offset;
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t tsUs = av_rescale_q(ts, s.ist->time_base, AV_TIME_BASE_Q);
            if (pastEnd(tsUs)) return endOfStream(s, os);
            const int64_t length =
                p->duration > 0 ? av_rescale_q(p->duration, s.ist->time_base, AV_TIME_BASE_Q) : 0;
            s.readEndUs = std::max(s.readEndUs, tsUs + length);
        }
        return queue_.push(Item{os, nullptr, std::move(p), false}, halt_);
    }
    int ret = avcodec_send_packet(s.dec, pkt);
    if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) {
        // A damaged packet costs a frame, not the task.
        return true;
    }
    while (!halt_) {
        FramePtr frame(av_frame_alloc());
        ret = avcodec_receive_frame(s.dec, frame.get());
        if (ret == AVERROR(EAGAIN)) return true;
        if (ret == AVERROR_EOF) break;
        if (ret < 0) return true;
        int64_t pts = frame->best_effort_timestamp;
        if (s.type == AVMEDIA_TYPE_AUDIO) {
            // Some containers (MP3 in AVI, for one) stamp several audio frames alike; the
            // samples are contiguous, so an early or missing stamp continues the last frame.
            if (pts == AV_NOPTS_VALUE ||
                (s.nextAudioPts != AV_NOPTS_VALUE && pts < s.nextAudioPts)) {
                pts = s.nextAudioPts;
            }
            if (pts == AV_NOPTS_VALUE) pts = offset;
            s.nextAudioPts =
                pts + av_rescale_q(frame->nb_samples, {1, frame->sample_rate}, s.ist->time_base);
        }
        if (pts == AV_NOPTS_VALUE) continue;
        frame->pts = pts - offset;
        const int64_t startUs = av_rescale_q(frame->pts, s.ist->time_base, AV_TIME_BASE_Q);
        if (pastEnd(startUs)) {
            s.readerDone = true;
            break;
        }
        if (part_.kind == JobPart::Piece && !piecePassesFrame(s, startUs)) {
            if (s.readerDone) break;
            continue;
        }
        int64_t length = 0;
        if (s.type == AVMEDIA_TYPE_AUDIO) {
            length = av_rescale_q(frame->nb_samples, {1, frame->sample_rate}, AV_TIME_BASE_Q);
        } else if (frame->pkt_duration > 0) {
            length = av_rescale_q(frame->pkt_duration, s.ist->time_base, AV_TIME_BASE_Q);
        } else if (s.dec->framerate.num > 0 && s.dec->framerate.den > 0) {
            length = av_rescale_q(1, av_inv_q(s.dec->framerate), AV_TIME_BASE_Q);
        }
        s.readEndUs = std::max(s.readEndUs, startUs + length);
        if (s.type == AVMEDIA_TYPE_VIDEO && !s.colourRead) s.decodedColour = ColourOf(frame.get());
        if (!s.upright.turn(frame.get())) {
            return fail(s.upright.toneMaps() ? "Cannot tone-map the HDR video pictures to SDR"
                                             : "Cannot turn the video pictures upright");
        }
        if (s.type == AVMEDIA_TYPE_VIDEO) {
            if (!keepOneSize(s, frame.get())) return false;
            // Every filter and conversion after this reads the colour the one rule gave.
            const PictureColour colour = ColourOf(frame.get());
            TagFrame(frame.get(), colour);
            if (!s.colourRead) {
                s.readColour = colour;
                s.colourRead = true;
            }
        }
        if (s.hook && !hookFrame(s, frame)) return false;
        if (!queue_.push(Item{os, std::move(frame), nullptr, false}, halt_)) return false;
    }
    if (!pkt || s.readerDone) return endOfStream(s, os);
    return true;
}

bool Job::endOfStream(OutStream& s, int os) {
    s.readerDone = true;
    // -shortest: the first stream to end ends the others where it ends; they are read up to
    // there and a frame across it is cut on the writing side.
    if (spec_.options.shortest && shortestEndUs_ < 0) shortestEndUs_ = s.readEndUs;
    return queue_.push(Item{os, nullptr, nullptr, true}, halt_);
}

// Recorders and joined broadcasts start each part's clock again (MPEG-TS parts put one after
// the other): its time stamps go back at the join. Like the ffmpeg tool, for the formats that
// may do so, everything read after such a jump goes on from where the stream had got to, so
// no frame of a later part falls behind the ones already written and gets dropped.
void Job::continueRestartedClock(InputFile& in, AVPacket* pkt) {
    if (!(in.ctx->iformat->flags & AVFMT_TS_DISCONT) || pkt->dts == AV_NOPTS_VALUE) return;
    const size_t k = size_t(pkt->stream_index);
    const AVStream* st = in.ctx->streams[k];
    const AVMediaType type = st->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) return;
    const AVRational tb = st->time_base;
    int64_t shift = av_rescale_q(in.restartUs, AV_TIME_BASE_Q, tb);
    int64_t dtsUs = av_rescale_q(pkt->dts + shift, tb, AV_TIME_BASE_Q);
    // A tenth of a second back is a restart, not a stream's own jitter.
    constexpr int64_t kBackUs = 100000;
    if (in.lastDtsUs[k] != AV_NOPTS_VALUE && dtsUs + kBackUs < in.lastDtsUs[k]) {
        in.restartUs += in.nextDtsUs[k] - dtsUs;
        shift = av_rescale_q(in.restartUs, AV_TIME_BASE_Q, tb);
        dtsUs = av_rescale_q(pkt->dts + shift, tb, AV_TIME_BASE_Q);
        if (control_.note) {
            control_.note(
                QString("the time stamps of %1 start again at %2 s: the part from "
                        "there follows on from the part before")
                    .arg(QFileInfo(in.ctx->url).fileName())
                    .arg(double(std::max<int64_t>(0, dtsUs - in.startUs)) / 1e6, 0, 'f', 2));
        }
    }
    pkt->dts += shift;
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift;
    int64_t lengthUs = pkt->duration > 0 ? av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q) : 0;
    if (lengthUs == 0 && type == AVMEDIA_TYPE_VIDEO && st->avg_frame_rate.num > 0)
        lengthUs = av_rescale_q(1, av_inv_q(st->avg_frame_rate), AV_TIME_BASE_Q);
    in.lastDtsUs[k] = dtsUs;
    in.nextDtsUs[k] = dtsUs + lengthUs;
}

void Job::closeGaps(InputFile& in, AVStream* st, AVPacket* pkt) {
    const AVRational tb = st->time_base;
    if (pkt->stream_index == in.gapStream) {
        if (pkt->pts == AV_NOPTS_VALUE && pkt->dts == AV_NOPTS_VALUE) return;
        const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        const AVRational rate = av_guess_frame_rate(in.ctx, st, nullptr);
        const int64_t frameUs =
            rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : 0;
        int64_t length =
            pkt->duration > 0 ? av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q) : frameUs;
        // MP4 keeps a gap as the length of the picture before it: that picture is one frame.
        if (length > kClosedGapUs) {
            length = frameUs;
            pkt->duration = av_rescale_q(frameUs, AV_TIME_BASE_Q, tb);
        }
        const int64_t before = in.gaps.end();
        const int64_t jumped = in.gaps.feed(av_rescale_q(pts, tb, AV_TIME_BASE_Q),
                                            av_rescale_q(dts, tb, AV_TIME_BASE_Q), length);
        if (jumped > 0 && control_.note) {
            control_.note(
                QString("the pictures' time stamps jump %1 s ahead after %2 s, with "
                        "nothing in between: the gap is closed up")
                    .arg(double(jumped) / 1e6, 0, 'f', 3)
                    .arg(double(std::max<int64_t>(0, before - in.startUs)) / 1e6, 0, 'f', 3));
        }
    }
    if (!in.gaps.anyGap()) return;
    auto map = [&](int64_t& t) {
        if (t == AV_NOPTS_VALUE) return;
        const int64_t us = av_rescale_q(t, tb, AV_TIME_BASE_Q);
        t -= av_rescale_q(us - in.gaps.map(us), AV_TIME_BASE_Q, tb);
    };
    map(pkt->pts);
    map(pkt->dts);
}

void Job::readerLoop() {
    PacketPtr pkt(av_packet_alloc());
    for (;;) {
        // Paused: hold here, but a failure on the writing side still ends the task.
        if (control_.paused && control_.paused->load() && control_.pauseWake) {
            std::unique_lock lock(*control_.pauseLock);
            control_.pauseWake->wait(lock, [this] { return !control_.paused->load() || halt_; });
        }
        if (halt_) break;
        bool anyWanted = false;
        for (auto& s : streams_) anyWanted = anyWanted || !s->readerDone;
        if (!anyWanted) break;
        // Read from the input that is furthest behind, so the outputs stay interleaved.
        InputFile* next = nullptr;
        int nextIndex = -1;
        for (size_t i = 0; i < inputs_.size(); ++i) {
            InputFile& in = inputs_[i];
            if (in.eof) continue;
            bool wanted = false;
            for (int os : in.streamToOut)
                wanted = wanted || (os >= 0 && !streams_[size_t(os)]->readerDone);
            if (!wanted) continue;
            if (!next || in.lastUs < next->lastUs) {
                next = &in;
                nextIndex = int(i);
            }
        }
        if (pieceStream_ >= 0 && !streams_[size_t(pieceStream_)]->readerDone &&
            (!next || pieceLastUs_ <= next->lastUs)) {
            if (!readPiecePacket()) return;
            continue;
        }
        if (!next) break;
        const int ret = av_read_frame(next->ctx, pkt.get());
        if (ret < 0) {
            // The end of the input, or a read error that ends it early.
            next->eof = true;
            for (int os : next->streamToOut) {
                if (os >= 0 && !readerSend(os, nullptr)) return;
            }
            continue;
        }
        const int os = pkt->stream_index < int(next->streamToOut.size())
                           ? next->streamToOut[size_t(pkt->stream_index)]
                           : -1;
        if (os >= 0) {
            AVStream* st = next->ctx->streams[pkt->stream_index];
            continueRestartedClock(*next, pkt.get());
            if (next->gapStream >= 0) closeGaps(*next, st, pkt.get());
            const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            if (ts != AV_NOPTS_VALUE)
                next->lastUs = av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q);
            if (!readerSend(os, pkt.get())) {
                av_packet_unref(pkt.get());
                return;
            }
        }
        av_packet_unref(pkt.get());
        (void)nextIndex;
    }
    // Streams cut short by a stop or by every output being complete still need their end.
    for (size_t os = 0; os < streams_.size() && !halt_; ++os) {
        if (!streams_[os]->readerDone) {
            streams_[os]->readerDone = true;
            if (!queue_.push(Item{int(os), nullptr, nullptr, true}, halt_)) break;
        }
    }
}

// ---- writing thread --------------------------------------------------------------------

// 8-bit 4:2:0: what phones, TVs and browsers play.
static bool isPlainFormat(int format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    return d && d->nb_components == 3 && d->comp[0].depth == 8 && d->log2_chroma_w == 1 &&
           d->log2_chroma_h == 1 &&
           !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL |
                         AV_PIX_FMT_FLAG_ALPHA));
}

QString Job::outputPixelFormats(const OutStream& s, int frameFormat) const {
    const ParsedOptions& o = spec_.options;
    if (o.pixelFormat >= 0) return av_get_pix_fmt_name(AVPixelFormat(o.pixelFormat));
    // The user's own filters that choose a format have the last word.
    if (o.videoFilters.contains(QLatin1String("format"))) return {};
    if (!s.codec->pix_fmts) return {};
    // Painted frames arrive as RGB: left to itself, the negotiation would pick the encoder's
    // closest match (4:4:4 for H.264: slower, and many players refuse it). A lossy encoder
    // gets 8-bit 4:2:0, the source's own format when it is that; a lossless one keeps the
    // source's format wherever it takes it, as nothing may be lost on the way.
    const AVCodecDescriptor* desc = avcodec_descriptor_get(s.codec->id);
    const bool lossless =
        desc && (desc->props & AV_CODEC_PROP_LOSSLESS) && !(desc->props & AV_CODEC_PROP_LOSSY);
    const int source = s.dec->pix_fmt >= 0 ? int(s.dec->pix_fmt) : frameFormat;
    QStringList all, plain;
    for (const AVPixelFormat* p = s.codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        const char* name = av_get_pix_fmt_name(*p);
        if (!name) continue;
        if (*p == source && (lossless || isPlainFormat(source))) return name;
        all << name;
        if (isPlainFormat(*p)) plain << name;
    }
    return !lossless && !plain.isEmpty() ? plain.first() : all.join('|');
}

// The nearest of `allowed` to `rate` (the higher of two as near); `rate` when any goes.
static int nearestRate(const std::vector<int>& allowed, int rate) {
    int best = rate;
    int64_t bestGap = INT64_MAX;
    for (int r : allowed) {
        const int64_t gap = std::llabs(int64_t(r) - rate);
        if (gap < bestGap || (gap == bestGap && r > best)) {
            best = r;
            bestGap = gap;
        }
    }
    return best;
}

std::vector<int> Job::soundRatesTaken(const OutStream& s, QString& who) const {
    // Flash keeps the rate of MP3 and PCM sound in two bits (AAC carries its own).
    const std::string_view muxer = oc_->oformat->name;
    const AVCodecID id = s.codec->id;
    if ((muxer == "swf" || muxer == "flv") && id != AV_CODEC_ID_AAC && id != AV_CODEC_ID_SPEEX &&
        id != AV_CODEC_ID_NELLYMOSER) {
        who = QString("the %1 format").arg(oc_->oformat->name);
        return {44100, 22050, 11025};
    }
    std::vector<int> rates;
    if (s.codec->supported_samplerates) {
        for (const int* r = s.codec->supported_samplerates; *r; ++r) rates.push_back(*r);
    }
    who = QString("the %1 encoder").arg(s.codec->name);
    return rates;
}

bool Job::configureGraph(OutStream& s, const AVFrame* frame) {
    const ParsedOptions& o = spec_.options;
    s.graph = avfilter_graph_alloc();
    if (!s.graph) return fail("Out of memory");
    QString args, chain;
    const QString limit =
        o.durationUs >= 0 ? QString::number(double(o.durationUs) / 1e6, 'f', 6) : QString();
    if (s.type == AVMEDIA_TYPE_VIDEO) {
        const int w = frame ? frame->width : s.dec->width;
        const int h = frame ? frame->height : s.dec->height;
        const int fmt = frame ? frame->format : s.dec->pix_fmt;
        AVRational sar = frame ? frame->sample_aspect_ratio : s.dec->sample_aspect_ratio;
        if (sar.num <= 0 || sar.den <= 0) sar = {0, 1};
        if (w <= 0 || h <= 0 || fmt < 0) {
            return fail(QString("No video frame could be decoded from %1")
                            .arg(spec_.inputs[size_t(s.inFile)].file));
        }
        AVRational rate = av_guess_frame_rate(inputs_[size_t(s.inFile)].ctx, s.ist, nullptr);
        if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 1000) rate = {25, 1};
        // A rate written as a rounded decimal ("29.97" for 30000/1001) means the source's own:
        // taken as written, it would drop a frame every few hours.
        if (o.frameRate.num > 0 && std::fabs(av_q2d(o.frameRate) / av_q2d(rate) - 1) > 1e-4)
            rate = o.frameRate;
        if (s.codec->supported_framerates) {
            rate = s.codec->supported_framerates[av_find_nearest_q_idx(
                rate, s.codec->supported_framerates)];
        }
        const AVRational asked = rate;
        CarriedFrameRate(RateLimitOf(s.codec->name), rate.num, rate.den);
        if (av_cmp_q(rate, asked) != 0 && control_.note) {
            control_.note(QString("the %1 encoder cannot carry %2 frames a second: %3 instead")
                              .arg(s.codec->name)
                              .arg(av_q2d(asked), 0, 'g', 5)
                              .arg(av_q2d(rate), 0, 'g', 5));
        }
        args = QString("video_size=%1x%2:pix_fmt=%3:time_base=%4:pixel_aspect=%5:frame_rate=%6")
                   .arg(w)
                   .arg(h)
                   .arg(fmt)
                   .arg(rationalText(s.ist->time_base), rationalText(sar), rationalText(rate));
        QStringList parts;
        if (!o.videoFilters.isEmpty()) parts << o.videoFilters;
        const bool sized = o.width > 0 && o.height > 0;
        chooseColour(s, sized ? o.width : w, sized ? o.height : h);
        if (sized) {
            parts << QString("scale=%1:%2:%3").arg(o.width).arg(o.height).arg(s.scaleColour);
        } else if (convertsColour(s, fmt)) {
            parts << "scale=" + s.scaleColour;
        }
        if (!limit.isEmpty()) parts << "trim=end=" + limit;
        parts << "fps=" + rationalText(rate);
        const QString pixelFormats = outputPixelFormats(s, fmt);
        if (!pixelFormats.isEmpty()) parts << "format=pix_fmts=" + pixelFormats;
        chain = parts.join(',');
        if (!buildGraph(s, args, chain)) return false;
        // A picture whose colour is stored for blocks of 2 x 2 pixels (4:2:0) must come in
        // whole blocks: an odd size is padded by a black column or row, which loses nothing.
        // Some encoders take fewer sizes still (whole macroblocks, a most, a list): the
        // picture is scaled down to fit and padded to what they take.
        const int outW = av_buffersink_get_w(s.sink), outH = av_buffersink_get_h(s.sink);
        const AVPixelFormat outFmt = AVPixelFormat(av_buffersink_get_format(s.sink));
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(outFmt);
        if (d && !(d->flags & AV_PIX_FMT_FLAG_HWACCEL)) {
            const int stepW = 1 << d->log2_chroma_w, stepH = 1 << d->log2_chroma_h;
            const EncoderSize size = SizeForEncoder(s.codec, outW, outH, stepW, stepH);
            if (size.changes(outW, outH)) {
                QStringList fit;
                if (size.scaledW != outW || size.scaledH != outH)
                    fit << QString("scale=%1:%2").arg(size.scaledW).arg(size.scaledH);
                fit << QString("pad=%1:%2:(ow-iw)/2:(oh-ih)/2").arg(size.paddedW).arg(size.paddedH);
                if (pixelFormats.isEmpty()) {
                    parts << fit;
                } else {
                    for (const QString& f : fit) parts.insert(parts.size() - 1, f);
                }
                avfilter_graph_free(&s.graph);
                s.src = s.sink = nullptr;
                s.graph = avfilter_graph_alloc();
                if (!s.graph) return fail("Out of memory");
                if (!buildGraph(s, args, parts.join(','))) return false;
                if (control_.note && size.takes.isEmpty()) {
                    control_.note(QString("the picture is %1 x %2, but %3 pictures for the %4 "
                                          "encoder come in whole blocks of %5 x %6 pixels: "
                                          "padded to %7 x %8 with black")
                                      .arg(outW)
                                      .arg(outH)
                                      .arg(av_get_pix_fmt_name(outFmt), s.codec->name)
                                      .arg(stepW)
                                      .arg(stepH)
                                      .arg(size.paddedW)
                                      .arg(size.paddedH));
                } else if (control_.note) {
                    const QString scaled = size.scaledW != outW || size.scaledH != outH
                                               ? QString("scaled to %1 x %2 keeping its shape and ")
                                                     .arg(size.scaledW)
                                                     .arg(size.scaledH)
                                               : QString();
                    control_.note(QString("the %1 encoder takes %2: the %3 x %4 picture is %5"
                                          "padded to %6 x %7 with black")
                                      .arg(s.codec->name, size.takes)
                                      .arg(outW)
                                      .arg(outH)
                                      .arg(scaled)
                                      .arg(size.paddedW)
                                      .arg(size.paddedH));
                }
            }
        }
        return openEncoder(s);
    } else {
        const int rate = frame ? frame->sample_rate : s.dec->sample_rate;
        const int fmt = frame ? frame->format : s.dec->sample_fmt;
        AVChannelLayout layout{};
        av_channel_layout_copy(&layout, frame ? &frame->ch_layout : &s.dec->ch_layout);
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = layout.nb_channels;
            av_channel_layout_uninit(&layout);
            av_channel_layout_default(&layout, n);
        }
        if (rate <= 0 || fmt < 0 || layout.nb_channels <= 0) {
            av_channel_layout_uninit(&layout);
            return fail(QString("No audio could be decoded from %1")
                            .arg(spec_.inputs[size_t(s.inFile)].file));
        }
        char name[128] = {0};
        av_channel_layout_describe(&layout, name, sizeof name);
        args = QString("time_base=%1:sample_rate=%2:sample_fmt=%3:channel_layout=%4")
                   .arg(rationalText(s.ist->time_base))
                   .arg(rate)
                   .arg(av_get_sample_fmt_name(AVSampleFormat(fmt)), name);
        QStringList parts;
        if (o.volume >= 0 && o.volume != 256) {
            parts << QString("volume=%1").arg(double(o.volume) / 256.0, 0, 'f', 6);
        }
        if (!limit.isEmpty()) parts << "atrim=end=" + limit;
        QStringList fmtParts;
        if (s.codec->sample_fmts) {
            QStringList names;
            for (const AVSampleFormat* p = s.codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
                names << av_get_sample_fmt_name(*p);
            fmtParts << "sample_fmts=" + names.join('|');
        }
        if (o.sampleRate > 0) {
            fmtParts << QString("sample_rates=%1").arg(o.sampleRate);
        } else {
            // Unasked, the sound keeps its rate where the encoder and the container take it;
            // elsewhere it is resampled to the nearest rate they take, and that is said.
            QString who;
            const std::vector<int> allowed = soundRatesTaken(s, who);
            const int taken = nearestRate(allowed, rate);
            if (taken != rate) {
                fmtParts << QString("sample_rates=%1").arg(taken);
                if (control_.note) {
                    QStringList list;
                    for (int r : allowed) list << QString::number(r);
                    control_.note(
                        QString("%1 takes sound only at %2 Hz: resampled from %3 to %4 Hz")
                            .arg(who, list.join(", "))
                            .arg(rate)
                            .arg(taken));
                }
            }
        }
        if (o.channels > 0) {
            AVChannelLayout want;
            av_channel_layout_default(&want, o.channels);
            char wantName[128] = {0};
            av_channel_layout_describe(&want, wantName, sizeof wantName);
            fmtParts << QString("channel_layouts=%1").arg(wantName);
        } else if (s.codec->ch_layouts) {
            QStringList names;
            for (const AVChannelLayout* l = s.codec->ch_layouts; l->nb_channels; ++l) {
                char n[128] = {0};
                av_channel_layout_describe(l, n, sizeof n);
                names << n;
            }
            fmtParts << "channel_layouts=" + names.join('|');
        }
        if (!fmtParts.isEmpty()) parts << "aformat=" + fmtParts.join(':');
        chain = parts.isEmpty() ? QString("anull") : parts.join(',');
        av_channel_layout_uninit(&layout);
    }
    if (!buildGraph(s, args, chain)) return false;
    return openEncoder(s);
}

// Codecs whose pictures carry their colour tags, and containers that carry them for any codec.
static bool holdsColourTags(const AVOutputFormat* container, AVCodecID codec) {
    switch (codec) {
        case AV_CODEC_ID_H264:
        case AV_CODEC_ID_HEVC:
        case AV_CODEC_ID_MPEG2VIDEO:
        case AV_CODEC_ID_VP9:
        case AV_CODEC_ID_AV1:
            return true;
        default:
            break;
    }
    for (const char* name : {"matroska", "webm", "mov", "mp4"}) {
        if (std::strcmp(container->name, name) == 0) return true;
    }
    return false;
}

void Job::chooseColour(OutStream& s, int width, int height) {
    const bool tagged = holdsColourTags(oc_->oformat, s.codec->id);
    s.writtenColour = OutputColour(s.readColour, width, height, tagged);
    s.scaleColour = ScaleColourOptions(s.writtenColour);
    // A video converted in pieces is read alike by each: the first one tells.
    if (!control_.note || !s.colourRead || (part_.kind == JobPart::Piece && !part_.first)) return;
    QString text = QStringLiteral("colours read as ") + DescribeColour(s.decodedColour);
    const QString hdr = HdrName(s.decodedColour.transfer);
    if (!hdr.isEmpty() && !IsHdr(s.readColour.transfer))
        text += QStringLiteral(", tone-mapped from ") + hdr + QStringLiteral(" to SDR");
    text += QStringLiteral("; written as ") + DescribeColour(s.writtenColour);
    if (!tagged)
        text += QStringLiteral(
            " (the output holds no colour tags: as players take an untagged "
            "picture of its size)");
    control_.note(text);
}

bool Job::convertsColour(const OutStream& s, int frameFormat) const {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frameFormat));
    // RGB frames are converted anyway, by the scaler the filters put in with the output's
    // colour.
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB)) return false;
    const LumaWeights a = WeightsOf(s.readColour.matrix), b = WeightsOf(s.writtenColour.matrix);
    return a.kr != b.kr || a.kb != b.kb || s.readColour.range != s.writtenColour.range;
}

bool Job::buildGraph(OutStream& s, const QString& args, const QString& chain) {
    const bool video = s.type == AVMEDIA_TYPE_VIDEO;
    ClearLibraryError();
    // Format conversions the filters add on their own write the output's colour too.
    if (video && !s.scaleColour.isEmpty()) {
        av_freep(&s.graph->scale_sws_opts);
        s.graph->scale_sws_opts = av_strdup(s.scaleColour.toUtf8().constData());
    }
    int ret =
        avfilter_graph_create_filter(&s.src, avfilter_get_by_name(video ? "buffer" : "abuffer"),
                                     "in", args.toUtf8().constData(), nullptr, s.graph);
    if (ret >= 0) {
        ret = avfilter_graph_create_filter(
            &s.sink, avfilter_get_by_name(video ? "buffersink" : "abuffersink"), "out", nullptr,
            nullptr, s.graph);
    }
    if (ret < 0) return fail(QString("Cannot set up the filters: %1").arg(errText(ret)));
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = s.src;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    ret = avfilter_graph_parse_ptr(s.graph, chain.toUtf8().constData(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (ret >= 0) ret = avfilter_graph_config(s.graph, nullptr);
    if (ret < 0) {
        return fail(QString("Invalid video filters \"%1\": %2").arg(chain, errText(ret)));
    }
    return true;
}

// x264 keeps every picture it holds with its half-pel planes and quarter-size copies, about
// four times the picture, and by default holds some fifty: its look-ahead, B-frames and a
// picture per thread. Past 1080p that grows into gigabytes, so there the pictures it holds are
// bounded. Up to about 4K, at most eight frame threads (x264 takes one and a half a core) and a
// short look-ahead are enough: each thread still codes whole pictures, so a thread slowed by
// other work on the machine holds up only its own picture (sliced threads make every slice of
// a frame wait for the slowest thread).
// Larger pictures share each picture between the threads in slices, and beyond that they are
// coded from one reference without B-frames or half-pel search.
static void limitEncoderMemory(AVCodecContext* e, const AVCodec* codec, AVDictionary** opts) {
    if (std::strcmp(codec->name, "libx264") != 0) return;
    const int64_t picture = av_image_get_buffer_size(e->pix_fmt, e->width, e->height, 1);
    if (picture <= int64_t(1920) * 1088 * 3 / 2) return;
    if (picture <= int64_t(4096) * 2304 * 3 / 2) {
        constexpr int kFrameThreads = 8;
        const int asked = e->thread_count > 0 ? e->thread_count : av_cpu_count();
        e->thread_count = std::clamp(asked, 1, kFrameThreads);
        av_dict_set_int(opts, "rc-lookahead", 2, AV_DICT_DONT_OVERWRITE);
        return;
    }
    constexpr int64_t kBudget = int64_t(320) << 20;
    const int64_t held = kBudget / (4 * picture);
    av_dict_set_int(opts, "rc-lookahead", std::clamp<int64_t>(held - 4, 0, 40),
                    AV_DICT_DONT_OVERWRITE);
    // Added to the user's own x264 settings, which are kept.
    const AVDictionaryEntry* own = av_dict_get(*opts, "x264-params", nullptr, 0);
    const QByteArray params =
        own ? QByteArray(own->value) + ":sliced-threads=1" : QByteArray("sliced-threads=1");
    av_dict_set(opts, "x264-params", params.constData(), 0);
    if (held < 4) {
        e->max_b_frames = 0;
        e->refs = 1;
        e->me_subpel_quality = 0;
    }
}

// RealMedia holds no packet over 64 KB, and a RealVideo key picture of a large or busy
// source is more. Unless the user set a buffer, the encoder's rate control gets one that
// keeps every picture below that, coding the odd big picture coarser instead of failing.
void Job::limitPictureBytes(OutStream& s) {
    AVCodecContext* e = s.enc;
    if (s.codec->id != AV_CODEC_ID_RV10 && s.codec->id != AV_CODEC_ID_RV20) return;
    if (std::strcmp(oc_->oformat->name, "rm") != 0 || e->rc_buffer_size > 0) return;
    constexpr int kPictureBits = 60 * 1024 * 8;
    const double perPicture =
        e->framerate.num > 0 && e->bit_rate > 0 ? double(e->bit_rate) / av_q2d(e->framerate) : 0.0;
    // A rate that needs more than that for every picture cannot be held to it.
    if (perPicture > kPictureBits) return;
    e->rc_buffer_size = kPictureBits;
    if (e->rc_max_rate <= 0) e->rc_max_rate = 20 * 1000 * 1000;
}

bool Job::openEncoder(OutStream& s) {
    const ParsedOptions& o = spec_.options;
    s.enc = avcodec_alloc_context3(s.codec);
    if (!s.enc) return fail("Out of memory");
    AVCodecContext* e = s.enc;
    if (s.type == AVMEDIA_TYPE_VIDEO) {
        e->width = av_buffersink_get_w(s.sink);
        e->height = av_buffersink_get_h(s.sink);
        e->pix_fmt = AVPixelFormat(av_buffersink_get_format(s.sink));
        e->framerate = av_buffersink_get_frame_rate(s.sink);
        e->time_base = av_inv_q(e->framerate);
        e->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(s.sink);
        if (o.aspect.num > 0) e->sample_aspect_ratio = av_mul_q(o.aspect, {e->height, e->width});
        if (o.videoBitrate >= 0) e->bit_rate = o.videoBitrate;
        if (o.qscale >= 0) {
            e->flags |= AV_CODEC_FLAG_QSCALE;
            e->global_quality = int(FF_QP2LAMBDA * o.qscale);
        }
        if (o.gopSize >= 0) e->gop_size = o.gopSize;
        if (o.maxRate >= 0) e->rc_max_rate = o.maxRate;
        if (o.minRate >= 0) e->rc_min_rate = o.minRate;
        if (o.bufferSize >= 0) e->rc_buffer_size = int(o.bufferSize);
        limitPictureBytes(s);
        if (o.videoStrict) e->strict_std_compliance = *o.videoStrict;
        if (!o.videoTag.isEmpty()) {
            const QByteArray t = o.videoTag.toLatin1();
            e->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
        }
        e->colorspace = s.writtenColour.matrix;
        e->color_range = s.writtenColour.range;
        e->color_primaries = s.writtenColour.primaries;
        e->color_trc = s.writtenColour.transfer;
        s.st->sample_aspect_ratio = e->sample_aspect_ratio;
        s.st->avg_frame_rate = e->framerate;
    } else {
        e->sample_fmt = AVSampleFormat(av_buffersink_get_format(s.sink));
        e->sample_rate = av_buffersink_get_sample_rate(s.sink);
        av_buffersink_get_ch_layout(s.sink, &e->ch_layout);
        e->time_base = {1, e->sample_rate};
        if (o.audioBitrate >= 0) e->bit_rate = o.audioBitrate;
        if (o.audioStrict) e->strict_std_compliance = *o.audioStrict;
    }
    e->thread_count = o.threads >= 0 ? o.threads : 0;
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Encoder settings by name (-crf, -preset, -g ...), the later of two for a stream winning.
    AVDictionary* codecOptions = nullptr;
    for (const CodecOption& c : o.codecOptions) {
        if (specMatches(c.spec, s))
            av_dict_set(&codecOptions, c.name.toUtf8().constData(), c.value.toUtf8().constData(),
                        0);
    }
    if (s.type == AVMEDIA_TYPE_VIDEO) limitEncoderMemory(e, s.codec, &codecOptions);
    if (part_.kind == JobPart::Piece && e->bit_rate > 0 &&
        std::strcmp(s.codec->name, "libx264") == 0) {
        // x264's average bit rate starts below the target and comes up to it over a long
        // video: a piece is short, so its rate is held closer to it, and the pieces together
        // keep the asked rate.
        const AVDictionaryEntry* given = av_dict_get(codecOptions, "x264-params", nullptr, 0);
        const QByteArray params =
            (given ? QByteArray(given->value) + ":" : QByteArray()) + "ratetol=0.1";
        av_dict_set(&codecOptions, "x264-params", params.constData(), 0);
    }
    ClearLibraryError();
    const int ret = avcodec_open2(e, s.codec, &codecOptions);
    // What the encoder took is no longer in the dictionary.
    codecOptionUsed_.resize(o.codecOptions.size());
    for (size_t k = 0; k < o.codecOptions.size(); ++k) {
        const CodecOption& c = o.codecOptions[k];
        if (specMatches(c.spec, s) &&
            !av_dict_get(codecOptions, c.name.toUtf8().constData(), nullptr, 0))
            codecOptionUsed_[k] = true;
    }
    av_dict_free(&codecOptions);
    if (ret < 0) {
        return fail(
            QString("The %1 encoder refused its settings (%2)").arg(s.codec->name, errText(ret)));
    }
    if (s.type == AVMEDIA_TYPE_AUDIO &&
        !(s.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && e->frame_size > 0) {
        av_buffersink_set_frame_size(s.sink, unsigned(e->frame_size));
    }
    avcodec_parameters_from_context(s.st->codecpar, e);
    s.st->time_base = e->time_base;
    return writeHeaderIfReady();
}

bool Job::writeHeaderIfReady() {
    if (headerWritten_) return true;
    for (auto& s : streams_) {
        if (!s->copy && !s->enc) return true;
    }
    // An encoder option no stream's encoder took is said, as the tool says it, but not fatal.
    QStringList unused;
    for (size_t k = 0; k < spec_.options.codecOptions.size(); ++k) {
        const QString name = spec_.options.codecOptions[k].name;
        if ((k >= codecOptionUsed_.size() || !codecOptionUsed_[k]) && !unused.contains(name))
            unused << name;
    }
    for (const QString& name : unused) {
        if (control_.note)
            control_.note(
                QString("no encoder of this output takes -%1: it was left out").arg(name));
    }
    if (control_.mayCreateOutput && !control_.mayCreateOutput()) return false;
    if (part_.kind == JobPart::Piece) {
        // A piece writes its packets, for the join, and what its encoder made of the settings.
        pieceFile_ = fopen(part_.file.toUtf8().constData(), "wb");
        if (!pieceFile_) {
            return fail(QString("Cannot create %1: %2").arg(part_.file, errText(AVERROR(errno))));
        }
        const OutStream& s = *streams_.front();
        PieceVideo& v = *part_.video;
        if (avcodec_parameters_copy(v.parameters, s.st->codecpar) < 0) return fail("Out of memory");
        v.timeBase = s.enc->time_base;
        v.frameRate = s.enc->framerate;
        headerWritten_ = true;
        for (auto& p : pending_) {
            if (!writePieceRecord(p.get())) return false;
        }
        pending_.clear();
        return true;
    }
    if (!(oc_->oformat->flags & AVFMT_NOFILE)) {
        ClearLibraryError();
        const int ret = avio_open(&oc_->pb, spec_.output.toUtf8().constData(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            return fail(QString("Cannot create %1: %2").arg(spec_.output, errText(ret)));
        }
    }
    AVDictionary* opts = nullptr;
    if (spec_.options.muxRate > 0) av_dict_set_int(&opts, "muxrate", spec_.options.muxRate, 0);
    if (spec_.options.packetSize > 0)
        av_dict_set_int(&opts, "packetsize", spec_.options.packetSize, 0);
    for (const auto& [key, value] : spec_.options.formatOptions)
        av_dict_set(&opts, key.toUtf8().constData(), value.toUtf8().constData(), 0);
    if (!copyChapters()) return false;
    const int metadataFrom =
        spec_.options.mapMetadata == kAutomatic ? 0 : spec_.options.mapMetadata;
    if (metadataFrom >= 0)
        av_dict_copy(&oc_->metadata, inputs_[size_t(metadataFrom)].ctx->metadata, 0);
    // -metadata entries, in their order; an empty value removes the key.
    for (const MetadataEntry& m : spec_.options.metadata) {
        const QByteArray key = m.key.toUtf8(), value = m.value.toUtf8();
        const char* v = value.isEmpty() ? nullptr : value.constData();
        if (m.global) {
            av_dict_set(&oc_->metadata, key.constData(), v, 0);
            continue;
        }
        for (auto& s : streams_) {
            if (specMatches(m.spec, *s)) av_dict_set(&s->st->metadata, key.constData(), v, 0);
        }
    }
    ClearLibraryError();
    const int ret = avformat_write_header(oc_, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        return fail(QString("Cannot write %1: %2").arg(spec_.output, errText(ret)));
    }
    headerWritten_ = true;
    for (auto& p : pending_) {
        OutStream& s = *streams_[size_t(p->stream_index)];
        av_packet_rescale_ts(p.get(), packetTimeBase(s), s.st->time_base);
        keepDtsIncreasing(s, p.get());
        ClearLibraryError();
        const int r = av_interleaved_write_frame(oc_, p.get());
        if (r < 0) return fail(QString("Cannot write %1: %2").arg(spec_.output, errText(r)));
    }
    pending_.clear();
    return true;
}

// Muxers refuse a decoding time that does not increase; a source with odd stamps must not
// fail the whole task for it, so such a packet is moved just past its predecessor.
static void keepDtsIncreasing(OutStream& s, AVPacket* pkt) {
    if (pkt->dts == AV_NOPTS_VALUE) return;
    if (s.lastMuxDts != AV_NOPTS_VALUE && pkt->dts <= s.lastMuxDts) {
        const int64_t dts = s.lastMuxDts + 1;
        if (pkt->pts != AV_NOPTS_VALUE && pkt->pts < dts) pkt->pts = dts;
        pkt->dts = dts;
    }
    s.lastMuxDts = pkt->dts;
}

bool Job::writePacket(OutStream& s, AVPacket* pkt) {
    const AVRational from = packetTimeBase(s);
    pkt->stream_index = s.st->index;
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
        const int64_t us = av_rescale_q(ts, from, AV_TIME_BASE_Q);
        if (us > doneUs_) doneUs_ = us;
    }
    if (!headerWritten_) {
        pending_.emplace_back(av_packet_clone(pkt));
        return true;
    }
    if (part_.kind == JobPart::Piece) {
        if (!writePieceRecord(pkt)) return false;
        reportProgress(false);
        return true;
    }
    av_packet_rescale_ts(pkt, from, s.st->time_base);
    keepDtsIncreasing(s, pkt);
    ClearLibraryError();
    const int ret = av_interleaved_write_frame(oc_, pkt);
    if (ret < 0) return fail(QString("Cannot write %1: %2").arg(spec_.output, errText(ret)));
    reportProgress(false);
    return true;
}

bool Job::encode(OutStream& s, AVFrame* frame) {
    if (frame) {
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (s.type == AVMEDIA_TYPE_VIDEO) {
            // Two frames may not share a time stamp after rounding to the frame rate.
            if (s.lastVideoPts != AV_NOPTS_VALUE && frame->pts <= s.lastVideoPts) return true;
            s.lastVideoPts = frame->pts;
        }
    }
    ClearLibraryError();
    int ret = avcodec_send_frame(s.enc, frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        return fail(QString("The %1 encoder failed: %2").arg(s.codec->name, errText(ret)));
    }
    PacketPtr pkt(av_packet_alloc());
    for (;;) {
        ret = avcodec_receive_packet(s.enc, pkt.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0)
            return fail(QString("The %1 encoder failed: %2").arg(s.codec->name, errText(ret)));
        pkt->stream_index = s.st->index;
        if (!writePacket(s, pkt.get())) return false;
        av_packet_unref(pkt.get());
    }
}

bool Job::drainSink(OutStream& s) {
    FramePtr out(av_frame_alloc());
    for (;;) {
        const int ret = av_buffersink_get_frame(s.sink, out.get());
        if (ret == AVERROR(EAGAIN)) return true;
        if (ret == AVERROR_EOF) {
            if (!s.graphEof) {
                s.graphEof = true;
                if (!encode(s, nullptr)) return false;
            }
            return true;
        }
        if (ret < 0) return fail(QString("Filtering failed: %1").arg(errText(ret)));
        const AVRational tb = av_buffersink_get_time_base(s.sink);
        if (out->pts != AV_NOPTS_VALUE) out->pts = av_rescale_q(out->pts, tb, s.enc->time_base);
        if (part_.kind == JobPart::Piece && out->pts != AV_NOPTS_VALUE) {
            // The frames about the cuts were made only to get these the same as in one piece:
            // the piece keeps its own.
            const AVRational etb = s.enc->time_base;
            const int64_t first = av_rescale_q(part_.startUs, AV_TIME_BASE_Q, etb);
            const int64_t end =
                part_.endUs >= 0 ? av_rescale_q(part_.endUs, AV_TIME_BASE_Q, etb) : INT64_MAX;
            if (out->pts < first || out->pts >= end) {
                av_frame_unref(out.get());
                continue;
            }
        }
        const bool ok = encode(s, out.get());
        av_frame_unref(out.get());
        if (!ok) return false;
    }
}

bool Job::writerHandle(Item& item) {
    OutStream& s = *streams_[size_t(item.stream)];
    if (s.finished) return true;
    if (s.copy) {
        if (item.eof) {
            s.finished = true;
            return true;
        }
        return writePacket(s, item.packet.get());
    }
    if (!s.graph && !configureGraph(s, item.frame.get())) return false;
    if (item.eof) {
        if (!s.graphEof) {
            // Closing at the end of the last frame, not at its start, keeps that frame
            // through the frame-rate filter.
            const int ret = s.endPts != AV_NOPTS_VALUE
                                ? av_buffersrc_close(s.src, s.endPts, AV_BUFFERSRC_FLAG_PUSH)
                                : av_buffersrc_add_frame(s.src, nullptr);
            if (ret < 0) return fail(QString("Filtering failed: %1").arg(errText(ret)));
            if (!drainSink(s)) return false;
            if (!s.graphEof) {
                s.graphEof = true;
                if (!encode(s, nullptr)) return false;
            }
        }
        s.finished = true;
        return true;
    }
    if (s.graphEof) return true;
    AVFrame* f = item.frame.get();
    const int64_t shortestUs = shortestEndUs_.load();
    if (shortestUs >= 0 && f->pts != AV_NOPTS_VALUE) {
        // Past the end of the shortest stream: dropped, or cut where it ends.
        const int64_t end = av_rescale_q(shortestUs, AV_TIME_BASE_Q, s.ist->time_base);
        if (f->pts >= end) return true;
        if (s.type == AVMEDIA_TYPE_AUDIO && f->sample_rate > 0) {
            const int64_t keep = av_rescale_q(end - f->pts, s.ist->time_base, {1, f->sample_rate});
            if (keep < f->nb_samples) f->nb_samples = int(std::max<int64_t>(1, keep));
        }
    }
    if (f->pts != AV_NOPTS_VALUE) {
        int64_t length = 0;
        if (s.type == AVMEDIA_TYPE_AUDIO) {
            length = av_rescale_q(f->nb_samples, {1, f->sample_rate}, s.ist->time_base);
        } else if (f->pkt_duration > 0) {
            length = f->pkt_duration;
        } else {
            const AVRational rate =
                av_guess_frame_rate(inputs_[size_t(s.inFile)].ctx, s.ist, nullptr);
            if (rate.num > 0 && rate.den > 0)
                length = av_rescale_q(1, av_inv_q(rate), s.ist->time_base);
        }
        s.endPts = std::max(s.endPts == AV_NOPTS_VALUE ? f->pts : s.endPts, f->pts + length);
    }
    ClearLibraryError();
    const int ret = av_buffersrc_add_frame_flags(s.src, f, 0);
    if (ret < 0 && ret != AVERROR_EOF)
        return fail(QString("Filtering failed: %1").arg(errText(ret)));
    return drainSink(s);
}

bool Job::seekPiece() {
    if (part_.kind != JobPart::Piece || part_.feedFromUs <= 0) return true;
    for (auto& sp : streams_) {
        OutStream& s = *sp;
        if (s.type != AVMEDIA_TYPE_VIDEO) continue;
        const InputFile& in = inputs_[size_t(s.inFile)];
        // The key frame at or before the first frame wanted, by the stream's own clock.
        const int64_t ts =
            av_rescale_q(in.startUs + part_.feedFromUs, AV_TIME_BASE_Q, s.ist->time_base);
        const int ret = av_seek_frame(in.ctx, s.ist->index, ts, AVSEEK_FLAG_BACKWARD);
        if (ret < 0) return fail(QString("Cannot seek in %1: %2").arg(in.ctx->url, errText(ret)));
        return true;
    }
    return true;
}

bool Job::piecePassesFrame(OutStream& s, int64_t us) {
    if (s.type != AVMEDIA_TYPE_VIDEO) return true;
    if (part_.feedToUs >= 0 && us >= part_.feedToUs) {
        s.readerDone = true;
        return false;
    }
    return us >= part_.feedFromUs;
}

bool Job::writePieceRecord(const AVPacket* pkt) {
    const PieceRecord r{pkt->pts, pkt->dts, pkt->duration, pkt->flags, pkt->size};
    if (fwrite(&r, sizeof r, 1, pieceFile_) != 1 ||
        (pkt->size > 0 && fwrite(pkt->data, size_t(pkt->size), 1, pieceFile_) != 1)) {
        return fail(QString("Cannot write %1: %2").arg(part_.file, errText(AVERROR(errno))));
    }
    return true;
}

bool Job::readPiecePacket() {
    OutStream& s = *streams_[size_t(pieceStream_)];
    const std::vector<QString>& files = part_.video->files;
    for (;;) {
        if (!pieceFile_) {
            if (pieceIndex_ >= files.size()) return endOfStream(s, pieceStream_);
            pieceFile_ = fopen(files[pieceIndex_].toUtf8().constData(), "rb");
            if (!pieceFile_) {
                return fail(
                    QString("Cannot read %1: %2").arg(files[pieceIndex_], errText(AVERROR(errno))));
            }
        }
        PieceRecord r;
        if (fread(&r, sizeof r, 1, pieceFile_) == 1) {
            if (r.size < 0) return fail(QString("%1 is damaged").arg(files[pieceIndex_]));
            PacketPtr p(av_packet_alloc());
            if (!p || av_new_packet(p.get(), r.size) < 0) return fail("Out of memory");
            if (r.size > 0 && fread(p->data, size_t(r.size), 1, pieceFile_) != 1)
                return fail(QString("%1 is damaged").arg(files[pieceIndex_]));
            p->pts = r.pts;
            p->dts = r.dts;
            p->duration = r.duration;
            p->flags = r.flags;
            const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (ts != AV_NOPTS_VALUE) {
                const int64_t us = av_rescale_q(ts, s.packetTb, AV_TIME_BASE_Q);
                if (pastEnd(us)) return endOfStream(s, pieceStream_);
                const int64_t dtsUs = p->dts != AV_NOPTS_VALUE
                                          ? av_rescale_q(p->dts, s.packetTb, AV_TIME_BASE_Q)
                                          : us;
                pieceLastUs_ = dtsUs;
                const int64_t length =
                    p->duration > 0 ? av_rescale_q(p->duration, s.packetTb, AV_TIME_BASE_Q) : 0;
                s.readEndUs = std::max(s.readEndUs, us + length);
            }
            return queue_.push(Item{pieceStream_, nullptr, std::move(p), false}, halt_);
        }
        if (ferror(pieceFile_)) return fail(QString("Cannot read %1").arg(files[pieceIndex_]));
        fclose(pieceFile_);
        pieceFile_ = nullptr;
        ++pieceIndex_;
    }
}

void Job::reportProgress(bool force) {
    if (!control_.progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastProgress_ < std::chrono::milliseconds(500)) return;
    lastProgress_ = now;
    control_.progress(std::min(doneUs_, totalUs_ > 0 ? totalUs_ : doneUs_), totalUs_);
}

JobResult Job::run(QString* error) {
    auto result = [&](JobResult r) {
        if (error) *error = r == JobResult::Failed ? error_ : QString();
        return r;
    };
    if (!openInputs() || !openOutput() || !selectStreams() || !seekPiece())
        return result(JobResult::Failed);
    lastProgress_ = std::chrono::steady_clock::now();
    reportProgress(true);

    // The writer only starts the file once every encoder is open; stream copies alone open
    // it at once.
    if (!writeHeaderIfReady()) {
        return result(failed_ || !control_.stop->load() ? JobResult::Failed : JobResult::Stopped);
    }

    std::thread reader([this] {
        readerLoop();
        queue_.readerDone();
    });
    // A stop arrives from outside as a flag, set before the encoder wakes `pauseWake` under
    // `pauseLock`; the watcher then wakes both sides. The end of the task wakes it the same way.
    bool watcherDone = false;
    std::thread watcher([&] {
        std::unique_lock lock(*control_.pauseLock);
        control_.pauseWake->wait(lock, [&] { return watcherDone || control_.stop->load(); });
        const bool stopped = !watcherDone;
        lock.unlock();
        if (stopped) {
            halt();
            queue_.wake();
        }
    });
    Item item;
    while (!failed_ && !control_.stop->load()) {
        if (!queue_.pop(item, halt_)) break;
        if (!writerHandle(item)) break;
        item = Item{};
    }
    if (failed_ || control_.stop->load()) {
        halt();
        queue_.close();
    }
    reader.join();
    {
        std::lock_guard lock(*control_.pauseLock);
        watcherDone = true;
    }
    control_.pauseWake->notify_all();
    watcher.join();

    if (!failed_ && !control_.stop->load()) {
        // The reader ended: every stream must have reached its end.
        for (auto& s : streams_) {
            if (!s->finished) {
                fail("The conversion ended early");
                break;
            }
        }
    }
    if (!headerWritten_ && !failed_ && !control_.stop->load()) {
        fail(QString("Nothing could be written to %1").arg(spec_.output));
    }
    if (part_.kind == JobPart::Piece) {
        if (pieceFile_ && fclose(pieceFile_) != 0 && !failed_)
            fail(QString("Cannot write %1: %2").arg(part_.file, errText(AVERROR(errno))));
        pieceFile_ = nullptr;
    } else if (headerWritten_) {
        ClearLibraryError();
        const int ret = av_write_trailer(oc_);
        if (ret < 0 && !failed_ && !control_.stop->load()) {
            fail(QString("Cannot finish %1: %2").arg(spec_.output, errText(ret)));
        }
        if (oc_->pb && !(oc_->oformat->flags & AVFMT_NOFILE)) {
            avio_flush(oc_->pb);
            if (oc_->pb->error < 0 && !failed_ && !control_.stop->load()) {
                fail(QString("Cannot write %1: %2").arg(spec_.output, errText(oc_->pb->error)));
            }
            const int c = avio_closep(&oc_->pb);
            if (c < 0 && !failed_ && !control_.stop->load()) {
                fail(QString("Cannot write %1: %2").arg(spec_.output, errText(c)));
            }
        }
    }
    reportProgress(true);
    if (failed_) return result(JobResult::Failed);
    if (control_.stop->load()) return result(JobResult::Stopped);
    return result(JobResult::Finished);
}

}  // namespace

JobResult RunJob(const JobSpec& description, const JobControl& control, QString* error) {
    return RunJobPart(description, control, JobPart(), error);
}

JobResult RunJobPart(const JobSpec& description, const JobControl& control, const JobPart& part,
                     QString* error) {
    Job job(description, control, part);
    const JobResult r = job.run(error);
    if (part.kind == JobPart::Piece && part.first && part.drawWay) {
        // Pieces still waiting for the first one's way of drawing learn that it has ended.
        std::lock_guard lock(part.drawWay->lock);
        if (part.drawWay->way < 0) part.drawWay->way = 0;
        part.drawWay->decided.notify_all();
    }
    return r;
}

PieceVideo::PieceVideo() : parameters(avcodec_parameters_alloc()) {}
PieceVideo::~PieceVideo() { avcodec_parameters_free(&parameters); }

}  // namespace ffpack

// The pieces of a long video: where to cut, the pieces side by side, the join.
#include "encoder_pieces.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "time_gaps.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
}

namespace ffpack {

namespace {

// A piece shorter than this does not win back its seek, its extra frames about the cuts and
// its encoder's start.
constexpr int64_t kShortestPieceUs = 10'000'000;

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;

// Where the pieces begin and how they are made.
struct Plan {
    std::vector<int64_t> starts;  // the first at 0
    int64_t lengthUs = 0;
    int64_t leadUs = 0;    // source frames given to a piece's filters before and after it
    int64_t frameUs = 0;   // of a source frame
    int threads = 0;       // a piece's encoder
    int inputThreads = 0;  // a piece's decoders
};

QString secondsText(int64_t us) { return QString::number(double(us) / 1e6, 'f', 2); }

const AVCodec* videoEncoder(const AVOutputFormat* of, const JobSpec& spec) {
    const QString& name = spec.options.videoCodec;
    if (name.isEmpty()) {
        const AVCodecID id = av_guess_codec(of, nullptr, spec.output.toUtf8().constData(), nullptr,
                                            AVMEDIA_TYPE_VIDEO);
        return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
    }
    if (const AVCodec* c = avcodec_find_encoder_by_name(name.toUtf8().constData())) return c;
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.toUtf8().constData());
    return d ? avcodec_find_encoder(d->id) : nullptr;
}

// The key frame of `st` nearest to `us` (microseconds from the input's start), from the
// demuxer's index; -1 when it has none there.
int64_t nearestKeyFrame(AVStream* st, int64_t startUs, int64_t us) {
    int64_t best = -1;
    const int n = avformat_index_get_entries_count(st);
    for (int i = 0; i < n; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        if (!e || !(e->flags & AVINDEX_KEYFRAME)) continue;
        const int64_t t = av_rescale_q(e->timestamp, st->time_base, AV_TIME_BASE_Q) - startUs;
        if (best < 0 || std::llabs(t - us) < std::llabs(best - us)) best = t;
    }
    return best;
}

// A video without sound of its own has the gaps in its pictures' time stamps closed up (see
// time_gaps.h). Told from the index, which costs no reading; without one, a gap is assumed.
bool mayHaveGaps(AVStream* st) {
    const int n = avformat_index_get_entries_count(st);
    if (n < 2) return true;
    TimeGapCloser gaps;
    for (int i = 0; i < n; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        if (!e) continue;
        const int64_t t = av_rescale_q(e->timestamp, st->time_base, AV_TIME_BASE_Q);
        if (gaps.feed(t, t, 0) > 0) return true;
    }
    return false;
}

// Whether and how to cut. False with `why` set when the video stays whole for a reason worth
// telling (pieces were asked for, or it was long enough to have been cut).
bool planPieces(const JobSpec& spec, const JobControl& control, Plan& plan, QString& why) {
    const ParsedOptions& o = spec.options;
    if (spec.pieces == 1 || spec.inputs.empty() || o.noVideo || o.videoCodec == "copy")
        return false;
    const bool asked = spec.pieces > 1 || !spec.cuts.empty();
    const int threads = o.threads > 0 ? o.threads : std::max(1, av_cpu_count());
    // Too few threads for two pieces, however long the video: not worth opening it to see.
    if (!asked && PieceCount(threads, 1, 1, INT64_MAX) < 2) return false;
    const JobInput& first = spec.inputs.front();
    if (first.options.format == "waveinput") return false;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, first.file.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    InputPtr in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0) return false;
    const int k = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (k < 0) return false;
    AVStream* st = in->streams[k];
    const int64_t startUs = in->start_time == AV_NOPTS_VALUE ? 0 : in->start_time;
    int64_t length = in->duration > 0 ? in->duration : 0;
    if (o.durationUs >= 0) length = std::min(length, o.durationUs);
    if (length <= 0) return false;
    const int count = asked
                          ? std::max(spec.pieces, int(spec.cuts.size()) + 1)
                          : PieceCount(threads, st->codecpar->width, st->codecpar->height, length);
    if (count < 2) return false;
    // From here on the video would have been cut: what keeps it whole is told.
    const QByteArray fmt = o.format.toUtf8();
    const AVOutputFormat* of = av_guess_format(fmt.isEmpty() ? nullptr : fmt.constData(),
                                               spec.output.toUtf8().constData(), nullptr);
    const char* name = of ? of->name : "";
    const bool joinable =
        std::strstr(name, "mp4") || std::strstr(name, "mov") || std::strstr(name, "matroska");
    const AVCodec* codec = of ? videoEncoder(of, spec) : nullptr;
    if (!joinable || !codec || std::strcmp(codec->name, "libx264") != 0) {
        why = "only H.264 in MP4, MOV or MKV is joined from pieces";
        return false;
    }
    if (!o.videoFilters.isEmpty()) {
        why = "the option text's video filters see the frames in order";
        return false;
    }
    if (in->iformat->flags & AVFMT_TS_DISCONT) {
        why = "the source's time stamps may start again, which a seek cannot rely on";
        return false;
    }
    if ((o.noAudio || av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) < 0) &&
        mayHaveGaps(st)) {
        why = "the pictures' time stamps jump, which only one pass closes up alike";
        return false;
    }
    if (spec.hookSwitch && control.hook && !control.hookFork) {
        why = "the watermark cannot be drawn piece by piece";
        return false;
    }
    AVRational rate = av_guess_frame_rate(in.get(), st, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = {25, 1};
    plan.frameUs = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
    int64_t outFrameUs = plan.frameUs;
    if (o.frameRate.num > 0 && o.frameRate.den > 0)
        outFrameUs = av_rescale_q(1, av_inv_q(o.frameRate), AV_TIME_BASE_Q);
    // The frame-rate filter makes a frame from the source frames about it: a few on each side
    // of a cut make its frames there what they are in one piece.
    plan.leadUs = std::max<int64_t>(250000, 4 * std::max(plan.frameUs, outFrameUs));
    plan.lengthUs = length;
    plan.starts = {0};
    if (!spec.cuts.empty()) {
        for (const int64_t c : spec.cuts) {
            if (c > plan.starts.back() && c < length) plan.starts.push_back(c);
        }
    } else {
        for (int i = 1; i < count; ++i) {
            int64_t c = length * i / count;
            // Decoding starts at the key frame before a piece's first frames: cutting just after
            // a key frame spares decoding the frames before. Only a key frame near the even cut
            // is taken: the longest piece decides when the video is done, and decoding is a
            // small part of a frame's cost.
            const int64_t key = nearestKeyFrame(st, startUs, c);
            const int64_t near = std::min<int64_t>(1'000'000, length / (20 * count));
            if (key > 0 && std::llabs(key - c) < near) c = key + plan.leadUs;
            if (c > plan.starts.back() + plan.leadUs && c < length - plan.leadUs)
                plan.starts.push_back(c);
        }
    }
    if (plan.starts.size() < 2) return false;
    const int pieces = int(plan.starts.size());
    // The threads asked for are shared out; left to itself x264 takes a core and a half each
    // (frame threads wait on each other), and so do the pieces together.
    plan.threads = o.threads > 0 ? (threads + pieces - 1) / pieces
                                 : (3 * threads + 2 * pieces - 1) / (2 * pieces);
    const int decoding = first.options.threads > 0 ? first.options.threads : threads;
    plan.inputThreads = std::max(1, (decoding + pieces - 1) / pieces);
    return true;
}

bool sameParameters(const AVCodecParameters* a, const AVCodecParameters* b) {
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
           a->format == b->format && a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 ||
            std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
}

JobResult runPieces(const JobSpec& spec, const JobControl& control, const Plan& plan,
                    QString* error, bool& whole) {
    const size_t count = plan.starts.size();
    std::vector<QString> files;
    std::vector<JobSpec> specs(count, spec);
    std::vector<JobPart> parts(count);
    std::vector<JobControl> controls(count, control);
    std::vector<std::atomic<int64_t>> done(count);
    const auto drawWay = std::make_shared<PieceDrawWay>();
    const auto removeFiles = [&] {
        for (const QString& f : files) QFile::remove(f);
    };
    const auto progress = [&] {
        int64_t sum = 0;
        for (const auto& d : done) sum += d.load();
        return std::min(sum, plan.lengthUs);
    };
    for (size_t i = 0; i < count; ++i) {
        JobPart& part = parts[i];
        part.kind = JobPart::Piece;
        part.startUs = plan.starts[i];
        part.endUs = i + 1 < count ? plan.starts[i + 1] : -1;
        part.feedFromUs = i == 0 ? 0 : std::max<int64_t>(0, part.startUs - plan.leadUs);
        part.feedToUs = part.endUs >= 0 ? part.endUs + plan.leadUs : -1;
        part.file = spec.output + QString(".piece%1").arg(i + 1);
        part.video = std::make_shared<PieceVideo>();
        part.drawWay = drawWay;
        part.first = i == 0;
        files.push_back(part.file);

        ParsedOptions& o = specs[i].options;
        o.noAudio = true;
        o.noSubtitles = true;
        o.shortest = false;
        o.threads = plan.threads;
        for (JobInput& in : specs[i].inputs) in.options.threads = plan.inputThreads;

        JobControl& c = controls[i];
        if (spec.hookSwitch && control.hook) {
            VideoHooks hooks;
            QString why;
            if (!control.hookFork(part.feedFromUs, plan.frameUs, hooks, why)) {
                if (control.note) control.note("converted whole: " + why);
                whole = true;
                return JobResult::Failed;
            }
            c.hook = hooks.hook;
            c.hookRegion = hooks.region;
            c.hookRows = hooks.rows;
        }
        const int64_t start = part.startUs;
        const int64_t end = part.endUs >= 0 ? part.endUs : plan.lengthUs;
        c.progress = [&, i, start, end](int64_t at, int64_t total) {
            done[i] = std::clamp<int64_t>(at - start, 0, end - start);
            if (control.progress) control.progress(progress(), total);
        };
        // What the first piece notes (a padded picture) the others would note again.
        if (i > 0) c.note = nullptr;
    }
    if (control.note) {
        QStringList cuts;
        for (size_t i = 1; i < count; ++i) cuts << secondsText(plan.starts[i]) + " s";
        control.note(QString("converted in %1 pieces side by side, %2 threads each, cut at %3; "
                             "joined without another encode, the sound encoded whole")
                         .arg(count)
                         .arg(plan.threads)
                         .arg(cuts.join(", ")));
    }

    std::vector<JobResult> results(count, JobResult::Failed);
    std::vector<QString> errors(count);
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < count; ++i) {
            threads.emplace_back(
                [&, i] { results[i] = RunJobPart(specs[i], controls[i], parts[i], &errors[i]); });
        }
        for (auto& t : threads) t.join();
    }
    if (control.stop->load()) {
        removeFiles();
        return JobResult::Stopped;
    }
    for (size_t i = 0; i < count; ++i) {
        if (results[i] == JobResult::Finished) continue;
        removeFiles();
        if (error) *error = errors[i].isEmpty() ? QString("A piece ended early") : errors[i];
        return results[i] == JobResult::Stopped ? JobResult::Stopped : JobResult::Failed;
    }
    for (size_t i = 1; i < count; ++i) {
        if (!sameParameters(parts[0].video->parameters, parts[i].video->parameters)) {
            removeFiles();
            if (control.note)
                control.note("converted whole: the pieces' encoders did not agree on the stream");
            whole = true;
            return JobResult::Failed;
        }
    }

    JobPart join;
    join.kind = JobPart::Join;
    join.video = parts[0].video;
    join.video->files = files;
    JobControl jc = control;
    // The join writes in a moment what the pieces took long for: the gauge stays where they
    // left it until it has written more.
    jc.progress = [&](int64_t at, int64_t total) {
        if (control.progress) control.progress(std::max(at, progress()), total);
    };
    const JobResult r = RunJobPart(spec, jc, join, error);
    removeFiles();
    return r;
}

}  // namespace

int PieceCount(int threads, int width, int height, int64_t lengthUs) {
    // A piece's pictures are its own: past 1080p, memory keeps the video whole.
    if (int64_t(width) * height > int64_t(1920) * 1088) return 1;
    // An x264 encoder keeps about four threads busy on pictures of this size (measured: 15
    // threads on 1080p kept six cores busy, and four did nearly as well as eight).
    constexpr int kThreadsPerPiece = 4;
    const int byThreads = std::max(1, threads) / kThreadsPerPiece;
    const int64_t byLength = lengthUs / kShortestPieceUs;
    return int(std::max<int64_t>(1, std::min<int64_t>(byThreads, byLength)));
}

JobResult RunTask(const JobSpec& description, const JobControl& control, QString* error) {
    Plan plan;
    QString why;
    if (!planPieces(description, control, plan, why)) {
        if (!why.isEmpty() && control.note) control.note("converted whole: " + why);
        return RunJob(description, control, error);
    }
    bool whole = false;
    const JobResult r = runPieces(description, control, plan, error, whole);
    if (!whole) return r;
    if (error) error->clear();
    return RunJob(description, control, error);
}

}  // namespace ffpack

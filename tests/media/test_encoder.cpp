// End-to-end tests of the encoder component on short clips made at test time; every output is
// checked independently with ffprobe or decoded again with the ffmpeg tool.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <set>

#include "ffpack/ffpack.h"
#include "ffpack/wave_input.h"
#include "support/fixtures.h"

using ffpack::Encoder;
using ffpack::ProgressReport;
using ffpack::TaskEndReport;
using testing_support::FrameAt;
using testing_support::MakeClip;
using testing_support::MakeTestClip;
using testing_support::Probe;
using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

struct Events {
    std::vector<ProgressReport> progress;
    QStringList notes;  // "task: text"
    std::vector<TaskEndReport> ends;
    QStringList order;  // "p0", "e0 finished", "e-1 ..." as they arrived
    bool queueEnded() const { return !ends.empty() && ends.back().taskIndex == -1; }
};

std::unique_ptr<Encoder> NewEncoder(QObject* context, Events& ev) {
    std::unique_ptr<Encoder> enc(ffpack_create_encoder());
    ffpack::EncoderEvents events;
    events.progress = [&ev](const ProgressReport& r) {
        ev.progress.push_back(r);
        ev.order << QString("p%1").arg(r.taskIndex);
    };
    events.taskEnd = [&ev](const TaskEndReport& r) {
        ev.ends.push_back(r);
        ev.order << QString("e%1 %2")
                        .arg(r.taskIndex)
                        .arg(r.finished ? "finished"
                             : r.failed ? "failed"
                                        : "stopped");
    };
    events.note = [&ev](int task, const QString& text) {
        ev.notes << QString("%1: %2").arg(task).arg(text);
    };
    enc->setEvents(context, events);
    return enc;
}

// Runs the main thread's events until the queue has ended.
bool WaitForEnd(Events& ev, int timeoutMs = 90000) {
    QElapsedTimer t;
    t.start();
    while (!ev.queueEnded() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return ev.queueEnded();
}

QString OutPath(const QString& name) {
    const QString dir = TempDir() + "/out";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

QByteArray Checksum(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

double Seconds(const QString& path, const QString& stream = QString()) {
    return Probe(path, stream.isEmpty() ? "format=duration" : "stream=duration", stream).toDouble();
}

// A hook that paints a pure red block into the top-left quarter of every frame.
void RedBlock(QImage& frame, int64_t) {
    QPainter p(&frame);
    p.fillRect(0, 0, frame.width() / 2, frame.height() / 2, QColor(255, 0, 0));
}

class EncoderTest : public ::testing::Test {
  protected:
    QObject context;
    Events ev;
};

}  // namespace

// The twelve output profiles with the option texts the output window builds for an H.264/AAC
// MP4 source (320x240, 25 fps, mono tone) with a watermark layer and every list at its default.
TEST_F(EncoderTest, RunsEveryOutputProfile) {
    const QString src = MakeTestClip("profiles_src.mp4", 320, 240, 1.0);
    ASSERT_FALSE(src.isEmpty());
    struct Row {
        const char* file;
        const char* options;
        const char* vcodec;
        const char* acodec;  // empty: whatever the format's substitute is
        int width, height;
        int channels, rate;
    };
    const Row rows[] = {
        {"p_(new).avi", " -b:v 800k -b:a 128k -ac 2 -r 25", "mpeg4", "mp3", 320, 240, 2, 44100},
        {"p_(new).mpg", " -b:v 800k -b:a 128k -ac 2 -r 25", "mpeg1video", "mp2", 320, 240, 2,
         44100},
        {"p_(new).mp4", " -b:v 400k -b:a 128k -ac 2 -r 25 -c:a copy", "h264", "aac", 320, 240, 1,
         44100},
        {"p_(new).wmv", " -b:v 800k -b:a 128k -ac 2 -r 25 -c:a wmav2 -c:v wmv2", "wmv2", "wmav2",
         320, 240, 2, 44100},
        {"p_(new).mkv", " -b:v 400k -b:a 256k -ac 2 -r 25 -c:a ac3 -c:v libx264 -threads 2", "h264",
         "ac3", 320, 240, 2, 44100},
        {"p_(new).mov", " -b:v 400k -b:a 128k -ac 2 -r 25 -c:a copy", "h264", "aac", 320, 240, 1,
         44100},
        {"p_(new).rm", " -b:v 400k -b:a 128k -ac 2 -r 25", "rv10", "ac3", 320, 240, 2, 44100},
        {"p_(new).3gp",
         " -b:v 400k -b:a 12.2k -ac 1 -ar 8000 -r 25 -aspect 1.22222222222222 -vf "
         "\"pad=320:260:0:10:black,scale=176:144\"",
         "h263", "", 176, 144, 1, 8000},
        {"p_(new).flv", " -b:v 400k -b:a 128k -ac 2 -ar 44100 -r 25", "flv1", "mp3", 320, 240, 2,
         44100},
        {"p_(new).swf", " -b:v 400k -b:a 128k -ac 2 -ar 44100 -r 25", "flv1", "mp3", 320, 240, 2,
         44100},
        {"p_(new)_ntsc_vcd.mpg", " -b:v 400k -target ntsc-vcd -aspect 1.33333333333333 -ac 2",
         "mpeg1video", "mp2", 352, 240, 2, 44100},
        {"p_(new)_ntsc_dvd.mpg", " -b:v 400k -target ntsc-dvd -aspect 1.33333333333333 -ac 2",
         "mpeg2video", "ac3", 720, 480, 2, 48000},
    };
    auto enc = NewEncoder(&context, ev);
    std::atomic<int> hooked{0};
    enc->setVideoInputHook([&](QImage& f, int64_t t) {
        RedBlock(f, t);
        ++hooked;
    });
    for (const Row& r : rows) {
        const int task = enc->addTask(src, "");
        ASSERT_GE(task, 0) << qPrintable(enc->lastError());
        ASSERT_GE(enc->setOutput(task, OutPath(r.file), r.options), 0)
            << r.file << ": " << qPrintable(enc->lastError());
    }
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev, 180000));
    ASSERT_EQ(ev.ends.size(), std::size(rows) + 1);
    EXPECT_GT(hooked.load(), 12 * 20);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.file);
        EXPECT_TRUE(ev.ends[i].finished) << qPrintable(ev.ends[i].errorText);
        const QString out = OutPath(r.file);
        EXPECT_EQ(Probe(out, "stream=codec_name", "v:0"), r.vcodec);
        if (*r.acodec) {
            EXPECT_EQ(Probe(out, "stream=codec_name", "a:0"), r.acodec);
        }
        EXPECT_EQ(Probe(out, "stream=width", "v:0").toInt(), r.width);
        EXPECT_EQ(Probe(out, "stream=height", "v:0").toInt(), r.height);
        EXPECT_EQ(Probe(out, "stream=channels", "a:0").toInt(), r.channels);
        EXPECT_EQ(Probe(out, "stream=sample_rate", "a:0").toInt(), r.rate);
        // ffprobe reads no duration from SWF.
        if (!QString(r.file).endsWith(".swf")) {
            EXPECT_NEAR(Seconds(out), 1.0, 0.25);
        }
    }
    EXPECT_EQ(Probe(OutPath("p_(new)_ntsc_vcd.mpg"), "stream=r_frame_rate", "v:0"), "30000/1001");
    EXPECT_EQ(Probe(OutPath("p_(new).avi"), "stream=r_frame_rate", "v:0"), "25/1");
    EXPECT_EQ(Probe(OutPath("p_(new).3gp"), "stream=display_aspect_ratio", "v:0"), "11:9");
    EXPECT_TRUE(ev.ends.back().finished);
}

// Stream copies keep the source's packets; the hook is not called when its switch is off.
TEST_F(EncoderTest, CopiesStreamsUntouched) {
    const QString src = MakeTestClip("copy_src.mp4", 320, 240, 2.0);
    const QString mkvSrc = MakeClip("copy_src.mkv", {"-i", src, "-c", "copy"});
    ASSERT_FALSE(mkvSrc.isEmpty());
    auto enc = NewEncoder(&context, ev);
    std::atomic<int> hooked{0};
    enc->setVideoInputHook([&](QImage&, int64_t) { ++hooked; });
    struct Row {
        QString in, out, options;
        QString vcodec, acodec;
    };
    const Row rows[] = {
        {src, OutPath("copy_both.mp4"), "-c:v copy -c:a copy", "h264", "aac"},
        {mkvSrc, OutPath("copy_video.mov"), "-c:v copy -c:a ac3", "h264", "ac3"},
        {src, OutPath("copy_audio.avi"), "-c:a copy -c:v mpeg4", "mpeg4", "aac"},
    };
    for (const Row& r : rows) {
        const int t = enc->addTask(r.in, "");
        ASSERT_GE(enc->setOutput(t, r.out, r.options), 0) << qPrintable(enc->lastError());
        enc->setVideoInputHookSwitch(t, false);
    }
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    EXPECT_EQ(hooked.load(), 0);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].out.toStdString());
        EXPECT_TRUE(ev.ends[i].finished) << qPrintable(ev.ends[i].errorText);
        EXPECT_EQ(Probe(rows[i].out, "stream=codec_name", "v:0"), rows[i].vcodec);
        EXPECT_EQ(Probe(rows[i].out, "stream=codec_name", "a:0"), rows[i].acodec);
        EXPECT_NEAR(Seconds(rows[i].out), 2.0, 0.15);
    }
    EXPECT_EQ(Probe(rows[0].out, "stream=nb_frames", "v:0"), Probe(src, "stream=nb_frames", "v:0"));
}

// Pad and scale letterbox the picture: black bars above and below, the picture unstretched.
TEST_F(EncoderTest, LetterboxesWithPadAndScale) {
    const QString src = MakeClip(
        "letterbox_src.mp4",
        {"-f", "lavfi", "-i", "color=c=white:size=640x360:rate=25:d=1", "-pix_fmt", "yuv420p"});
    auto enc = NewEncoder(&context, ev);
    const QString out = OutPath("letterbox.mp4");
    const int t = enc->addTask(src, "");
    ASSERT_GE(enc->setOutput(t, out,
                             "-b:v 800k -aspect 1.33333333333333 -vf "
                             "\"pad=640:480:0:60:black,scale=320:240\" -c:v libx264 -threads 2"),
              0)
        << qPrintable(enc->lastError());
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    EXPECT_EQ(Probe(out, "stream=width", "v:0"), "320");
    EXPECT_EQ(Probe(out, "stream=height", "v:0"), "240");
    const QImage f = FrameAt(out, 0.5);
    ASSERT_FALSE(f.isNull());
    EXPECT_LT(qGray(f.pixel(160, 10)), 40);    // top bar
    EXPECT_GT(qGray(f.pixel(160, 120)), 215);  // picture
    EXPECT_LT(qGray(f.pixel(160, 230)), 40);   // bottom bar
}

// What the hook draws is in the written video, at the frame's own time stamp.
TEST_F(EncoderTest, HookDrawingReachesTheOutput) {
    const QString src = MakeClip(
        "hook_src.mp4",
        {"-f", "lavfi", "-i", "color=c=blue:size=320x240:rate=25:d=2", "-pix_fmt", "yuv420p"});
    auto enc = NewEncoder(&context, ev);
    std::vector<int64_t> stamps;
    enc->setVideoInputHook([&](QImage& f, int64_t t) {
        EXPECT_EQ(f.format(), QImage::Format_RGB32);
        stamps.push_back(t);
        if (t >= 1000000) RedBlock(f, t);  // only the second half
    });
    const QString out = OutPath("hook.avi");
    const int t = enc->addTask(src, "");
    ASSERT_GE(enc->setOutput(t, out, "-qscale 2 -c:v mpeg4"), 0);
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    ASSERT_EQ(stamps.size(), 50u);
    EXPECT_EQ(Probe(out, "stream=nb_frames", "v:0"), "50");  // the last frame too
    EXPECT_EQ(stamps[0], 0);
    EXPECT_EQ(stamps[25], 1000000);
    const QImage early = FrameAt(out, 0.4), late = FrameAt(out, 1.6);
    ASSERT_FALSE(early.isNull());
    ASSERT_FALSE(late.isNull());
    EXPECT_LT(qRed(early.pixel(40, 40)), 60);
    EXPECT_GT(qBlue(early.pixel(40, 40)), 180);
    EXPECT_GT(qRed(late.pixel(40, 40)), 200);
    EXPECT_LT(qBlue(late.pixel(40, 40)), 60);
    EXPECT_GT(qBlue(late.pixel(240, 200)), 180);  // outside the block
}

// A wave input adapter writes a silent WAV, which then serves as the audio of a video that
// has none.
TEST_F(EncoderTest, WaveInputFeedsASecondInput) {
    ffpack::TWaveInputAdapter wia;
    std::atomic<int64_t> blocks{0};
    wia.OnReadWaveData = [&](void*, uint8_t* data, const ffpack::TWaveInfo& info) {
        blocks = info.BlocksRequested;
        auto* s = reinterpret_cast<int16_t*>(data);
        for (int i = 0; i < info.BlockSize / 2; ++i) s[i] = 1;
        return info.BlockSize;
    };
    auto enc = NewEncoder(&context, ev);
    enc->registerWaveInput(&wia);
    const QString wav = OutPath("silent.wav");
    int t = enc->addTask(wia.Identity(), "-f waveinput -ar 44100 -ac 2 -sample_fmt s16");
    ASSERT_GE(t, 0) << qPrintable(enc->lastError());
    ASSERT_GE(enc->setOutput(t, wav, "-t 3.5"), 0) << qPrintable(enc->lastError());
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    EXPECT_LT(blocks.load(), 200);  // the length limit ended the reading
    EXPECT_EQ(Probe(wav, "stream=codec_name", "a:0"), "pcm_s16le");
    EXPECT_EQ(Probe(wav, "stream=sample_rate", "a:0"), "44100");
    EXPECT_EQ(Probe(wav, "stream=channels", "a:0"), "2");
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const int dataAt = bytes.indexOf("data") + 8;
    ASSERT_GT(dataAt, 8);
    EXPECT_EQ(bytes.size() - dataAt, 154350 * 4);  // 3.5 s at 44100 Hz, 4 bytes a frame
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData() + dataAt);
    int notOne = 0;
    for (int i = 0; i < (bytes.size() - dataAt) / 2; ++i) notOne += samples[i] != 1;
    EXPECT_EQ(notOne, 0);

    // The WAV as second input of a silent video.
    const QString mute = MakeTestClip("mute_src.mp4", 160, 120, 2.0, false);
    ev = Events{};
    enc->clearTasks();
    const QString out = OutPath("mute_(new).avi");
    t = enc->addTask(mute, "");
    ASSERT_GE(enc->addInput(t, wav, ""), 0) << qPrintable(enc->lastError());
    ASSERT_GE(enc->setOutput(t, out, "-b:v 800k -b:a 128k -ac 2 -r 25 -map 0:0 -map 1:0"), 0);
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    EXPECT_EQ(Probe(out, "stream=codec_name", "v:0"), "mpeg4");
    EXPECT_EQ(Probe(out, "stream=codec_name", "a:0"), "mp3");
    EXPECT_EQ(Probe(out, "stream=channels", "a:0"), "2");
}

// -shortest ends the output with its shortest stream: a 2 s video with a 4 s sound track comes
// out 2 s long, its sound cut at the video's last frame, in MP4 and AVI alike; without it the
// output runs as long as the sound.
TEST_F(EncoderTest, ShortestEndsTheOutputWithTheVideo) {
    const QString mute = MakeTestClip("short_src.mp4", 160, 120, 2.0, false);
    const QString tone =
        testing_support::MakeClip("tone4.wav", {"-f", "lavfi", "-i", "sine=d=4", "-ac", "2"});
    ASSERT_FALSE(mute.isEmpty() || tone.isEmpty());
    auto enc = NewEncoder(&context, ev);
    struct Case {
        const char* name;
        const char* options;
        double seconds;
    };
    const Case cases[] = {{"short.mp4", "-b:v 500k -shortest -map 0:0 -map 1:0", 2.0},
                          {"short.avi", "-b:v 500k -ac 2 -r 25 -shortest -map 0:0 -map 1:0", 2.0},
                          {"copied.mp4", "-c:v copy -shortest -map 0:0 -map 1:0", 2.0},
                          {"long.avi", "-b:v 500k -ac 2 -r 25 -map 0:0 -map 1:0", 4.0}};
    for (const Case& c : cases) {
        const int t = enc->addTask(mute, "");
        ASSERT_GE(enc->addInput(t, tone, ""), 0);
        ASSERT_GE(enc->setOutput(t, OutPath(c.name), c.options), 0) << qPrintable(enc->lastError());
    }
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(ev.ends.at(i).finished) << qPrintable(ev.ends[i].errorText);
        const QString out = OutPath(cases[i].name);
        if (cases[i].seconds > 3) {  // the sound's length, give or take its encoder's padding
            EXPECT_GT(Seconds(out), 3.9);
            continue;
        }
        EXPECT_NEAR(Seconds(out), cases[i].seconds, 0.04 + 1e-6);
        EXPECT_NEAR(Seconds(out, "a:0"), cases[i].seconds, 0.05);
    }
}

// Progress arrives about every 500 ms with the task's index and total; each task ends once,
// then the queue ends with -1.
TEST_F(EncoderTest, ReportsProgressAndEndsInOrder) {
    const QString src = MakeTestClip("progress_src.mp4", 320, 240, 2.0);
    auto enc = NewEncoder(&context, ev);
    // A slow hook stretches the task over several progress periods.
    enc->setVideoInputHook([](QImage&, int64_t) { QThread::msleep(30); });
    for (int i = 0; i < 2; ++i) {
        const int t = enc->addTask(src, "");
        ASSERT_EQ(t, i);
        ASSERT_GE(enc->setOutput(t, OutPath(QString("progress%1.avi").arg(i)), "-c:v mpeg4"), 0);
    }
    EXPECT_EQ(enc->taskCount(), 2);
    EXPECT_EQ(enc->outputFile(1), OutPath("progress1.avi"));
    ASSERT_TRUE(enc->startTask(1));
    EXPECT_TRUE(enc->working());
    ASSERT_TRUE(WaitForEnd(ev));
    EXPECT_FALSE(enc->working());
    QStringList ends = ev.order.filter("e");
    EXPECT_EQ(ends, QStringList({"e0 finished", "e1 finished", "e-1 finished"}));
    // Progress of task 0 comes before its end, task 1's after it.
    const int end0 = int(ev.order.indexOf("e0 finished"));
    EXPECT_GT(end0, 2);
    EXPECT_EQ(ev.order.lastIndexOf("p0"), end0 - 1);
    EXPECT_GT(ev.order.indexOf("p1"), end0);
    int64_t last = -1;
    for (const ProgressReport& p : ev.progress) {
        if (p.taskIndex != 0) continue;
        EXPECT_EQ(p.totalTime, 2000000);
        EXPECT_GE(p.timeDone, last);
        EXPECT_LE(p.timeDone, p.totalTime);
        last = p.timeDone;
    }
    EXPECT_GT(last, 1500000);
    EXPECT_LE(ev.progress.size(), 20u);  // about two a second, not one a frame
}

// Pause holds the work, resume continues it; stop ends the running task (not finished, not
// failed), skips the rest of the queue and leaves the partial file.
TEST_F(EncoderTest, PausesResumesAndStops) {
    const QString src = MakeTestClip("pause_src.mp4", 320, 240, 2.0);
    auto enc = NewEncoder(&context, ev);
    std::atomic<int> frames{0};
    enc->setVideoInputHook([&](QImage&, int64_t) {
        ++frames;
        QThread::msleep(15);
    });
    for (int i = 0; i < 2; ++i) {
        const int t = enc->addTask(src, "");
        ASSERT_GE(enc->setOutput(t, OutPath(QString("pause%1.mkv").arg(i)), "-c:v mpeg4"), 0);
    }
    ASSERT_TRUE(enc->startTask(1));
    while (frames < 5) QThread::msleep(5);
    enc->pause();
    EXPECT_TRUE(enc->paused());
    EXPECT_TRUE(enc->working());
    QThread::msleep(150);  // let a frame in flight finish
    const int held = frames;
    QThread::msleep(300);
    EXPECT_EQ(frames.load(), held);
    enc->resume();
    EXPECT_FALSE(enc->paused());
    while (frames < held + 5) QThread::msleep(5);
    enc->stop(true);
    EXPECT_FALSE(enc->working());
    ASSERT_TRUE(WaitForEnd(ev, 10000));
    ASSERT_EQ(ev.ends.size(), 2u);
    EXPECT_FALSE(ev.ends[0].finished);
    EXPECT_FALSE(ev.ends[0].failed);
    EXPECT_EQ(ev.ends[1].taskIndex, -1);
    EXPECT_FALSE(ev.ends[1].finished);
    EXPECT_LT(frames.load(), 50);
    EXPECT_TRUE(QFileInfo(OutPath("pause0.mkv")).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(OutPath("pause1.mkv")));
    // Stopping a paused queue does not hang.
    ev = Events{};
    ASSERT_TRUE(enc->startTask(1));
    while (frames < held + 12) QThread::msleep(5);
    enc->pause();
    enc->stop(true);
    EXPECT_FALSE(enc->working());
    EXPECT_TRUE(WaitForEnd(ev, 10000));
    // A failure on the writing side ends a paused task without a resume: the first picture
    // pauses the queue, and the writer then finds that MPEG-4 has no 4:4:4 pictures.
    ev = Events{};
    auto failing = NewEncoder(&context, ev);
    std::atomic<int> pausedAt{0};
    failing->setVideoInputHook([&](QImage&, int64_t) {
        ++pausedAt;
        failing->pause();
    });
    const int t = failing->addTask(src, "");
    ASSERT_GE(failing->setOutput(t, OutPath("pause_444.avi"), "-c:v mpeg4 -pix_fmt yuv444p -an"),
              0);
    ASSERT_TRUE(failing->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev, 10000));
    EXPECT_GT(pausedAt.load(), 0);
    EXPECT_EQ(ev.order.filter("e"), QStringList({"e0 failed", "e-1 finished"}));
    EXPECT_TRUE(ev.ends[0].errorText.contains("mpeg4")) << qPrintable(ev.ends[0].errorText);
}

// A held output: the task gets as far as its first pictures but creates no file until it is
// released; a stop while held ends the task with nothing written.
TEST_F(EncoderTest, HeldOutputWaitsAndAStopLeavesNoFile) {
    const QString src = MakeTestClip("hold_src.mp4", 320, 240, 1.0, true);
    for (const bool release : {true, false}) {
        ev = Events{};
        auto enc = NewEncoder(&context, ev);
        std::atomic<int> frames{0};
        enc->setVideoInputHook([&](QImage&, int64_t) { ++frames; });
        const QString out = OutPath(release ? "held_released.mp4" : "held_stopped.mp4");
        QFile::remove(out);
        const int t = enc->addTask(src, "");
        ASSERT_GE(enc->setOutput(t, out, "-c:v mpeg4 -c:a aac"), 0);
        enc->holdOutput(true);
        ASSERT_TRUE(enc->startTask(1));
        QElapsedTimer clock;
        clock.start();
        while (frames == 0 && clock.elapsed() < 20000) QThread::msleep(5);
        EXPECT_GT(frames.load(), 0);  // the work started
        QThread::msleep(300);
        EXPECT_TRUE(enc->working());
        EXPECT_FALSE(QFileInfo::exists(out));
        if (release) {
            enc->holdOutput(false);
            ASSERT_TRUE(WaitForEnd(ev));
            EXPECT_EQ(ev.order.filter("e"), QStringList({"e0 finished", "e-1 finished"}));
            EXPECT_EQ(Probe(out, "stream=nb_frames", "v:0").toInt(), 25);
        } else {
            enc->stop(true);
            ASSERT_TRUE(WaitForEnd(ev, 10000));
            EXPECT_EQ(ev.order.filter("e"), QStringList({"e0 stopped", "e-1 stopped"}));
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
}

// Bad inputs and refused settings end their task failed with a reason; the queue goes on,
// the sources are never touched and no failure is reported as finished.
TEST_F(EncoderTest, FailedTasksDoNotStopTheQueue) {
    const QString src = MakeTestClip("fail_src.mp4", 320, 240, 1.0);
    const QString garbage = OutPath("garbage.mp4");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, '\x5a'));
    }
    const QString truncated = OutPath("truncated.mp4");
    {
        QFile in(src), out(truncated);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 3));
    }
    const QString doomed = OutPath("doomed.mp4");
    ASSERT_TRUE(QFile::copy(src, doomed));
    const QByteArray before = Checksum(src);

    struct Row {
        QString in, out, options, reason;
    };
    const Row rows[] = {
        {garbage, OutPath("f_garbage.avi"), "", "garbage.mp4"},
        {src, OutPath("f_wmv3.wmv"), "-c:v wmv3", "wmv3"},
        {src, "/nonexistent-folder/f.avi", "", "/nonexistent-folder/f.avi"},
        {src, "/dev/full", "-f avi", "the disk is full"},
        {src, OutPath("f_444.avi"), "-c:v mpeg4 -pix_fmt yuv444p", "mpeg4"},  // no 4:4:4 MPEG-4
        {doomed, OutPath("f_doomed.avi"), "", "doomed.mp4"},
        {src, OutPath("f_ok.avi"), "-c:v mpeg4", ""},
        {truncated, OutPath("f_truncated.avi"), "", "truncated.mp4"},
    };
    auto enc = NewEncoder(&context, ev);
    for (const Row& r : rows) {
        const int t = enc->addTask(r.in, "");
        ASSERT_GE(t, 0) << qPrintable(enc->lastError());
        ASSERT_GE(enc->setOutput(t, r.out, r.options), 0) << qPrintable(enc->lastError());
    }
    QFile::remove(doomed);  // gone between queueing and running
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_EQ(ev.ends.size(), std::size(rows) + 1);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].out.toStdString());
        const TaskEndReport& e = ev.ends[i];
        EXPECT_EQ(e.taskIndex, int(i));
        if (rows[i].reason.isEmpty()) {
            EXPECT_TRUE(e.finished) << qPrintable(e.errorText);
            continue;
        }
        // A truncated source may still give what it holds; anything else must fail.
        if (rows[i].in == truncated && e.finished) continue;
        EXPECT_FALSE(e.finished);
        EXPECT_TRUE(e.failed);
        EXPECT_TRUE(e.errorText.contains(rows[i].reason)) << qPrintable(e.errorText);
    }
    EXPECT_EQ(Checksum(src), before);
    EXPECT_EQ(Probe(OutPath("f_ok.avi"), "stream=codec_name", "v:0"), "mpeg4");
    EXPECT_FALSE(enc->lastError().isEmpty());
}

// Option texts are refused at queue time when they are unknown or malformed, and an output
// may never overwrite one of its inputs.
TEST_F(EncoderTest, RefusesBadOptionTexts) {
    const QString src = MakeTestClip("opts_src.mp4", 160, 120, 1.0);
    auto enc = NewEncoder(&context, ev);
    const int t = enc->addTask(src, "");
    ASSERT_GE(t, 0);
    struct Row {
        const char* options;
        const char* reason;
    };
    const Row bad[] = {
        {"-frobnicate 1", "-frobnicate"},
        {"-b:v fast", "fast"},
        {"-b:v", "needs a value"},
        {"-r zero", "zero"},
        {"-ac -2", "-2"},
        {"-aspect 4:0", "4:0"},
        {"-target pal-svcd", "pal-svcd"},
        {"-map x:1", "x:1"},
        {"-vf \"scale=1:2", "quote"},
        {"stray", "stray"},
        {"-t soon", "soon"},
    };
    for (const Row& r : bad) {
        EXPECT_LT(enc->setOutput(t, OutPath("never.avi"), r.options), 0) << r.options;
        EXPECT_TRUE(enc->lastError().contains(r.reason)) << qPrintable(enc->lastError());
    }
    EXPECT_LT(enc->setOutput(t, src, "-c:v mpeg4"), 0);
    EXPECT_TRUE(enc->lastError().contains("input"));
    EXPECT_LT(enc->addTask(OutPath("missing.mp4"), ""), 0);
    EXPECT_TRUE(enc->lastError().contains("missing.mp4"));
    EXPECT_LT(enc->addTask(src, "-b:v 100k"), 0);  // output options are not input options
    EXPECT_LT(enc->addInput(7, src, ""), 0);
    EXPECT_LT(enc->addTask("12345", "-f waveinput -ar 44100 -ac 2"), 0);  // not registered
    EXPECT_EQ(enc->taskCount(), 1);
    enc->removeTask(0);
    EXPECT_EQ(enc->taskCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(OutPath("never.avi")));
}

// A 3GP with no named audio encoder gets a substitute, since AMR-NB has none here.
TEST_F(EncoderTest, SubstitutesAMissingDefaultEncoder) {
    const QString src = MakeTestClip("sub_src.mp4", 176, 144, 1.0);
    auto enc = NewEncoder(&context, ev);
    const QString out = OutPath("sub.3gp");
    const int t = enc->addTask(src, "");
    ASSERT_GE(enc->setOutput(t, out, "-b:a 12.2k -ac 1 -ar 8000"), 0);
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    EXPECT_FALSE(Probe(out, "stream=codec_name", "a:0").isEmpty());
    EXPECT_EQ(Probe(out, "stream=sample_rate", "a:0"), "8000");
    // Two sound tracks take the substitute; it is named once.
    const QString two =
        MakeClip("sub_two.mkv", {"-f",   "lavfi", "-i",   "testsrc2=size=176x144:d=1",
                                 "-f",   "lavfi", "-i",   "sine=d=1",
                                 "-f",   "lavfi", "-i",   "sine=f=880:d=1",
                                 "-map", "0",     "-map", "1",
                                 "-map", "2",     "-c:v", "libx264",
                                 "-c:a", "aac"});
    ASSERT_FALSE(two.isEmpty());
    ev = Events{};
    auto again = NewEncoder(&context, ev);
    const int t2 = again->addTask(two, "");
    ASSERT_GE(again->setOutput(t2, OutPath("sub_two.3gp"), "-b:a 12.2k -ac 1 -ar 8000"), 0);
    ASSERT_TRUE(again->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    EXPECT_EQ(Probe(OutPath("sub_two.3gp"), "stream=index", "a").split('\n').size(), 2);
    EXPECT_EQ(ev.notes.filter("No audio encoder for amr_nb").size(), 1)
        << ev.notes.join('\n').toStdString();
}

// Subtitles are carried over unless -sn; volume and channel changes reach the audio.
TEST_F(EncoderTest, CarriesSubtitlesAndRemixesAudio) {
    const QString srt = OutPath("subs.srt");
    {
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n");
    }
    const QString base = MakeTestClip("subs_base.mp4", 160, 120, 1.0);
    const QString src = MakeClip("subs_src.mkv", {"-i", base, "-i", srt, "-c", "copy"});
    ASSERT_FALSE(src.isEmpty());
    auto enc = NewEncoder(&context, ev);
    const QString withSubs = OutPath("subs_kept.mkv"), without = OutPath("subs_dropped.mkv");
    int t = enc->addTask(src, "");
    ASSERT_GE(enc->setOutput(t, withSubs, "-c:v libx264 -c:a ac3 -ac 6 -ar 48000 -vol 128"), 0);
    t = enc->addTask(src, "");
    ASSERT_GE(enc->setOutput(t, without, "-c:v libx264 -sn -an"), 0);
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    ASSERT_TRUE(ev.ends[1].finished) << qPrintable(ev.ends[1].errorText);
    EXPECT_EQ(Probe(withSubs, "stream=codec_name", "s:0"), "subrip");
    EXPECT_EQ(Probe(withSubs, "stream=channels", "a:0"), "6");
    EXPECT_EQ(Probe(withSubs, "stream=sample_rate", "a:0"), "48000");
    EXPECT_EQ(Probe(without, "stream=codec_name", "s:0"), "");
    EXPECT_EQ(Probe(without, "stream=codec_name", "a:0"), "");
}

// MP3 in AVI stamps several audio frames alike; the task must still finish, with the audio
// as long as the source's.
TEST_F(EncoderTest, ConvertsAudioWithRepeatedTimeStamps) {
    const QString src = MakeClip(
        "mp3_src.avi", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f",
                        "lavfi", "-i", "sine=duration=2", "-c:v", "mpeg4", "-c:a", "libmp3lame"});
    ASSERT_FALSE(src.isEmpty());
    auto enc = NewEncoder(&context, ev);
    enc->setVideoInputHook(&RedBlock);
    const QString out = OutPath("mp3_src.mp4");
    const int t = enc->addTask(src, "");
    ASSERT_GE(enc->setOutput(t, out, "-b:v 400k -c:v libx264 -c:a aac -b:a 128k -threads 2"), 0)
        << qPrintable(enc->lastError());
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    EXPECT_NEAR(Seconds(out, "a:0"), 2.0, 0.1);
}

// The decoded pictures of a video as 8-bit luma planes, one QImage a frame.
static std::vector<QImage> LumaFrames(const QString& video, int w, int h) {
    const QByteArray raw =
        RunProgram("ffmpeg",
                   {"-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"}, {},
                   {}, 60000)
            .out;
    const qsizetype frameBytes = qsizetype(w) * h * 3 / 2;
    std::vector<QImage> frames;
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
        QImage y(w, h, QImage::Format_Grayscale8);
        for (int row = 0; row < h; ++row)
            memcpy(y.scanLine(row), raw.constData() + at + qsizetype(row) * w, size_t(w));
        frames.push_back(y);
    }
    return frames;
}

// A hook that tells where it draws gets only that part of each frame converted: the rest of
// the picture passes exactly as decoded (checked through a lossless encoder), frames with
// nothing to draw skip the hook, and the drawing lands where the hook put it. The same holds
// for a hook that draws by bands of rows, which gets the bands that hold some of the region,
// top to bottom.
TEST_F(EncoderTest, RegionHookLeavesTheRestOfTheFrameAlone) {
    const QString src =
        MakeClip("region_src.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:d=2",
                                    "-pix_fmt", "yuv420p", "-c:v", "ffv1"});
    ASSERT_FALSE(src.isEmpty());
    const std::vector<QImage> before = LumaFrames(src, 320, 240);
    ASSERT_EQ(before.size(), 50u);
    // Two parts far apart, with odd edges off the chroma grid; the second crosses a band's
    // edge.
    const QRegion drawn = QRegion(51, 41, 29, 19) + QRegion(251, 181, 40, 30);
    for (const bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "by bands" : "whole");
        auto enc = NewEncoder(&context, ev);
        ev = {};
        std::atomic<int> hooked{0};
        std::vector<std::pair<int, int>> bands;  // of the first frame drawn on
        int64_t firstTime = -1;
        int lastTop = INT_MAX;
        enc->setVideoHookRegion([&](int w, int h, int64_t t) {
            EXPECT_EQ(QSize(w, h), QSize(320, 240));
            return t < 1000000 ? QRegion() : drawn;  // nothing to draw in the first second
        });
        enc->setVideoInputHook([&](QImage& f, int64_t t) {
            EXPECT_FALSE(banded);
            ++hooked;
            EXPECT_GE(t, 1000000);
            EXPECT_EQ(f.size(), QSize(320, 240));
            QPainter p(&f);
            for (const QRect& r : drawn) p.fillRect(r, Qt::white);
        });
        if (banded) {
            enc->setVideoHookRows([&](QImage& f, int64_t t, int top, int frameHeight) {
                EXPECT_GE(t, 1000000);
                EXPECT_EQ(frameHeight, 240);
                EXPECT_EQ(f.width(), 320);
                const int bottom = top + f.height();
                if (firstTime < 0) firstTime = t;
                if (t == firstTime) bands.emplace_back(top, bottom);
                // A frame's bands come top to bottom: a band at or above the last starts the
                // next frame.
                if (top <= lastTop) ++hooked;
                lastTop = top;
                QPainter p(&f);
                p.translate(0, -top);  // the band's first row is the frame's row `top`
                for (const QRect& r : drawn) p.fillRect(r, Qt::white);
            });
        }
        const QString out = OutPath(banded ? "region_bands.mkv" : "region.mkv");
        const int t = enc->addTask(src, "");
        ASSERT_GE(enc->setOutput(t, out, "-c:v ffv1 -an"), 0) << qPrintable(enc->lastError());
        ASSERT_TRUE(enc->startTask(1));
        ASSERT_TRUE(WaitForEnd(ev));
        ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
        EXPECT_EQ(hooked.load(), 25);
        if (banded) {
            // The bands that hold rows 40-59 and 180-211, in order, each of whole chroma rows.
            const std::vector<std::pair<int, int>> expected = {{32, 64}, {160, 192}, {192, 224}};
            EXPECT_EQ(bands, expected);
        }

        const std::vector<QImage> after = LumaFrames(out, 320, 240);
        ASSERT_EQ(after.size(), 50u);
        // Every pixel outside the chroma blocks drawn on keeps its decoded value exactly.
        QRegion nearby;
        for (const QRect& r : drawn) nearby += r.adjusted(-1, -1, 1, 1);
        for (size_t i = 0; i < after.size(); ++i) {
            int changed = 0, unwhite = 0;
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 320; ++x) {
                    const int a = after[i].constScanLine(y)[x], b = before[i].constScanLine(y)[x];
                    if (i >= 25 && drawn.contains(QPoint(x, y))) {
                        unwhite += a < 230;
                    } else if ((i < 25 || !nearby.contains(QPoint(x, y))) && a != b) {
                        ++changed;
                    }
                }
            }
            EXPECT_EQ(changed, 0) << "frame " << i;
            EXPECT_EQ(unwhite, 0) << "frame " << i;
        }
    }
}

// Deep-colour and 4:2:2 sources come out as 8-bit 4:2:0, which every player decodes, with the
// hook drawing or not; only an option text's -pix_fmt or a lossless encoder keeps more.
TEST_F(EncoderTest, LossyOutputsAre8Bit420UnlessAskedOtherwise) {
    const QString deep = MakeClip(
        "deep_src.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x240:d=1", "-c:v", "libx265",
                         "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=error"});
    const QString wide = MakeClip("wide_src.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:d=1",
                                                   "-c:v", "libx264", "-pix_fmt", "yuv422p"});
    ASSERT_FALSE(deep.isEmpty());
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_EQ(Probe(deep, "stream=pix_fmt", "v:0"), "yuv420p10le");
    struct Row {
        const char* file;
        QString source;
        const char* options;
        bool hook;
        const char* pixFmt;
    };
    const Row rows[] = {
        {"deep_hook.mp4", deep, "-c:v libx264 -an", true, "yuv420p"},
        {"deep_plain.mp4", deep, "-c:v libx264 -an", false, "yuv420p"},
        {"deep.mov", deep, "-c:v mpeg4 -an", true, "yuv420p"},
        {"wide_hook.mkv", wide, "-c:v libx264 -an", true, "yuv420p"},
        {"wide_mpeg2.mkv", wide, "-c:v mpeg2video -an", false, "yuv420p"},
        {"deep_asked.mp4", deep, "-c:v libx264 -pix_fmt yuv420p10le -an", true, "yuv420p10le"},
        {"wide_asked.mkv", wide, "-pix_fmt yuv422p -c:v libx264 -an", false, "yuv422p"},
        {"deep_lossless.mkv", deep, "-c:v ffv1 -an", true, "yuv420p10le"},
    };
    auto enc = NewEncoder(&context, ev);
    enc->setVideoInputHook(
        [](QImage& f, int64_t) { QPainter(&f).fillRect(8, 8, 32, 32, Qt::red); });
    for (const Row& r : rows) {
        const int task = enc->addTask(r.source, "");
        ASSERT_GE(task, 0) << qPrintable(enc->lastError());
        ASSERT_GE(enc->setOutput(task, OutPath(r.file), r.options), 0)
            << r.file << ": " << qPrintable(enc->lastError());
        enc->setVideoInputHookSwitch(task, r.hook);
    }
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev, 180000));
    ASSERT_EQ(ev.ends.size(), std::size(rows) + 1);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].file);
        EXPECT_TRUE(ev.ends[i].finished) << qPrintable(ev.ends[i].errorText);
        EXPECT_EQ(Probe(OutPath(rows[i].file), "stream=pix_fmt", "v:0"), rows[i].pixFmt);
    }
    EXPECT_EQ(Probe(OutPath("deep_hook.mp4"), "stream=profile", "v:0"), "High");
}

// Recorders and joined broadcasts change the picture size midway (640x480, then a 16:9
// 320x180 part, then 160x120), some with each part's clock starting again. Every frame reaches
// the encoder at the first part's size, a part of another shape fitted in with black bars and
// the hook drawing on that one size; no frame is lost to the restarted clock.
TEST_F(EncoderTest, PicturesChangingSizeMidwayKeepTheFirstSize) {
    QStringList parts;
    const char* sizes[] = {"640x480", "320x180", "160x120"};
    for (int i = 0; i < 3; ++i) {
        parts << MakeClip(
            QString("joined_part%1.ts").arg(i),
            {"-f", "lavfi", "-i", QString("color=c=white:size=%1:rate=25:d=1").arg(sizes[i]), "-f",
             "lavfi", "-i", "sine=d=1", "-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2",
             "-output_ts_offset", QString::number(i), "-f", "mpegts"});
        ASSERT_FALSE(parts.back().isEmpty());
    }
    // The same parts, each clock starting from the same point again.
    const QString restarted = MakeClip(
        "joined_restarted_part.ts",
        {"-f", "lavfi", "-i", "color=c=white:size=320x180:rate=25:d=1", "-f", "lavfi", "-i",
         "sine=d=1", "-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2", "-f", "mpegts"});
    ASSERT_FALSE(restarted.isEmpty());
    auto join = [](const QString& name, const QStringList& files) {
        QFile out(OutPath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        for (const QString& f : files) {
            QFile in(f);
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            out.write(in.readAll());
        }
        return out.fileName();
    };
    const QString continuing = join("joined.ts", parts);
    const QString restarting = join("joined_restarting.ts", {parts[0], restarted, parts[0]});
    struct Source {
        QString file;
        double secondPart;  // a time inside the 320x180 part, in the output
    };
    const Source sources[] = {{continuing, 1.5}, {restarting, 1.5}};
    const char* outputs[][2] = {{"avi", "-b:v 2000k -c:v mpeg4"},
                                {"mpg", "-b:v 2000k -r 25"},
                                {"flv", "-b:v 2000k -ar 44100"},
                                {"wmv", "-b:v 2000k -c:a wmav2 -c:v wmv2"},
                                {"mp4", "-c:v libx264 -threads 2"}};
    auto enc = NewEncoder(&context, ev);
    std::mutex sizesLock;
    std::set<std::pair<int, int>> hookedSizes;
    enc->setVideoInputHook([&](QImage& f, int64_t t) {
        {
            std::lock_guard lock(sizesLock);
            hookedSizes.insert({f.width(), f.height()});
        }
        RedBlock(f, t);
    });
    QStringList files;
    for (size_t s = 0; s < std::size(sources); ++s) {
        for (const auto& o : outputs) {
            files << OutPath(QString("joined%1.%2").arg(s).arg(o[0]));
            const int task = enc->addTask(sources[s].file, "");
            ASSERT_GE(enc->setOutput(task, files.back(), o[1]), 0) << qPrintable(enc->lastError());
        }
    }
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev, 180000));
    EXPECT_EQ(hookedSizes, (std::set<std::pair<int, int>>{{640, 480}}));
    for (int i = 0; i < files.size(); ++i) {
        const Source& source = sources[size_t(i) / std::size(outputs)];
        SCOPED_TRACE(files[i].toStdString());
        ASSERT_TRUE(ev.ends[size_t(i)].finished) << qPrintable(ev.ends[size_t(i)].errorText);
        EXPECT_EQ(Probe(files[i], "stream=width", "v:0"), "640");
        EXPECT_EQ(Probe(files[i], "stream=height", "v:0"), "480");
        // Every frame the parts decode to (the joins may cost the decoder one or two).
        const int frames = RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams",
                                                  "v:0", "-show_entries", "stream=nb_read_frames",
                                                  "-of", "csv=p=0", files[i]})
                               .out.trimmed()
                               .toInt();
        EXPECT_GE(frames, 72);
        EXPECT_LE(frames, 76);
        EXPECT_NEAR(Seconds(files[i]), 3.0, 0.3);
        // The 16:9 part sits between black bars, unstretched; the hook's block is drawn on the
        // whole 640x480 frame, over the bar too.
        const QImage f = FrameAt(files[i], source.secondPart);
        ASSERT_FALSE(f.isNull());
        EXPECT_LT(qGray(f.pixel(480, 30)), 40);    // the bar above
        EXPECT_GT(qGray(f.pixel(480, 240)), 215);  // the picture
        EXPECT_LT(qGray(f.pixel(480, 450)), 40);   // the bar below
        EXPECT_GT(qRed(f.pixel(100, 30)), 200);    // the block over the bar
        EXPECT_LT(qGreen(f.pixel(100, 30)), 60);
        const QImage last = FrameAt(files[i], 2.5);
        ASSERT_FALSE(last.isNull());
        EXPECT_GT(qGray(last.pixel(480, 30)), 215);  // a 4:3 part fills the frame
    }
}

// Encoders that take only some picture sizes get the nearest they take, and the log says
// what was done: RealVideo 1 whole 16 x 16 blocks up to 4095 of them (1080p is scaled down),
// RealVideo 2 blocks of 4, H.263 its five sizes, MPEG-1 at most 4095 pixels a side. The RealMedia
// outputs of large and portrait sources also finish (no picture over the 64 KB the container holds)
// and decode cleanly.
TEST_F(EncoderTest, EncodersGetTheNearestSizeTheyTake) {
    struct Row {
        int width, height;
        const char* output;
        const char* options;
        int outW, outH;
        const char* note;  // what the log says, "" for nothing
    };
    const Row rows[] = {
        {1920, 1080, "rv_1080.rm", "-b:v 1500k -b:a 128k -ac 2", 1360, 768,
         "the 1920 x 1080 picture is scaled to 1350 x 758 keeping its shape and padded to "
         "1360 x 768 with black"},
        {854, 480, "rv_854.rm", "-b:v 1500k -b:a 128k -ac 2", 864, 480,
         "the 854 x 480 picture is padded to 864 x 480 with black"},
        {720, 1280, "rv_portrait.rm", "-b:v 3000k -b:a 128k -ac 2", 720, 1280, ""},
        {854, 480, "rv20_854.rm", "-b:v 1500k -c:v rv20", 856, 480,
         "the rv20 encoder takes pictures in whole blocks of 4 x 4 pixels"},
        {320, 240, "h263.3gp", "-b:v 400k -c:v h263 -ac 1 -ar 8000 -b:a 12.2k", 352, 288,
         "the h263 encoder takes only the sizes 128 x 96, 176 x 144, 352 x 288"},
        {4200, 120, "wide.mpg", "-b:v 800k", 4074, 116,
         "the mpeg1video encoder takes pictures in at most 4095 x 4095 pixels in all"},
    };
    auto enc = NewEncoder(&context, ev);
    enc->setVideoInputHook(&RedBlock);
    for (const Row& r : rows) {
        const QString src = MakeClip(
            QString("sizes_%1x%2.mp4").arg(r.width).arg(r.height),
            {"-f", "lavfi", "-i",
             QString("testsrc2=size=%1x%2:rate=25:d=1").arg(r.width).arg(r.height), "-f", "lavfi",
             "-i", "sine=d=1:sample_rate=48000", "-c:v", "libx264", "-c:a", "aac"});
        ASSERT_FALSE(src.isEmpty());
        const int task = enc->addTask(src, "");
        ASSERT_GE(enc->setOutput(task, OutPath(r.output), r.options), 0)
            << qPrintable(enc->lastError());
    }
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev, 180000));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.output);
        const QString out = OutPath(r.output);
        ASSERT_TRUE(ev.ends[i].finished) << qPrintable(ev.ends[i].errorText);
        EXPECT_EQ(Probe(out, "stream=width", "v:0").toInt(), r.outW);
        EXPECT_EQ(Probe(out, "stream=height", "v:0").toInt(), r.outH);
        const auto decoded =
            RunProgram("ffmpeg", {"-v", "error", "-xerror", "-i", out, "-f", "null", "-"});
        EXPECT_EQ(decoded.status, 0) << decoded.err.toStdString();
        QStringList mine = ev.notes.filter(QRegularExpression(QString("^%1: ").arg(i)));
        // Every video's colour note says nothing about its size.
        mine.removeIf([](const QString& n) { return n.contains(": colours read as "); });
        if (*r.note) {
            EXPECT_EQ(mine.filter(r.note).size(), 1) << mine.join('\n').toStdString();
        } else {
            EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
        }
    }
}

// The option text's copy was chosen for the first sound track: a further track in a codec the
// container refuses (PCM in MP4) is encoded instead of failing the task, and the log says so.
TEST_F(EncoderTest, AFurtherSoundTrackTheContainerRefusesIsEncoded) {
    const QString src = MakeClip("two_tracks.mkv",
                                 {"-f",     "lavfi", "-i",     "testsrc2=size=160x120:rate=25:d=1",
                                  "-f",     "lavfi", "-i",     "sine=d=1",
                                  "-f",     "lavfi", "-i",     "sine=f=880:d=1",
                                  "-map",   "0",     "-map",   "1",
                                  "-map",   "2",     "-c:v",   "libx264",
                                  "-c:a:0", "aac",   "-c:a:1", "pcm_s16le"});
    ASSERT_FALSE(src.isEmpty());
    auto enc = NewEncoder(&context, ev);
    const QString out = OutPath("two_tracks.mp4");
    const int t = enc->addTask(src, "");
    ASSERT_GE(enc->setOutput(t, out, "-c:v libx264 -c:a copy -threads 2"), 0);
    ASSERT_TRUE(enc->startTask(1));
    ASSERT_TRUE(WaitForEnd(ev));
    ASSERT_TRUE(ev.ends[0].finished) << qPrintable(ev.ends[0].errorText);
    EXPECT_EQ(Probe(out, "stream=codec_name", "a").split('\n'), QStringList({"aac", "aac"}));
    EXPECT_EQ(ev.notes
                  .filter("0: stream 0:2 (audio, pcm_s16le) cannot be copied into the mp4 "
                          "format: encoded with aac")
                  .size(),
              1)
        << ev.notes.join('\n').toStdString();
}

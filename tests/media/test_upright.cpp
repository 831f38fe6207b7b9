// Phone clips stored sideways with a display matrix: the decoder, the video list's record and
// thumbnail, the player and the encoder all see the upright picture, as the FFmpeg tools show
// it. The clips are a blue picture with a red marker in its top-left corner, copied with a
// display matrix of each turn; the tools show that marker in the corner each case names.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QPainter>
#include <QTest>
#include <memory>

#include "core/probe.h"
#include "ffpack/ffpack.h"
#include "support/fixtures.h"

using testing_support::FrameAt;
using testing_support::MakeClip;
using testing_support::Probe;
using testing_support::TempDir;

namespace {

constexpr int kStoredWidth = 160;
constexpr int kStoredHeight = 96;

struct Turn {
    int rotate;          // the "rotate" tag the ffmpeg tool turns into a display matrix
    const char* corner;  // where the tools show the marker
    bool portrait;       // the upright picture is taller than wide
};

const Turn kTurns[] = {
    {0, "tl", false},
    {90, "bl", true},
    {180, "br", false},
    {270, "tr", true},
};

QString MarkedClip() {
    return MakeClip("marked.mp4", {"-f", "lavfi", "-i",
                                   QString("color=blue:size=%1x%2:rate=25:duration=2,"
                                           "drawbox=x=0:y=0:w=32:h=24:color=red:t=fill")
                                       .arg(kStoredWidth)
                                       .arg(kStoredHeight),
                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

QString TurnedClip(int rotate) {
    const QString plain = MarkedClip();
    if (plain.isEmpty() || rotate == 0) return plain;
    return MakeClip(
        QString("turned_%1.mp4").arg(rotate),
        {"-i", plain, "-c", "copy", "-metadata:s:v:0", QString("rotate=%1").arg(rotate)});
}

bool IsRed(QRgb c) { return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90; }
bool IsGreen(QRgb c) { return qGreen(c) > 110 && qRed(c) < 90 && qBlue(c) < 90; }

// The corner of `area` whose marker sample is red: "tl", "tr", "bl", "br", "none", or
// "several" when more than one is.
QString RedCorner(const QImage& image, QRect area = QRect()) {
    if (area.isNull()) area = image.rect();
    const int dx = std::max(1, area.width() / 16), dy = std::max(1, area.height() / 16);
    const struct {
        const char* name;
        QPoint at;
    } samples[] = {
        {"tl", {area.left() + dx, area.top() + dy}},
        {"tr", {area.right() - dx, area.top() + dy}},
        {"bl", {area.left() + dx, area.bottom() - dy}},
        {"br", {area.right() - dx, area.bottom() - dy}},
    };
    QString found = "none";
    for (const auto& s : samples) {
        if (!IsRed(image.pixel(s.at))) continue;
        found = found == "none" ? QString(s.name) : QString("several");
    }
    return found;
}

// The part of a thumbnail that is picture rather than its black border.
QRect PictureArea(const QImage& thumb) {
    QRect area;
    for (int y = 0; y < thumb.height(); ++y) {
        for (int x = 0; x < thumb.width(); ++x) {
            const QRgb c = thumb.pixel(x, y);
            if (qRed(c) + qGreen(c) + qBlue(c) > 120) area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QSize Upright(const Turn& t) {
    return t.portrait ? QSize(kStoredHeight, kStoredWidth) : QSize(kStoredWidth, kStoredHeight);
}

class UprightTest : public ::testing::TestWithParam<Turn> {};

}  // namespace

TEST_P(UprightTest, DecoderAndListRecordSeeTheUprightPicture) {
    const Turn turn = GetParam();
    const QString clip = TurnedClip(turn.rotate);
    ASSERT_FALSE(clip.isEmpty());
    // The fixture is what it claims: the tool shows it upright with the marker there.
    const QImage tool = FrameAt(clip, 0.5);
    ASSERT_EQ(tool.size(), Upright(turn));
    ASSERT_EQ(RedCorner(tool), turn.corner);

    std::unique_ptr<ffpack::Decoder> decoder(ffpack_create_decoder());
    ASSERT_TRUE(decoder->openFile(clip));
    const ffpack::VideoStreamFacts facts = decoder->videoStreamFacts();
    EXPECT_EQ(QSize(facts.width, facts.height), Upright(turn));
    EXPECT_EQ(facts.turn, turn.rotate);  // the information window tells it
    QImage picture;
    ASSERT_TRUE(decoder->decodeFirstPicture());
    ASSERT_TRUE(decoder->copyPicture(picture));
    EXPECT_EQ(picture.size(), Upright(turn));
    EXPECT_EQ(RedCorner(picture), turn.corner);
    // After a seek (the editors' and the effects window's stills) as well.
    ASSERT_TRUE(decoder->seek(1000000));
    ASSERT_TRUE(decoder->decodeNextFrame());
    ASSERT_TRUE(decoder->copyPicture(picture));
    EXPECT_EQ(RedCorner(picture), turn.corner);
    decoder->closeFile();

    QString why;
    const auto item = ProbeFile(*decoder, clip, why, true);
    ASSERT_TRUE(item) << qPrintable(why);
    EXPECT_EQ(QSize(item->Width, item->Height), Upright(turn));
    const QRect area = PictureArea(item->Thumbnail);
    EXPECT_EQ(area.width() < area.height(), turn.portrait);
    EXPECT_EQ(RedCorner(item->Thumbnail, area), turn.corner);
}

TEST_P(UprightTest, PlayerShowsTheUprightPicture) {
    const Turn turn = GetParam();
    const QString clip = TurnedClip(turn.rotate);
    ASSERT_FALSE(clip.isEmpty());
    std::unique_ptr<ffpack::Player> player(ffpack_create_player());
    QObject context;
    QSize opened;
    QImage shown, hooked;
    ffpack::PlayerEvents events;
    events.fileOpen = [&](int64_t, int w, int h) { opened = QSize(w, h); };
    events.picture = [&](const QImage& p) {
        if (shown.isNull()) shown = p.copy();
    };
    player->setEvents(&context, events);
    player->setFrameHook([&](QImage& frame, int64_t, bool&) {
        if (hooked.isNull()) hooked = frame.copy();
    });
    ASSERT_TRUE(player->openAndPlay(clip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isNull(); }, 10000));
    player->stop(true);
    EXPECT_EQ(opened, Upright(turn));
    EXPECT_EQ(hooked.size(), Upright(turn));
    EXPECT_EQ(shown.size(), Upright(turn));
    EXPECT_EQ(RedCorner(shown), turn.corner);
}

// Converts `clip` into `out` with one task; the task's error text when it did not finish.
static QString Burn(const QString& clip, const QString& out, const QString& options,
                    ffpack::VideoInputHook hook = {}) {
    std::unique_ptr<ffpack::Encoder> encoder(ffpack_create_encoder());
    QObject context;
    bool ended = false, finished = false;
    QString error = "the task did not end";
    QEventLoop loop;
    ffpack::EncoderEvents events;
    events.taskEnd = [&](const ffpack::TaskEndReport& r) {
        if (r.taskIndex >= 0) {
            finished = r.finished;
            error = r.errorText;
            return;
        }
        ended = true;
        loop.quit();
    };
    encoder->setEvents(&context, events);
    if (hook) encoder->setVideoInputHook(std::move(hook));
    const int task = encoder->addTask(clip, "");
    if (task < 0 || encoder->setOutput(task, out, options) < 0) return encoder->lastError();
    if (!encoder->startTask(1)) return encoder->lastError();
    if (!ended) loop.exec();
    return finished ? QString() : error.isEmpty() ? QString("the task stopped") : error;
}

TEST_P(UprightTest, BurntOutputIsUprightWithTheLayerOnTopAndNoTurnLeft) {
    const Turn turn = GetParam();
    const QString clip = TurnedClip(turn.rotate);
    ASSERT_FALSE(clip.isEmpty());
    // A layer placed at the middle of the top edge of the picture the hook gets: on the
    // upright picture, so it stays at the top of the output.
    QSize hookSize;
    const QString out = TempDir() + QString("/burnt_%1.mp4").arg(turn.rotate);
    const QString error = Burn(clip, out, "-vcodec libx264 -an", [&](QImage& frame, int64_t) {
        hookSize = frame.size();
        QPainter(&frame).fillRect(frame.width() / 2 - 8, 0, 16, 12, Qt::green);
    });
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);

    EXPECT_EQ(hookSize, Upright(turn));
    EXPECT_EQ(Probe(out, "stream=width", "v:0").toInt(), Upright(turn).width());
    EXPECT_EQ(Probe(out, "stream=height", "v:0").toInt(), Upright(turn).height());
    EXPECT_EQ(Probe(out, "stream_side_data=rotation", "v:0"), "");
    EXPECT_EQ(Probe(out, "stream_tags=rotate", "v:0"), "");
    const QImage frame = FrameAt(out, 0.5);
    ASSERT_EQ(frame.size(), Upright(turn));
    EXPECT_EQ(RedCorner(frame), turn.corner);
    EXPECT_TRUE(IsGreen(frame.pixel(frame.width() / 2, 4)));
}

TEST(Upright, StreamCopyKeepsTheTurn) {
    const QString clip = TurnedClip(90);
    ASSERT_FALSE(clip.isEmpty());
    const QString out = TempDir() + "/copied_90.mp4";
    const QString error = Burn(clip, out, "-vcodec copy -an");
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // The pictures are still stored sideways, so the file still says how to turn them.
    EXPECT_EQ(Probe(out, "stream=width", "v:0").toInt(), kStoredWidth);
    EXPECT_EQ(RedCorner(FrameAt(out, 0.5)), "bl");
}

INSTANTIATE_TEST_SUITE_P(Turns, UprightTest, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<Turn>& info) {
                             return "rotate" + std::to_string(info.param.rotate);
                         });

// Fields in text layers: every field, its formats, the timecode count with and without drop
// frame, escapes and unknown fields, and what a paint draws with them.
#include <gtest/gtest.h>

#include "layers/layer.h"
#include "layers/text_fields.h"

namespace {

// A 29.97 clip with a timecode track and a creation time.
VideoContext Dailies() {
    VideoContext v;
    v.FilePath = "/shoot/DAY03/A001_C002.mov";
    v.Width = 1920;
    v.Height = 1080;
    v.RateNum = 30000;
    v.RateDen = 1001;
    v.Duration = 83'500'000;
    v.StartTimecode = "01:00:00;00";
    v.Created = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
    v.RunTime = QDateTime(QDate(2026, 12, 24), QTime(18, 5, 7));
    v.Copy = "K7QX2M";
    v.Recipient = {{"Name", "Zoë Müller, Ltd."}, {"Email", "zoe@example.org"}};
    return v;
}

// A 25 fps clip that says nothing about timecode or creation.
VideoContext Plain() {
    VideoContext v;
    v.FilePath = "clip.mp4";
    v.Width = 320;
    v.Height = 240;
    v.RateNum = 25;
    v.RateDen = 1;
    v.Duration = 2'000'000;
    v.RunTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    return v;
}

// Microseconds of frame `n` at 29.97.
int64_t At2997(int64_t n) { return n * 1001'000'000LL / 30000; }

TEST(TextFields, FillsEachFieldForTheVideoAndTheFrame) {
    const VideoContext d = Dailies();
    const VideoContext p = Plain();
    struct Case {
        const VideoContext* video;
        const char* text;
        int64_t time;
        const char* expected;
    };
    const Case cases[] = {
        {&d, "{filename}", 0, "A001_C002.mov"},
        {&d, "{name}", 0, "A001_C002"},
        {&d, "{folder}", 0, "DAY03"},
        {&d, "{date}", 0, "2026-12-24"},
        {&d, "{time}", 0, "18:05:07"},
        {&d, "{date:%d.%m.%y}", 0, "24.12.26"},
        {&d, "{time:%H h %M}", 0, "18 h 05"},
        {&d, "{created}", 0, "2026-03-14 09:26:53"},
        {&d, "{created:%Y-%m-%d %H:%M}", 0, "2026-03-14 09:26"},
        {&d, "{width}x{height} @ {fps}", 0, "1920x1080 @ 29.97"},
        {&d, "{duration}", 0, "00:01:23"},
        {&d, "{copy} for {recipient.Email}", 0, "K7QX2M for zoe@example.org"},
        {&d, "{recipient.name}", 0, "Zoë Müller, Ltd."},  // columns match without case
        {&d, "{frame}", At2997(1799), "1799"},
        {&d, "{time:hms}", 1'234'567, "00:00:01.234"},
        // The start timecode plus the frame, dropping ;00 and ;01 at each minute but the tenth.
        {&d, "{timecode}", 0, "01:00:00;00"},
        {&d, "{timecode}", At2997(1799), "01:00:59;29"},
        {&d, "{timecode}", At2997(1800), "01:01:00;02"},
        {&d, "{timecode}", At2997(17982), "01:10:00;00"},
        // Without a timecode track the count starts at zero; 25 fps never drops.
        {&p, "{timecode}", 0, "00:00:00:00"},
        {&p, "{timecode}", 1'960'000, "00:00:01:24"},
        {&p, "{fps} {duration}", 0, "25 00:00:02"},
        // No creation time known: the field is empty rather than a made-up date.
        {&p, "[{created}]", 0, "[]"},
        // Escapes, unknown fields and broken braces are drawn as written.
        {&p, "{{filename}} }} {", 0, "{filename} } {"},
        {&p, "{bogus} {frame:03} {recipient.Email} {}", 0,
         "{bogus} {frame:03} {recipient.Email} {}"},
        {&p, "a}b {name", 0, "a}b {name"},
        {&p, "{{{name}}}", 0, "{clip}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillTextFields(c.text, *c.video, c.time).toStdString(), c.expected)
            << c.text << " at " << c.time;
    }
}

TEST(TextFields, TimecodeCountsBothWaysAtEachRate) {
    struct Case {
        int num, den;
        const char* start;
        bool drops;
    };
    const Case cases[] = {
        {30000, 1001, "", true},
        {60000, 1001, "", true},
        {30000, 1001, "10:00:00:00", false},  // the source counts without drop
        {25, 1, "", false},
        {24000, 1001, "", false},
        {30, 1, "", false},
    };
    for (const Case& c : cases) {
        const bool drop = TimecodeDrops(c.num, c.den, c.start);
        EXPECT_EQ(drop, c.drops) << c.num << "/" << c.den;
        const int base = TimecodeBase(c.num, c.den);
        // Every frame of a day's first twenty minutes names itself and back again.
        for (int64_t f = 0; f < int64_t(base) * 60 * 20; f += 7) {
            const QString tc = TimecodeText(f, base, drop);
            ASSERT_EQ(TimecodeFrames(tc, base, drop), f) << tc.toStdString();
        }
    }
    // 59.94 drops four numbers a minute; the first minute of ten keeps them all.
    EXPECT_EQ(TimecodeText(3599, 60, true), "00:00:59;59");
    EXPECT_EQ(TimecodeText(3600, 60, true), "00:01:00;04");
    EXPECT_EQ(TimecodeFrames("00:00:00x00", 25, false), -1);
    EXPECT_EQ(TimecodeFrames("00:61:00:00", 25, false), -1);
}

TEST(TextFields, UnknownFieldsAreNamedOnce) {
    TLayerList layers;
    layers.push_back(std::make_unique<TTextLayer>(QStringList{"{bogus} {name}", "{bogus}"}));
    layers.push_back(std::make_unique<TTextLayer>(QStringList{"{recipient.Phone} {{x}}"}));
    EXPECT_EQ(UnknownTextFields(layers, Dailies()), (QStringList{"{bogus}", "{recipient.Phone}"}));
    EXPECT_TRUE(UnknownTextFields(layers, Dailies()).size() == 2);
}

std::unique_ptr<TTextLayer> Layer(const QString& text) {
    auto layer = std::make_unique<TTextLayer>(QStringList{text});
    layer->Settings = DefaultTextSettings();
    layer->Settings.FontSize = 20;
    layer->Settings.X = 5;
    layer->Settings.Y = 50;
    return layer;
}

QImage Painted(TTextLayer& layer, int64_t time) {
    QImage frame(320, 120, QImage::Format_RGB32);
    frame.fill(Qt::black);
    layer.Paint(frame, true, time);
    return frame;
}

// The box of the ink and how many of its pixels differ clearly between two paints.
struct InkCompare {
    QRect a, b;
    int differing = 0;
    int ink = 0;
};
InkCompare CompareInk(const QImage& x, const QImage& y) {
    InkCompare c;
    for (int py = 0; py < x.height(); ++py)
        for (int px = 0; px < x.width(); ++px) {
            const QRgb p = x.pixel(px, py), q = y.pixel(px, py);
            if (p != qRgb(0, 0, 0)) c.a |= QRect(px, py, 1, 1), ++c.ink;
            if (q != qRgb(0, 0, 0)) c.b |= QRect(px, py, 1, 1);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            c.differing += d > 64;
        }
    return c;
}

// A field draws its value as that text written out draws, in every way of drawing: exactly
// for a value that stays, and for a running one (its characters drawn apart in the plain
// block) to within the joins of the characters.
TEST(TextFields, PaintDrawsTheFilledText) {
    auto video = std::make_shared<VideoContext>(Plain());
    for (int way = 0; way < 4; ++way) {
        auto style = [way](TTextLayer& l) {
            l.Settings.TileMode = way == 1;
            l.Settings.ArcEnabled = way == 2;
            l.Settings.ArcRadiusX = l.Settings.ArcRadiusY = 50;
            l.Settings.ArcStart = 180;
            l.Settings.ArcEnd = 0;
            l.Settings.ShadowEnabled = l.Settings.StrokeEnabled = way == 3;
            l.Settings.ShadowOffset = 3;
            l.Settings.StrokeWidth = 2;
        };
        auto staying = Layer("{name} at {width}");
        auto running = Layer("Take {frame} of {name}");
        auto stayingText = Layer("clip at 320");
        auto runningText = Layer("Take 12 of clip");
        for (TTextLayer* l : {staying.get(), running.get(), stayingText.get(), runningText.get()})
            style(*l);
        staying->Video = running->Video = video;
        EXPECT_EQ(Painted(*staying, 480'000), Painted(*stayingText, 0)) << way;
        const QImage drawn = Painted(*running, 480'000);
        const QImage expected = Painted(*runningText, 0);
        if (way == 1 || way == 2) {
            EXPECT_EQ(drawn, expected) << way;
        } else {
            const InkCompare c = CompareInk(drawn, expected);
            EXPECT_LE(std::abs(c.a.left() - c.b.left()) + std::abs(c.a.right() - c.b.right()), 2)
                << way;
            EXPECT_EQ(c.a.top(), c.b.top()) << way;
            EXPECT_LT(c.differing, c.ink / 50) << way;
        }
        // Without a video the text is drawn as written.
        auto bare = Layer("Take {frame} of {name}");
        style(*bare);
        EXPECT_NE(Painted(*bare, 480'000), expected) << way;
    }
}

// The pictures kept between frames never show another frame's text: painting a time again
// after others gives what it gave the first time, and a copy of the layer paints the same.
TEST(TextFields, RunningFieldRepaintsEachTimeAlike) {
    auto video = std::make_shared<VideoContext>(Plain());
    auto layer = Layer("{name} {timecode}");
    layer->Settings.ShadowEnabled = true;
    layer->Video = video;
    const QImage first = Painted(*layer, 400'000);
    EXPECT_NE(first, Painted(*layer, 440'000));
    for (int64_t t = 0; t < 4'000'000; t += 40'000) Painted(*layer, t);
    EXPECT_EQ(Painted(*layer, 400'000), first);
    auto copy = layer->Clone();
    QImage c(320, 120, QImage::Format_RGB32);
    c.fill(Qt::black);
    copy->Paint(c, true, 400'000);
    EXPECT_EQ(c, first);
}

}  // namespace

// stampora-cli render --video: the template painted on each video's own frame as its burn
// paints it, scaled to the video when the design says so, and several videos on one sheet in
// the order given.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "core/design_preview.h"
#include "support/fixtures.h"

using testing_support::MakeClip;
using testing_support::MakeFolder;
using testing_support::RunCli;
using testing_support::WriteFile;

namespace {

// A filled white rectangle from (64, 36) to (192, 108) of a 640x360 design.
QByteArray Template(bool scale) {
    return QString(R"({"design": {"Width": 640, "Height": 360, "ScaleWithVideo": %1},
        "layers": [{"kind": "shape", "ShapeKind": 2, "Points": [[64, 36], [192, 108]],
                    "LineColor": "#FFFFFF", "FillColor": "#FFFFFF", "Filled": true,
                    "Closed": true, "LineWidth": 2, "Opacity": 255}]})")
        .arg(scale ? "true" : "false")
        .toUtf8();
}

QString Clip(const char* name, const char* colour, const char* size) {
    return MakeClip(
        name, {"-f", "lavfi", "-i", QString("color=c=%1:size=%2:rate=25:d=1").arg(colour, size),
               "-pix_fmt", "yuv420p"});
}

// The white pixels of a frame.
QRect White(const QImage& frame) {
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(frame.pixel(x, y)) > 200 && qGreen(frame.pixel(x, y)) > 200 &&
                qBlue(frame.pixel(x, y)) > 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

TEST(CliDesign, TheTemplateIsPaintedOnTheVideosOwnFrameScaledToIt) {
    const QString dir = MakeFolder("design_one");
    const QString video = Clip("design_small.mp4", "0x2040C0", "320x240");
    ASSERT_FALSE(video.isEmpty());
    struct Case {
        bool scale;
        QRect box;  // the rectangle on the 320x240 frame, with its line's half width
    };
    // Scaled by 240 / 360: the rectangle is 85 x 48 from its share of the frame (64 / 640,
    // 36 / 360); unscaled
    // it keeps its frame pixels.
    for (const Case& c : {Case{true, QRect(QPoint(31, 23), QPoint(118, 72))},
                          Case{false, QRect(QPoint(63, 35), QPoint(193, 109))}}) {
        SCOPED_TRACE(c.scale ? "scaled" : "as designed");
        const QString t = WriteFile(dir + QString("/t%1.json").arg(c.scale), Template(c.scale));
        const QString out = dir + QString("/one%1.png").arg(c.scale);
        const auto r =
            RunCli({"render", "--template", t, "--time", "400000", "--video", video, "-o", out});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QImage frame(out);
        ASSERT_EQ(frame.size(), QSize(320, 240));
        const QRect box = White(frame);
        EXPECT_NEAR(box.left(), c.box.left(), 2);
        EXPECT_NEAR(box.top(), c.box.top(), 2);
        EXPECT_NEAR(box.right(), c.box.right(), 2);
        EXPECT_NEAR(box.bottom(), c.box.bottom(), 2);
        // The video's own picture is under it.
        const QRgb corner = frame.pixel(300, 220);
        EXPECT_NEAR(qBlue(corner), 0xC0, 12);
        EXPECT_NEAR(qRed(corner), 0x20, 12);
    }
}

TEST(CliDesign, SeveralVideosMakeOneSheetInTheOrderGiven) {
    const QString dir = MakeFolder("design_sheet");
    const QString t = WriteFile(dir + "/t.json", Template(true));
    struct Clip_ {
        QString path;
        QRgb colour;
    };
    const std::vector<Clip_> clips = {
        {Clip("sheet_red.mp4", "0xC02020", "320x240"), qRgb(0xC0, 0x20, 0x20)},
        {Clip("sheet_green.mp4", "0x20C020", "180x320"), qRgb(0x20, 0xC0, 0x20)},
        {Clip("sheet_blue.mp4", "0x2020C0", "640x360"), qRgb(0x20, 0x20, 0xC0)},
    };
    QStringList args{"render", "--template", t, "--time", "0", "-o", dir + "/sheet.png"};
    for (const Clip_& c : clips) {
        ASSERT_FALSE(c.path.isEmpty());
        args << "--video" << c.path;
    }
    const auto r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QImage sheet(dir + "/sheet.png");
    ASSERT_FALSE(sheet.isNull());
    for (int i = 0; i < int(clips.size()); ++i) {
        SCOPED_TRACE(i);
        const QRect cell = ContactSheetCell(i, int(clips.size()));
        ASSERT_TRUE(sheet.rect().contains(cell));
        // The middle of the lower right part of the cell shows the video, clear of the mark.
        const QRgb at = sheet.pixel(cell.center().x() + cell.width() / 8,
                                    cell.center().y() + cell.height() / 4);
        EXPECT_NEAR(qRed(at), qRed(clips[size_t(i)].colour), 16);
        EXPECT_NEAR(qGreen(at), qGreen(clips[size_t(i)].colour), 16);
        EXPECT_NEAR(qBlue(at), qBlue(clips[size_t(i)].colour), 16);
    }
    // A video that is not one fails the whole sheet and names it.
    const QString bad = WriteFile(dir + "/not_a_video.mp4", "text");
    const auto refused = RunCli({"render", "--template", t, "--time", "0", "--video", clips[0].path,
                                 "--video", bad, "-o", dir + "/bad.png"});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.err.contains("not_a_video.mp4")) << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/bad.png"));
    // Several videos cannot share one blank frame.
    const auto usage =
        RunCli({"render", "--template", t, "--time", "0", "--size", "64x64", "--video",
                clips[0].path, "--video", clips[1].path, "-o", dir + "/usage.png"});
    EXPECT_EQ(usage.status, 2);
}

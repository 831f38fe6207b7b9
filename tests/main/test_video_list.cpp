// The video list's arithmetic and texts: scroll bar from 6 rows, wheel steps, hit tests,
// the folder way's extension test, the two summary boxes, the shading and row painting.
#include <gtest/gtest.h>

#include "main/video_list.h"

using namespace videolist;

TEST(VideoListGeometry, ScrollBarFromSixRows) {
    struct Case {
        int rows;
        bool shown;
        int virtualHeight;
    } cases[] = {{0, false, 408}, {5, false, 408}, {6, true, 486}, {12, true, 972}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollBarShown(c.rows), c.shown) << c.rows;
        EXPECT_EQ(VirtualHeight(c.rows), c.virtualHeight) << c.rows;
        EXPECT_EQ(MaxScroll(c.rows), c.virtualHeight - 408) << c.rows;
    }
}

TEST(VideoListGeometry, RowHitsAndMoreLink) {
    EXPECT_EQ(RowAt(0, 3), 0);
    EXPECT_EQ(RowAt(80, 3), 0);
    EXPECT_EQ(RowAt(81, 3), 1);
    EXPECT_EQ(RowAt(242, 3), 2);
    EXPECT_EQ(RowAt(243, 3), -1);  // below the last row
    EXPECT_EQ(RowAt(10, 0), -1);
    // "More..." spans 350 < x < 390 and 56 < y - row top < 71.
    EXPECT_TRUE(OverMoreLink(360, 60, 1));
    EXPECT_TRUE(OverMoreLink(389, 81 + 70, 2));
    EXPECT_FALSE(OverMoreLink(350, 60, 1));
    EXPECT_FALSE(OverMoreLink(360, 56, 1));
    EXPECT_FALSE(OverMoreLink(360, 71, 1));
    EXPECT_FALSE(OverMoreLink(360, 81 + 60, 1));  // no second row
}

TEST(VideoListGeometry, WheelMovesThirtyPixelsPerNotchInTheTurnedDirection) {
    EXPECT_EQ(WheelScroll(-120), 30);  // towards the user: down
    EXPECT_EQ(WheelScroll(120), -30);  // away: up
    EXPECT_EQ(WheelScroll(240), -60);  // a fast turn away still goes up
    EXPECT_EQ(WheelScroll(-240), 60);
    EXPECT_EQ(WheelScroll(-40), 10);  // touch pads send parts of a notch
}

TEST(VideoListFilter, ExtensionTestOfTheFolderWay) {
    for (const char* ok : {"/v/a.mp4", "/v/A.MKV", "/v/b.Avi", "/v/c.m2ts", "/v/d.dvr-ms",
                           "/v/e.dat", "/v/f.tp", "/v/g.webm", "/v/h.M4V", "/v/i.ogv", "/v/j.3g2"})
        EXPECT_TRUE(ExtensionAccepted(ok)) << ok;
    for (const char* bad : {"/v/a.txt", "/v/b.jpg", "/v/noext", "/v/dir.mp4/readme", "/v/x."})
        EXPECT_FALSE(ExtensionAccepted(bad)) << bad;
    // The dialog opens on "All Supported Video Files" (1-based entry index).
    const QStringList parts = VideoFileFilter().split('|');
    ASSERT_EQ(parts.size(), 22);
    EXPECT_TRUE(parts[2 * (VideoFilterIndex() - 1)].startsWith("All Supported Video Files  *.AVI"));
}

TEST(VideoListSummary, OneName) {
    NameTally t;
    t.add("/v/a.mp4");
    EXPECT_EQ(UnrecognisedMessage(t), "Stampora Pro does not recognizing file: 1\r\r/v/a.mp4\r");
    EXPECT_EQ(DuplicateMessage(t),
              "Below file has been added to list, please don't repeat the adding.\r\r/v/a.mp4\r");
}

TEST(VideoListSummary, TwelveNamesListNineThenDots) {
    NameTally t;
    QString expected = "\r\r";
    for (int i = 1; i <= 12; ++i) {
        t.add(QString("/v/%1.mp4").arg(i));
        if (i < 10) expected += QString("/v/%1.mp4\r").arg(i);
    }
    expected += "......";
    EXPECT_EQ(t.count(), 12);
    EXPECT_EQ(UnrecognisedMessage(t), "Stampora Pro does not recognizing files (12):" + expected);
    EXPECT_EQ(
        DuplicateMessage(t),
        "Below files have been added to list, please don't repeat the adding. (12):" + expected);
}

TEST(VideoListPaint, ShadingMultipliesEveryByte) {
    QImage img(3, 1, QImage::Format_RGB32);
    QImage shade(3, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 128, 0));
    shade.setPixel(0, 0, qRgb(255, 128, 200));
    img.setPixel(1, 0, qRgb(10, 20, 30));
    shade.setPixel(1, 0, qRgb(0, 0, 0));
    img.setPixel(2, 0, qRgb(200, 100, 50));
    shade.setPixel(2, 0, qRgb(128, 255, 64));
    MultiplyShade(img, shade);
    EXPECT_EQ(img.pixel(0, 0) & 0xffffff, qRgb((255 * 255) >> 8, (128 * 128) >> 8, 0) & 0xffffff);
    EXPECT_EQ(img.pixel(1, 0) & 0xffffff, 0u);
    EXPECT_EQ(img.pixel(2, 0) & 0xffffff,
              qRgb((200 * 128) >> 8, (100 * 255) >> 8, (50 * 64) >> 8) & 0xffffff);
}

namespace {

// Rows of solid colours, so the picture shows which row landed where.
RowArt SolidArt() {
    RowArt art;
    art.row = QImage(417, 81, QImage::Format_RGB32);
    art.row.fill(qRgb(200, 200, 200));
    art.highlightedRow = QImage(417, 81, QImage::Format_RGB32);
    art.highlightedRow.fill(qRgb(0, 200, 0));
    art.shadow = QImage(kViewWidth, kViewHeight, QImage::Format_RGB32);
    art.shadow.fill(qRgb(255, 255, 255));
    art.background = QImage(kViewWidth, kViewHeight, QImage::Format_RGB32);
    art.background.fill(qRgb(0, 0, 255));
    return art;
}

// A colour after the all-white shading: every byte times 255, shifted right by 8.
QRgb Shaded(int r, int g, int b) {
    return qRgb((r * 255) >> 8, (g * 255) >> 8, (b * 255) >> 8) & 0xffffff;
}

QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xffffff; }

std::vector<std::unique_ptr<TList_item>> Items(int n, int highlighted) {
    std::vector<std::unique_ptr<TList_item>> items;
    for (int i = 0; i < n; ++i) {
        auto it = std::make_unique<TList_item>();
        it->ShortName = QString("/v/%1.mp4").arg(i);
        it->Highlighted = i == highlighted;
        it->Thumbnail = QImage(100, 80, QImage::Format_RGB32);
        it->Thumbnail.fill(qRgb(i * 10, 0, 0));  // the row number in the red byte
        items.push_back(std::move(it));
    }
    return items;
}

}  // namespace

TEST(VideoListPaint, DrawsRowsFromTheScrollPosition) {
    const RowArt art = SolidArt();
    const auto items = Items(12, 5);
    // Scrolled by 81 * 4 + 30: row 4 starts 30 pixels above the view.
    const QImage view = PaintList(items, 81 * 4 + 30, art);
    ASSERT_EQ(view.size(), QSize(kViewWidth, kViewHeight));
    EXPECT_EQ(At(view, 50, 20), Shaded(40, 0, 0));  // thumbnail of row 4 (its lower part)
    EXPECT_EQ(At(view, 50, 81 - 30 + 20), Shaded(50, 0, 0));
    EXPECT_EQ(At(view, 300, 81 - 30 + 5), Shaded(0, 200, 0));  // row 5 is highlighted
    EXPECT_EQ(At(view, 300, 5), Shaded(200, 200, 200));
    EXPECT_EQ(At(view, 430, 5), Shaded(0, 0, 255));  // beside the rows
}

TEST(VideoListPaint, BackgroundBelowTheLastRowAndRowsToTheBottom) {
    const RowArt art = SolidArt();
    {
        const auto items = Items(2, 0);
        const QImage view = PaintList(items, 0, art);
        EXPECT_EQ(At(view, 300, 170), Shaded(0, 0, 255));
    }
    {
        // A long list scrolled part way fills the view down to its last line.
        const auto items = Items(20, -1);
        const QImage view = PaintList(items, 40, art);
        EXPECT_EQ(At(view, 300, 81 * 5 - 40 + 5), Shaded(200, 200, 200));
        EXPECT_EQ(At(view, 50, 407), Shaded(50, 0, 0));
    }
}

// The clip-art browser on a copy of the built clip art: the strip's arithmetic, the file list
// per category, selection and the playing animation, choosing and cancelling, adding the
// user's own pictures without ever overwriting one, deleting with the question, and pictures
// that cannot be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>

#include "editors/browse_window.h"
#include "gif_writer.h"
#include "platform/dialogs.h"
#include "support/fixtures.h"

using namespace browse_rules;
using namespace testing_support;

namespace {

// A failed ASSERT_TRUE returns from this helper only, so the calling test carries on with whatever
// was copied. QFile::copy refuses to replace an existing file, so the target folder must not hold
// these names yet.
void CopyFiles(const QString& from, const QString& to, int limit = 1000) {
    QDir().mkpath(to);
    // Sorting by name makes `limit` pick the same files on every run; the tests name the copied
    // files outright.
    const QStringList names = QDir(from).entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < names.size() && i < limit; ++i)
        ASSERT_TRUE(QFile::copy(from + "/" + names[i], to + "/" + names[i]))
            << names[i].toStdString();
}

// A program folder of its own holding part of the built clip art.
QString ProgramFolder(const QString& name) {
    // The trailing slash is part of the returned value: callers append "Example/..." to it
    // directly.
    const QString root = MakeFolder(name) + "/";
    CopyFiles(BuildDir() + "Example/Protection", root + "Example/Protection");
    // Three files give exactly 01.gif, 010.gif and 011.gif, which the animation test expects. Love
    // gets two, so a test can add files of its own there and still know the whole list.
    CopyFiles(BuildDir() + "Example/Animated", root + "Example/Animated", 3);
    CopyFiles(BuildDir() + "Example/Love", root + "Example/Love", 2);
    QDir().mkpath(root + "Example/Icon");  // an empty category
    return root;
}

// A PNG that announces `width` x `height` and ends after its header.
QByteArray HeaderOnlyPng(quint32 width, quint32 height) {
    // The CRC-32 that PNG puts after each chunk, one bit at a time. `0u - (c & 1u)` is all ones
    // when the low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
    // The quint8 cast keeps bytes above 0x7F from being sign-extended into the upper bits.
    auto crc = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFFu;
        for (char ch : data) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // PNG stores its numbers with the high byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
    auto be32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    // The checksum covers the chunk's type and data but not its length, so those two are gathered
    // here first. The length written below is 13: four bytes each for width and height, then five
    // more.
    QByteArray ihdr = "IHDR" + be32(width) + be32(height);
    // The explicit size is needed because the literal holds zero bytes, at which a plain C string
    // would end.
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
    // The result is 33 bytes long whatever size it announces, so a picture of 20000 x 20000, 1.6
    // GB at four bytes a pixel, costs the test nothing to write. The checksum is right, so the
    // header itself is well formed and only the pixel data is absent.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc(ihdr));
}

struct Rig {
    QString program;
    QString user;  // the user's own pictures, in the data folder
    QString current = "/kept/as/it/was.png";
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<Twatermark_browse> browser;

    explicit Rig(const QString& name)
        : program(ProgramFolder(name)), user(UserPictureFolder(MakeFolder(name + "-data") + "/")) {
        browser = std::make_unique<Twatermark_browse>(program, user, current, dialogs);
    }
    // Shows the window (which opens "Protection") and waits for its thumbnails.
    void open() {
        QSignalSpy drawn(browser.get(), &Twatermark_browse::thumbnailsDrawn);
        browser->show();
        ASSERT_TRUE(drawn.count() > 0 || drawn.wait(10000));
    }
    void category(int index) {
        QSignalSpy drawn(browser.get(), &Twatermark_browse::thumbnailsDrawn);
        browser->CategoryClick(index);
        ASSERT_TRUE(drawn.count() > 0 || drawn.wait(10000));
    }
    QStringList names() const {
        QStringList out;
        for (const QString& f : browser->files()) out << QFileInfo(f).fileName();
        return out;
    }
    // Whether the thumbnail square of `cell` holds anything but white.
    bool cellDrawn(int cell) const {
        const QImage& s = browser->strip();
        for (int y = kThumbTop; y < kThumbTop + kThumb; ++y)
            for (int x = cell * kCell + kThumbLeft; x < cell * kCell + kThumbLeft + kThumb; ++x)
                if (x < s.width() && (s.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    }
};

}  // namespace

TEST(BrowseRules, StripGeometryThumbnailsAndNames) {
    const struct {
        QSize picture;
        QRect place;
    } thumbs[] = {{{200, 100}, {0, 16, 66, 33}}, {{100, 200}, {16, 0, 33, 66}},
                  {{66, 66}, {0, 0, 66, 66}},    {{10, 10}, {0, 0, 66, 66}},
                  {{300, 100}, {0, 22, 66, 22}}, {{1, 1000}, {33, 0, 1, 66}}};
    for (const auto& t : thumbs)
        EXPECT_EQ(ThumbnailPlace(t.picture), t.place)
            << t.picture.width() << "x" << t.picture.height();

    const struct {
        int x, count, cell;
    } cells[] = {{150, 5, 2},  {0, 5, 0},   {72, 5, 0}, {73, 5, 1},
                 {365, 5, -1}, {10, 0, -1}, {-1, 5, -1}};
    for (const auto& c : cells) EXPECT_EQ(CellAt(c.x, c.count), c.cell) << c.x;
    EXPECT_EQ(StripWidth(3), 237);
    EXPECT_EQ(StripWidth(0), 18);

    for (const char* yes : {"a.png", "B.JPG", "c.tiff", "d.gif", "e.bmp", "f.jpeg"})
        EXPECT_TRUE(IsPictureName(yes)) << yes;
    for (const char* no : {"notes.txt", "noextension", "x.pg", "movie.mp4"})
        EXPECT_FALSE(IsPictureName(no)) << no;
    EXPECT_TRUE(PictureFilter().startsWith("Pictures|*.bmp;*.cur;"))
        << PictureFilter().toStdString();
    // Every format offered reads.
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (QString pattern : PictureFilter().section('|', 1).split(';')) {
        const QByteArray format = pattern.remove("*.").toLatin1();
        EXPECT_TRUE(readable.contains(format)) << format.constData();
    }
    for (const char* format : {"tif", "tiff", "tga", "webp"})
        EXPECT_TRUE(IsPictureName(QString("a.") + format)) << format;

    const QString user = MakeFolder("names");
    WriteFile(user + "/01.png", "x");
    WriteFile(user + "/02.png", "x");
    EXPECT_EQ(NextUserName(user, 2, ".png"), "03.png");
    WriteFile(user + "/03.png", "x");
    EXPECT_EQ(NextUserName(user, 2, ".png"), "04.png") << "a taken name is never reused";
    EXPECT_EQ(NextUserName(user, 9, ".jpg"), "10.jpg");

    // The highlight: black mask pixels leave the target, white ones replace it, grey mixes.
    QImage target(3, 1, QImage::Format_RGB32);
    target.fill(qRgb(0, 0, 0));
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    QImage mask(3, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(0, 0, 0));
    mask.setPixel(1, 0, qRgb(255, 255, 255));
    mask.setPixel(2, 0, qRgb(102, 102, 102));
    BlendHighlight(target, picture, mask, 100, QPoint(0, 0));
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(1, 0), qRgb(200, 100, 50));
    EXPECT_EQ(target.pixel(2, 0), qRgb(80, 40, 20));
}

TEST(BrowseWindow, CategoriesSelectionAnimationAndChoosing) {
    Rig rig("choose");
    rig.open();
    Twatermark_browse& b = *rig.browser;
    EXPECT_EQ(b.category(), 0);
    // The button of the category being shown is the disabled one.
    EXPECT_FALSE(b.categoryEnabled(0));
    EXPECT_TRUE(b.categoryEnabled(1));
    ASSERT_EQ(b.files().size(), 19);
    EXPECT_EQ(rig.names().front(), "01.png");
    EXPECT_EQ(b.selected(), 0);
    EXPECT_EQ(b.strip().width(), 19 * 73 + 18);
    EXPECT_TRUE(rig.cellDrawn(0));
    EXPECT_TRUE(rig.cellDrawn(18));
    EXPECT_FALSE(b.animating()) << "a still picture does not play";

    // A click picks the cell under the mouse; the right button and empty space do nothing.
    b.StripMouseDown(150);
    EXPECT_EQ(b.selected(), 2);
    // x = 375 would be cell 5 for the left button, so only the button can be the reason that
    // nothing changes.
    b.StripMouseDown(5 * 73 + 10, Qt::RightButton);
    EXPECT_EQ(b.selected(), 2);
    // x = 1392 is inside the strip, which is 1405 wide, but beyond the last cell, which ends at
    // 1387.
    b.StripMouseDown(19 * 73 + 5);
    EXPECT_EQ(b.selected(), 2);

    // Cancel leaves the editor's picture alone; OK hands over the selected file.
    b.CancelClick();
    EXPECT_EQ(rig.current, "/kept/as/it/was.png");
    rig.open();
    EXPECT_EQ(b.selected(), 0) << "every showing starts on the first picture of Protection";
    b.StripMouseDown(150);
    b.OkClick();
    EXPECT_EQ(rig.current, rig.program + "Example/Protection/03.png");
    EXPECT_FALSE(b.isVisible());

    // Animated: the selected GIF plays in its cell, frame after frame.
    rig.open();
    rig.category(9);
    EXPECT_FALSE(b.categoryEnabled(9));
    EXPECT_TRUE(b.categoryEnabled(0));
    // Name order, as the file system of the original lists them: 01, 010, 011, ...
    ASSERT_EQ(rig.names(), (QStringList{"01.gif", "010.gif", "011.gif"}));
    ASSERT_TRUE(b.animating());
    QSignalSpy stepped(&b, &Twatermark_browse::animationStepped);
    // copy() takes the pixels out of the strip, so later frames drawn there can't alter the
    // picture compared against.
    const QImage before = b.strip().copy(kThumbLeft, kThumbTop, kThumb, kThumb);
    bool changed = false;
    // Neighbouring frames may look alike at thumbnail size, so up to six steps are allowed before
    // a difference must show.
    for (int i = 0; i < 6 && !changed; ++i) {
        ASSERT_TRUE(stepped.wait(5000));
        changed = b.strip().copy(kThumbLeft, kThumbTop, kThumb, kThumb) != before;
    }
    EXPECT_TRUE(changed) << "the animation shows other frames";
    b.StripMouseDown(73 + 10);
    EXPECT_EQ(b.selected(), 1);
    EXPECT_TRUE(b.animating());
    b.StripDoubleClick();
    EXPECT_EQ(rig.current, rig.program + "Example/Animated/010.gif");
    EXPECT_FALSE(b.animating()) << "closing stops the animation";

    // An empty category: white strip, nothing selected, OK and delete change nothing.
    rig.open();
    rig.category(4);
    EXPECT_TRUE(b.files().isEmpty());
    EXPECT_EQ(b.selected(), -1);
    EXPECT_FALSE(rig.cellDrawn(0));
    b.DeleteClick();
    // `shown` has not been cleared since the rig was made, so this also proves that no earlier
    // step opened a dialog.
    EXPECT_TRUE(rig.dialogs.shown.empty());
    b.OkClick();
    EXPECT_EQ(rig.current, rig.program + "Example/Animated/010.gif");
}

TEST(BrowseWindow, FilesThatAreNoPicturesOrCannotBeRead) {
    Rig rig("odd");
    const QString love = rig.program + "Example/Love/";
    WriteFile(love + "notes.txt", "not a picture");
    WriteFile(love + "empty.png", "");
    WriteFile(love + "huge.png", HeaderOnlyPng(20000, 20000));
    // An animation of hundreds of small frames plays one frame at a time.
    std::vector<gif::Frame> frames;
    // Each frame has its own hue, so neighbouring frames differ. The "zz_" name sorts the file
    // last, into cell 4.
    for (int i = 0; i < 300; ++i) {
        QImage f(32, 32, QImage::Format_ARGB32);
        f.fill(QColor::fromHsv(i % 360, 255, 255));
        frames.push_back({f, 2});
    }
    WriteFile(love + "zz_many.gif", gif::Encode(frames));
    rig.open();
    rig.category(2);
    Twatermark_browse& b = *rig.browser;
    // The text file has no cell; the unreadable pictures keep theirs, so they can be deleted.
    EXPECT_EQ(rig.names(),
              (QStringList{"01.png", "02.png", "empty.png", "huge.png", "zz_many.gif"}));
    EXPECT_EQ(b.strip().width(), 5 * 73 + 18);
    for (int cell = 0; cell < 5; ++cell) EXPECT_TRUE(rig.cellDrawn(cell)) << cell;
    b.StripMouseDown(3 * 73 + 10);
    EXPECT_FALSE(b.animating());
    b.StripMouseDown(4 * 73 + 10);
    ASSERT_TRUE(b.animating());
    QSignalSpy stepped(&b, &Twatermark_browse::animationStepped);
    ASSERT_TRUE(stepped.wait(5000));
    ASSERT_TRUE(stepped.wait(5000));
    // Each wait() needs a new step, but more may pass in between, so only a lower limit can be
    // checked.
    EXPECT_GE(b.animationFrame(), 1);
}

TEST(BrowseWindow, AddingOwnPicturesToUserNeverOverwrites) {
    Rig rig("add");
    Twatermark_browse& b = *rig.browser;
    const QString user = rig.user;
    QDir().mkpath(user);
    const QString own = MakeFolder("own");
    QImage logo(120, 60, QImage::Format_ARGB32);
    logo.fill(QColor(255, 0, 0, 128));
    ASSERT_TRUE(logo.save(own + "/my logo.png"));
    ASSERT_TRUE(logo.save(own + "/photo.JPG", "JPG"));
    ASSERT_TRUE(QFile::copy(own + "/my logo.png", user + "01.png"));
    ASSERT_TRUE(QFile::copy(own + "/my logo.png", user + "03.png"));
    rig.open();

    // The new name counts the listed pictures: 03 is taken, so 04.
    rig.dialogs.fileAnswers.push_back({own + "/my logo.png"});
    QSignalSpy drawn(&b, &Twatermark_browse::thumbnailsDrawn);
    b.BrowseClick();
    ASSERT_TRUE(drawn.count() > 0 || drawn.wait(10000));
    EXPECT_EQ(rig.dialogs.shown.front().kind, "openFiles");
    EXPECT_EQ(rig.dialogs.shown.front().caption, "Load Watermark.");
    EXPECT_EQ(b.category(), kUserCategory);
    EXPECT_EQ(rig.names(), (QStringList{"01.png", "03.png", "04.png"}));
    EXPECT_EQ(b.selected(), 2) << "the added picture is the chosen one";
    QFile a(user + "04.png"), o(own + "/my logo.png");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && o.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), o.readAll());
    EXPECT_EQ(QImage(user + "03.png").size(), QSize(120, 60)) << "03.png untouched";

    rig.dialogs.fileAnswers.push_back({own + "/photo.JPG"});
    b.BrowseClick();
    EXPECT_TRUE(QFileInfo::exists(user + "04.JPG")) << "the number counts the list; 04.JPG is free";
    EXPECT_EQ(rig.names().size(), 4);

    // What cannot be read is not copied, and the user is told why.
    const struct {
        const char* name;
        QByteArray data;
    } bad[] = {{"empty.png", {}},
               {"truncated.png", HeaderOnlyPng(64, 64)},
               {"huge.png", HeaderOnlyPng(20000, 20000)},
               {"readme.txt", "hello"}};
    for (const auto& c : bad) {
        WriteFile(own + "/" + c.name, c.data);
        const QStringList before = QDir(user).entryList(QDir::Files);
        rig.dialogs.shown.clear();
        rig.dialogs.fileAnswers.push_back({own + "/" + c.name});
        b.BrowseClick();
        EXPECT_EQ(QDir(user).entryList(QDir::Files), before) << c.name;
        const auto messages = rig.dialogs.messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_TRUE(messages[0].text.contains(c.name)) << messages[0].text.toStdString();
    }
    // Cancelling the file dialog changes nothing.
    rig.dialogs.shown.clear();
    b.BrowseClick();
    EXPECT_TRUE(rig.dialogs.messages().empty());
}

TEST(BrowseWindow, DeletingAsksAndRemovesOnlyTheListedFile) {
    Rig rig("delete");
    Twatermark_browse& b = *rig.browser;
    const QString love = rig.program + "Example/Love/";
    // A link in the category to a file outside it: deleting removes the link, never the file.
    const QString outside = MakeFolder("outside") + "/precious.png";
    ASSERT_TRUE(QFile::copy(love + "01.png", outside));
    ASSERT_TRUE(QFile::link(outside, love + "03.png"));
    rig.open();
    rig.category(2);
    ASSERT_EQ(rig.names(), (QStringList{"01.png", "02.png", "03.png"}));

    b.StripMouseDown(10);
    // The answer must be queued before the click, because the question is asked and answered
    // inside DeleteClick().
    rig.dialogs.messageAnswers.push_back(platform::MsgResult::No);
    b.DeleteClick();
    ASSERT_EQ(rig.dialogs.messages().size(), 1u);
    EXPECT_EQ(rig.dialogs.messages()[0].text, "Are you sure delete the image watermark?");
    EXPECT_EQ(rig.dialogs.messages()[0].caption, "Tips");
    EXPECT_EQ(rig.dialogs.messages()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(QFileInfo::exists(love + "01.png"));

    rig.dialogs.messageAnswers.push_back(platform::MsgResult::Yes);
    QSignalSpy drawn(&b, &Twatermark_browse::thumbnailsDrawn);
    b.DeleteClick();
    ASSERT_TRUE(drawn.count() > 0 || drawn.wait(10000));
    EXPECT_FALSE(QFileInfo::exists(love + "01.png"));
    EXPECT_EQ(rig.names(), (QStringList{"02.png", "03.png"}));

    // With 01.png gone the cells have moved up, so cell 1 is now the link 03.png.
    b.StripMouseDown(73 + 10);
    rig.dialogs.messageAnswers.push_back(platform::MsgResult::Yes);
    b.DeleteClick();
    // exists() follows a link and would be false for one whose target had vanished, so isSymLink()
    // is needed to notice a link left behind. The next check shows that the target survived.
    EXPECT_FALSE(QFileInfo(love + "03.png").isSymLink() || QFileInfo::exists(love + "03.png"));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// The user's pictures live in the data folder, which a user can write when the program is
// installed for everyone; those an earlier release kept beside the program come along.
TEST(BrowseWindow, UserPicturesLiveInTheDataFolder) {
    Rig rig("user-folder");
    EXPECT_TRUE(rig.user.endsWith("-data/Example/User/")) << rig.user.toStdString();
    EXPECT_FALSE(rig.user.startsWith(rig.program));
    QDir().mkpath(rig.program + "Example/User");
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(logo.save(rig.program + "Example/User/01.png"));
    rig.open();
    rig.category(kUserCategory);
    EXPECT_EQ(rig.names(), QStringList{"01.png"});
    EXPECT_TRUE(QFileInfo::exists(rig.user + "01.png"));
    // Taken over once: what the user removes later stays removed.
    ASSERT_TRUE(QFile::remove(rig.user + "01.png"));
    rig.category(0);
    rig.category(kUserCategory);
    EXPECT_TRUE(rig.names().isEmpty());
}

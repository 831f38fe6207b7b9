// The real file dialog as the "Add Files" command opens it: on "All Supported Video Files",
// and every name typed into its name box coming back to be probed or reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include "main/video_list.h"
#include "platform/dialogs.h"
#include "support/fixtures.h"

namespace {

QString Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

TEST(OpenDialog, StartsOnAllSupportedVideoFilesWhichShowsEveryVideoExtension) {
    QFileDialog dialog;
    platform::PrepareOpenDialog(dialog, videolist::VideoFileFilter(), videolist::VideoFilterIndex(),
                                true);
    // The list shows the caption; the folder's view takes the patterns.
    EXPECT_EQ(dialog.selectedNameFilter(), "All Supported Video Files");
    auto* view = dialog.findChild<QFileSystemModel*>();
    ASSERT_TRUE(view);
    const QStringList patterns = view->nameFilters();
    for (const char* ext : {"*.AVI", "*.MP4", "*.MKV", "*.WEBM", "*.M4V", "*.OGV", "*.3G2"})
        EXPECT_TRUE(patterns.contains(ext)) << ext;
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
}

TEST(OpenDialog, TypedNamesAreReadAsTheUserWroteThem) {
    const struct {
        const char* text;
        QStringList names;
    } cases[] = {
        {"", {}},
        {"clip.mp4", {"/v/clip.mp4"}},
        {"my clip.mp4", {"/v/my clip.mp4"}},
        {R"("a.mp4" "b c.webm")", {"/v/a.mp4", "/v/b c.webm"}},
        // A bare word between quoted names, and names with folder parts, count too.
        {R"("a.mp4" c.txt "sub/x.mp4" "/w/y.mkv")",
         {"/v/a.mp4", "/v/c.txt", "/v/sub/x.mp4", "/w/y.mkv"}},
        {R"("a.mp4""b.mp4")", {"/v/a.mp4", "/v/b.mp4"}},
        {R"("../up.mp4")", {"/up.mp4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::TypedFileNames(c.text, "/v").join('|').toStdString(),
                  c.names.join('|').toStdString())
            << c.text;
    EXPECT_EQ(platform::TypedFileNames("\"~/h.mp4\"", "/v"),
              QStringList{QDir::homePath() + "/h.mp4"});
}

// Four names typed into the real dialog, one of them a bare word and one in a sub-folder,
// which the dialog alone would drop: all four come back.
TEST(OpenDialog, EveryTypedNameComesBack) {
    const QString dir = testing_support::MakeFolder("typed");
    const QStringList files{Touch(dir + "/a.mp4"), Touch(dir + "/c.txt"), Touch(dir + "/sub/x.mp4"),
                            Touch(dir + "/b c.webm")};
    bool typed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->setDirectory(dir);
        auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(box);
        // As typed: the box tells the text was edited by the user.
        const QString text = R"("a.mp4" c.txt "sub/x.mp4" "b c.webm")";
        box->setText(text);
        emit box->textEdited(text);
        typed = true;
        QMetaObject::invokeMethod(dialog, "accept");
    });
    platform::QtDialogs dialogs;
    const QStringList chosen = dialogs.openFiles(nullptr, "Add Files", videolist::VideoFileFilter(),
                                                 videolist::VideoFilterIndex(), true);
    ASSERT_TRUE(typed);
    EXPECT_EQ(chosen.join('\n').toStdString(), files.join('\n').toStdString());
}

// The program withdraws a question that is open on screen (the run it asks about ended): the
// box closes without an answer; a question withdrawn before it is shown never opens.
TEST(MessageBox, AWithdrawnQuestionClosesWithoutAnAnswer) {
    platform::QtDialogs dialogs;
    platform::Question question;
    bool wasOpen = false;
    QTimer::singleShot(50, [&] {
        wasOpen = question.isOpen() && QApplication::activeModalWidget() != nullptr;
        question.withdraw();
    });
    EXPECT_EQ(dialogs.ask(question, nullptr, "Are you sure to stop converting?", "Warning",
                          platform::MsgButtons::YesNo, platform::MsgIcon::Warning),
              platform::MsgResult::Withdrawn);
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(question.isOpen());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Had it opened, nothing here would close it and the test would hang.
    EXPECT_EQ(dialogs.ask(question, nullptr, "Again?", "Warning", platform::MsgButtons::YesNo,
                          platform::MsgIcon::Warning),
              platform::MsgResult::Withdrawn);
}

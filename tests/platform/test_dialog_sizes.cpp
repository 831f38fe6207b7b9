// The real dialogs on a 1280 x 800 laptop screen: each opens inside it with its buttons in
// view, however long the filter list of the file dialog or the text of a message.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "main/video_list.h"
#include "platform/dialogs.h"

namespace {

// Runs `open` and, once its dialog is up, checks that it and every button of it lie inside
// the screen, then closes it.
void ExpectFits(const std::function<void()>& open) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1280, 800)) << "the laptop screen was not set up";
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        const QRect frame = dialog->frameGeometry();
        EXPECT_LE(frame.width(), screen.width()) << frame.width();
        EXPECT_LE(frame.height(), screen.height()) << frame.height();
        const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
        EXPECT_FALSE(buttons.isEmpty());
        for (QAbstractButton* b : buttons) {
            if (!b->isVisible() || !qobject_cast<QDialogButtonBox*>(b->parentWidget())) continue;
            const QRect at(b->mapTo(dialog, QPoint(0, 0)), b->size());
            EXPECT_TRUE(dialog->rect().contains(at)) << b->text().toStdString();
            EXPECT_LE(at.bottom(), screen.height()) << b->text().toStdString();
        }
        checked = true;
        if (auto* box = qobject_cast<QDialog*>(dialog)) box->reject();
    });
    open();
    EXPECT_TRUE(checked);
}

}  // namespace

TEST(DialogSizes, FileDialogsShowShortCaptionsAndFit) {
    platform::QtDialogs dialogs;
    ExpectFits([&] {
        dialogs.openFiles(nullptr, "Add Files", videolist::VideoFileFilter(),
                          videolist::VideoFilterIndex(), true);
    });
    ExpectFits([&] { dialogs.saveFile(nullptr, "Save", videolist::VideoFileFilter(), {}); });
    ExpectFits([&] { dialogs.folder(nullptr, "Output folder", {}); });
    ExpectFits([&] { dialogs.color(nullptr, Qt::red); });

    // The captions alone are shown (the patterns still choose the files: test_dialogs).
    QFileDialog dialog;
    platform::PrepareOpenDialog(dialog, videolist::VideoFileFilter(), videolist::VideoFilterIndex(),
                                true);
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->currentText(), "All Supported Video Files");
    for (int i = 0; i < types->count(); ++i)
        EXPECT_FALSE(types->itemText(i).contains('*')) << types->itemText(i).toStdString();
}

TEST(DialogSizes, LongMessagesScrollWithTheirButtonsInView) {
    platform::QtDialogs dialogs;
    QString update;
    for (int i = 1; i <= 150; ++i)
        update += QString("%1. A change of this release, described at some length.\r").arg(i);
    ExpectFits([&] {
        dialogs.message(nullptr, update, "Update", platform::MsgButtons::YesNo,
                        platform::MsgIcon::Question);
    });
    // A short message stays as the toolkit lays it out.
    bool plain = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        plain = !box->findChild<QWidget*>("messageScroll");
        box->reject();
    });
    dialogs.message(nullptr, "Done.", "Tips", platform::MsgButtons::Ok, platform::MsgIcon::None);
    EXPECT_TRUE(plain);
}

/*
 * Runs the removal as a chain of single-shot timers on the GUI thread. Construction settles the
 * confirmation and loads the list into lines_. The first show starts RunPass a second later; it
 * hands over to NextLine, which queues itself again until next_ reaches the end and Finish
 * reports. abort_ keeps the chain from starting, and started_ lets it start only once.
 */
#include "uninstall/purge_window.h"

#include <QFileInfo>
#include <QPainter>
#include <QTimer>

#include "platform/registry.h"
#include "setup/install_layout.h"
#include "setup/wizard_look.h"
#include "uninstall/purge.h"

TPurgeForm::TPurgeForm(platform::Dialogs& dialogs, const QString& self, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), self_(self) {
    setWindowTitle(install::kProductName + QStringLiteral(" Uninstall"));
    setFixedSize(496, 360);
    setStyleSheet(install::WizardStyleSheet());
    new install::HeaderBand(QStringLiteral("Uninstall Status"),
                            QStringLiteral("Please wait while Tirel Stampora Pro is removed "
                                           "from your computer."),
                            this);
    install::Text(QStringLiteral("Uninstall Tirel Stampora Pro..."), this, 40, 90, 420);
    fileLabel_ = install::Text(QString(), this, 40, 118, 420);
    fileLabel_->setStyleSheet(QStringLiteral("color: #4a5260;"));
    progress_ = new QProgressBar(this);
    progress_->setGeometry(40, 144, 416, 20);
    progress_->setTextVisible(false);
    // There is no stopping half-way through: the button is there, and does nothing.
    cancel_ = install::Button(QStringLiteral("Cancel"), this, 396, 322);
    // Comes last because it may open a message box with this window as parent. The outcome is left
    // in abort_, which the caller has to check before showing the window.
    FormCreate();
}

void TPurgeForm::FormCreate() {
    abort_ = false;
    const QFileInfo me(self_);
    // The question is asked only when the program runs under the file name Uninstall; under
    // another name the pass goes ahead unasked. An answer other than Yes aborts before the list is
    // read.
    if (me.fileName() == QStringLiteral("Uninstall") &&
        dialogs_.message(this,
                         QStringLiteral("Are you sure you want to completely remove Tirel "
                                        "Stampora Pro and all of it's components?"),
                         QStringLiteral("Tip"), platform::MsgButtons::YesNo,
                         platform::MsgIcon::Question) != platform::MsgResult::Yes) {
        abort_ = true;
        return;
    }
    ownFolder_ = install::WithSlash(me.absolutePath());
    const auto list = purge::ReadUninstallList(ownFolder_);
    if (!list) {
        dialogs_.message(this,
                         QStringLiteral("Uninstall error!\rThe uninstall list ") + ownFolder_ +
                             install::kUninstallList +
                             QStringLiteral(" is missing or is not one of Tirel Stampora Pro; "
                                            "nothing was removed."),
                         windowTitle(), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        abort_ = true;
        return;
    }
    lines_ = *list;
}

void TPurgeForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 306, width(), 1), QColor(0xd5, 0xd9, 0xdf));
}

void TPurgeForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window is on screen for a moment before anything disappears.
    if (!started_ && !abort_) QTimer::singleShot(1000, this, &TPurgeForm::RunPass);
}

void TPurgeForm::RunPass() {
    // Two shows within the first second queue two timers, since started_ is set only here; the
    // second call ends at this test.
    if (started_ || abort_) return;
    started_ = true;
    // With five lines the bar runs from 1 to 5; max keeps the upper end at 1 for a list that held
    // only its header.
    progress_->setRange(1, std::max(1, int(lines_.size())));
    progress_->setValue(1);
    platform::Registry().deleteKey(install::kUninstallKey);
    next_ = 0;
    QTimer::singleShot(0, this, &TPurgeForm::NextLine);
}

void TPurgeForm::NextLine() {
    if (next_ >= lines_.size()) {
        Finish();
        return;
    }
    const QString& line = lines_[next_];
    // Each line is judged just before it is acted on, so Classify sees the disk as earlier lines
    // left it. Folders go only when empty, so a folder's files have to be listed before it.
    const purge::Step step =
        purge::Classify(line, ownFolder_, install::ApplicationsFolder(), self_);
    if (step.kind == purge::Step::File) fileLabel_->setText(step.path);
    if (step.kind == purge::Step::Refuse)
        refused_ << step.path + QStringLiteral("  (") + step.why + ')';
    purge::Perform(step);
    ++next_;
    progress_->setValue(next_);
    // One line per turn: the window repaints between them.
    QTimer::singleShot(0, this, &TPurgeForm::NextLine);
}

void TPurgeForm::Finish() {
    fileLabel_->clear();
    if (!refused_.isEmpty()) {
        // With 15 refused entries, twelve are listed and the text ends in "... and 3 more".
        const int shown = std::min<int>(int(refused_.size()), 12);
        QString text = QStringLiteral("These entries of the uninstall list were left alone:\r") +
                       refused_.mid(0, shown).join('\r');
        if (refused_.size() > shown)
            text += QStringLiteral("\r... and %1 more").arg(refused_.size() - shown);
        dialogs_.message(this, text, QStringLiteral("Tip"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
    }
    dialogs_.message(this,
                     QStringLiteral("Tirel Stampora Pro was successfully removed from your "
                                    "computer."),
                     QStringLiteral("Tip"), platform::MsgButtons::Ok, platform::MsgIcon::Question);
    // Comes after the messages because main quits the application on this signal.
    emit finished();
    close();
}

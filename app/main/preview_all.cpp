/*
 * Paints the current design on one frame of every listed video and shows the results as one sheet.
 * The window's own thread talks to the interface through two hand-overs. showAll copies the list,
 * the published watermark and the time into a numbered request under the mutex, and run takes it,
 * paints without the lock and queues the cells back to arrived. There the number decides whether
 * the result is still wanted before the sheet is drawn and announced. The thread works on copies,
 * so the user may go on editing while it paints.
 */
#include "main/preview_all.h"

#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "layers/effects.h"
#include "ui/skin/artwork.h"
#include "ui/skin/form_style.h"

namespace {

// Room for the caption the window paints above its controls.
constexpr int kCaptionBand = 30;

}  // namespace

PreviewAllWindow::PreviewAllWindow(AppState& state, QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Preview All"), 1040, 680, parent),
      State(state),
      media_(state.Media) {
    // The window lays itself out for any size: on a small screen it shrinks and the sheet
    // scrolls, rather than the whole window.
    setScrollsOnSmallScreens(false);
    setStyleSheet(form_look::FormStyleSheet() + skin::ScrollBarStyle() +
                  QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("Time (seconds):"), this));
    time_ = new QDoubleSpinBox(this);
    time_->setObjectName(QStringLiteral("PreviewAllTime"));
    time_->setDecimals(2);
    time_->setRange(0, 24 * 3600.0);
    time_->setSingleStep(0.5);
    time_->setFixedSize(96, 22);
    top->addWidget(time_);
    show_ = new skin::ImageButton(skin::Glyph::Eye, QStringLiteral("Show"), this, true);
    show_->setObjectName(QStringLiteral("PreviewAllShow"));
    show_->setToolTip(QStringLiteral("Paint the watermark on every listed video at this time"));
    show_->setFixedSize(84, 26);
    top->addWidget(show_);
    status_ = new QLabel(this);
    top->addWidget(status_, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the viewport keeps one width whatever the sheet's height, and the width
    // showSheet measures stays right once the new picture is in.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    picture_ = new QLabel;
    picture_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture_->setStyleSheet(QStringLiteral("background: transparent;"));
    scroll_->setWidget(picture_);
    scroll_->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, kCaptionBand, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(scroll_, 1);
    connect(show_, &QAbstractButton::clicked, this, &PreviewAllWindow::showAll);
    // Started last: run uses the mutex, the condition, the request slot and the media factories at
    // once, so they must all exist by now.
    thread_ = std::thread([this] { run(); });
}

void PreviewAllWindow::paintEvent(QPaintEvent* event) {
    SkinDialog::paintEvent(event);
    QPainter p(this);
    skin::PaintCaption(p, QRect(12, 6, width() - 24, 20), windowTitle().toUpper(), 13);
    // The line between the controls and the sheet, as the other windows divide their parts.
    const QRect sheet = scroll_->geometry();
    // The layout leaves 10 pixels between the controls and the sheet; 5 above the sheet puts the
    // line in the middle of that gap.
    p.fillRect(QRect(sheet.left(), sheet.top() - 5, sheet.width(), 1), QColor(0x3a, 0x41, 0x4c));
}

void PreviewAllWindow::showEvent(QShowEvent* event) {
    SkinDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window; size and place are then left as they are.
    if (event->spontaneous()) return;
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    setFixedSize(QSize(1040, 680).boundedTo(skin::ScreenRoom(where)));
    skin::CentreOnScreen(this);
}

void PreviewAllWindow::keyPressEvent(QKeyEvent* event) {
    // Show is the window's action: Return presses it, from the time field too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        show_->click();
        return;
    }
    SkinDialog::keyPressEvent(event);
}

// Waits for the thread to end, which can take as long as the batch being painted, since run looks
// at quit_ only between requests. Leaving out the join would end the program, as a running
// std::thread may not be destroyed.
PreviewAllWindow::~PreviewAllWindow() {
    {
        // Set under the lock, so the change cannot fall between the thread's test of quit_ and its
        // going to sleep, where the wake-up would be lost.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PreviewAllWindow::showAll() {
    Request r;
    for (const auto& item : State.VideoList)
        if (item) r.items.push_back(*item);
    r.watermark = State.Document.published();
    // Seconds to whole microseconds: 1.25 becomes 1250000. Adding 0.5 rounds, so a product just
    // under a whole number is not cut down by one.
    r.time = int64_t(time_->value() * 1e6 + 0.5);
    // asked_ is used only here and in arrived, both on the window's thread, so it needs no lock.
    r.number = ++asked_;
    status_->setText(r.items.empty()
                         ? QStringLiteral("The list has no videos.")
                         : QString("Painting the watermark on %1 videos...").arg(r.items.size()));
    {
        std::lock_guard lock(mutex_);
        wanted_ = std::move(r);  // a newer request overtakes one not yet begun
    }
    wake_.notify_one();
}

void PreviewAllWindow::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || wanted_; });
        if (quit_) return;
        // Taken out and the slot emptied before unlocking, so showAll can store the next request
        // while this one is painted.
        Request r = std::move(*wanted_);
        wanted_.reset();
        lock.unlock();
        // Pointers into r.items, which stays unchanged until this round of the loop ends.
        std::vector<const TList_item*> items;
        for (const TList_item& item : r.items) items.push_back(&item);
        std::vector<SheetCell> cells;
        if (r.watermark) {
            const EffectSettings effects = r.watermark->Effects;
            cells =
                PaintDesignOnVideos([this] { return media_.decoder(); }, items, r.watermark->Layers,
                                    r.watermark->Design, r.time, QDateTime::currentDateTime(),
                                    [&](QImage& frame) {
                                        // The old film's grain clip is left to the run.
                                        ApplyEffectsOnce(frame, effects, nullptr, 1);
                                    });
        }
        // Widgets may be touched only on their own thread, so the cells travel there as a queued
        // call; mutable lets the lambda move them on.
        QMetaObject::invokeMethod(
            this,
            [this, cells = std::move(cells), n = r.number]() mutable {
                arrived(std::move(cells), n);
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}

void PreviewAllWindow::arrived(std::vector<SheetCell> cells, uint64_t number) {
    // With requests 1 and 2 asked in quick succession, the cells of 1 arrive while asked_ is 2 and
    // are dropped.
    if (number != asked_) return;  // a newer one is on its way
    cells_ = std::move(cells);
    showSheet();
    int failed = 0;
    for (const SheetCell& c : cells_) failed += c.Picture.isNull() ? 1 : 0;
    status_->setText(
        failed
            ? QString("%1 of %2 videos gave no frame at that time.").arg(failed).arg(cells_.size())
            : QString());
    emit sheetShown(picture_->pixmap().toImage(), cells_);
}

void PreviewAllWindow::showSheet() {
    // No cells, as when no watermark was published: the previous sheet is taken away.
    if (cells_.empty()) {
        picture_->setPixmap(QPixmap());
        return;
    }
    SheetLook look;
    look.Ground = Qt::transparent;  // the window's own background shows between the cards
    look.Card = skin::kListRow;
    look.Name = skin::kDarkText;
    const int width = scroll_->viewport()->width();
    picture_->setPixmap(QPixmap::fromImage(
        ContactSheet(cells_, ContactSheetCellWidth(int(cells_.size()), width, 480), look)));
}

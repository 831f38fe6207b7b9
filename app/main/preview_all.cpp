#include "main/preview_all.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "layers/effects.h"

PreviewAllWindow::PreviewAllWindow(AppState& state, QWidget* parent)
    : QDialog(parent), State(state), media_(state.Media) {
    setWindowTitle(QStringLiteral("Preview All"));
    resize(1040, 720);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Time (seconds):"), this));
    time_ = new QDoubleSpinBox(this);
    time_->setObjectName(QStringLiteral("PreviewAllTime"));
    time_->setDecimals(2);
    time_->setRange(0, 24 * 3600.0);
    time_->setSingleStep(0.5);
    top->addWidget(time_);
    show_ = new QPushButton(QStringLiteral("Show"), this);
    show_->setObjectName(QStringLiteral("PreviewAllShow"));
    top->addWidget(show_);
    status_ = new QLabel(this);
    top->addWidget(status_, 1);
    scroll_ = new QScrollArea(this);
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setWidget(picture_);
    scroll_->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll_, 1);
    connect(show_, &QPushButton::clicked, this, &PreviewAllWindow::showAll);
    thread_ = std::thread([this] { run(); });
}

PreviewAllWindow::~PreviewAllWindow() {
    {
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
    r.time = int64_t(time_->value() * 1e6 + 0.5);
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
        Request r = std::move(*wanted_);
        wanted_.reset();
        lock.unlock();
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
    if (number != asked_) return;  // a newer one is on its way
    const QImage sheet = cells.empty() ? QImage() : ContactSheet(cells);
    picture_->setPixmap(QPixmap::fromImage(sheet));
    int failed = 0;
    for (const SheetCell& c : cells) failed += c.Picture.isNull() ? 1 : 0;
    status_->setText(
        failed
            ? QString("%1 of %2 videos gave no frame at that time.").arg(failed).arg(cells.size())
            : QString());
    emit sheetShown(sheet, cells);
}

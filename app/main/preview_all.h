// "Preview All": the watermark painted on a frame of every listed video, side by side, each
// with its name, at the time the user picks, so a design made on one video is seen on all of
// them before the run. The frames are decoded and painted on a thread of the window's own;
// the picture comes back as a signal.
#pragma once

#include <QImage>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/design_preview.h"
#include "core/media_api.h"
#include "core/watermark_snapshot.h"
#include "ui/skin/skin.h"

class QDoubleSpinBox;
class QLabel;
class QScrollArea;
struct AppState;

class PreviewAllWindow : public skin::SkinDialog {
    Q_OBJECT
  public:
    PreviewAllWindow(AppState& state, QWidget* parent = nullptr);
    ~PreviewAllWindow() override;

    // Paints the listed videos at the time shown (done again for every Show).
    void showAll();

  signals:
    // The sheet shown, its cells in the order of the list.
    void sheetShown(const QImage& sheet, const std::vector<SheetCell>& cells);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Request {
        std::vector<TList_item> items;
        std::shared_ptr<const WatermarkSnapshot> watermark;
        int64_t time = 0;
        uint64_t number = 0;
    };
    void run();
    void arrived(std::vector<SheetCell> cells, uint64_t number);
    // The sheet at the width the scroll area gives it.
    void showSheet();

    AppState& State;
    QDoubleSpinBox* time_ = nullptr;
    skin::ImageButton* show_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* picture_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<SheetCell> cells_;  // the last ones shown

    MediaApi media_;  // a copy of the factories, for the window's thread
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> wanted_;
    bool quit_ = false;
    uint64_t asked_ = 0;
    std::thread thread_;
};

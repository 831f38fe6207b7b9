// "Preview All" with three clips of different sizes added through the scripted dialog: the
// design painted on each clip's own frame, in the order of the list, with its name, scaled to
// each clip while the design's switch is on and in frame pixels when it is off; a saved and
// loaded watermark keeps its design frame and switch.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_state.h"
#include "layers/template.h"
#include "main/main_window.h"
#include "main/preview_all.h"
#include "platform/dialogs.h"
#include "support/fixtures.h"

using testing_support::MakeClip;

namespace {

TFixedPoint P(double x, double y) { return TFixedPoint{ToFixed(x), ToFixed(y)}; }

// The white pixels of a picture.
QRect White(const QImage& frame) {
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb c = frame.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200) box |= QRect(x, y, 1, 1);
        }
    return box;
}

class PreviewAllTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.ProgramFolder = testing_support::BuildDir();
        state.DataFolder = data.path() + '/';
        state.Media = testing_support::LinkedMedia();
        state.FFDecoder = state.Media.decoder();
        state.FFPlayer = state.Media.player();
        form = std::make_unique<TForm1>(state, dialogs);
    }
    void TearDown() override { form.reset(); }

    std::vector<SheetCell> Show() {
        form->PreviewAllItem->trigger();
        PreviewAllWindow* w = form->previewAllWindow();
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        QSignalSpy spy(w, &PreviewAllWindow::sheetShown);
        EXPECT_TRUE(spy.wait(30000));
        if (spy.isEmpty()) return {};
        return spy.takeLast().at(1).value<std::vector<SheetCell>>();
    }

    QTemporaryDir data;
    AppState state;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<SheetCell>)

TEST_F(PreviewAllTest, EveryListedClipShowsTheDesignAsItWillBeBurnt) {
    qRegisterMetaType<std::vector<SheetCell>>();
    struct Clip {
        const char* name;
        const char* size;
        QSize frame;
    };
    const std::vector<Clip> clips = {{"pa_wide.mp4", "320x180", {320, 180}},
                                     {"pa_portrait.mp4", "180x320", {180, 320}},
                                     {"pa_small.mp4", "160x120", {160, 120}}};
    QStringList paths;
    for (const Clip& c : clips) {
        paths << MakeClip(c.name, {"-f", "lavfi", "-i",
                                   QString("color=c=0x203040:size=%1:rate=25:d=1").arg(c.size),
                                   "-pix_fmt", "yuv420p"});
        ASSERT_FALSE(paths.last().isEmpty());
    }
    dialogs.fileAnswers.push_back(paths);
    form->ADD_Button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Adding(); }, 30000));
    ASSERT_EQ(state.VideoList.size(), 3u);
    ASSERT_TRUE(form->PreviewAllItem->isEnabled());

    // A filled white square on the right of a 320x180 design: 40 pixels from (240, 40).
    auto shape = std::make_unique<TSignLayer>(skRectangle);
    shape->Settings = DefaultSignSettings(skRectangle);
    shape->Settings.Points = {P(240, 40), P(280, 80)};
    shape->Settings.LineColor = 0x00FFFFFF;
    shape->Settings.FillColor = 0x00FFFFFF;
    shape->Settings.Filled = true;
    shape->Settings.Closed = true;
    state.Document.insertLayer(0, std::move(shape));
    state.Document.setDesignFrameIfUnknown(320, 180);

    struct Expect {
        QRect scaled;  // the square on each clip with the design scaling
    };
    std::vector<SheetCell> cells = Show();
    ASSERT_EQ(cells.size(), 3u);
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(clips[i].name);
        EXPECT_EQ(cells[i].Name, clips[i].name);
        ASSERT_EQ(cells[i].Picture.size(), clips[i].frame);
        const QRect box = White(cells[i].Picture);
        const double factor =
            std::min(clips[i].frame.width(), clips[i].frame.height()) / 180.0;
        // Its share of the short side, and inside the frame (the portrait clip moves it in).
        EXPECT_NEAR(box.width(), 42 * factor, 2.5);
        EXPECT_NEAR(box.height(), 42 * factor, 2.5);
        EXPECT_TRUE(QRect(QPoint(1, 1), clips[i].frame - QSize(2, 2)).contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }

    // Off: frame pixels, so the square is off the portrait clip's right edge and whole on the
    // wide one.
    form->ScaleWithVideoItem->trigger();
    EXPECT_FALSE(state.Document.design().ScaleWithVideo);
    cells = Show();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_NEAR(White(cells[0].Picture).width(), 42, 2);
    EXPECT_TRUE(White(cells[1].Picture).isEmpty());

    // Saved and loaded, the watermark keeps its frame and its switch.
    const QString file = data.path() + "/w.json";
    dialogs.fileAnswers.push_back({file});
    form->SaveWatermarkItem->trigger();
    form->ScaleWithVideoItem->trigger();
    ASSERT_TRUE(state.Document.design().ScaleWithVideo);
    dialogs.fileAnswers.push_back({file});
    form->LoadWatermarkItem->trigger();
    EXPECT_EQ(state.Document.design(), (DesignFrame{320, 180, false}));
    EXPECT_FALSE(form->ScaleWithVideoItem->isChecked());
}

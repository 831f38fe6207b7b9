// The watermark document changed on the interface thread while a clip plays and while a
// conversion runs, with the real player and encoder: the painting threads follow or keep their
// own copies. Run under ThreadSanitizer by `make tsan`, where any shared state shows up.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <atomic>
#include <memory>

#include "core/layer_painter.h"
#include "core/watermark_document.h"
#include "ffpack/ffpack.h"
#include "layers/effects.h"
#include "layers/layer_frame_plan.h"
#include "support/fixtures.h"

using testing_support::FrameAt;
using testing_support::MakeClip;
using testing_support::TempDir;

namespace {

QString Clip(const QString& name, const QString& source) {
    return MakeClip(name, {"-f", "lavfi", "-i", source, "-c:v", "ffv1"});
}

std::unique_ptr<TTextLayer> Text(const QString& line, double x, double y) {
    auto t = std::make_unique<TTextLayer>(QStringList{line});
    t->Settings = DefaultTextSettings();
    t->Settings.X = x;
    t->Settings.Y = y;
    return t;
}

std::unique_ptr<TImageLayer> RedPicture(double x, double y) {
    QImage red(24, 24, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    auto p = std::make_unique<TImageLayer>(red);
    p->Settings = DefaultImageSettings();
    p->Settings.X = x;
    p->Settings.Y = y;
    return p;
}

// A point well inside the red picture of `layer` painted alone on a 160 x 120 frame.
QPoint RedPoint(TLayer& layer) {
    QImage frame(160, 120, QImage::Format_RGB32);
    frame.fill(Qt::black);
    layer.Paint(frame, true, 0);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(frame.pixel(x, y)) > 200 && qGreen(frame.pixel(x, y)) < 60)
                return QPoint(x + 8, y + 8);
    return QPoint(-1, -1);
}

// The interface thread's side of an editing session: the next small change, and the editors'
// own painting of the document's layers (which leaves its state in them).
void EditOnce(WatermarkDocument& doc, int step) {
    switch (step % 6) {
        case 0:
            doc.editLayer(
                0, "Move",
                [step](TLayer& l) { static_cast<TTextLayer&>(l).Settings.X = step % 80; }, 1);
            break;
        case 1:
            doc.editLayer(0, "Text", [step](TLayer& l) {
                static_cast<TTextLayer&>(l).Lines = {QString("Frame %1").arg(step)};
            });
            break;
        case 2:
            doc.insertLayer(1, Text("more", 30, 60));
            break;
        case 3:
            doc.setVisible(1, false);
            break;
        case 4: {
            EffectSettings e = doc.effects();
            e.Brightness = step % 40;
            doc.setEffects(e, 2);
            break;
        }
        case 5:
            doc.undo();
            doc.undo();
            doc.redo();
            doc.removeLayer(1);
            break;
    }
    QImage still(160, 120, QImage::Format_RGB32);
    still.fill(Qt::black);
    PaintLayers(doc.layers(), still, false, int64_t(step) * 40000);
}

}  // namespace

TEST(DocumentThreads, ThePreviewFollowsEveryChangeWhileTheClipPlays) {
    const QString clip = Clip("doc_play.mkv", "testsrc=size=160x120:rate=25:d=20");
    ASSERT_FALSE(clip.isEmpty());
    WatermarkDocument doc;
    doc.insertLayer(0, Text("Hello", 10, 10));
    doc.insertLayer(1, RedPicture(50, 50));

    QObject context;
    std::unique_ptr<ffpack::Player> player(ffpack_create_player());
    ASSERT_TRUE(player);
    player->setEvents(&context, {});
    LayerPainter painter(doc.publisher());
    EffectsStage stage(1);
    std::atomic<int> frames{0};
    std::atomic<uint64_t> shown{0};
    player->setFrameHook([&](QImage& frame, int64_t time, bool&) {
        painter.paint(frame, true, time);
        stage.TryApplyEffects(frame, true, painter.effects());
        shown = painter.version();
        ++frames;
    });
    ASSERT_TRUE(player->openAndPlay(clip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 10000));

    for (int step = 0; step < 36; ++step) {
        EditOnce(doc, step);
        const int seen = frames;
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames > seen; }, 10000)) << step;
    }
    // The newest publication reaches the player's copy at a following frame.
    const uint64_t newest = doc.published()->Version;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.load() == newest; }, 10000));
    player->stop(true);
    player->setFrameHook({});
}

TEST(DocumentThreads, AConversionBurnsTheLayersAsTheyWereAtItsStart) {
    // Black, so that red in the output can only come from the layer.
    const QString clip = Clip("doc_burn.mkv", "color=c=black:s=160x120:r=25:d=4");
    ASSERT_FALSE(clip.isEmpty());
    WatermarkDocument doc;
    doc.insertLayer(0, Text("Hello", 10, 10));
    doc.insertLayer(1, RedPicture(5, 5));

    QObject context;
    std::unique_ptr<ffpack::Encoder> enc(ffpack_create_encoder());
    ASSERT_TRUE(enc);
    bool ended = false;
    ffpack::EncoderEvents events;
    events.taskEnd = [&](const ffpack::TaskEndReport& r) {
        if (r.taskIndex < 0) ended = true;
    };
    enc->setEvents(&context, events);

    LayerPainter burn(*doc.published());
    EffectsStage stage(1);
    enc->setVideoHookRegion([&](int width, int height, int64_t time) {
        return PrepareLayerFrame(burn.layers(), width, height, time, burn.effects().Any());
    });
    enc->setVideoInputHook([&](QImage& frame, int64_t time) {
        PaintPreparedLayers(burn.layers(), frame, time);
        if (burn.effects().Any()) stage.ApplyEffects(frame, true, burn.effects());
    });
    const QString out = TempDir() + "/doc_burn_out.mkv";
    const int task = enc->addTask(clip, "");
    ASSERT_GE(task, 0) << qPrintable(enc->lastError());
    ASSERT_GE(enc->setOutput(task, out, " -c:v mpeg4 -q:v 2 -r 25"), 0)
        << qPrintable(enc->lastError());
    ASSERT_TRUE(enc->startTask(1));

    // Meanwhile the picture moves far away and everything else changes too.
    doc.editLayer(1, "Move", [](TLayer& l) {
        auto& p = static_cast<TImageLayer&>(l);
        p.Settings.X = 80;
        p.Settings.Y = 80;
    });
    for (int step = 0; !ended; ++step) {
        EditOnce(doc, step);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 120000));

    // Where the picture was at the start is red in the output; where it went is not.
    const QImage frame = FrameAt(out, 1.0);
    ASSERT_FALSE(frame.isNull());
    const QPoint was = RedPoint(*RedPicture(5, 5));
    const QPoint went = RedPoint(*RedPicture(80, 80));
    ASSERT_GE(was.x(), 0);
    ASSERT_GE(went.x(), 0);
    EXPECT_GT(qRed(frame.pixel(was)), 200);
    EXPECT_LT(qGreen(frame.pixel(was)), 80);
    EXPECT_LT(qRed(frame.pixel(went)), 200);
}

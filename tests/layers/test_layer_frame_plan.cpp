// Layers worked out ahead of the frame: the rectangle they report holds every pixel they
// change, and replaying them into a frame that is only valid inside that rectangle gives the
// same pixels as painting the layers into the whole frame.
#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <cstring>

#include "layers/effects.h"
#include "layers/layer_frame_plan.h"
#include "layers/template.h"
#include "support/fixtures.h"

namespace {

// The same seed gives the same picture, so a failing case can be repeated. The top byte is set to
// FF, as Format_RGB32 expects.
QImage Noise(int w, int h, quint32 seed) {
    QImage f(w, h, QImage::Format_RGB32);
    QRandomGenerator r(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(f.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = 0xFF000000u | (r.generate() & 0xFFFFFFu);
    }
    return f;
}

// Puts logo.png in the folder handed to the reader, so that a layer's FileName finds it. The bool
// lets a caller stop with ASSERT_TRUE, which can't be used in here; the effect settings are read
// and dropped.
bool Load(const QByteArray& json, TLayerList& layers) {
    const QString dir = testing_support::TempDir() + "/plan";
    QDir().mkpath(dir);
    QImage logo(60, 40, QImage::Format_ARGB32);
    logo.fill(qRgba(20, 200, 120, 180));
    logo.save(dir + "/logo.png");
    EffectSettings effects;
    QString error;
    const bool ok = ReadWatermarkTemplate(json, dir, layers, effects, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

TEST(LayerFramePlan, ReplayMatchesPaintingInsideTheReportedRectangle) {
    struct Case {
        const char* name;
        const char* layers;
        bool wholeFrame;  // the layers reach every pixel
    };
    const Case cases[] = {
        {"plain text", R"({"kind": "text", "Lines": ["Stampora"], "FontSize": 20, "X": 20,
                           "Y": 30})",
         false},
        {"turned, outlined text", R"({"kind": "text", "Lines": ["Turn", "me"], "FontSize": 24,
                                      "Rotation": 33, "X": 50, "Y": 50})",
         false},
        {"moving text", R"({"kind": "text", "Lines": ["Go"], "X": 0, "Y": 10, "Keys": [
                            {"KeyTime": 0, "X": 0, "Y": 10}, {"KeyTime": 1000000, "X": 80,
                            "Y": 70}]})",
         false},
        {"scrolling text", R"({"kind": "text", "Lines": ["Scrolling news"],
                               "ScrollEnabled": true, "ScrollSpeed": 40, "ScrollLength": 60,
                               "X": 10, "Y": 80})",
         false},
        {"tiled text", R"({"kind": "text", "Lines": ["tile"], "TileMode": true})", true},
        // Only the pixels the turned pattern covers, in pairs of rows and columns: the gaps
        // between the copies are left out.
        {"turned tiled text", R"({"kind": "text", "Lines": ["tile"], "TileMode": true,
                                  "Rotation": 20})",
         false},
        {"picture at the edge", R"({"kind": "image", "FileName": "logo.png", "X": 95,
                                    "Y": -5})",
         false},
        {"turned picture, Screen mode", R"({"kind": "image", "FileName": "logo.png",
                                            "Rotation": -40, "Effect": 4, "X": 40,
                                            "Y": 40})",
         false},
        {"spinning picture", R"({"kind": "image", "FileName": "logo.png", "X": 50, "Y": 50,
                                 "Keys": [{"KeyTime": 0, "Rotation": 0},
                                          {"KeyTime": 1000000, "Rotation": 90}]})",
         false},
        {"tiled picture", R"({"kind": "image", "FileName": "logo.png", "TileMode": true,
                              "TileSpacing": 5})",
         true},
        {"rectangle shape", R"({"kind": "shape", "ShapeKind": 2, "Points": [[30, 20],
                                [130, 90]]})",
         false},
        {"curve shape", R"({"kind": "shape", "ShapeKind": 1, "Points": [[200, 20],
                            [260, 150], [300, 40]]})",
         false},
        {"logo and text in opposite corners",
         R"({"kind": "image", "FileName": "logo.png", "X": 1, "Y": 1},
            {"kind": "text", "Lines": ["corner"], "X": 75, "Y": 95})",
         false},
    };
    const int w = 320, h = 180;
    // Halfway between the keys at 0 and 1000000, so the moving and spinning layers are caught
    // between their keys.
    const int64_t time = 500000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray json = QByteArray(R"({"layers": [)") + c.layers + "]}";
        // Two lists from the same JSON: one is painted directly, the other goes through the plan,
        // so neither can lean on state the other built up.
        TLayerList painted, planned;
        ASSERT_TRUE(Load(json, painted));
        ASSERT_TRUE(Load(json, planned));
        const QImage source = Noise(w, h, 7);
        QImage expected = source.copy();
        PaintLayers(painted, expected, true, time);

        const QRegion region = PrepareLayerFrame(planned, w, h, time, false);
        // Every changed pixel lies inside the reported rectangle.
        int outside = 0, changed = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // A painted pixel that happens to equal the source is skipped, so the count is of
                // visible changes; `changed` above 0 then shows that the layer drew something at
                // all.
                if (expected.pixel(x, y) == source.pixel(x, y)) continue;
                ++changed;
                outside += !region.contains(QPoint(x, y));
            }
        }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(outside, 0);
        if (std::string(c.name) == "turned tiled text") {
            int area = 0;
            for (const QRect& r : region) {
                area += r.width() * r.height();
                // The four remainders add up to 0 when each position and size is even.
                EXPECT_EQ(r.x() % 2 + r.y() % 2 + r.width() % 2 + r.height() % 2, 0);
            }
            // The rectangles of a QRegion don't overlap, so their areas can be added; the limit is
            // 51840 of 57600 pixels.
            EXPECT_LT(area, w * h * 9 / 10);
        }
        if (std::string(c.name) == "logo and text in opposite corners") {
            // Two parts, not the rectangle round both.
            int area = 0;
            for (const QRect& r : region) area += r.width() * r.height();
            // Below 14400 pixels; one rectangle round both corners would be close to the full
            // 57600.
            EXPECT_LT(area, w * h / 4);
        }
        if (c.wholeFrame) {
            EXPECT_EQ(region, QRegion(0, 0, w, h));
        }

        // Only the region of the frame is valid: the rest holds other pixels.
        QImage frame = Noise(w, h, 99);
        // Inside the region the frame holds the source, outside it noise from another seed, so a
        // replay that reads pixels beyond the region gives wrong results inside.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (region.contains(QPoint(x, y))) frame.setPixel(x, y, source.pixel(x, y));
        const QImage unpainted = frame.copy();
        // Same time as in the PrepareLayerFrame call, so the plan made there is the one replayed.
        // Pixels outside the region aren't compared below.
        PaintPreparedLayers(planned, frame, time);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += region.contains(QPoint(x, y)) && frame.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(wrong, 0);

        // Drawn a band of rows at a time, top to bottom, the frame comes out the same, whether
        // worked out ahead or not.
        for (const int band : {16, 7}) {
            // 180 rows leave a last band of 4 with bands of 16 and of 5 with bands of 7, and bands
            // of 7 start on odd rows too. For 16 the times are 820000 ahead and 825000 not; the
            // extra 5000 keeps the plan just made from matching the second.
            for (const bool ahead : {true, false}) {
                // Another time, so that what moves or spins is drawn afresh.
                const int64_t at = time + band * 20000 + (ahead ? 0 : 5000);
                if (ahead) PrepareLayerFrame(planned, w, h, at, false);
                QImage banded = unpainted.copy();
                for (int top = 0; top < h; top += band) {
                    // Row 0 of `rows` is row `top` of the frame, so the call needs `top` and the
                    // full height to place layers as in a whole frame.
                    QImage rows = unpainted.copy(0, top, w, std::min(band, h - top));
                    PaintPreparedLayerRows(planned, rows, at, top, h);
                    for (int y = 0; y < rows.height(); ++y)
                        memcpy(banded.scanLine(top + y), rows.constScanLine(y), size_t(w) * 4);
                }
                QImage whole = unpainted.copy();
                PaintLayers(painted, whole, true, at);
                // Both start from `unpainted`, so the whole frame has to agree, including the
                // noise outside the region.
                EXPECT_EQ(banded, whole) << "bands of " << band << (ahead ? ", ahead" : "");
            }
        }
    }
}

TEST(LayerFramePlan, EmptyWholeAndUnpreparedFrames) {
    TLayerList none;
    EXPECT_TRUE(PrepareLayerFrame(none, 64, 48, 0, false).isEmpty());
    // No layers give an empty region, unless the last argument is true, which asks for the whole
    // frame.
    EXPECT_EQ(PrepareLayerFrame(none, 64, 48, 0, true), QRegion(0, 0, 64, 48));

    TLayerList layers;
    ASSERT_TRUE(Load(R"({"layers": [{"kind": "shape", "ShapeKind": 2,
                                      "Points": [[4, 4], [40, 30]]}]})",
                     layers));
    // A hidden layer adds nothing to the region; it is shown again for the paints that follow.
    layers[0]->Visible = false;
    EXPECT_TRUE(PrepareLayerFrame(layers, 64, 48, 0, false).isEmpty());
    layers[0]->Visible = true;

    // Prepared for another time (or never): the layers are painted afresh.
    const QImage source = Noise(64, 48, 3);
    QImage expected = source.copy();
    PaintLayers(layers, expected, true, 40000);
    // The plan is for time 0 and the paint for 40000, so the plan doesn't apply. The second paint
    // repeats this with no new plan in between.
    PrepareLayerFrame(layers, 64, 48, 0, false);
    QImage frame = source.copy();
    PaintPreparedLayers(layers, frame, 40000);
    EXPECT_EQ(frame, expected);
    frame = source.copy();
    PaintPreparedLayers(layers, frame, 40000);
    EXPECT_EQ(frame, expected);
}

}  // namespace

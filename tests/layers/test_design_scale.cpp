// A design made on a 1920x1080 frame drawn on frames of other sizes: with the design scaling,
// each layer keeps its share of the short side and stays inside the frame; without, or for a
// template that names no design frame, it draws exactly as before.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "layers/design_frame.h"
#include "layers/layer.h"
#include "layers/template.h"
#include "layers/video_context.h"

namespace {

const DesignFrame kDesign{1920, 1080, true};

TFixedPoint P(double x, double y) { return TFixedPoint{ToFixed(x), ToFixed(y)}; }

std::unique_ptr<TLayer> TextLayer() {
    auto t = std::make_unique<TTextLayer>(QStringList{"Stampora 72"});
    t->Settings = DefaultTextSettings();
    t->Settings.X = 10;
    t->Settings.Y = 20;
    t->Settings.FontName = "DejaVu Sans";
    t->Settings.FontSize = 72;
    t->Settings.TextColor = 0x00FFFFFF;
    t->Settings.StrokeEnabled = true;
    t->Settings.StrokeWidth = 4;
    t->Settings.ShadowEnabled = true;
    t->Settings.ShadowOffset = 6;
    return t;
}

std::unique_ptr<TLayer> PictureLayer() {
    QImage logo(200, 120, QImage::Format_RGB32);
    logo.fill(qRgb(200, 40, 40));
    auto im = std::make_unique<TImageLayer>(logo);
    im->Settings = DefaultImageSettings();
    im->Settings.X = 55;
    im->Settings.Y = 45;
    im->Settings.WidthPercent = 150;  // 200 % on the slider's square rule: 450 x 270
    im->Settings.HeightPercent = 150;
    return im;
}

std::unique_ptr<TLayer> Shape(int kind, std::vector<TFixedPoint> points, bool arrow) {
    auto s = std::make_unique<TSignLayer>(kind);
    s->Settings = DefaultSignSettings(kind);
    s->Settings.Points = std::move(points);
    s->Settings.LineColor = 0x0000FF00;
    s->Settings.LineWidth = 6;
    s->Settings.Arrow = arrow;
    s->Settings.ArrowSize = 24;
    return s;
}

struct LayerCase {
    const char* name;
    std::function<std::unique_ptr<TLayer>()> make;
};

const std::vector<LayerCase>& Cases() {
    static const std::vector<LayerCase> cases = {
        {"text", TextLayer},
        {"picture", PictureLayer},
        {"ellipse",
         [] {
             return Shape(skCircle, {P(1400, 700), P(1820, 1000)}, false);
         }},
        {"arrow",
         [] {
             return Shape(skLine, {P(200, 800), P(900, 980)}, true);
         }},
    };
    return cases;
}

// The frame a layer is painted on as the design would be on a width x height video.
std::shared_ptr<const VideoContext> VideoOf(int width, int height, const DesignFrame& design) {
    auto v = std::make_shared<VideoContext>();
    v->Width = width;
    v->Height = height;
    return ScaledVideoContext(v, design);
}

QImage Paint(TLayer& layer, int width, int height, std::shared_ptr<const VideoContext> video) {
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(qRgb(0, 0, 0));
    layer.Video = std::move(video);
    layer.Paint(frame, true, 0);
    return frame;
}

// The pixels a layer changed on a black frame.
QRect Drawn(const QImage& frame) {
    int left = frame.width(), top = frame.height(), right = -1, bottom = -1;
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Whether any pixel of the frame's outermost rows and columns was drawn on: a layer cut off
// by an edge touches it.
bool TouchesEdge(const QRect& box, const QImage& frame) {
    return box.left() == 0 || box.top() == 0 || box.right() == frame.width() - 1 ||
           box.bottom() == frame.height() - 1;
}

}  // namespace

TEST(DesignScale, EachLayerKeepsItsShareOfTheShortSideAndStaysInside) {
    struct Size {
        int w, h;
    };
    for (const LayerCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto designed = c.make();
        const QImage onDesign = Paint(*designed, 1920, 1080, VideoOf(1920, 1080, kDesign));
        const QRect d = Drawn(onDesign);
        ASSERT_FALSE(d.isEmpty());
        ASSERT_FALSE(TouchesEdge(d, onDesign));
        for (const Size s : {Size{640, 480}, Size{720, 1280}, Size{3840, 2160}}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            auto layer = c.make();
            const auto video = VideoOf(s.w, s.h, kDesign);
            EXPECT_DOUBLE_EQ(video->Scale, std::min(s.w, s.h) / 1080.0);
            const QImage frame = Paint(*layer, s.w, s.h, video);
            const QRect b = Drawn(frame);
            ASSERT_FALSE(b.isEmpty());
            const double shortSide = std::min(s.w, s.h);
            // Within 2 % of the design's share, and a pixel for the rounding of a small frame.
            const double slack = 0.02 + 1.5 / shortSide;
            EXPECT_NEAR(b.width() / shortSide, d.width() / 1080.0, d.width() / 1080.0 * slack);
            EXPECT_NEAR(b.height() / shortSide, d.height() / 1080.0, d.height() / 1080.0 * slack);
            EXPECT_FALSE(TouchesEdge(b, frame)) << "cut off by an edge";
            // The settings the editors hold stay the design's.
            if (auto* t = dynamic_cast<TTextLayer*>(layer.get())) {
                EXPECT_EQ(t->Settings.FontSize, 72);
            }
            if (auto* sh = dynamic_cast<TSignLayer*>(layer.get())) {
                EXPECT_EQ(sh->Settings.LineWidth, 6);
                EXPECT_EQ(sh->Settings.Points,
                          dynamic_cast<TSignLayer&>(*designed).Settings.Points);
            }
        }
    }
}

// The switch off, a design frame of the video's own size and a design of unknown frame all
// draw what a layer without any video draws, byte for byte.
TEST(DesignScale, UnscaledPaintsAreThoseOfALayerWithoutDesign) {
    const DesignFrame off{1920, 1080, false};
    const DesignFrame unknown{};
    for (const LayerCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto reference = c.make();
        const QImage plain = Paint(*reference, 640, 480, nullptr);
        for (const DesignFrame& design : {off, unknown, DesignFrame{640, 480, true}}) {
            auto layer = c.make();
            const auto video = VideoOf(640, 480, design);
            EXPECT_EQ(video->Scale, 1);
            const QImage frame = Paint(*layer, 640, 480, video);
            EXPECT_TRUE(frame == plain) << "design " << design.Width << "x" << design.Height;
        }
    }
}

// Without the switch the sizes stay frame pixels: the arrow drawn low on the design frame
// is below a 640x480 frame and lost, the text as tall as on the design frame.
TEST(DesignScale, WithoutTheSwitchPixelSizesAreFramePixels) {
    const DesignFrame off{1920, 1080, false};
    auto arrow = Cases()[3].make();
    EXPECT_TRUE(Drawn(Paint(*arrow, 640, 480, VideoOf(640, 480, off))).isEmpty());
    auto text = TextLayer();
    auto onDesign = TextLayer();
    EXPECT_EQ(Drawn(Paint(*text, 640, 480, VideoOf(640, 480, off))).height(),
              Drawn(Paint(*onDesign, 1920, 1080, VideoOf(1920, 1080, off))).height());
}

TEST(DesignScale, ALayerTheDesignLetHangOverAnEdgeHangsOverAsFar) {
    // Half of a 400-wide box beyond the right edge of the design stays half beyond.
    const double start = KeepScaledInFrame(1720.0 / 1920, 0, 400 * 0.5, 960, 1920, 0.5);
    EXPECT_NEAR(start, 860, 1e-9);
    // A box inside the design that the scale would push out of a narrow frame is moved in.
    EXPECT_NEAR(KeepScaledInFrame(0.7, 0, 300, 720, 1920, 0.6667), 420, 1e-9);
    // One left where it was when it fits.
    EXPECT_NEAR(KeepScaledInFrame(0.1, 0, 300, 720, 1920, 0.6667), 72, 1e-9);
}

TEST(DesignTemplate, TheDesignFrameIsReadAndWrittenAndAbsentMeansUnknown) {
    TLayerList layers;
    layers.push_back(TextLayer());
    EffectSettings effects;
    const QByteArray before = WriteWatermarkTemplate(layers, effects, "/tmp");
    EXPECT_FALSE(before.contains("design"));
    EXPECT_EQ(WriteWatermarkTemplate(layers, effects, "/tmp", DesignFrame{}), before);

    const QByteArray with =
        WriteWatermarkTemplate(layers, effects, "/tmp", DesignFrame{1280, 720, false});
    TLayerList read;
    DesignFrame design;
    QString error;
    ASSERT_TRUE(ReadWatermarkTemplate(with, "/tmp", read, effects, &error, &design))
        << error.toStdString();
    EXPECT_EQ(design, (DesignFrame{1280, 720, false}));
    ASSERT_TRUE(ReadWatermarkTemplate(before, "/tmp", read, effects, &error, &design));
    EXPECT_FALSE(design.Known());

    struct Bad {
        const char* json;
        const char* error;
    };
    for (const Bad& b :
         {Bad{R"({"design": 5})", "design: expected an object"},
          Bad{R"({"design": {"Width": 0, "Height": 720}})",
              "design.Width: must be between 1 and 16384"},
          Bad{R"({"design": {"Width": 1280}})", "design.Height: expected an integer"},
          Bad{R"({"design": {"Width": 1280, "Height": 720, "ScaleWithVideo": 1}})",
              "design.ScaleWithVideo: expected true or false"},
          Bad{R"({"design": {"Width": 1280, "Height": 720, "Depth": 1}})",
              "design.Depth: unknown field"}}) {
        SCOPED_TRACE(b.json);
        DesignFrame kept{640, 480, true};
        EXPECT_FALSE(ReadWatermarkTemplate(b.json, "/tmp", read, effects, &error, &kept));
        EXPECT_EQ(error, b.error);
        EXPECT_EQ(kept, (DesignFrame{640, 480, true}));
    }
}

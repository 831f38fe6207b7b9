// Key-frame resolution of the three layer kinds, the paint order of the layer stack and the
// editors' Add defaults.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <limits>

#include "layers/layer.h"

namespace {

// Checks how a layer's stored keys overwrite its Settings for a given time, in which order a stack
// is painted, and which values a newly added layer starts with. Key edits the live Settings,
// stamps KeyTime and calls AddKey, so a key also carries whatever earlier calls left in Settings.
// ResolveKeys then writes its result for a time back into those same Settings and returns false
// before the first key. For that reason the tests often set a field to some other value before
// resolving, to tell a written value from a leftover.
template <class Layer, class Fill>
void Key(Layer& layer, int64_t time, Fill fill) {
    fill(layer.Settings);
    layer.Settings.KeyTime = time;
    layer.AddKey();
}

TEST(KeyFrames, NoKeysKeepsTheSettings) {
    TTextLayer layer({"a"});
    layer.Settings = DefaultTextSettings();
    layer.Settings.X = 33.25;
    // Without keys there is no first key to wait for, so even a negative time counts as visible
    // and the settings pass through untouched.
    EXPECT_TRUE(layer.ResolveKeys(-5));
    EXPECT_TRUE(layer.ResolveKeys(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(layer.Settings.X, 33.25);
}

TEST(KeyFrames, OneKeyHidesBeforeAndHoldsAfter) {
    TImageLayer layer;
    layer.Settings = DefaultImageSettings();
    Key(layer, 1000, [](TMyIMAGE_LAYER& s) {
        s.X = 5;
        s.Opacity = 99;
        s.RotateAngle = 30;
    });
    // Key left its own values in Settings, so they are moved away here; otherwise the checks below
    // would pass even if ResolveKeys wrote nothing.
    layer.Settings.X = 70;
    layer.Settings.RotateAngle = 0;
    // One unit before the key the call returns false and must not half-apply the key: X stays at
    // 70.
    EXPECT_FALSE(layer.ResolveKeys(999));
    EXPECT_EQ(layer.Settings.X, 70);
    EXPECT_TRUE(layer.ResolveKeys(1000));
    EXPECT_EQ(layer.Settings.X, 5);
    EXPECT_EQ(layer.Settings.Opacity, 99);
    EXPECT_EQ(layer.Settings.RotateAngle, 30);
    layer.Settings.X = 70;
    EXPECT_TRUE(layer.ResolveKeys(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(layer.Settings.X, 5);
}

TEST(KeyFrames, TextInterpolationAndRounding) {
    TTextLayer layer({"a"});
    layer.Settings = DefaultTextSettings();
    Key(layer, 0, [](TMyTEXT_LAYER& s) {
        s.X = 10;
        s.Y = 0;
        s.Opacity = 255;
        s.Rotation = 0;
        s.RotateAngle = 7;
        s.FontSize = 10;
    });
    Key(layer, 1000000, [](TMyTEXT_LAYER& s) {
        s.X = 20;
        s.Y = 1;
        s.Opacity = 0;
        s.Rotation = 3;
        s.RotateAngle = 9;
        s.FontSize = 90;
    });
    layer.Settings.FontSize = 18;
    layer.Settings.RotateAngle = 1;
    // Halfway, X is 10 + 0.5 * 10 = 15. For Opacity the rounded drop is subtracted from the first
    // key: 127.5 rounds to 128 and leaves 127. Interpolating first and rounding 127.5 afterwards
    // would give 128, so the order of these steps shows in the result.
    ASSERT_TRUE(layer.ResolveKeys(500000));
    EXPECT_DOUBLE_EQ(layer.Settings.X, 15);
    EXPECT_DOUBLE_EQ(layer.Settings.Y, 0.5);
    EXPECT_EQ(layer.Settings.Opacity, 127);    // 255 - round(127.5), halves to even
    EXPECT_EQ(layer.Settings.Rotation, 2);     // round(1.5)
    EXPECT_EQ(layer.Settings.RotateAngle, 1);  // only taken from the last key
    EXPECT_EQ(layer.Settings.FontSize, 18);    // style never comes from keys
    ASSERT_TRUE(layer.ResolveKeys(250000));
    EXPECT_DOUBLE_EQ(layer.Settings.X, 12.5);
    EXPECT_EQ(layer.Settings.Opacity, 255 - 64);  // round(63.75)
    EXPECT_EQ(layer.Settings.Rotation, 1);        // round(0.75)
    ASSERT_TRUE(layer.ResolveKeys(0));            // exactly at a key: its own values
    EXPECT_DOUBLE_EQ(layer.Settings.X, 10);
    EXPECT_EQ(layer.Settings.Opacity, 255);
    // From the last key onwards fields that are not interpolated are taken too, so RotateAngle
    // jumps from 1 to 9. FontSize stays 18 although this key stores 90.
    ASSERT_TRUE(layer.ResolveKeys(1000000));
    EXPECT_EQ(layer.Settings.RotateAngle, 9);
    EXPECT_EQ(layer.Settings.FontSize, 18);
}

TEST(KeyFrames, ImageAndShapeRoundingForms) {
    TImageLayer image;
    image.Settings = DefaultImageSettings();
    // Keys two units apart put time 1 exactly in the middle, which yields the .5 values that tell
    // the rounding forms apart. Halves go to the even neighbour: 100.5 becomes 100 and 101.5
    // becomes 102, where rounding up would give 101 for the first.
    Key(image, 0, [](TMyIMAGE_LAYER& s) {
        s.WidthPercent = 100;
        s.HeightPercent = 101;
        s.Opacity = 0;
        s.Rotation = 0;
    });
    Key(image, 2, [](TMyIMAGE_LAYER& s) {
        s.WidthPercent = 101;
        s.HeightPercent = 102;
        s.Opacity = 255;
        s.Rotation = -3;
    });
    ASSERT_TRUE(image.ResolveKeys(1));
    EXPECT_EQ(image.Settings.WidthPercent, 100);   // round(100.5)
    EXPECT_EQ(image.Settings.HeightPercent, 102);  // round(101.5)
    EXPECT_EQ(image.Settings.Opacity, 128);        // 0 - round(-127.5)
    EXPECT_EQ(image.Settings.Rotation, -2);        // round(-1.5)

    TSignLayer shape(skLine);
    shape.Settings = DefaultSignSettings(skLine);
    Key(shape, 0, [](TMySign_LAYER& s) {
        s.Points = {{0, 0}, {ToFixed(4), ToFixed(4)}};
        s.Opacity = 255;
        s.X = 1;
    });
    Key(shape, 4, [](TMySign_LAYER& s) {
        s.Points = {{ToFixed(10), ToFixed(20)}, {ToFixed(4), ToFixed(4)}};
        s.Opacity = 0;
        s.X = 9;
    });
    shape.Settings.X = 50;
    // Time 1 of 4 is a quarter of the way, so the first point is at (0.25 * 10, 0.25 * 20) = (2.5,
    // 5). The second point is equal in both keys and must not drift.
    ASSERT_TRUE(shape.ResolveKeys(1));
    ASSERT_EQ(shape.Settings.Points.size(), 2u);
    EXPECT_EQ(shape.Settings.Points[0], (TFixedPoint{ToFixed(2.5), ToFixed(5)}));
    EXPECT_EQ(shape.Settings.Points[1], (TFixedPoint{ToFixed(4), ToFixed(4)}));
    EXPECT_EQ(shape.Settings.Opacity, 255 - 64);  // 255 - round(63.75)
    EXPECT_EQ(shape.Settings.X, 50);              // only from the last key
    ASSERT_TRUE(shape.ResolveKeys(4));
    EXPECT_EQ(shape.Settings.X, 9);
    EXPECT_EQ(shape.Settings.Points[0], (TFixedPoint{ToFixed(10), ToFixed(20)}));

    // A single point is its own pivot, so turning keys leave it where it is.
    TSignLayer turning(skLine);
    turning.Settings = DefaultSignSettings(skLine);
    Key(turning, 0, [](TMySign_LAYER& s) { s.Rotation = 0; });
    Key(turning, 4, [](TMySign_LAYER& s) { s.Rotation = 6; });
    ASSERT_TRUE(turning.ResolveKeys(1));
    EXPECT_EQ(turning.Settings.Rotation, 2);  // 0 - round(-1.5)
    // At three quarters the value is 4.5, which goes to the even 4; rounding halves away from zero
    // would give 5.
    ASSERT_TRUE(turning.ResolveKeys(3));
    EXPECT_EQ(turning.Settings.Rotation, 4);  // 0 - round(-4.5)
}

TEST(KeyFrames, FullRangeTimesAndZeroLengthSegments) {
    TTextLayer wide({"a"});
    // The distance from lo to hi is 2^64 - 5, more than int64_t can hold, so subtracting the two
    // times as signed integers would overflow. Time 0 lies practically in the middle, hence 50.
    const int64_t lo = std::numeric_limits<int64_t>::min() + 2;
    const int64_t hi = std::numeric_limits<int64_t>::max() - 2;
    Key(wide, lo, [](TMyTEXT_LAYER& s) {
        s.X = 0;
        s.Opacity = 200;
    });
    Key(wide, hi, [](TMyTEXT_LAYER& s) {
        s.X = 100;
        s.Opacity = 200;
    });
    ASSERT_TRUE(wide.ResolveKeys(0));
    EXPECT_NEAR(wide.Settings.X, 50, 1e-9);  // the span overflows 64 bits
    ASSERT_TRUE(wide.ResolveKeys(hi - 1));
    EXPECT_NEAR(wide.Settings.X, 100, 1e-9);

    TTextLayer same({"a"});
    Key(same, 0, [](TMyTEXT_LAYER& s) {
        s.X = 0;
        s.Opacity = 255;
    });
    // These keys set X alone; Opacity 255 carries over from the first Key call, since the helper
    // edits the same Settings.
    Key(same, 1000, [](TMyTEXT_LAYER& s) { s.X = 10; });
    Key(same, 1000, [](TMyTEXT_LAYER& s) { s.X = 50; });
    Key(same, 2000, [](TMyTEXT_LAYER& s) { s.X = 60; });
    struct Case {
        int64_t time;
        double x;
    };
    // Two keys share time 1000. The segment before it ends on the first of them (999 gives 0.999 *
    // 10 = 9.99), while time 1000 itself and the segment after it use the second (1500 gives
    // halfway from 50 to 60, 55).
    for (const Case c :
         {Case{500, 5}, Case{999, 9.99}, Case{1000, 50}, Case{1500, 55}, Case{2000, 60}}) {
        ASSERT_TRUE(same.ResolveKeys(c.time));
        EXPECT_NEAR(same.Settings.X, c.x, 1e-9) << c.time;
    }
    // Every key at one time: the last-key rule answers, nothing divides by zero.
    TTextLayer stacked({"a"});
    Key(stacked, 7, [](TMyTEXT_LAYER& s) { s.X = 1; });
    Key(stacked, 7, [](TMyTEXT_LAYER& s) { s.X = 2; });
    EXPECT_FALSE(stacked.ResolveKeys(6));
    ASSERT_TRUE(stacked.ResolveKeys(7));
    EXPECT_EQ(stacked.Settings.X, 2);
}

TEST(KeyFrames, AddKeyCopiesAndLastKeyStaysValid) {
    TImageLayer layer;
    layer.Settings = DefaultImageSettings();
    layer.Settings.Effect = 4;
    layer.Settings.KeyTime = 5;
    layer.AddKey();
    // Keys holds smart pointers, so a growing container moves the pointers and leaves the key
    // objects in place. Storing keys by value could leave this pointer dangling after the hundred
    // additions below.
    TMyIMAGE_LAYER* first = layer.LastKey;
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 100; ++i) {
        layer.Settings.KeyTime = 10 + i;
        layer.AddKey();
    }
    EXPECT_EQ(layer.Keys.front().get(), first);
    EXPECT_EQ(first->KeyTime, 5);
    EXPECT_EQ(first->Effect, layer.Settings.Effect);
    EXPECT_EQ(layer.LastKey, layer.Keys.back().get());
    first->X = 1;  // editing a key in place leaves the settings alone
    EXPECT_NE(layer.Settings.X, 1);
}

// A layer that records the order it is painted in.
class Recorder : public TLayer {
  public:
    // Keeps a reference to the log, so the vector must outlive the recorder; the test declares it
    // before the list for that reason.
    Recorder(std::vector<int>& log, int id) : log_(log), id_(id) {}
    void Paint(QImage&, bool final, int64_t time) override {
        EXPECT_TRUE(final);
        EXPECT_EQ(time, 42);
        log_.push_back(id_);
    }

  private:
    std::vector<int>& log_;
    int id_;
};

TEST(LayerList, PaintsLastToFirstSkippingHiddenAndReleases) {
    std::vector<int> log;
    TLayerList list;
    for (int id = 0; id < 4; ++id) list.push_back(std::make_unique<Recorder>(log, id));
    list[2]->Visible = false;
    QImage frame(4, 4, QImage::Format_RGB32);
    // The walk runs from the back of the list to the front and skips the hidden 2, so index 0 is
    // painted last and ends up on top.
    PaintLayers(list, frame, true, 42);
    EXPECT_EQ(log, (std::vector<int>{3, 1, 0}));
    Release(list, 1);
    // Indexes past the end or below zero are ignored, so of the three calls one removes a layer
    // and 4 becomes 3.
    Release(list, 17);
    Release(list, -1);
    EXPECT_EQ(list.size(), 3u);
}

TEST(LayerPaint, TextPaintRecordsRenderTimeOnlyWhenItDraws) {
    TTextLayer layer({"hello"});
    layer.Settings = DefaultTextSettings();
    QImage frame(32, 32, QImage::Format_RGB32);
    layer.Paint(frame, true, 1234);
    EXPECT_EQ(layer.RenderTime, 1234);
    // Adding a key at 5000 makes the layer invisible at 4000, so that paint must leave RenderTime
    // at the 1234 of the earlier one.
    Key(layer, 5000, [](TMyTEXT_LAYER& s) { s.Opacity = 255; });
    layer.Paint(frame, true, 4000);  // before the first key
    EXPECT_EQ(layer.RenderTime, 1234);
    layer.Keys.back()->Opacity = 0;
    layer.Paint(frame, true, 6000);  // resolved opacity 0
    EXPECT_EQ(layer.RenderTime, 1234);
    // A layer without any text draws nothing either, so RenderTime keeps its initial 0.
    TTextLayer empty;
    empty.Settings = DefaultTextSettings();
    empty.Paint(frame, true, 99);
    EXPECT_EQ(empty.RenderTime, 0);
}

TEST(Defaults, EditorsAddValues) {
    const TMyTEXT_LAYER t = DefaultTextSettings();
    EXPECT_EQ(t.Opacity, 255);
    EXPECT_EQ(t.FontName, "Arial");
    EXPECT_EQ(t.FontSize, 18);
    EXPECT_EQ(t.LineSpacing, 10);
    // TColor keeps red in the lowest byte: 0x0000FF is red and 0x00FFFF is yellow.
    EXPECT_EQ(t.TextColor, 0x0000FF);
    EXPECT_EQ(t.InnerColor, 0x00FFFF);
    EXPECT_EQ(t.ScrollLength, 200.0);
    EXPECT_EQ(t.ScrollSpeed, 50.0);
    EXPECT_EQ(t.ArcStart, 180);
    EXPECT_EQ(t.ArcEnd, -179);
    EXPECT_TRUE(t.AlignLeft);
    EXPECT_FALSE(t.AlignCenter);
    EXPECT_EQ(t.ShadowOffset, 2);
    // The fixed seed makes the random positions the same in each run, so a failure can be
    // repeated.
    QRandomGenerator random(11);
    for (int i = 0; i < 200; ++i) {
        const TMyTEXT_LAYER r = DefaultTextSettings({}, &random);
        ASSERT_TRUE(r.X >= 10 && r.X <= 49 && r.X == std::floor(r.X));
        ASSERT_TRUE(r.Y >= 30 && r.Y <= 69 && r.Y == std::floor(r.Y));
        const TMyIMAGE_LAYER im = DefaultImageSettings(&random);
        ASSERT_TRUE(im.X >= 40 && im.X <= 59 && im.Y >= 40 && im.Y <= 59);
    }
    const TMyIMAGE_LAYER i = DefaultImageSettings();
    EXPECT_EQ(i.WidthPercent, 100);
    EXPECT_EQ(i.HeightPercent, 100);
    EXPECT_EQ(i.Opacity, 255);
    // Looks at what the bare constructor sets, before DefaultSignSettings replaces the settings:
    // one point is already there and the line colour is still -1.
    TSignLayer shape(skRectangle);
    EXPECT_EQ(shape.Kind, lkShape);
    EXPECT_EQ(shape.Settings.LineColor, -1);
    EXPECT_EQ(shape.SelectedPoint, -1);
    ASSERT_EQ(shape.Settings.Points.size(), 1u);
    const TMySign_LAYER s = DefaultSignSettings(skRectangle);
    EXPECT_EQ(s.X, 50);
    EXPECT_EQ(s.LineWidth, 2);
    EXPECT_EQ(s.FillColor, 0x00FFFF);
    EXPECT_EQ(s.ArrowSize, 0);  // a rectangle takes no arrow size
    EXPECT_EQ(DefaultSignSettings(skLine).ArrowSize, 8);
}

}  // namespace

// The old-film look: scratch lines, speckle, the grain clip and the colour loss, with a clip
// that plays, one that ends, one that is broken and none at all.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <set>

#include "layers/effects.h"

namespace {

// A clip of `frames` frames of one colour; counts what the stage asks of it.
class FakeClip : public FilmClipSource {
  public:
    FakeClip(int frames, QSize size, QRgb colour) : frames_(frames), size_(size), colour_(colour) {}
    bool isOpen() const override { return open; }
    bool rewind() override {
        ++rewinds;
        position_ = 0;
        return !broken;
    }
    bool next(QImage& picture) override {
        ++nextCalls;
        if (broken || position_ >= frames_) return false;
        ++position_;
        picture = QImage(size_, QImage::Format_RGB32);
        picture.fill(colour_);
        return true;
    }

    bool open = true;
    bool broken = false;
    int nextCalls = 0;
    int rewinds = 0;

  private:
    int frames_;
    QSize size_;
    QRgb colour_;
    int position_ = 0;
};

QImage Filled(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The colour loss of one pixel, from the formula, at saturation factor k.
QRgb Saturated(QRgb c, int k) {
    int v[3] = {qBlue(c), qGreen(c), qRed(c)};
    const int gray = (v[0] + v[1] + v[2]) / 3;
    for (int& x : v) x = std::clamp(gray - ((k * gray) >> 8) + ((k * x) >> 8), 0, 255);
    return qRgb(v[2], v[1], v[0]);
}

// Lines that stay put for the whole test, so that their columns are known.
void StillLines(EffectsStage& stage, std::initializer_list<double> xs) {
    stage.ScratchLines.clear();
    for (double x : xs) stage.ScratchLines.push_back(std::make_unique<TOLDLine>(x, 0, 0.0, 100000));
}

TEST(OldFilm, LevelTenGreysAndKeepsTenLinesMoving) {
    EXPECT_EQ(effects::OldFilmSaturation(10), 5);
    EXPECT_EQ(effects::OldFilmSaturation(1), 230);

    EffectSettings s;
    s.OldFilm = 10;
    EffectsStage stage(s, 11);
    const QRgb colour = qRgb(50, 100, 200);
    const QRgb expected = Saturated(colour, 5);
    std::set<double> everSeen;
    for (int frame = 0; frame < 150; ++frame) {
        std::set<long> columns;
        for (const auto& line : stage.ScratchLines) columns.insert(std::lrint(line->X));
        QImage img = Filled(64, 48, colour);
        ASSERT_TRUE(stage.TryApplyEffects(img, true));
        ASSERT_EQ(stage.ScratchLines.size(), 10u) << "frame " << frame;
        // Lines born during the frame may have been drawn already, one step back.
        for (const auto& line : stage.ScratchLines) {
            everSeen.insert(line->X);
            columns.insert(std::lrint(line->X - line->Speed));
        }
        // Away from the lines the picture is only greyed.
        for (int x = 0; x < img.width(); ++x) {
            if (columns.count(x)) continue;
            ASSERT_EQ(img.pixel(x, 10) & 0xFFFFFF, expected & 0xFFFFFF) << x;
        }
    }
    EXPECT_GT(everSeen.size(), 20u);  // lines are born again and move
}

TEST(OldFilm, SpeckleRestoresAboutAQuarterOfTheLineBytes) {
    EffectSettings s;
    s.OldFilm = 1;
    EffectsStage stage(s, 3);
    const int columns[] = {3, 17, 40, 77, 101};
    StillLines(stage, {3, 17, 40, 77, 101, 40.4 /* same column twice */});
    int black = 0, white = 0, total = 0;
    for (int frame = 0; frame < 20; ++frame) {
        QImage img = Filled(120, 300, qRgb(255, 255, 255));
        stage.ApplyEffects(img, true);
        for (int x : columns)
            for (int y = 0; y < img.height(); ++y) {
                const QRgb p = img.pixel(x, y) & 0xFFFFFF;
                black += p == 0;
                white += p == 0xFFFFFF;
                ++total;
            }
    }
    // Each byte under a line survives the w x h picks over 3 w h bytes with chance e^(-1/3):
    // a pixel stays fully black with about 0.37 and comes back fully with about 0.023.
    EXPECT_NEAR(double(black) / total, 0.368, 0.03);
    EXPECT_NEAR(double(white) / total, 0.023, 0.01);
}

TEST(OldFilm, SpeckleNeverReachesTheTopRowsOfAPaddedPicture) {
    // Five pixels are 15 bytes in a 16-byte row: the picks over the first 15 x height bytes,
    // counted from the bottom row, stop short of the top row.
    EffectSettings s;
    s.OldFilm = 1;
    EffectsStage stage(s, 8);
    StillLines(stage, {0});
    int restoredTop = 0, restoredBottom = 0;
    for (int frame = 0; frame < 300; ++frame) {
        QImage img = Filled(5, 16, qRgb(255, 255, 255));
        stage.ApplyEffects(img, true);
        restoredTop += (img.pixel(0, 0) & 0xFFFFFF) != 0;
        restoredBottom += (img.pixel(0, 15) & 0xFFFFFF) != 0;
    }
    EXPECT_EQ(restoredTop, 0);
    EXPECT_GT(restoredBottom, 30);
}

TEST(OldFilm, ClipIsMultipliedOverThePictureTwoFramesAtATime) {
    EffectSettings s;
    s.OldFilm = 1;
    EffectsStage stage(s, 1);
    auto clip = std::make_unique<FakeClip>(10, QSize(16, 12), qRgb(30, 100, 200));
    FakeClip* fake = clip.get();
    stage.setClip(std::move(clip));
    StillLines(stage, {-50});  // off the picture: nothing drawn

    const QRgb picture = qRgb(128, 250, 50);
    auto mul = [](int f, int a) {
        const int m = f * a / 255;
        return f + ((255 * (m - f)) >> 8);
    };
    const QRgb blended = qRgb(mul(30, 128), mul(100, 250), mul(200, 50));
    for (int frame = 0; frame < 6; ++frame) {
        QImage img = Filled(32, 24, picture);
        stage.ApplyEffects(img, true);
        EXPECT_EQ(img.pixel(7, 5) & 0xFFFFFF, Saturated(blended, 230) & 0xFFFFFF);
        EXPECT_EQ(img.pixel(31, 23) & 0xFFFFFF, Saturated(blended, 230) & 0xFFFFFF);
    }
    // Five frames use the ten clip frames; the sixth finds the end, rewinds and reads two.
    EXPECT_EQ(fake->nextCalls, 2 * 5 + 1 + 2);
    EXPECT_EQ(fake->rewinds, 1);

    stage.rewindClip();
    EXPECT_EQ(fake->rewinds, 2);
}

TEST(OldFilm, BrokenMissingOrClosedClipIsLeftOut) {
    EffectSettings s;
    s.OldFilm = 4;
    const QRgb colour = qRgb(90, 180, 20);
    const QRgb expected = Saturated(colour, 255 - 100);

    FakeClip broken(10, QSize(8, 8), qRgb(0, 0, 0));
    broken.broken = true;
    FakeClip closed(10, QSize(8, 8), qRgb(0, 0, 0));
    closed.open = false;
    FakeClip empty(0, QSize(8, 8), qRgb(0, 0, 0));
    for (FakeClip* clip : {&broken, &closed, &empty, static_cast<FakeClip*>(nullptr)}) {
        EffectsStage stage(s, 2);
        stage.useClip(clip);
        StillLines(stage, {-9});
        for (int frame = 0; frame < 3; ++frame) {
            QImage img = Filled(20, 10, colour);
            stage.ApplyEffects(img, true);  // must return: nothing to wait for
            EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, expected & 0xFFFFFF);
        }
        if (clip) {
            EXPECT_LE(clip->rewinds, 3);  // at most one rewind a frame
        }
    }
    EXPECT_EQ(closed.nextCalls, 0);
}

TEST(OldFilm, ScratchLineDrawsMovesAndAges) {
    QImage img = Filled(6, 3, qRgb(200, 200, 200));
    TOLDLine line(2.5, 0x0000FF /* red as a TColor */, -1.0, 2);
    line.Draw(img);  // 2.5 rounds to the even neighbour
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(img.pixel(2, y), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(3, y), qRgb(200, 200, 200));
    }
    EXPECT_DOUBLE_EQ(line.X, 1.5);
    EXPECT_EQ(line.Life, 1);
    EXPECT_FALSE(line.Done);
    line.Draw(img);  // 1.5 rounds to 2 again
    EXPECT_EQ(line.Life, 0);
    EXPECT_TRUE(line.Done);
    EXPECT_EQ(img.pixel(1, 0), qRgb(200, 200, 200));

    TOLDLine outside(6.0, 0, 1.0, 5);
    const QImage before = img.copy();
    outside.Draw(img);
    EXPECT_EQ(img, before);
}

TEST(OldFilm, NewLinesAreBornWithinTheirRanges) {
    EffectSettings s;
    EffectsStage stage(s, 4);
    std::set<int> speeds, xs;
    int minLife = 1000, maxLife = 0;
    for (int i = 0; i < 5000; ++i) {
        const auto line = stage.NewScratchLine(40);
        EXPECT_EQ(line->Color, 0);
        EXPECT_FALSE(line->Done);
        xs.insert(int(line->X));
        speeds.insert(int(std::lrint(line->Speed * 5)));
        minLife = std::min(minLife, line->Life);
        maxLife = std::max(maxLife, line->Life);
    }
    EXPECT_EQ(xs.size(), 40u);
    EXPECT_EQ(*xs.begin(), 0);
    EXPECT_EQ(*xs.rbegin(), 39);
    EXPECT_EQ(speeds, (std::set<int>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(minLife, 10);
    EXPECT_EQ(maxLife, 99);

    stage.ResetScratchLines(7, 100);
    EXPECT_EQ(stage.ScratchLines.size(), 7u);
}

// Each painter has a stage of its own, and only the effects window resets its lines when the
// level moves: the others' stages follow the level they are run with, on the frame's width.
TEST(OldFilm, AStageFollowsTheLevelItIsRunWith) {
    EffectsStage stage(5);
    EffectSettings s;
    for (int level : {3, 3, 8, 1}) {
        s.OldFilm = level;
        QImage img = Filled(40, 20, qRgb(200, 200, 200));
        stage.ApplyEffects(img, true, s);
        ASSERT_EQ(stage.ScratchLines.size(), size_t(level)) << level;
        for (const auto& line : stage.ScratchLines) EXPECT_LT(line->X, 40);
    }
    // Lines set by hand stay until the level moves.
    StillLines(stage, {1, 2});
    s.OldFilm = 1;
    QImage img = Filled(40, 20, qRgb(200, 200, 200));
    stage.ApplyEffects(img, true, s);
    EXPECT_EQ(stage.ScratchLines.size(), 2u);
    s.OldFilm = 4;
    stage.ApplyEffects(img, true, s);
    EXPECT_EQ(stage.ScratchLines.size(), 4u);
}

TEST(OldFilm, OneShotRenderMakesItsOwnLines) {
    EffectSettings s;
    s.OldFilm = 10;
    QImage img = Filled(200, 50, qRgb(255, 255, 255));
    ApplyEffectsOnce(img, s);
    int darkColumns = 0;
    for (int x = 0; x < img.width(); ++x) {
        int dark = 0;
        for (int y = 0; y < img.height(); ++y) dark += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        darkColumns += dark > 10;
    }
    EXPECT_GE(darkColumns, 1);
    EXPECT_LE(darkColumns, 10);
}

}  // namespace

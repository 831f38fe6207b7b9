// The effects stage runs its steps down the picture a few rows at a time, each a few rows behind
// the one before, and hands the later steps to a worker thread. Each step reads rows that the
// step before has finished and rows it has itself already replaced, so a seam in the wrong
// place (a step running into rows not yet finished, or replacing rows the step before still
// reads) changes bytes near strip edges. These tests hold the stage to the steps run one after
// another over the whole picture, with strips of a few rows on pictures whose height is no
// multiple of them, and the worker in use even on small pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <random>
#include <string>

#include "layers/effects.h"
#include "random_picture.h"

namespace {

// The steps of the chain in their order, each over the whole picture.
void StepByStep(QImage& a, const EffectSettings& s, EffectRandom& random) {
    using namespace effects;
    if (s.FlipHorizontal && s.FlipVertical)
        FlipBoth(a);
    else if (s.FlipHorizontal)
        FlipHorizontal(a);
    else if (s.FlipVertical)
        FlipVertical(a);
    if (s.Brightness || s.Contrast) BrightnessContrast(a, s.Brightness, s.Contrast);
    if (s.Saturation) Saturate(a, s.Saturation + 255);
    if (s.Mosaic) Mosaic(a, s.Mosaic);
    if (s.Blur) Blur(a, s.Blur);
    if (s.Sharpen) Sharpen(a, s.Sharpen);
    if (s.Emboss) Emboss(a);
    if (s.Noise) Noise(a, s.Noise, random);
}

struct Chain {
    std::string name;
    EffectSettings settings;
};

std::vector<Chain> Chains() {
    EffectSettings typical;
    typical.FlipHorizontal = typical.FlipVertical = 1;
    typical.Brightness = 40;
    typical.Contrast = 40;
    typical.Saturation = 60;
    typical.Mosaic = 4;
    typical.Blur = 2;
    typical.Sharpen = 2;
    typical.Emboss = 1;
    typical.Noise = 30;
    // Blur and sharpen reach ten rows up and down: more than a strip, and more than some
    // pictures are high.
    EffectSettings reaching;
    reaching.Brightness = -90;
    reaching.Blur = 10;
    reaching.Sharpen = 7;
    reaching.Emboss = 3;
    reaching.Noise = 200;
    // Mosaic blocks higher than a strip, then the steps that read the rows next to them.
    EffectSettings blocks;
    blocks.FlipVertical = 1;
    blocks.Mosaic = 5;
    blocks.Blur = 1;
    blocks.Sharpen = 1;
    blocks.Saturation = -200;
    // Emboss reads the row below straight from a step that reads no neighbours.
    EffectSettings pointwise;
    pointwise.Contrast = 120;
    pointwise.Saturation = 255;
    pointwise.Emboss = 1;
    pointwise.Noise = 3;
    return {{"typical", typical},
            {"reaching", reaching},
            {"blocks", blocks},
            {"emboss after point-wise steps", pointwise}};
}

struct Layout {
    int rows;
    int64_t minPixelsForWorker;
};

class ChainLayout : public ::testing::Test {
  protected:
    void TearDown() override { effects::SetChainStrip(16, 100000); }
};

TEST_F(ChainLayout, StripsAndWorkerGiveTheStepByStepBytes) {
    const QSize sizes[] = {{37, 23}, {9, 1}, {5, 2}, {130, 11}, {3, 17}, {61, 40}};
    const Layout layouts[] = {{1, 0}, {2, 0}, {3, 0}, {7, 0}, {16, INT64_MAX}, {1000, 0}};
    unsigned seed = 1;
    for (const Chain& chain : Chains())
        for (const QSize& size : sizes)
            for (const Layout& layout : layouts) {
                effects::SetChainStrip(layout.rows, layout.minPixelsForWorker);
                EffectsStage stage(chain.settings, 7);
                EffectRandom random(7);
                random.next64();  // the stage's first draw seeds its speckle
                // Three frames, so that the noise goes on where the last frame left it.
                for (int frame = 0; frame < 3; ++frame) {
                    const QImage input = RandomPicture(size.width(), size.height(), seed++);
                    QImage staged = input.copy(), plain = input.copy();
                    stage.ApplyEffects(staged, true);
                    StepByStep(plain, ClampedEffects(chain.settings), random);
                    ASSERT_TRUE(staged == plain)
                        << chain.name << " at " << size.width() << "x" << size.height()
                        << ", strips of " << layout.rows << " rows"
                        << (layout.minPixelsForWorker == 0 ? ", worker" : "") << ", frame "
                        << frame;
                }
            }
}

TEST_F(ChainLayout, OldFilmIsTheSameInStripsAsInOnePiece) {
    // The old-film look draws its scratches before the chain and takes the colour out after
    // it; with the same seed, strips on a worker give the bytes of one thread working each
    // step over the whole picture.
    EffectSettings s;
    s.OldFilm = 6;
    s.Blur = 3;
    s.Noise = 50;
    auto frames = [&](int rows, int64_t minPixels) {
        effects::SetChainStrip(rows, minPixels);
        EffectsStage stage(s, 5);
        std::vector<QImage> out;
        for (int frame = 0; frame < 4; ++frame) {
            QImage picture = RandomPicture(83, 29, unsigned(40 + frame));
            stage.ApplyEffects(picture, true);
            out.push_back(picture);
        }
        return out;
    };
    const std::vector<QImage> whole = frames(1 << 20, INT64_MAX);
    for (int rows : {1, 4, 9}) EXPECT_TRUE(frames(rows, 0) == whole) << rows << " rows a strip";
}

TEST_F(ChainLayout, PreviewAndFrameAgreeWithTheWorker) {
    // The preview works on a copy; the frame stays as it was and the copy holds the result.
    effects::SetChainStrip(2, 0);
    EffectSettings s;
    s.Blur = 2;
    s.Sharpen = 3;
    s.Noise = 9;
    EffectsStage toFrame(s, 3), toPreview(s, 3);
    const QImage input = RandomPicture(45, 31, 77);
    QImage frame = input.copy(), shown = input.copy();
    toFrame.ApplyEffects(frame, true);
    toPreview.ApplyEffects(shown, false);
    EXPECT_TRUE(shown == input);
    EXPECT_TRUE(toPreview.preview() == frame);
}

}  // namespace

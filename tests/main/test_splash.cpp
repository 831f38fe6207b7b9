// The splash fade: in by 15 every tick, 2 s hold, out by 10; a click skips the hold.
#include <gtest/gtest.h>

#include <vector>

#include "main/splash.h"

namespace {

// Runs Timer1 ticks while it is enabled; returns the opacities set.
std::vector<int> Tick(SplashFade& f) {
    std::vector<int> seen;
    while (f.timer1 && !f.closed) {
        const int before = f.level;
        f.Timer1();
        if (f.timer1 || f.closed) seen.push_back(f.opacity);
        if (before > 255) break;
    }
    return seen;
}

}  // namespace

TEST(SplashFade, FadesInHoldsAndFadesOut) {
    SplashFade f;
    f.Show();
    EXPECT_TRUE(f.timer1);
    const std::vector<int> in = Tick(f);
    ASSERT_EQ(in.size(), 18u);  // 0, 15, ... 255
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(in[i], int(i) * 15);
    EXPECT_EQ(f.level, 255);  // clamped from 270 on the tick after 255
    EXPECT_FALSE(f.timer1);
    EXPECT_TRUE(f.timer2);
    EXPECT_FALSE(f.closed);

    f.Timer2();
    EXPECT_TRUE(f.fadingOut);
    const std::vector<int> out = Tick(f);
    ASSERT_EQ(out.size(), 26u);  // 255, 245, ... 5
    EXPECT_EQ(out.front(), 255);
    EXPECT_EQ(out.back(), 5);
    EXPECT_TRUE(f.closed);
    EXPECT_FALSE(f.timer1);
}

TEST(SplashFade, ClickDuringFadeInSkipsTheHold) {
    SplashFade f;
    f.Show();
    f.Timer1();
    f.Timer1();
    f.Mouse();  // press: full opacity, hold starts
    EXPECT_EQ(f.opacity, 255);
    EXPECT_FALSE(f.timer1);
    EXPECT_TRUE(f.timer2);
    f.Mouse();  // release: fade out now
    EXPECT_TRUE(f.fadingOut);
    EXPECT_FALSE(f.timer2);
    EXPECT_TRUE(f.timer1);
    Tick(f);
    EXPECT_TRUE(f.closed);
}

TEST(SplashFade, ClickWhileFadingOutChangesNothing) {
    SplashFade f;
    f.Show();
    Tick(f);
    f.Timer2();
    f.Timer1();
    const SplashFade before = f;
    f.Mouse();
    EXPECT_EQ(f.level, before.level);
    EXPECT_EQ(f.timer1, before.timer1);
    EXPECT_EQ(f.timer2, before.timer2);
}

/*
 * Checks that the fixed-step clock lands on exact times and that the wall clock starts near zero
 * and never runs backwards.
 */
#include "orka/shell/Clock.h"

#include <gtest/gtest.h>

TEST(FixedStepClock, FrameKIsAtKOverN)
{
    Orka::Shell::CFixedStepClock clock(30.0);
    EXPECT_EQ(clock.Now(), 0.0);
    // Exact equality after 1800 steps leaves no room for accumulated rounding error.
    for (int k = 0; k < 1800; ++k)
        clock.Advance();
    // Frame 1800 of a 30 fps render is exactly 60 seconds.
    EXPECT_EQ(clock.Now(), 60.0);
    clock.Advance();
    EXPECT_GT(clock.Now(), 60.0);
}

TEST(WallClock, StartsNearZeroAndNeverGoesBack)
{
    Orka::Shell::CWallClock clock;
    const double a = clock.Now();
    const double b = clock.Now();
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 1.0);
    EXPECT_GE(b, a);
}

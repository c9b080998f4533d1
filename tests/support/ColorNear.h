#pragma once
// Compares a read-back colour (0xAARRGGBB) with the one expected, each
// channel within a tolerance; on failure both colours and the tolerance are
// in the message.
//
//   EXPECT_TRUE(PyreTest::ColorNear(frame.At(4, 4), 0xFF404040));

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace PyreTest
{

enum class EAlpha
{
    Ignored,
    Compared
};

inline ::testing::AssertionResult ColorNear(std::uint32_t actual, std::uint32_t expected,
                                            int tolerance = 3, EAlpha alpha = EAlpha::Ignored)
{
    const int channels = alpha == EAlpha::Compared ? 4 : 3;
    for (int shift = 0; shift < 8 * channels; shift += 8)
    {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
        {
            char text[128];
            std::snprintf(text, sizeof(text), "got 0x%08X, expected 0x%08X (%s within %d)",
                          static_cast<unsigned>(actual), static_cast<unsigned>(expected),
                          channels == 4 ? "argb" : "rgb", tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace PyreTest

#pragma once
// Sample data for the audio tests.

#include <cstdint>
#include <vector>

namespace PyreTest
{

// Stereo 16-bit samples whose every frame is distinct and non-zero, so that
// a position error or a lost frame shows as a wrong value (lossless formats).
inline std::vector<std::int16_t> RampSamples(int frames)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        samples[2 * i] = static_cast<std::int16_t>(i % 30000 + 1);
        samples[2 * i + 1] = static_cast<std::int16_t>(-(i % 30000) - 1);
    }
    return samples;
}

} // namespace PyreTest

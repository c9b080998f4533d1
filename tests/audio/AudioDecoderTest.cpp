#include "orka/audio/AudioDecoder.h"

#include "tests/support/TempDir.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using Orka::Audio::CAudioDecoder;

// A stereo 16-bit WAV file at 44100 Hz: every sample is distinct, so any
// position error shows as a wrong value.
std::vector<std::int16_t> RampSamples(int frames)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        samples[2 * i] = static_cast<std::int16_t>(i % 30000);
        samples[2 * i + 1] = static_cast<std::int16_t>(-(i % 30000));
    }
    return samples;
}

void WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

std::vector<std::int16_t> ReadAll(CAudioDecoder& decoder)
{
    std::vector<std::int16_t> all;
    std::int16_t chunk[2 * 1000];
    while (std::size_t n = decoder.Read(chunk, 1000))
        all.insert(all.end(), chunk, chunk + n * 2);
    return all;
}

class AudioDecoderTest : public ::testing::Test
{
protected:
    PyreTest::CTempDir m_Dir{"pyre-audio"};
};

TEST_F(AudioDecoderTest, DecodesWavSamplesUnchanged)
{
    const auto samples = RampSamples(44100);
    WriteWav(m_Dir / "ramp.wav", samples);
    CAudioDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open((m_Dir / "ramp.wav").string(), error)) << error;
    EXPECT_NEAR(decoder.DurationSeconds(), 1.0, 1e-3);
    EXPECT_EQ(ReadAll(decoder), samples);
    EXPECT_EQ(decoder.PositionFrame(), 44100);
}

TEST_F(AudioDecoderTest, SeeksExactlyForwardAndBack)
{
    const auto samples = RampSamples(3 * 44100);
    WriteWav(m_Dir / "ramp.wav", samples);
    CAudioDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open((m_Dir / "ramp.wav").string(), error)) << error;
    for (std::int64_t frame :
         {std::int64_t{100000}, std::int64_t{12345}, std::int64_t{0}, std::int64_t{3 * 44100 - 1}})
    {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(decoder.SeekFrame(frame));
        std::int16_t got[2];
        ASSERT_EQ(decoder.Read(got, 1), 1u);
        EXPECT_EQ(got[0], samples[2 * frame]);
        EXPECT_EQ(got[1], samples[2 * frame + 1]);
    }
    EXPECT_FALSE(decoder.SeekFrame(10 * 44100));
    std::int16_t got[2];
    EXPECT_EQ(decoder.Read(got, 1), 0u);
}

} // namespace

// The waveform for drawing: one loudest sample per time slice, both channels
// together, and the files it cannot read.

#include "orka/audio/Waveform.h"

#include "orka/media/MediaWriter.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Waveform, OneLoudestSamplePerSlice)
{
    PyreTest::CTempDir dir("pyre-waveform");
    // Half a second of silence, then a quarter second at half volume in the
    // right channel only, then a quarter second of a full-scale left channel.
    std::vector<std::int16_t> samples(44100 * 2, 0);
    for (std::size_t f = 22050; f < 33075; ++f)
        samples[f * 2 + 1] = f % 2 ? 16384 : -16384;
    for (std::size_t f = 33075; f < 44100; ++f)
        samples[f * 2] = f % 2 ? 32767 : -32768;
    const std::string file = (dir / "steps.wav").string();
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteAudioFile(file, samples.data(), samples.size() / 2, error))
        << error;

    Orka::Audio::SWaveform waveform;
    ASSERT_TRUE(Orka::Audio::ComputeWaveform(file, 100.0, waveform, error)) << error;
    ASSERT_EQ(waveform.peaks.size(), 100u);
    EXPECT_EQ(waveform.slicesPerSecond, 100.0);
    EXPECT_EQ(waveform.peaks[0], 0.0f);
    EXPECT_EQ(waveform.peaks[49], 0.0f);
    EXPECT_FLOAT_EQ(waveform.peaks[50], 0.5f);
    EXPECT_FLOAT_EQ(waveform.peaks[74], 0.5f);
    EXPECT_FLOAT_EQ(waveform.peaks[75], 1.0f);
    EXPECT_FLOAT_EQ(waveform.peaks[99], 1.0f);

    std::ofstream(dir / "empty.wav") << "RIFF";
    EXPECT_FALSE(
        Orka::Audio::ComputeWaveform((dir / "empty.wav").string(), 100.0, waveform, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(waveform.peaks.empty());
    EXPECT_FALSE(Orka::Audio::ComputeWaveform(file, 0.0, waveform, error));
}

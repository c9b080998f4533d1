// The check at the end of tests/farm/SlurmFarmTest.sh: the video the cluster
// joined against the whole run recorded locally (frame count, duration,
// sound, pictures within the coder's error). Skipped unless the script sets
// FARM_JOINED, FARM_WHOLE, FARM_FRAMES and FARM_FPS.

#include "orka/media/AudioDecoder.h"
#include "tests/support/OutputReadBack.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::vector<std::int16_t> SoundOf(const std::string& file)
{
    Orka::Media::CAudioDecoder decoder;
    std::string error;
    std::vector<std::int16_t> samples;
    if (!decoder.Open(file, error))
        return samples;
    const int most = 600 * Orka::Media::OutputRate;
    samples.resize(std::size_t(most) * 2);
    samples.resize(decoder.Read(samples.data(), std::size_t(most)) * 2);
    return samples;
}

} // namespace

TEST(FarmResult, JoinedVideoIsTheWholeRun)
{
    const char* joined = std::getenv("FARM_JOINED");
    const char* whole = std::getenv("FARM_WHOLE");
    const char* frames = std::getenv("FARM_FRAMES");
    const char* fps = std::getenv("FARM_FPS");
    if (!joined || !whole || !frames || !fps)
        GTEST_SKIP() << "run by tests/farm/SlurmFarmTest.sh";
    const int count = std::atoi(frames);
    const double rate = std::atof(fps);
    ASSERT_GT(count, 0);
    ASSERT_GT(rate, 0.0);

    const auto streams = PyreTest::ProbeMedia(joined);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].type, "video");
    EXPECT_EQ(streams[0].packets, count);
    EXPECT_EQ(streams[1].codec, "aac");

    // Sound as long as the whole run's, within one frame, and the same.
    const std::vector<std::int16_t> a = SoundOf(whole), b = SoundOf(joined);
    const double frameSamples = Orka::Media::OutputRate / rate;
    EXPECT_NEAR(double(a.size() / 2), double(b.size() / 2), frameSamples);
    EXPECT_NEAR(double(b.size() / 2), count / rate * Orka::Media::OutputRate, frameSamples);
    double difference = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        difference = std::max(difference, std::abs(double(a[i]) - b[i]));
    EXPECT_LT(difference, 64.0);

    const auto wholeFrames = PyreTest::DecodeVideoFrames(whole);
    const auto joinedFrames = PyreTest::DecodeVideoFrames(joined);
    ASSERT_EQ(joinedFrames.size(), std::size_t(count));
    ASSERT_EQ(wholeFrames.size(), std::size_t(count));
    for (std::size_t k = 0; k < joinedFrames.size(); ++k)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < wholeFrames[k].size(); ++i)
            sum += std::abs(int(wholeFrames[k][i]) - int(joinedFrames[k][i]));
        EXPECT_LT(sum / double(wholeFrames[k].size()), 6.0) << "frame " << k;
    }
}

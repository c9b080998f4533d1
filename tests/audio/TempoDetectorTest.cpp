// The tempo of steady tracks: kicks on the beats (with hi-hats between them
// and a held tone under them, or alone), at tempos on and off the analysis
// steps, read within 0.02 BPM; so does the sample's soundtrack (120 BPM).

#include "orka/audio/TempoDetector.h"

#include "orka/media/AudioDecoder.h"
#include "orka/media/MediaWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kRate = Orka::Media::OutputRate;

// Seconds of a kick (a falling sine) on every beat, with a hi-hat (noise)
// half-way between beats and a slowly swelling tone under everything.
std::vector<std::int16_t> Track(double bpm, double seconds, bool hats)
{
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> mono(frames, 0.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    const double period = 60.0 / bpm;
    for (double beat = 0.0; beat < seconds; beat += period)
    {
        const auto kick = static_cast<std::size_t>(std::llround(beat * kRate));
        for (std::size_t j = 0; j < std::size_t(0.12 * kRate) && kick + j < frames; ++j)
        {
            const double t = double(j) / kRate;
            mono[kick + j] += 0.7 * std::exp(-t / 0.03) *
                              std::sin(2.0 * M_PI * (50.0 + 100.0 * std::exp(-t / 0.01)) * t);
        }
        const auto hat = static_cast<std::size_t>(std::llround((beat + period / 2) * kRate));
        for (std::size_t j = 0; hats && j < std::size_t(0.03 * kRate) && hat + j < frames; ++j)
            mono[hat + j] += 0.4 * noise(random) * std::exp(-double(j) / kRate / 0.008);
    }
    std::vector<std::int16_t> stereo(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = double(i) / kRate;
        const double v =
            mono[i] + 0.15 * std::sin(2.0 * M_PI * 220.0 * t) * std::sin(2.0 * M_PI * 0.1 * t);
        stereo[2 * i] = stereo[2 * i + 1] =
            static_cast<std::int16_t>(std::clamp(v * 30000.0, -32767.0, 32767.0));
    }
    return stereo;
}

} // namespace

TEST(TempoDetector, SteadyTracksReadWithinTwoHundredthsOfABpm)
{
    PyreTest::CTempDir dir("pyre-tempo");
    const struct
    {
        double bpm, seconds;
        bool hats;
    } tracks[] = {{128.0, 30.0, true},
                  {120.0, 30.0, true},
                  {141.3, 40.0, true},
                  {133.7, 30.0, false},
                  {90.0, 45.0, false}};
    for (const auto& t : tracks)
    {
        SCOPED_TRACE(t.bpm);
        const std::string path = (dir / "track.wav").string();
        const std::vector<std::int16_t> samples = Track(t.bpm, t.seconds, t.hats);
        std::string error;
        ASSERT_TRUE(Orka::Media::WriteAudioFile(path, samples.data(), samples.size() / 2, error))
            << error;
        const std::optional<double> bpm = Orka::Audio::DetectTempo(path, error);
        ASSERT_TRUE(bpm) << error;
        EXPECT_NEAR(*bpm, t.bpm, 0.02);
    }
    std::string error;
    const std::optional<double> sample =
        Orka::Audio::DetectTempo((PyreTest::SampleDemoDirectory() / "mp3.mp3").string(), error);
    ASSERT_TRUE(sample) << error;
    EXPECT_NEAR(*sample, 120.0, 0.02);
}

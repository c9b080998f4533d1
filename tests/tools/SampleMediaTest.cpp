// The sample demo's music and video clip: freshly made and as committed, they
// decode to what the generator synthesised and drew (the music's beat is in
// the decoded sound, the clip's frames are the drawn ones, in their order).

#include "tools/sample/SampleMedia.h"

#include "orka/media/AudioDecoder.h"
#include "orka/media/VideoPlayer.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

fs::path CommittedDirectory()
{
    const char* source = std::getenv("PYRE_SOURCE_DIR");
    return fs::path(source ? source : ".") / "samples" / "demo";
}

double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = from; i < from + count && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(count));
}

void CheckMusic(const fs::path& file, const std::vector<std::int16_t>& synthesised)
{
    SCOPED_TRACE(file.string());
    Orka::Media::CAudioDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(file.string(), error)) << error;
    std::vector<std::int16_t> decoded(synthesised.size() + 2 * 44100);
    decoded.resize(decoder.Read(decoded.data(), decoded.size() / 2) * 2);
    ASSERT_EQ(decoded.size(), synthesised.size());

    // Close to the synthesised track, and positioned like it.
    double error2 = 0.0, signal2 = 0.0;
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        error2 += std::pow(double(decoded[i]) - synthesised[i], 2.0);
        signal2 += double(synthesised[i]) * synthesised[i];
    }
    EXPECT_LT(std::sqrt(error2 / signal2), 0.35);

    // A clear beat: the 50 ms after each beat are louder than the 50 ms before.
    const std::size_t window = 2 * 44100 / 20;
    int louder = 0, beats = 0;
    for (double t = PyreSample::kBeatSeconds; t < PyreSample::kMusicLength - 3.0;
         t += PyreSample::kBeatSeconds, ++beats)
    {
        const std::size_t at = static_cast<std::size_t>(t * 44100) * 2;
        louder += Rms(decoded, at, window) > 1.5 * Rms(decoded, at - window, window);
    }
    EXPECT_EQ(louder, beats);
}

void CheckClip(const fs::path& file)
{
    SCOPED_TRACE(file.string());
    Orka::Media::CVideoPlayer player;
    std::string error;
    ASSERT_TRUE(player.Open(file.string(), false, error)) << error;
    ASSERT_EQ(player.GetVideoWidth(), std::uint32_t(PyreSample::kClipWidth));
    ASSERT_EQ(player.GetVideoHeight(), std::uint32_t(PyreSample::kClipHeight));
    player.Start(0.0);
    const int w = PyreSample::kClipWidth, h = PyreSample::kClipHeight;
    std::vector<std::uint8_t> drawn(std::size_t(w) * h * 3), texels(std::size_t(w) * h * 4);
    for (int k : {0, 5, 6, 40, PyreSample::kClipFrames - 1})
    {
        SCOPED_TRACE(k);
        ASSERT_TRUE(player.HasNewFrame((k + 0.5) / PyreSample::kClipFps, true));
        player.CopyNewestFrame(texels.data(), std::size_t(w) * 4);
        PyreSample::DrawClipFrame(k, drawn.data());
        // Texture row 0 is the picture's bottom row; texels are B, G, R, X.
        double difference = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    difference +=
                        std::abs(int(drawn[(std::size_t(y) * w + x) * 3 + c]) -
                                 int(texels[(std::size_t(h - 1 - y) * w + x) * 4 + 2 - c]));
        EXPECT_LT(difference / (w * h * 3), 6.0);
    }
}

} // namespace

TEST(SampleMedia, FreshAndCommittedMusicAndClipDecodeToWhatWasMade)
{
    PyreTest::CTempDir dir{"pyre-sample-media"};
    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path());
    std::string error;
    const bool written = PyreSample::WriteMediaFiles(&error);
    fs::current_path(previous);
    ASSERT_TRUE(written) << error;

    const std::vector<std::int16_t> music = PyreSample::SynthesiseMusic();
    for (const fs::path& folder : {dir.Path(), CommittedDirectory()})
    {
        CheckMusic(folder / "mp3.mp3", music);
        CheckClip(folder / "clip.mkv");
    }
}

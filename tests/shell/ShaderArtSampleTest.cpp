// The shader-art sample, run as a user would: frames of a range (whose first
// frame is reached by replaying the buffers' feedback and the sound
// texture's smoothing) are the same files as those frames of the whole run,
// and its recording carries the music; the committed sample is what its tool
// makes.

#include "orka/media/AudioDecoder.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test works on its own copy of the sample in a temporary folder and starts the real player
// as a separate process, so what a test checks is files, exit codes and error text.
class ShaderArtSample : public ::testing::Test
{
protected:
    // These are set once for the suite, for the player processes to inherit. The last argument 0
    // keeps a value that is already in the environment, so a caller can still choose another
    // driver.
    static void SetUpTestSuite()
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }
    void SetUp() override
    {
        // Without PYRE_SOURCE_DIR the sample is looked for below the current directory. The loop
        // doesn't descend, and copy_file takes regular files only, so the sample folder has to
        // stay flat.
        const char* source = std::getenv("PYRE_SOURCE_DIR");
        const fs::path sample = fs::path(source ? source : ".") / "samples" / "shader-art";
        fs::create_directories(m_Demo);
        for (const auto& entry : fs::directory_iterator(sample))
            fs::copy_file(entry.path(), m_Demo / entry.path().filename());
    }
    PyreTest::TPlayerRun Run(std::vector<std::string> arguments)
    {
        // The shared options go in front of the test's own. At 4 frames a second, frame k shows
        // the time k / 4 s.
        arguments.insert(arguments.begin(),
                         {"-C", m_Demo.string(), "--headless", "--size", "96x72", "--fps", "4"});
        PyreTest::TPlayerLimits limits;
        limits.time = std::chrono::seconds(300);
        return PyreTest::RunPlayer(arguments, limits);
    }

    PyreTest::CTempDir m_Dir{"pyre-shader-art-sample"};
    // Built from m_Dir, so it must stay declared after it.
    fs::path m_Demo = m_Dir / "demo";
};

} // namespace

TEST_F(ShaderArtSample, RangesAreTheWholeRunsFramesAndTheRecordingHasTheMusic)
{
    const fs::path whole = m_Dir / "whole";
    PyreTest::TPlayerRun run = Run({"--png", whole.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.errors.find("error") == std::string::npos) << run.errors;
    // The end is exclusive: 9:12 gives frames 9, 10 and 11, which is 2.25 to 2.75 s, and 41:44
    // starts at 10.25 s, with a much longer stretch to replay.
    for (const auto& [first, end] : {std::pair{9, 12}, std::pair{41, 44}})
    {
        const fs::path part = m_Dir / fmt::format("range-{}", first);
        run = Run({"--png", part.string(), "--range", fmt::format("{}:{}", first, end)});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        for (int k = first; k < end; ++k)
        {
            const std::string name = fmt::format("frame-{:05}.png", k);
            const std::string bytes = Bytes(part / name);
            // Bytes gives an empty string for a file it can't open, so without this check two
            // absent frames would compare equal.
            ASSERT_FALSE(bytes.empty()) << name;
            EXPECT_TRUE(bytes == Bytes(whole / name)) << name << " differs";
        }
    }

    const fs::path video = m_Dir / "art.mp4";
    run = Run({"--record", video.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Orka::Media::CAudioDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(video.string(), error)) << error;
    std::vector<std::int16_t> pcm(4096 * 2);
    std::size_t frames = 0;
    int loudest = 0;
    // Read counts in stereo frames and returns 0 at the end, hence two samples for each frame got.
    while (const std::size_t got = decoder.Read(pcm.data(), 4096))
    {
        frames += got;
        for (std::size_t i = 0; i < got * 2; ++i)
            loudest = std::max(loudest, std::abs(int(pcm[i])));
    }
    // At least 15 s at 44100 frames a second. Length alone would also pass for a silent track, so
    // the peak is checked too.
    EXPECT_GT(frames, std::size_t(15 * 44100));
    EXPECT_GT(loudest, 10000);
}

TEST_F(ShaderArtSample, TheCommittedFilesAreWhatTheToolMakes)
{
    const fs::path made = m_Dir / "made";
    // The command goes through a shell; the quotes keep a folder name with spaces as one argument.
    const std::string command =
        std::string(PYRE_MAKESHADERART_PATH) + " '" + made.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* file : {"demo.dem", "art.json"})
        EXPECT_TRUE(Bytes(made / file) == Bytes(m_Demo / file)) << file << " differs";
    // The encoder may write other bytes in another build: the samples decoded.
    auto decode = [](const fs::path& path)
    {
        Orka::Media::CAudioDecoder decoder;
        std::string error;
        std::vector<std::int16_t> all, pcm(4096 * 2);
        if (decoder.Open(path.string(), error))
            while (const std::size_t got = decoder.Read(pcm.data(), 4096))
                all.insert(all.end(), pcm.begin(), pcm.begin() + std::ptrdiff_t(got * 2));
        return all;
    };
    const std::vector<std::int16_t> music = decode(m_Demo / "music.mp3");
    // decode returns nothing when a file can't be opened, and two empty results would be equal.
    EXPECT_FALSE(music.empty());
    EXPECT_TRUE(decode(made / "music.mp3") == music);
}

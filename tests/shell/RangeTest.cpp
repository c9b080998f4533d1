// Frame ranges on the sample demo, run as a user would: every frame of a
// range, starting inside each of the sample's sections, is the same file as
// that frame of the whole run; chunks recorded by range and joined make the
// whole run's video, frame count and sound length; a range past the end or a
// missing chunk is refused.

#include "orka/media/AudioDecoder.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempDir.h"

#include <cmath>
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

// A quarter of the frame rate keeps the whole run at 221 frames.
constexpr const char* kFps = "4";
constexpr const char* kSize = "96x72";
constexpr int kWholeFrames = 221; // 55 s at 4 frames a second, and frame 0

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FrameName(int k)
{
    return fmt::format("frame-{:05}.png", k);
}

class Range : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }
    void SetUp() override { PyreTest::CopySampleDemo(m_Demo); }

    PyreTest::TPlayerRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"-C", m_Demo.string(), "--headless", "--size", kSize});
        PyreTest::TPlayerLimits limits;
        limits.time = std::chrono::seconds(600);
        return PyreTest::RunPlayer(arguments, limits);
    }

    PyreTest::CTempDir m_Dir{"pyre-range"};
    fs::path m_Demo = m_Dir / "demo";
};

} // namespace

TEST_F(Range, EveryFrameOfARangeIsThatFrameOfTheWholeRun)
{
    const fs::path whole = m_Dir / "whole";
    const PyreTest::TPlayerRun run = Run({"--fps", kFps, "--png", whole.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_TRUE(fs::exists(whole / FrameName(kWholeFrames - 1))) << run.errors;
    ASSERT_FALSE(fs::exists(whole / FrameName(kWholeFrames)));

    // Inside every section: the imported scene, the torus, the title, the
    // crate, the flicker, the tiles, the particles, the maze (twice, the
    // second reaching past the end of the demo).
    struct TCase
    {
        int first, end;
    };
    const TCase cases[] = {{6, 8},     {50, 52},   {90, 92},   {110, 112}, {126, 128},
                           {142, 144}, {160, 163}, {190, 193}, {218, 230}};
    for (const TCase& c : cases)
    {
        const fs::path part = m_Dir / fmt::format("range-{}", c.first);
        const PyreTest::TPlayerRun ranged = Run({"--fps", kFps, "--png", part.string(), "--range",
                                                 fmt::format("{}:{}", c.first, c.end)});
        ASSERT_EQ(ranged.exitCode, 0) << c.first << ": " << ranged.errors;
        const int end = std::min(c.end, kWholeFrames);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(part))
            ++files;
        EXPECT_EQ(files, std::size_t(end - c.first)) << c.first;
        for (int k = c.first; k < end; ++k)
        {
            const std::string bytes = Bytes(part / FrameName(k));
            ASSERT_FALSE(bytes.empty()) << FrameName(k);
            EXPECT_TRUE(bytes == Bytes(whole / FrameName(k))) << FrameName(k) << " differs";
        }
    }
}

TEST_F(Range, ARangeAfterTheEndIsRefused)
{
    const fs::path part = m_Dir / "after";
    const PyreTest::TPlayerRun run =
        Run({"--fps", kFps, "--png", part.string(), "--range", "300:310"});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_NE(run.errors.find("after the demo's last frame (220)"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(!fs::exists(part) || fs::is_empty(part));
}

TEST_F(Range, JoinedChunksAreTheWholeRecording)
{
    const fs::path whole = m_Dir / "whole.mp4";
    PyreTest::TPlayerRun run = Run({"--fps", kFps, "--record", whole.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    std::vector<std::string> join = {"-C", m_Demo.string(), "--join",
                                     (m_Dir / "joined.mp4").string()};
    for (int first = 0; first < kWholeFrames; first += 60)
    {
        const fs::path chunk = m_Dir / fmt::format("chunk-{}.mp4", first);
        run = Run({"--fps", kFps, "--record", chunk.string(), "--range",
                   fmt::format("{}:{}", first, first + 60)});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        join.push_back(chunk.string());
    }
    // Without the third chunk the join is refused and writes nothing.
    std::vector<std::string> missing = join;
    missing.erase(missing.begin() + 6);
    run = PyreTest::RunPlayer(missing);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("frames 120 to 179 are missing"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(m_Dir / "joined.mp4"));

    run = PyreTest::RunPlayer(join);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const fs::path joined = m_Dir / "joined.mp4";
    const auto wholeStreams = PyreTest::ProbeMedia(whole);
    const auto joinedStreams = PyreTest::ProbeMedia(joined);
    ASSERT_EQ(joinedStreams.size(), 2u);
    ASSERT_EQ(wholeStreams.size(), 2u);
    EXPECT_EQ(joinedStreams[0].packets, kWholeFrames);
    EXPECT_EQ(wholeStreams[0].packets, kWholeFrames);
    EXPECT_EQ(joinedStreams[1].codec, "aac");

    // The same sound, as long within one frame.
    const auto soundOf = [](const fs::path& file)
    {
        Orka::Media::CAudioDecoder decoder;
        std::string error;
        std::vector<std::int16_t> samples;
        if (!decoder.Open(file.string(), error))
            return samples;
        samples.resize(std::size_t(60 * Orka::Media::OutputRate) * 2);
        samples.resize(decoder.Read(samples.data(), 60 * Orka::Media::OutputRate) * 2);
        return samples;
    };
    const std::vector<std::int16_t> a = soundOf(whole), b = soundOf(joined);
    EXPECT_NEAR(double(a.size() / 2), double(b.size() / 2), Orka::Media::OutputRate / 4.0);
    EXPECT_GT(a.size(), std::size_t(54 * Orka::Media::OutputRate) * 2);
    double difference = 0.0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        difference = std::max(difference, std::abs(double(a[i]) - b[i]));
    EXPECT_LT(difference, 64.0);

    // The pictures agree with the whole recording's within the coder's error.
    const auto wholeFrames = PyreTest::DecodeVideoFrames(whole);
    const auto joinedFrames = PyreTest::DecodeVideoFrames(joined);
    ASSERT_EQ(wholeFrames.size(), std::size_t(kWholeFrames));
    ASSERT_EQ(joinedFrames.size(), std::size_t(kWholeFrames));
    for (std::size_t k = 0; k < wholeFrames.size(); ++k)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < wholeFrames[k].size(); ++i)
            sum += std::abs(int(wholeFrames[k][i]) - int(joinedFrames[k][i]));
        EXPECT_LT(sum / double(wholeFrames[k].size()), 6.0) << "frame " << k;
    }

    // The run's music recorded beside the chunks, as the farm does, joins
    // into the same sound, copied.
    const fs::path music = m_Dir / "music.mp4";
    run = Run({"--fps", kFps, "--record-music", music.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> withMusic = join;
    withMusic[3] = (m_Dir / "copied.mp4").string();
    withMusic.push_back(music.string());
    run = PyreTest::RunPlayer(withMusic);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(soundOf(m_Dir / "copied.mp4") == b);
}

// The sample without its music: a recording, whole or a chunk, stops before
// its first frame with one line naming the file and exit code 1, and leaves
// no video; --allow-missing-music records without it.
TEST_F(Range, ARecordingWhoseMusicCannotBeReadStopsBeforeItsFirstFrame)
{
    fs::remove(m_Demo / "mp3.mp3");
    const fs::path video = m_Dir / "video.mp4";
    const std::vector<std::string> recordings[] = {
        {"--record", video.string(), "--frames", "2"},
        {"--record", video.string(), "--range", "4:8"},
    };
    for (const auto& recording : recordings)
    {
        SCOPED_TRACE(recording.back());
        const PyreTest::TPlayerRun run = Run(recording);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find("pyre: cannot record the music mp3.mp3: "), std::string::npos)
            << run.errors;
        EXPECT_EQ(run.errors.find("frames"), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(video));
    }
    std::vector<std::string> allowed = recordings[0];
    allowed.push_back("--allow-missing-music");
    const PyreTest::TPlayerRun run = Run(allowed);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(fs::exists(video));
}

// A chunk rendered after a file of the demo changed belongs to another run:
// the join refuses it, naming both chunks.
TEST_F(Range, AChunkOfAnotherRunIsRefused)
{
    const fs::path a = m_Dir / "a.mp4", b = m_Dir / "b.mp4";
    ASSERT_EQ(Run({"--fps", kFps, "--record", a.string(), "--range", "0:120"}).exitCode, 0);
    std::ofstream(m_Demo / "BasicShaders.fx", std::ios::app) << "\n// changed\n";
    ASSERT_EQ(Run({"--fps", kFps, "--record", b.string(), "--range", "120:240"}).exitCode, 0);
    const PyreTest::TPlayerRun run = PyreTest::RunPlayer(
        {"-C", m_Demo.string(), "--join", (m_Dir / "joined.mp4").string(), a.string(), b.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(b.string() + ": from another run than " + a.string()),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(m_Dir / "joined.mp4"));
}

// FFmpeg and aubio are loaded the first time media is used, not when the
// program starts: a run that plays no media never pays for them.

#include "orka/audio/TempoDetector.h"
#include "orka/media/AudioDecoder.h"
#include "orka/media/MediaWriter.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <link.h>
#include <string>
#include <vector>

namespace
{

// Whether a library whose file name contains `name` is mapped into this
// process.
bool IsLoaded(const char* name)
{
    struct SSearch
    {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data)
        {
            auto* s = static_cast<SSearch*>(data);
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->name) != nullptr)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// What was mapped when this program started, before any test ran (the tests
// of one program may share a process: an earlier one may have used media).
const bool g_FfmpegAtStart = IsLoaded("libavformat.so");
const bool g_AubioAtStart = IsLoaded("libaubio.so");

} // namespace

TEST(LibraryLoad, FfmpegAndAubioLoadWhenFirstUsed)
{
    EXPECT_FALSE(g_FfmpegAtStart) << "FFmpeg is loaded before any media is used";
    EXPECT_FALSE(g_AubioAtStart) << "aubio is loaded before a tempo is detected";
    const bool aubioBefore = IsLoaded("libaubio.so");

    const PyreTest::CTempDir dir("pyre-load");
    const std::string file = (dir / "tone.wav").string();
    std::vector<std::int16_t> samples(2 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i % 100 < 50 ? 8000 : -8000);
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteAudioFile(file, samples.data(), samples.size() / 2, error))
        << error;
    EXPECT_TRUE(IsLoaded("libavformat.so"));
    EXPECT_EQ(IsLoaded("libaubio.so"), aubioBefore) << "media use loaded aubio";

    // What was written reads back through the loaded functions.
    Orka::Media::CAudioDecoder decoder;
    ASSERT_TRUE(decoder.Open(file, error)) << error;
    std::vector<std::int16_t> read(2 * 1024);
    EXPECT_EQ(decoder.Read(read.data(), 1024), 1024u);

    // A second of a square tone has no beat to find; aubio is loaded to look.
    (void)Orka::Audio::DetectTempo(file, error);
    EXPECT_TRUE(IsLoaded("libaubio.so"));
}

// The player loads FFmpeg for what a run uses of it: a headless run that
// records nothing never hears its music, and the sample draws its clip
// first at 17.5 s; a recording, or a run that reaches the clip, loads it.
TEST(LibraryLoad, ThePlayerLoadsFfmpegWhenARunUsesMedia)
{
    const PyreTest::CTempDir dir("pyre-load-run");
    PyreTest::CopySampleDemo(dir.Path());
    const std::string demo = dir.Path().string();
    const std::string out = (dir / "out.mp4").string();
    struct SCase
    {
        std::vector<std::string> arguments;
        bool loads;
    };
    const SCase cases[] = {
        {{"--frames", "2"}, false},
        {{"--frames", "2", "--png", (dir / "frames").string()}, false},
        {{"--range", "525:527"}, true},
        {{"--frames", "2", "--record", out}, true},
    };
    // The loader lists on standard error every library it maps.
    ::setenv("LD_DEBUG", "files", 1);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        std::vector<std::string> arguments{"-C", demo,     "--headless", "--fps",
                                           "30", "--size", "160x120"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const PyreTest::TPlayerRun run = PyreTest::RunPlayer(arguments);
        EXPECT_TRUE(run.exited && run.exitCode == 0) << run.errors;
        EXPECT_EQ(run.errors.find("libavformat.so") != std::string::npos, c.loads);
    }
    ::unsetenv("LD_DEBUG");
}

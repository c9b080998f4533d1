// A video texture on the fixed-step clock, through the real player: a clip
// that is red for 1 s and blue after it, drawn over the whole area, renders
// red in the frames before 1 s and blue from 1 s on, however much faster
// than real time the frames are rendered, in each container a demo may use.

#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoDemo.h"

#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

// Runs the player with arguments to its end; its exit code (-1 when it did
// not exit normally), standard error in errors.
int RunPlayer(const std::vector<std::string>& arguments, const fs::path& errorFile,
              std::string& errors)
{
    std::string player = PYRE_PLAYER_PATH;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{player.data()};
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    std::ifstream in(errorFile);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class EColour
{
    Red,
    Blue,
    Other
};

EColour ColourAtCentre(const PyreTest::TPngImage& image)
{
    const std::uint8_t* p =
        image.pixels.data() + (std::size_t(image.height / 2) * image.width + image.width / 2) * 3;
    if (p[0] > 200 && p[1] < 60 && p[2] < 60)
        return EColour::Red;
    if (p[2] > 200 && p[0] < 60 && p[1] < 60)
        return EColour::Blue;
    return EColour::Other;
}

} // namespace

TEST(VideoClock, FixedStepFramesShowTheVideoFrameDueAtTheirTime)
{
    [[maybe_unused]] const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CMessageCapture messages;
    for (const char* extension : {".avi", ".mkv", ".mp4"})
    {
        SCOPED_TRACE(extension);
        PyreTest::CTempDir dir("pyre-video-clock");
        const std::string clip = std::string("clip") + extension;
        std::string error;
        ASSERT_TRUE(PyreTest::WriteRedThenBlueClip(dir / clip, 3.0, error)) << error;
        ASSERT_TRUE(PyreTest::WriteVideoDemo(dir.Path(), clip, 2.5));

        // 2.5 s at 10 frames a second: frames 0 to 25, rendered far faster
        // than real time.
        const fs::path frames = dir / "frames";
        std::string errors;
        ASSERT_EQ(RunPlayer({"-C", dir.Path().string(), "--headless", "--size", "160x120", "--fps",
                             "10", "--frames", "100", "--png", frames.string()},
                            dir / "errors.txt", errors),
                  0)
            << errors;
        for (int k = 0; k <= 25; ++k)
        {
            PyreTest::TPngImage image;
            ASSERT_TRUE(PyreTest::ReadPng(frames / fmt::format("frame-{:05}.png", k), image, 3))
                << k << "\n"
                << errors;
            const EColour expected = k < 10 ? EColour::Red : EColour::Blue;
            EXPECT_EQ(ColourAtCentre(image), expected) << "frame " << k << " at " << k / 10.0;
        }
        EXPECT_FALSE(fs::exists(frames / "frame-00026.png"));
    }
}

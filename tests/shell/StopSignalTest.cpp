// Stopping a headless render with SIGINT or SIGTERM: the real player ends
// after the current frame with 130 or 143, every PNG written is complete and
// the video holds exactly the frames written and plays.

#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Handed to posix_spawn as it is, so the player runs with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace
{

// Only the last suffix counts: a name such as x.png.part is a ".part" file here, not a ".png" one.
std::size_t CountFiles(const fs::path& directory, const std::string& extension)
{
    // With an error code, a directory that does not exist yet gives zero instead of an exception;
    // the wait loop below polls before the frames directory is there.
    std::error_code ec;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(directory, ec))
        count += entry.path().extension() == extension ? 1 : 0;
    return count;
}

// Starts the player with arguments, standard error into a file; -1 on failure.
pid_t StartPlayer(const std::vector<std::string>& arguments, const fs::path& errors)
{
    std::vector<char*> argv;
    std::string player = PYRE_PLAYER_PATH;
    argv.push_back(player.data());
    // argv needs writable char pointers. The copies are complete before any pointer is taken and
    // live until the spawn returns, so no pointer dangles.
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // posix_spawn returns an error number, and pid has no defined value after a failure, so it is
    // set back to -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(StopSignal, HeadlessRenderStopsAfterTheFrameWithCompleteOutputAndTheSignalsCode)
{
    // The codes follow the shell's convention of 128 plus the signal number: 128 + 15 = 143 for
    // SIGTERM, 128 + 2 = 130 for SIGINT.
    const struct
    {
        int signal;
        int code;
        const char* name;
    } cases[] = {{SIGTERM, 143, "SIGTERM"}, {SIGINT, 130, "SIGINT"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PyreTest::CTempDir dir("pyre-stop");
        const fs::path frames = dir / "frames";
        const fs::path video = dir / "demo.mp4";
        const pid_t pid =
            StartPlayer({"-C", PyreTest::SampleDemoDirectory().string(), "--size", "320x240",
                         "--png", frames.string(), "--record", video.string()},
                        dir / "errors.txt");
        // Must stop the test here: kill with -1 would signal every process this user may signal.
        ASSERT_GT(pid, 0);
        // Well into the demo (601 frames), stop it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Passing the deadline does not end the test: the signal is still sent, so the player can
        // be reaped, and the check for at least 10 frames below reports the shortfall.
        while (CountFiles(frames, ".png") < 10 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::kill(pid, c.signal);
        int status = 0;
        // Waits until the player has ended, so the files and the error text read below no longer
        // change.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string errors = ReadText(dir / "errors.txt");
        // The player has to catch the signal and exit by itself; a death from the signal's default
        // action fails here, and WEXITSTATUS has a meaning only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << errors;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << errors;

        // It says where it stopped; that many frames are in both outputs.
        const std::size_t written = CountFiles(frames, ".png");
        EXPECT_GE(written, 10u);
        // Fewer than the whole demo's frames shows that the signal cut the render short.
        EXPECT_LT(written, 601u);
        EXPECT_NE(errors.find("stopped by " + std::string(c.name) + " after " +
                              std::to_string(written) + " frames"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(CountFiles(frames, ".part"), 0u);
        PyreTest::TPngImage last;
        // Frames are numbered from 0, so after 12 frames the last one is frame-00011.png.
        EXPECT_TRUE(PyreTest::ReadPng(
            frames / ("frame-" + fmt::format("{:05}", written - 1) + ".png"), last));
        EXPECT_FALSE(fs::exists(video.string() + ".part"));
        const std::vector<PyreTest::TMediaStream> streams = PyreTest::ProbeMedia(video);
        // Both streams are indexed below, so any other count ends the test. The first must hold
        // one packet for each PNG written; the second only has to hold something.
        ASSERT_EQ(streams.size(), 2u) << errors;
        EXPECT_EQ(streams[0].packets, static_cast<int>(written));
        EXPECT_GT(streams[1].packets, 0);
    }
}

// --detect-bpm run as a user would: the sample's soundtrack (120 BPM) gives a
// number with two decimals within 0.02 BPM first on its line and exit 0; a file without audio, or
// none at all, gives one line "file: reason" and a non-zero exit.

#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program; it is passed on so that the player inherits the
// test's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace
{

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SRun
{
    // Stays -1 if the player could not be started, and is also -1 if a signal ended it, so neither
    // looks like exit 0.
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the player to its end with both streams sent to files in dir, so no pipe has to be drained
// while waiting.
SRun DetectBpm(const std::string& file, const PyreTest::CTempDir& dir)
{
    std::string player = PYRE_PLAYER_PATH;
    std::string option = "--detect-bpm";
    std::string argument = file;
    // argv takes writable char pointers, hence the named strings, which must live until the spawn;
    // the null ends the list.
    std::vector<char*> argv{player.data(), option.data(), argument.data(), nullptr};
    const fs::path out = dir / "out.txt";
    const fs::path err = dir / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are stdout and stderr. O_TRUNC matters when several runs share one dir:
    // no text from the previous run is left over.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    SRun run;
    // Without a child, pid must not reach waitpid, where -1 would mean any child.
    if (spawned != 0)
        return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status has meaning only after a normal exit.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
    return run;
}

} // namespace

TEST(DetectBpmCommand, TheSampleSoundtrackIs120Bpm)
{
    PyreTest::CTempDir dir("pyre-bpm");
    const SRun run = DetectBpm((PyreTest::SampleDemoDirectory() / "mp3.mp3").string(), dir);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // stod reads the leading number and ignores the text after it; it throws if there is none.
    const double bpm = std::stod(run.out);
    EXPECT_NEAR(bpm, 120.0, 0.02) << run.out;
    // For a line starting "120.00 " the point is at 3 and the space at 6, and 6 - 3 = 3.
    EXPECT_EQ(run.out.find('.'), run.out.find(' ') - 3) << "two decimals: " << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

TEST(DetectBpmCommand, NoAudioIsOneLineAndFailure)
{
    PyreTest::CTempDir dir("pyre-bpm");
    std::ofstream(dir / "silence.wav") << "not a wave file";
    const std::string cases[] = {
        (PyreTest::SampleDemoDirectory() / "checker.png").string(), // not a music container
        (PyreTest::SampleDemoDirectory() / "clip.mkv").string(),    // video without sound
        (dir / "silence.wav").string(),
        (dir / "missing.mp3").string(),
    };
    for (const std::string& file : cases)
    {
        SCOPED_TRACE(file);
        const SRun run = DetectBpm(file, dir);
        EXPECT_NE(run.code, 0);
        EXPECT_EQ(run.out, "");
        // rfind from position 0 tests for a prefix. It must pass before the next check, since on
        // empty text size() - 1 wraps round to npos and would equal a failed find.
        ASSERT_EQ(run.err.rfind(file + ": ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

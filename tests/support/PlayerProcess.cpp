/*
 * Runs the player as a child process under a time and a memory limit, and copies the sample demo
 * for tests that need their own. RunPlayer starts the child with its standard error in an
 * in-memory file, then polls it until it ends or breaks a limit. The error text is read back only
 * after the child has been reaped.
 */
#include "tests/support/PlayerProcess.h"

#include "tests/support/WorkingDirectory.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace PyreTest
{
namespace
{

// The second field of statm is the resident size in pages. If the file cannot be read the result
// is 0, which counts as within the limit.
std::uint64_t ResidentBytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The child wrote through a duplicate of this descriptor, which shares its offset, so reading has
// to start with a rewind.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

TPlayerRun RunPlayer(const std::vector<std::string>& arguments, const TPlayerLimits& limits)
{
    TPlayerRun run;
    std::vector<std::string> words{PYRE_PLAYER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps this descriptor out of the player; the duplicate made as descriptor 2
    // does not inherit the flag and stays open.
    const int errors = ::memfd_create("pyre-errors", MFD_CLOEXEC);
    if (errors < 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
    pid_t pid = -1;
    run.started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!run.started)
    {
        ::close(errors);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    int status = 0;
    rusage usage{};
    // With WNOHANG, wait4 returns 0 while the child still runs; the call that reaps it fills in
    // status and usage.
    while (::wait4(pid, &status, WNOHANG, &usage) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            run.killedFor = "time";
        else if (ResidentBytes(pid) > limits.residentBytes)
            run.killedFor = "memory";
        if (!run.killedFor.empty())
        {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            // The blocking wait4 has already reaped the child, so its pid must not be waited for
            // again.
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A run killed for a limit does not count as exited, even if the player finished just before
    // the kill.
    run.exited = run.killedFor.empty() && WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in kilobytes.
    run.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    run.errors = ReadAll(errors);
    ::close(errors);
    return run;
}

void CopySampleDemo(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    // The sample's files only: an editor run on the sample leaves its kept
    // work (.pyre/) beside them, which no copy needs.
    for (const auto& entry : std::filesystem::directory_iterator(SampleDemoDirectory()))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), directory / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

} // namespace PyreTest

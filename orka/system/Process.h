#pragma once
// Starting an external program directly (no shell): an argument vector, a
// working directory, an explicit environment and a few bytes fed to its
// standard input; its standard output is discarded, its standard error is
// the program's own. The child is then polled, so the caller keeps running.

#include <string>
#include <sys/types.h>
#include <vector>

namespace Orka
{

struct SProcessSpec
{
    // Absolute path of the program, and the whole argument vector (argv[0] first).
    std::string program;
    std::vector<std::string> arguments;
    // Where it runs; empty keeps ours.
    std::string directory;
    // "NAME=value" entries: the whole environment it gets.
    std::vector<std::string> environment;
    // Written to its standard input before it starts, which then ends; at
    // most kMaxProcessInput bytes.
    std::string input;
};

inline constexpr std::size_t kMaxProcessInput = 4096;

class CChildProcess
{
public:
    CChildProcess() = default;
    // A child still running is left to run; it is not waited for.
    ~CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts the program. False with the reason when it cannot be started.
    bool Start(const SProcessSpec& spec, std::string& error);
    bool IsRunning() const { return m_Pid > 0; }
    // True once the child has ended (exitCode: its exit status, or 128 plus
    // the signal that ended it); false while it runs or when none runs.
    bool Poll(int& exitCode);
    // Blocks until the child ends; its exit code as Poll gives it, -1 when none runs.
    int Wait();

private:
    bool Reap(int options, int& exitCode);
    pid_t m_Pid = -1;
};

// This process's environment without the variables named.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

} // namespace Orka

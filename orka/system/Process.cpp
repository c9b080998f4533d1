/*
 * Starts a child with posix_spawn and collects its exit status through waitpid. Start fills a
 * pipe, makes it the child's standard input and stores the process id; Poll and Wait both go
 * through Reap, which clears that id once the child is collected. Until then Start refuses another
 * program, even if the child has already ended.
 */
#include "orka/system/Process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Orka
{
namespace
{

// The pointers lead into the strings themselves, so texts must outlive them and stay unchanged;
// the closing null marks the end for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

bool CChildProcess::Start(const SProcessSpec& spec, std::string& error)
{
    if (m_Pid > 0)
    {
        error = "a process is still running";
        return false;
    }
    if (spec.input.size() > kMaxProcessInput)
    {
        error = "too much input for the process";
        return false;
    }
    // The input goes into the pipe before the child exists: it fits the pipe's
    // buffer, so the write never blocks and never meets a closed reader.
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the started program, which gets only the copy made
    // as its standard input.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    const ssize_t written = ::write(pipeEnds[1], spec.input.data(), spec.input.size());
    ::close(pipeEnds[1]);
    if (written != static_cast<ssize_t>(spec.input.size()))
    {
        ::close(pipeEnds[0]);
        error = "cannot write the process's input";
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!spec.directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, spec.directory.c_str());

    // Copies, because posix_spawn takes non-const pointers and spec is const.
    std::vector<std::string> arguments = spec.arguments;
    std::vector<std::string> environment = spec.environment;
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = -1;
    const int result =
        posix_spawn(&pid, spec.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    // posix_spawn returns the error number instead of setting errno.
    if (result != 0)
    {
        error = "cannot start " + spec.program + ": " + std::strerror(result);
        return false;
    }
    m_Pid = pid;
    return true;
}

bool CChildProcess::Reap(int options, int& exitCode)
{
    if (m_Pid <= 0)
        return false;
    int status = 0;
    pid_t done = -1;
    do
        done = ::waitpid(m_Pid, &status, options);
    while (done < 0 && errno == EINTR);
    // Zero comes only with WNOHANG: the child is still running and its id is kept.
    if (done == 0)
        return false;
    // Forgotten at once, since the system may give a collected id to another process.
    m_Pid = -1;
    if (done < 0)
        exitCode = -1;
    else if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else
        exitCode = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return true;
}

bool CChildProcess::Poll(int& exitCode)
{
    return Reap(WNOHANG, exitCode);
}

int CChildProcess::Wait()
{
    int exitCode = -1;
    Reap(0, exitCode);
    return exitCode;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        // "LANG=C" gives "LANG"; an entry without "=" counts as a name in full.
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const std::string& n : names)
            drop = drop || n == name;
        if (!drop)
            result.push_back(text);
    }
    return result;
}

} // namespace Orka

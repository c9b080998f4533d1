#include "orka/system/ProcessIdentity.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Orka
{
namespace
{

struct SProcessStat
{
    char state = '?';
    std::uint64_t startTicks = 0;
};

// /proc/PID/stat: "pid (comm) state ppid ..." with the start time as the
// 22nd field; the command may hold spaces and parentheses, so the fields are
// counted from the last ')'.
std::optional<SProcessStat> ReadStat(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    SProcessStat stat;
    std::string field;
    // Field 3 is the state; fields 4 to 21 are skipped; 22 is the start time.
    if (!(fields >> stat.state))
        return std::nullopt;
    for (int i = 4; i < 22; ++i)
        if (!(fields >> field))
            return std::nullopt;
    if (!(fields >> stat.startTicks))
        return std::nullopt;
    return stat;
}

} // namespace

TProcessIdentity CurrentProcess()
{
    const pid_t pid = getpid();
    return {pid, ProcessStartTicks(pid).value_or(0)};
}

std::optional<std::uint64_t> ProcessStartTicks(pid_t pid)
{
    if (const auto stat = ReadStat(pid))
        return stat->startTicks;
    return std::nullopt;
}

bool IsProcessRunning(const TProcessIdentity& process)
{
    if (process.pid <= 0)
        return false;
    if (kill(process.pid, 0) != 0 && errno != EPERM)
        return false;
    const auto stat = ReadStat(process.pid);
    if (!stat)
        return true; // no /proc to ask: the id alone
    if (stat->state == 'Z' || stat->state == 'X')
        return false;
    return process.startTicks == 0 || stat->startTicks == process.startTicks;
}

std::string FormatProcessIdentity(const TProcessIdentity& process)
{
    return std::to_string(process.pid) + " " + std::to_string(process.startTicks);
}

std::optional<TProcessIdentity> ParseProcessIdentity(const std::string& text)
{
    TProcessIdentity process;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [p, ec] = std::from_chars(begin, end, process.pid);
    if (ec != std::errc{} || process.pid <= 0 || p == end || *p != ' ')
        return std::nullopt;
    auto [q, ec2] = std::from_chars(p + 1, end, process.startTicks);
    if (ec2 != std::errc{})
        return std::nullopt;
    while (q != end && (*q == '\n' || *q == '\r'))
        ++q;
    if (q != end)
        return std::nullopt;
    return process;
}

} // namespace Orka

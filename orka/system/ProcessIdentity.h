#pragma once
// Telling whether a process recorded earlier still runs: its id and the time
// it started (in clock ticks since boot, from /proc), so that an id the
// system has since given to another process does not count as it.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace Orka
{

struct TProcessIdentity
{
    pid_t pid = 0;
    // 0 when unknown: then the id alone decides.
    std::uint64_t startTicks = 0;

    friend bool operator==(const TProcessIdentity&, const TProcessIdentity&) = default;
};

// This process.
TProcessIdentity CurrentProcess();
// The start time of a running process, or nothing when there is none.
std::optional<std::uint64_t> ProcessStartTicks(pid_t pid);
// True while a process of that id runs and, when the start time is known,
// started then; an ended process not yet reaped by its parent has ended.
bool IsProcessRunning(const TProcessIdentity& process);

// "pid startTicks" and back; nothing for a text that is not one.
std::string FormatProcessIdentity(const TProcessIdentity& process);
std::optional<TProcessIdentity> ParseProcessIdentity(const std::string& text);

} // namespace Orka

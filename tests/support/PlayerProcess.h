#pragma once
// Runs the real player (build/pyre) as a user would, bounded: it is killed
// when it runs longer than a time limit or its memory grows past a limit,
// and its peak memory is measured by the system (wait4).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace PyreTest
{

struct TPlayerLimits
{
    std::chrono::seconds time{120};
    // Resident memory at which the player is killed (checked every few ms).
    std::uint64_t residentBytes = 1536ull << 20;
};

struct TPlayerRun
{
    bool started = false;
    bool exited = false; // on its own, with exitCode
    int exitCode = -1;
    std::string killedFor;       // "time" or "memory" when the limits stopped it
    std::uint64_t peakBytes = 0; // largest resident set, from the system
    std::string errors;          // its standard error
};

// Runs the player with arguments (standard output discarded) until it ends
// or a limit is reached.
TPlayerRun RunPlayer(const std::vector<std::string>& arguments, const TPlayerLimits& limits = {});

// Copies the sample demo's files into directory (made if missing).
void CopySampleDemo(const std::filesystem::path& directory);

// Whether this build runs under the address sanitizer, whose shadow memory
// and quarantine make peak memory meaningless.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

} // namespace PyreTest

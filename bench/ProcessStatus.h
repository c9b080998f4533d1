#pragma once
// A field of this process's /proc/self/status, for the benchmarks that watch
// resident memory. Header-only.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace PyreBench
{

// The field (with its colon, e.g. "VmRSS:" or "VmHWM:") in bytes; 0 when absent.
inline std::uint64_t Status(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::strlen(key))) * 1024;
    return 0;
}

} // namespace PyreBench

#pragma once
// Notices changed files by polling: each watched path's modification time
// and size are compared with what the last poll saw. Polling (rather than
// change notifications) also catches editors that save by writing a new file
// and renaming it over the old one. A missing file is not a change; it is
// reported once it is back and differs from what was seen before.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Lumo
{

class CFileWatcher
{
public:
    // Polls at most every `interval` seconds (of the times given to Poll).
    explicit CFileWatcher(double interval = 0.25) : m_Interval(interval) {}

    // The paths to watch from now on; a path new to the watcher is taken as
    // it is now (not reported as changed).
    void SetFiles(const std::vector<std::string>& paths);
    // True when the next Poll at `now` checks the files.
    bool IsDue(double now) const { return !m_Polled || now - m_LastPoll >= m_Interval; }
    // The watched paths that changed since they were last seen, in path
    // order; empty when the interval has not passed since the last poll.
    std::vector<std::string> Poll(double now);

private:
    struct SStamp
    {
        bool exists = false;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        friend bool operator==(const SStamp&, const SStamp&) = default;
    };
    static SStamp Stamp(const std::string& path);

    double m_Interval;
    bool m_Polled = false;
    double m_LastPoll = 0.0;
    std::map<std::string, SStamp> m_Files;
};

} // namespace Lumo

/*
 * Keeps one stamp per watched path and, on a due poll, takes a fresh one and reports the paths
 * where the two differ. SetFiles and Poll share the stamp map, so a path must be handed to
 * SetFiles before Poll can report it. The map's key order is the order of the reports.
 */
#include "lumo/editor/reload/FileWatcher.h"

#include <system_error>

namespace Lumo
{

CFileWatcher::SStamp CFileWatcher::Stamp(const std::string& path)
{
    SStamp stamp;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return stamp;
    stamp.time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return stamp;
    stamp.size = std::filesystem::file_size(path, ec);
    stamp.exists = !ec;
    return stamp;
}

void CFileWatcher::SetFiles(const std::vector<std::string>& paths)
{
    std::map<std::string, SStamp> files;
    for (const std::string& path : paths)
    {
        if (path.empty())
            continue;
        const auto known = m_Files.find(path);
        // A path already watched keeps its old stamp, so a change since the last poll is still
        // reported; a fresh stamp here would hide it.
        files[path] = known != m_Files.end() ? known->second : Stamp(path);
    }
    m_Files = std::move(files);
}

std::vector<std::string> CFileWatcher::Poll(double now)
{
    std::vector<std::string> changed;
    if (!IsDue(now))
        return changed;
    m_Polled = true;
    m_LastPoll = now;
    for (auto& [path, seen] : m_Files)
    {
        const SStamp stamp = Stamp(path);
        // A file being replaced may be missing for a moment: wait for it.
        if (!stamp.exists || stamp == seen)
            continue;
        seen = stamp;
        changed.push_back(path);
    }
    return changed;
}

} // namespace Lumo

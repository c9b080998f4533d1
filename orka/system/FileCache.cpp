/*
 * Serves file contents from memory while the file's identity on disk still matches, and reads the
 * file again otherwise. One mutex guards the map and the byte total; Read holds it even during
 * disk access, so concurrent callers wait for each other. Buffers are shared, so dropping an entry
 * leaves a reader's bytes intact.
 */
#include "orka/system/FileCache.h"

namespace Orka
{

FileBytes CFileCache::Read(const std::string& path, std::uint64_t limit, std::string& error,
                           TFileIdentity* identity)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::optional<TFileIdentity> current = GetFileIdentity(path);
    if (auto it = m_Entries.find(path); it != m_Entries.end())
    {
        if (current && *current == it->second.identity && it->second.bytes->size() <= limit)
        {
            if (identity)
                *identity = it->second.identity;
            return it->second.bytes;
        }
        // A stale entry, or one over this caller's limit, goes before the read, so a failed read
        // leaves no old bytes behind.
        m_Bytes -= it->second.bytes->size();
        m_Entries.erase(it);
    }
    FileBuffer data;
    TFileIdentity read;
    if (!ReadRegularFile(path, limit, data, error, &read))
        return nullptr;
    auto bytes = std::make_shared<const FileBuffer>(std::move(data));
    if (identity)
        *identity = read;
    // A file larger than the whole budget is returned uncached and evicts nothing.
    if (bytes->size() <= m_Budget)
    {
        MakeRoom(bytes->size());
        m_Entries[path] = {read, bytes};
        m_Bytes += bytes->size();
    }
    return bytes;
}

void CFileCache::MakeRoom(std::uint64_t bytes)
{
    // Drops what no reader holds first, then anything, until the file fits.
    for (int pass = 0; pass < 2 && m_Bytes + bytes > m_Budget; ++pass)
    {
        for (auto it = m_Entries.begin(); it != m_Entries.end() && m_Bytes + bytes > m_Budget;)
        {
            // A count of 1 means only the map holds the buffer.
            if (pass == 1 || it->second.bytes.use_count() == 1)
            {
                m_Bytes -= it->second.bytes->size();
                it = m_Entries.erase(it);
            }
            else
                ++it;
        }
    }
}

void CFileCache::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
    m_Bytes = 0;
}

std::uint64_t CFileCache::CachedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bytes;
}

} // namespace Orka

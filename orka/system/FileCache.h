#pragma once
// The files a demo names, read once: every reader of the same unchanged file
// gets the same bytes, so a start-up or a device reset opens each file once.
// A file that changed on disk (another identity, see FileAccess.h) is read
// again. The cache holds at most a budget of bytes; beyond it, entries
// nobody else holds are dropped and read again when asked for.

#include "orka/system/FileAccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orka
{

using FileBytes = std::shared_ptr<const FileBuffer>;

class CFileCache
{
public:
    explicit CFileCache(std::uint64_t budget = 256ull << 20) : m_Budget(budget) {}

    // The bytes of the regular file at path (see ReadRegularFile for limit
    // and the errors); null with the reason in error when it cannot be read.
    // identity, when given, receives the identity of the file read.
    FileBytes Read(const std::string& path, std::uint64_t limit, std::string& error,
                   TFileIdentity* identity = nullptr);

    // Forgets every file (the next Read of each opens it again).
    void Clear();

    std::uint64_t CachedBytes() const;

private:
    struct SEntry
    {
        TFileIdentity identity;
        FileBytes bytes;
    };
    void MakeRoom(std::uint64_t bytes);

    mutable std::mutex m_Mutex;
    std::map<std::string, SEntry> m_Entries;
    std::uint64_t m_Bytes = 0;
    std::uint64_t m_Budget;
};

} // namespace Orka

/*
 * Identifies, checks, opens and reads regular files under a byte limit, and reports load errors
 * without repeating them. The ReadRegularFile overloads share one template, which gets its
 * descriptor from OpenChecked, as OpenRegularFile does, and handles its buffer through small
 * overloads that hide the buffer's type. A failed open or read only returns its reason in error;
 * reporting is a separate call, ReportLoadError, whose sink and record of past reports are
 * process-wide and guarded by one mutex.
 */
#include "orka/system/FileAccess.h"

#include "orka/system/PrintableText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Orka
{
namespace
{
struct SLoadErrors
{
    std::mutex mutex;
    // The raw file and reason, before PrintableText; the same file with another reason counts as a
    // new error.
    std::set<std::pair<std::string, std::string>> reported;
    LoadErrorSink sink = nullptr;
    void* context = nullptr;
};

SLoadErrors& LoadErrors()
{
    static SLoadErrors errors;
    return errors;
}

TFileIdentity IdentityOf(const struct stat& info)
{
    // The modification time is folded into nanoseconds: 2 s and 5 ns give 2000000005, so two
    // writes within one second can still differ.
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}
} // namespace

std::optional<TFileIdentity> GetFileIdentity(const std::string& path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link yields the identity of the file it names.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return IdentityOf(info);
}

std::optional<std::string> CheckRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
    {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::string(kFileDoesNotExist);
        return std::string(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return std::string("not a file");
    return std::nullopt;
}

std::string FormatByteLimit(std::uint64_t bytes)
{
    // A unit is used only when it divides the limit exactly, so the text is never rounded: 1048576
    // gives "1 MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
    if (bytes >= (1ull << 30) && bytes % (1ull << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1ull << 10) && bytes % (1ull << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

namespace
{

// The kinds of buffer a file is read into: vectors (a plain one zeroed as
// it grows, a FileBuffer not) and TFileBytes (not zeroed; grows by moving
// to a larger block).
template <typename A> void Reserve(std::vector<char, A>& buffer, std::size_t n)
{
    buffer.reserve(n);
}
template <typename A> void Resize(std::vector<char, A>& buffer, std::size_t n)
{
    buffer.resize(n);
}
template <typename A> std::size_t Size(const std::vector<char, A>& buffer)
{
    return buffer.size();
}
template <typename A> char* Data(std::vector<char, A>& buffer)
{
    return buffer.data();
}
template <typename A> std::size_t Capacity(const std::vector<char, A>& buffer)
{
    return buffer.capacity();
}
void Reserve(TFileBytes& buffer, std::size_t n)
{
    if (n <= buffer.capacity)
        return;
    std::unique_ptr<char[]> block(new char[n]);
    // An empty buffer may have no block yet, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (buffer.size != 0)
        std::memcpy(block.get(), buffer.data.get(), buffer.size);
    buffer.data = std::move(block);
    buffer.capacity = n;
}
void Resize(TFileBytes& buffer, std::size_t n)
{
    // At least doubling keeps the number of moves small when a file grows: from a capacity of
    // 65636, a request for 131172 allocates 131272. Shrinking only changes size and keeps the
    // block.
    if (n > buffer.capacity)
        Reserve(buffer, std::max(n, buffer.capacity * 2));
    buffer.size = n;
}
std::size_t Size(const TFileBytes& buffer)
{
    return buffer.size;
}
char* Data(TFileBytes& buffer)
{
    return buffer.data.get();
}
std::size_t Capacity(const TFileBytes& buffer)
{
    return buffer.capacity;
}

// The checks of OpenRegularFile, with the file's status.
int OpenChecked(const std::string& path, std::uint64_t limit, struct stat& info, std::string& error)
{
    // O_NONBLOCK keeps a FIFO that slipped in between the checks from
    // blocking the open; the descriptor is checked again with fstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        error = (errno == ENOENT || errno == ENOTDIR) ? std::string(kFileDoesNotExist)
                                                      : std::string(std::strerror(errno));
        return -1;
    }
    // fstat looks at the file really opened, so replacing the path meanwhile cannot change what
    // was checked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        error = "not a file";
        return -1;
    }
    // The flag was needed only for the open; the caller gets a descriptor with ordinary blocking
    // reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // A file of exactly limit bytes is accepted.
    if (static_cast<std::uint64_t>(info.st_size) > limit)
    {
        ::close(fd);
        error = "larger than the limit of " + FormatByteLimit(limit);
        return -1;
    }
    return fd;
}

template <typename Buffer>
bool ReadRegularFileInto(const std::string& path, std::uint64_t limit, Buffer& bytes,
                         std::string& error, TFileIdentity* identity)
{
    // The caller's buffer is emptied first and filled only on success, so a failure never leaves
    // old or partial content in it.
    bytes = Buffer();
    struct stat info
    {
    };
    const int fd = OpenChecked(path, limit, info, error);
    if (fd < 0)
        return false;
    const std::string tooLarge = "larger than the limit of " + FormatByteLimit(limit);
    // The reported size is only a hint for the first allocation; the buffer
    // grows as data really arrives (a file may shrink or grow meanwhile).
    // Room for one chunk beyond the size, so that the read that finds the
    // end does not move the whole buffer.
    constexpr std::size_t chunk = 1 << 16;
    Buffer data;
    // The hint is capped at 64 MiB, so a huge reported size does not cause a huge allocation
    // before any data has arrived.
    Reserve(data,
            std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), 64u << 20) + chunk);
    for (;;)
    {
        // Checked before each read, because the file may have grown past the size that OpenChecked
        // accepted.
        if (Size(data) > limit)
        {
            ::close(fd);
            error = tooLarge;
            return false;
        }
        // Each read takes all the room there is (the whole file at once when
        // its size held), at least a chunk.
        const std::size_t used = Size(data);
        // The one byte beyond the limit lets a read reveal that the file is too large. For a
        // 100-byte file, a capacity of 65636 and a large limit, the first read asks for 65636
        // bytes and gets 100; the second asks for 65536 within the same block and gets 0, which
        // ends the loop.
        const std::size_t room = std::max(
            chunk, std::min<std::size_t>(Capacity(data) - used, std::size_t(limit - used) + 1));
        Resize(data, used + room);
        const ssize_t got = ::read(fd, Data(data) + used, room);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                // Takes back the room added for the interrupted read, so that the unread bytes are
                // not counted as content.
                Resize(data, used);
                continue;
            }
            // Taken before close, which may change errno.
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        Resize(data, used + static_cast<std::size_t>(got));
        if (got == 0)
            break;
    }
    ::close(fd);
    if (Size(data) > limit)
    {
        error = tooLarge;
        return false;
    }
    bytes = std::move(data);
    // Describes the file as it was when opened, before the first read; left untouched on failure.
    if (identity)
        *identity = IdentityOf(info);
    return true;
}

} // namespace

int OpenRegularFile(const std::string& path, std::uint64_t limit, std::uint64_t& size,
                    std::string& error)
{
    struct stat info
    {
    };
    const int fd = OpenChecked(path, limit, info, error);
    // size is set only on success; the caller then owns the descriptor and must close it.
    if (fd >= 0)
        size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

bool ReadRegularFile(const std::string& path, std::uint64_t limit, std::vector<char>& bytes,
                     std::string& error, TFileIdentity* identity)
{
    return ReadRegularFileInto(path, limit, bytes, error, identity);
}

bool ReadRegularFile(const std::string& path, std::uint64_t limit, FileBuffer& bytes,
                     std::string& error, TFileIdentity* identity)
{
    return ReadRegularFileInto(path, limit, bytes, error, identity);
}

bool ReadRegularFile(const std::string& path, std::uint64_t limit, TFileBytes& bytes,
                     std::string& error, TFileIdentity* identity)
{
    return ReadRegularFileInto(path, limit, bytes, error, identity);
}

void ReportLoadError(std::string_view file, std::string_view reason)
{
    SLoadErrors& errors = LoadErrors();
    std::lock_guard<std::mutex> lock(errors.mutex);
    // emplace tells whether the pair is new, so a file that fails again and again for the same
    // reason gives one line.
    if (!errors.reported.emplace(std::string(file), std::string(reason)).second)
        return;
    std::string line;
    line.reserve(file.size() + reason.size() + 3);
    line.append(PrintableText(file)).append(": ").append(PrintableText(reason)).append("\n");
    // The sink runs with the mutex held, so it must not call ReportLoadError or SetLoadErrorSink
    // itself.
    if (errors.sink)
        errors.sink(line, errors.context);
    else
    {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

void SetLoadErrorSink(LoadErrorSink sink, void* context)
{
    SLoadErrors& errors = LoadErrors();
    std::lock_guard<std::mutex> lock(errors.mutex);
    errors.sink = sink;
    errors.context = context;
    // Forgetting past reports lets the new sink receive errors that the previous one has already
    // been given.
    errors.reported.clear();
}

} // namespace Orka

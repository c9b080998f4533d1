#pragma once
// Checked access to the files a demo names: only regular files are opened,
// reads never allocate beyond what has actually arrived, every kind of file
// has a documented size limit, and a file that cannot be loaded is reported
// once on standard error, naming the file and the reason.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orka
{

// Size limits per kind of file, in bytes.
inline constexpr std::uint64_t DemoFileLimit = 256ull << 20;  // demo files
inline constexpr std::uint64_t SceneFileLimit = 512ull << 20; // QSX scene files
inline constexpr std::uint64_t EffectFileLimit = 1ull << 20;  // effect (.fx) files
inline constexpr std::uint64_t ImageFileLimit = 256ull << 20; // image files

// The reason given for a path where nothing is.
inline constexpr std::string_view kFileDoesNotExist = "file doesn't exist";

// Why a path cannot be read as a file, or nothing when it is a regular file
// that can be opened: "file doesn't exist", "not a file" (directory, FIFO,
// device, socket), or the system's reason ("Permission denied", ...).
std::optional<std::string> CheckRegularFile(const std::string& path);

// What tells one version of a file from another without reading it: device,
// inode, size and modification time. Equal identities mean the file is
// unchanged (as far as the file system can tell).
struct TFileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the regular file at path (symbolic links followed), or
// nothing when there is none.
std::optional<TFileIdentity> GetFileIdentity(const std::string& path);

// Reads the whole regular file into bytes, growing the buffer only as data
// arrives and refusing files longer than limit ("larger than the limit of
// 256 MiB"). On failure returns false, leaves bytes empty and sets error.
// When identity is given it receives the identity of the file that was read.
bool ReadRegularFile(const std::string& path, std::uint64_t limit, std::vector<char>& bytes,
                     std::string& error, TFileIdentity* identity = nullptr);

// Opens the regular file at path for reading (never blocking on a FIFO
// that slipped in) and gives its size; -1 with the reason (as ReadRegularFile
// gives it) when it is not a regular file or is larger than limit. The caller
// closes the descriptor.
int OpenRegularFile(const std::string& path, std::uint64_t limit, std::uint64_t& size,
                    std::string& error);

// An allocator whose resize leaves new elements of plain types unset: for
// buffers every element of which is written after it is made room for
// (setting tens of megabytes to zero first costs a large file's reader a
// fifth of its time).
template <typename T> struct TUnsetAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = TUnsetAllocator<U>;
    };
    TUnsetAllocator() = default;
    template <typename U> TUnsetAllocator(const TUnsetAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... A> void construct(U* p, A&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

// A whole file's bytes as readers share them (FileCache.h).
using FileBuffer = std::vector<char, TUnsetAllocator<char>>;

// ReadRegularFile into a FileBuffer (the same checks and messages).
bool ReadRegularFile(const std::string& path, std::uint64_t limit, FileBuffer& bytes,
                     std::string& error, TFileIdentity* identity = nullptr);

// A file's bytes in a buffer that is never filled with zeros first: what a
// reader that parses the bytes in place reads into.
struct TFileBytes
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// ReadRegularFile into a TFileBytes (the same checks and messages).
bool ReadRegularFile(const std::string& path, std::uint64_t limit, TFileBytes& bytes,
                     std::string& error, TFileIdentity* identity = nullptr);

// "256 MiB", "16 KiB", "100 bytes": a limit as the messages print it.
std::string FormatByteLimit(std::uint64_t bytes);

// Reports a demo resource that cannot be loaded as one line on standard error,
// "<file>: <reason>", once per file and reason for the life of the process
// (a device reset that tries again does not repeat it). Independent of the
// debug output, which keeps its own lines.
void ReportLoadError(std::string_view file, std::string_view reason);

// Replaces where load errors go (tests capture them); an empty function
// restores standard error. Also forgets which errors were already reported.
using LoadErrorSink = void (*)(std::string_view line, void* context);
void SetLoadErrorSink(LoadErrorSink sink, void* context);

} // namespace Orka

#include "orka/media/RunIdentity.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/system/FileAccess.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <unistd.h>
#include <vector>

namespace Orka::Media
{
namespace
{

struct THashFree
{
    void operator()(AVHashContext* context) const { Ff().av_hash_freep(&context); }
};

void Update(AVHashContext* hash, const void* data, std::size_t size)
{
    Ff().av_hash_update(hash, static_cast<const std::uint8_t*>(data), size);
}

// A string with its length first, so that no two lists hash alike.
void UpdateString(AVHashContext* hash, const std::string& text)
{
    const std::uint64_t size = text.size();
    Update(hash, &size, sizeof size);
    Update(hash, text.data(), text.size());
}

// The file's bytes after a marker; a marker alone for one that cannot be
// read as a regular file (a FIFO or device is never opened for reading).
void UpdateFile(AVHashContext* hash, const std::string& path)
{
    std::uint64_t size = 0;
    std::string error;
    const int fd = Orka::OpenRegularFile(path, UINT64_MAX, size, error);
    if (fd < 0)
    {
        UpdateString(hash, "unreadable");
        return;
    }
    UpdateString(hash, "file");
    std::vector<std::uint8_t> block(1 << 20);
    for (;;)
    {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) // a stop signal: the bytes are still there
            continue;
        if (got <= 0)
        {
            if (got < 0)
                UpdateString(hash, "read error");
            break;
        }
        Update(hash, block.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
}

} // namespace

std::string RunIdentity(const std::string& settings, const std::vector<std::string>& files)
{
    AVHashContext* raw = nullptr;
    if (std::string unloaded; !LoadFfmpeg(unloaded))
        return {};
    if (Ff().av_hash_alloc(&raw, "SHA256") < 0 || raw == nullptr)
        return {};
    const std::unique_ptr<AVHashContext, THashFree> hash(raw);
    Ff().av_hash_init(hash.get());
    UpdateString(hash.get(), settings);
    for (const std::string& file : files)
    {
        UpdateString(hash.get(), file);
        UpdateFile(hash.get(), file);
    }
    std::array<std::uint8_t, 2 * 32 + 1> hex{};
    Ff().av_hash_final_hex(hash.get(), hex.data(), static_cast<int>(hex.size()));
    return std::string(reinterpret_cast<const char*>(hex.data()));
}

} // namespace Orka::Media

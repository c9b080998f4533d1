/*
 * Creates a new hidden file in the target's folder by trying random names until one is free. On
 * success the caller owns both the open descriptor and the file on disk; on failure the result
 * stays reset, with Fd at -1.
 */
#include "orka/system/TemporaryFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace Orka
{
namespace
{

constexpr int kSuffixLength = 6;
constexpr int kAttempts = 100;

// Six characters from [0-9A-Za-z], from the system's random source.
std::string RandomSuffix()
{
    static constexpr char kLetters[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[kSuffixLength] = {};
    std::size_t got = 0;
    while (got < sizeof bytes)
    {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;
    }
    std::string suffix(kSuffixLength, '0');
    // The remainder picks one of 62 letters: byte 200 gives index 14, "E". Bytes the random source
    // did not deliver stay zero and give "0"; a clash is then caught by O_EXCL.
    for (int i = 0; i < kSuffixLength; ++i)
        suffix[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    return suffix;
}

} // namespace

bool CreateTemporaryBeside(const std::string& target, mode_t mode, TTemporaryFile& file,
                           std::string& error)
{
    file = {};
    const auto slash = target.rfind('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives the current folder.
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    // "." + name + "." + suffix must fit the folder's longest name.
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    // Eight bytes go to the two dots and the suffix: a limit of 255 leaves 247 for the name.
    const std::size_t room = static_cast<std::size_t>(longest) - (kSuffixLength + 2);
    if (name.size() > room)
        name.resize(room);

    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        const std::string path = folder + "/." + name + "." + RandomSuffix();
        // O_EXCL: made here and now, never an existing file or the file a
        // link names; O_NOFOLLOW says the same for the reader.
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
        {
            file.Fd = fd;
            file.Path = path;
            return true;
        }
        // Only a taken name is worth another try; any other error would meet the next name as
        // well.
        if (errno != EEXIST)
        {
            error = std::strerror(errno);
            return false;
        }
    }
    error = std::strerror(EEXIST);
    return false;
}

} // namespace Orka

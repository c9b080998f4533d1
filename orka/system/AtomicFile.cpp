#include "orka/system/AtomicFile.h"

#include "orka/system/TemporaryFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orka
{
namespace
{

std::string Reason(int error)
{
    return std::strerror(error);
}

std::string ParentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from path to the file they finally name (which may
// not exist yet). A relative link target is relative to the link's folder.
bool ResolveLinks(const std::string& path, std::string& target, std::string& error)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info
        {
        };
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buffer, sizeof(buffer) - 1);
        if (n < 0)
        {
            error = Reason(errno);
            return false;
        }
        const std::string link(buffer, static_cast<std::size_t>(n));
        target = link.starts_with('/') ? link : ParentOf(target) + "/" + link;
    }
    error = Reason(ELOOP);
    return false;
}

bool SyncFolder(const std::string& folder, std::string& error)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        error = Reason(errno);
        return false;
    }
    // Some file systems cannot sync a folder (EINVAL); the rename is done then.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok)
        error = Reason(errno);
    ::close(fd);
    return ok;
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Discard();
}

void CAtomicFile::Discard()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
    if (!m_Temporary.empty())
        ::unlink(m_Temporary.c_str());
    m_Temporary.clear();
}

bool CAtomicFile::Open(const std::string& path, std::string& error)
{
    Discard();
    m_Error.clear();
    m_Warning.clear();
    if (path.empty())
    {
        error = Reason(ENOENT);
        return false;
    }
    if (!ResolveLinks(path, m_Target, error))
        return false;

    struct stat previous
    {
    };
    const bool replacing = ::stat(m_Target.c_str(), &previous) == 0;
    if (replacing && !S_ISREG(previous.st_mode))
    {
        error = "not a file";
        return false;
    }

    // Made with the bits of the file it replaces (less the umask; the exact
    // bits follow below), or 0666 less the umask for a new file: the system
    // applies the umask as it creates the file, so it is never changed here.
    TTemporaryFile temporary;
    if (!CreateTemporaryBeside(m_Target, replacing ? (previous.st_mode & 0666) : 0666, temporary,
                               error))
        return false;
    m_Fd = temporary.Fd;
    m_Temporary = temporary.Path;

    if (replacing)
    {
        // Keeps the owner where allowed (an administrator saving a user's file).
        if ((previous.st_uid != ::geteuid() || previous.st_gid != ::getegid()) &&
            ::fchown(m_Fd, previous.st_uid, previous.st_gid) != 0)
        {
            // Not allowed: the saved file belongs to whoever saved it.
        }
        if (::fchmod(m_Fd, previous.st_mode & 07777) != 0)
        {
            error = Reason(errno);
            Discard();
            return false;
        }
    }
    return true;
}

bool CAtomicFile::Write(const void* data, std::size_t size)
{
    if (m_Fd < 0 || !m_Error.empty())
    {
        if (m_Error.empty())
            m_Error = Reason(EBADF);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(m_Fd, p, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            m_Error = Reason(errno);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit(std::string& error)
{
    if (m_Fd < 0 || !m_Error.empty())
    {
        error = m_Error.empty() ? Reason(EBADF) : m_Error;
        Discard();
        return false;
    }
    // The data reaches the disk before the name does.
    if (::fsync(m_Fd) != 0)
    {
        error = Reason(errno);
        Discard();
        return false;
    }
    const int fd = m_Fd;
    m_Fd = -1;
    if (::close(fd) != 0)
    {
        error = Reason(errno);
        Discard();
        return false;
    }
    if (::rename(m_Temporary.c_str(), m_Target.c_str()) != 0)
    {
        error = Reason(errno);
        Discard();
        return false;
    }
    m_Temporary.clear();
    // The new name itself survives a crash only once its folder is flushed.
    // The file is replaced either way: a failed flush is a warning.
    std::string reason;
    if (!SyncFolder(ParentOf(m_Target), reason))
        m_Warning = "the folder could not be flushed to disk: " + reason;
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         std::string* warning)
{
    CAtomicFile file;
    if (!file.Open(path, error))
        return false;
    file.Write(bytes.data(), bytes.size());
    if (!file.Commit(error))
        return false;
    if (warning)
        *warning = file.Warning();
    return true;
}

} // namespace Orka

/*
 * Lets an FFmpeg muxer write through a descriptor owned here, by way of a custom I/O context whose
 * callbacks write, seek and report the size. Open creates the temporary file and lends the context
 * to the format, Close takes it back, and Commit closes before it renames. m_Temporary names a
 * file still to be renamed or removed, so the Discard in the destructor removes nothing after a
 * successful Commit.
 */
#include "orka/media/TemporaryOutput.h"

#include "orka/media/FfmpegLibrary.h"
#include "orka/media/MediaInput.h"
#include "orka/system/TemporaryFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace Orka::Media
{
namespace
{

constexpr int kBufferSize = 1 << 16;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const std::uint8_t*;
#else
using WriteBuffer = std::uint8_t*;
#endif

int WritePacket(void* opaque, WriteBuffer data, int size)
{
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    // write may take fewer bytes than asked: if 40000 of 65536 go out, the next pass offers the
    // other 25536.
    while (done < size)
    {
        const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE)
    {
        struct stat info
        {
        };
        return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked off.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

std::string LowerFirst(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

CTemporaryOutput::~CTemporaryOutput()
{
    Discard();
}

bool CTemporaryOutput::Open(AVFormatContext* format, const std::string& path, std::string& error)
{
    Discard();
    TTemporaryFile file;
    if (!CreateTemporaryBeside(path, 0666, file, error))
    {
        error = LowerFirst(error);
        return false;
    }
    m_Format = format;
    m_Fd = file.Fd;
    m_Path = path;
    m_Temporary = file.Path;
    auto* buffer = static_cast<std::uint8_t*>(Ff().av_malloc(kBufferSize));
    // The context keeps the address of m_Fd, not its value, so this object must stay in place
    // while the output is open.
    m_Io.reset(
        buffer ? Ff().avio_alloc_context(buffer, kBufferSize, 1, &m_Fd, nullptr, WritePacket, Seek)
               : nullptr);
    char* url = Ff().av_strdup(("file:" + m_Temporary).c_str());
    if (!m_Io || !url)
    {
        if (!m_Io)
            Ff().av_free(buffer);
        Ff().av_free(url);
        error = "out of memory";
        Discard();
        return false;
    }
    // The format owns its url and frees it with FFmpeg's allocator, hence av_strdup above.
    Ff().av_free(format->url);
    format->url = url;
    format->pb = m_Io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

bool CTemporaryOutput::Close(std::string& error)
{
    if (m_Format)
        m_Format->pb = nullptr;
    m_Format = nullptr;
    const int rc = Release();
    if (rc < 0)
    {
        error = ErrorText(rc);
        return false;
    }
    return true;
}

int CTemporaryOutput::Release()
{
    int rc = 0;
    if (m_Io)
    {
        // Buffered bytes may reach the file only now, so the error is read after the flush and
        // before the context goes. An error from close counts only when there was none earlier.
        Ff().avio_flush(m_Io.get());
        rc = m_Io->error;
        m_Io.reset();
    }
    if (m_Fd >= 0 && ::close(m_Fd) != 0 && rc == 0)
        rc = AVERROR(errno);
    m_Fd = -1;
    return rc;
}

bool CTemporaryOutput::Commit(std::string& error)
{
    if (m_Temporary.empty())
    {
        error = "not open";
        return false;
    }
    if (!Close(error))
        return false;
    // If the rename fails, m_Temporary stays set and a later Discard still removes the file.
    if (std::rename(m_Temporary.c_str(), m_Path.c_str()) != 0)
    {
        error = ErrorText(AVERROR(errno));
        return false;
    }
    m_Temporary.clear();
    return true;
}

void CTemporaryOutput::Discard()
{
    // The format may be gone already: only what is ours is touched.
    m_Format = nullptr;
    Release();
    if (!m_Temporary.empty())
        ::unlink(m_Temporary.c_str());
    m_Temporary.clear();
}

} // namespace Orka::Media

/*
 * Carries out the parts of archive reading and writing that the header's inline code hands on:
 * streams, file descriptors, failures and whole files. A read is checked against the bytes left
 * before it gets to a stream or file, and that number goes down as bytes are delivered. Failures
 * meet in Fail, which keeps the first message and returns false, so its result can be passed
 * straight up. ReadArchiveFile and WriteArchiveFile wrap this around a callback: one opens the
 * file and judges the outcome, the other collects all bytes before the target is replaced.
 */
#include "orka/objects/Archive.h"

#include "orka/system/AtomicFile.h"
#include "orka/system/FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <system_error>
#include <unistd.h>

namespace Orka::Objects
{

// ---------------------------------------------------------------------------
// CArchiveReader

namespace
{
// Bytes from the current position of `in` to its end; 0 if it cannot seek.
std::uint64_t StreamRemaining(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return 0;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end == std::istream::pos_type(-1) || end < here || !in)
    {
        // A failed seek can leave error flags that would block the seek back, so they are cleared
        // first.
        in.clear();
        in.seekg(here);
        return 0;
    }
    return static_cast<std::uint64_t>(end - here);
}
} // namespace

CArchiveReader::CArchiveReader(std::istream& in) : m_Stream(&in), m_Remaining(StreamRemaining(in))
{
}

CArchiveReader::CArchiveReader(std::istream& in, std::uint64_t size)
    : m_Stream(&in), m_Remaining(size)
{
}

// A null block counts as empty whatever size says.
CArchiveReader::CArchiveReader(const void* data, std::size_t size)
    : m_Memory(static_cast<const unsigned char*>(data)), m_Remaining(data ? size : 0)
{
}

namespace
{
constexpr std::size_t kFileBufferBytes = 1 << 16;
}

CArchiveReader::CArchiveReader(int fd, std::uint64_t size)
    : m_Remaining(fd >= 0 ? size : 0), m_Fd(fd), m_FileBuffer(new char[kFileBufferBytes])
{
}

CArchiveReader::~CArchiveReader() = default;

// Serves the buffered bytes first, then goes to the descriptor. With 10 bytes buffered and 100000
// wanted, the 10 are copied, 99990 is enough for a direct read, and if that returns 65536 the
// other 34454 come through the buffer. The caller has checked n against m_Remaining; the buffer
// may hold bytes beyond that limit, which are not handed out.
bool CArchiveReader::ReadFromFile(char* dst, std::size_t n)
{
    const std::size_t wanted = n;
    while (n > 0)
    {
        if (m_FilePos < m_FileEnd)
        {
            const std::size_t take = std::min(n, m_FileEnd - m_FilePos);
            std::memcpy(dst, m_FileBuffer.get() + m_FilePos, take);
            m_FilePos += take;
            dst += take;
            n -= take;
            continue;
        }
        // A large read skips the buffer; a small one fills it.
        const bool direct = n >= kFileBufferBytes;
        char* into = direct ? dst : m_FileBuffer.get();
        const std::size_t room = direct ? n : kFileBufferBytes;
        const ssize_t got = ::read(m_Fd, into, room);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes here mean the file is shorter than the size the reader was given, so nothing
        // more is counted as left.
        if (got <= 0)
        {
            m_Remaining = 0;
            return Fail(got < 0
                            ? fmt::format("read error: {}", std::strerror(errno))
                            : fmt::format("read error: {} bytes read of {}", wanted - n, wanted));
        }
        if (direct)
        {
            dst += got;
            n -= std::size_t(got);
        }
        else
        {
            m_FilePos = 0;
            m_FileEnd = std::size_t(got);
        }
    }
    m_Remaining -= wanted;
    return true;
}

bool CArchiveReader::Fail(std::string message)
{
    if (!m_Failed)
    {
        m_Failed = true;
        m_Error = std::move(message);
    }
    return false;
}

// Also the way out for reads after a failure: the message is then not built, since Fail would drop
// it.
bool CArchiveReader::FailShort(std::uint64_t wanted)
{
    if (m_Failed)
        return false;
    return Fail(
        fmt::format("unexpected end of data: {} bytes needed, {} left", wanted, m_Remaining));
}

bool CArchiveReader::ReadFromStream(void* dst, std::size_t n)
{
    if (m_Fd >= 0)
        return ReadFromFile(static_cast<char*>(dst), n);
    m_Stream->read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
    const auto got = static_cast<std::uint64_t>(m_Stream->gcount());
    m_Remaining -= got < m_Remaining ? got : m_Remaining;
    if (got != n)
    {
        m_Remaining = 0;
        return Fail(fmt::format("read error: {} bytes read of {}", got, n));
    }
    return true;
}

// Memory is skipped by moving the pointer. A file or stream is read and thrown away in pieces,
// 10000 bytes as 4096, 4096 and 1808, so a source that ends early is noticed here.
bool CArchiveReader::Skip(std::uint64_t n)
{
    if (m_Failed || n > m_Remaining)
        return FailShort(n);
    if (m_Memory)
    {
        m_Memory += n;
        m_Remaining -= n;
        return true;
    }
    char scratch[4096];
    while (n > 0)
    {
        const std::size_t chunk = n < sizeof(scratch) ? std::size_t(n) : sizeof(scratch);
        if (!ReadFromStream(scratch, chunk))
            return false;
        n -= chunk;
    }
    return true;
}

// The count itself is already consumed, so the bytes left are those after it: 1000 records of 12
// bytes need 12000 and are refused when 600 remain.
bool CArchiveReader::FailCount(std::uint32_t count, std::string_view what)
{
    return Fail(
        fmt::format("count {} of {} does not fit in the {} bytes left", count, what, m_Remaining));
}

// ---------------------------------------------------------------------------
// CArchiveWriter

CArchiveWriter::CArchiveWriter(std::ostream& out) : m_Stream(&out) {}

CArchiveWriter::CArchiveWriter(std::string& buffer) : m_Buffer(&buffer) {}

// A writer into a string has no stream, so it does not report failure here.
bool CArchiveWriter::Failed() const
{
    return m_Stream && !*m_Stream;
}

bool CArchiveWriter::WriteToStream(const void* src, std::size_t n)
{
    m_Stream->write(static_cast<const char*>(src), static_cast<std::streamsize>(n));
    return static_cast<bool>(*m_Stream);
}

// ---------------------------------------------------------------------------
// Primitives

bool WriteText(CArchiveWriter& out, std::string_view text)
{
    // Refused before the length is written, as a larger size would be cut to 32 bits.
    if (text.size() > UINT32_MAX)
        return false;
    const auto length = static_cast<std::uint32_t>(text.size());
    if (!out.Write(length))
        return false;
    return length == 0 || out.WriteBytes(text.data(), length);
}

namespace Detail
{
bool ReadTextViewGeneral(CArchiveReader& in, std::string_view& text, std::string& scratch)
{
    std::uint32_t length = 0;
    // One byte per element bounds the length by what is left, so ReadView does not grow scratch
    // for bytes that cannot be there.
    if (!in.ReadCount(length, 1, "text bytes"))
        return false;
    std::string_view value;
    if (!in.ReadView(length, value, scratch))
        return false;
    // The stored text ends at its first zero byte; the bytes after it were
    // consumed all the same so that the next value stays aligned.
    text = value.substr(0, CMemoryCursor::TextLength(value.data(), value.size()));
    return true;
}

bool ReadTextGeneral(CArchiveReader& in, std::string& text)
{
    std::string_view view;
    std::string scratch;
    if (!ReadTextViewGeneral(in, view, scratch))
        return false;
    // The view may point into the local scratch, so it is copied before that goes away.
    text.assign(view);
    return true;
}
} // namespace Detail

bool WriteVector3(CArchiveWriter& out, const Math::TVector3<float>& v)
{
    // Goes through a plain array so that x, y and z are written in that order, whatever the layout
    // of the vector type.
    const float xyz[3] = {v.x, v.y, v.z};
    return out.WriteBytes(xyz, sizeof(xyz));
}

bool ReadVector3(CArchiveReader& in, Math::TVector3<float>& v)
{
    float xyz[3];
    if (!in.ReadBytes(xyz, sizeof(xyz)))
        return false;
    v = {xyz[0], xyz[1], xyz[2]};
    return true;
}

// ---------------------------------------------------------------------------
// Trace

void TraceArray(std::string_view elementDisplayName, std::uint32_t count)
{
    if (IsTraceEnabled())
        Trace(fmt::format("RD array of type {}({})\n", elementDisplayName, count));
}

void TraceArrayOfPointers(std::string_view familyDisplayName, std::uint32_t count)
{
    if (IsTraceEnabled())
        Trace(fmt::format("RD array of pointers of type {}({})\n", familyDisplayName, count));
}

void TraceType(std::string_view displayName)
{
    if (IsTraceEnabled())
        Trace(fmt::format("RD type {}", displayName));
}

// ---------------------------------------------------------------------------
// Files

bool ReadArchiveFile(const std::filesystem::path& path,
                     const std::function<bool(CArchiveReader&)>& read, std::string* error,
                     std::uint64_t limit)
{
    std::uint64_t size = 0;
    std::string reason;
    const int fd = OpenRegularFile(path.string(), limit, size, reason);
    if (fd < 0)
    {
        if (error)
            *error = reason;
        return false;
    }
    // Read through a small buffer, the large arrays straight into place:
    // every count is checked against the file's size (at most the limit),
    // and a file that ends early fails at the read that finds its end.
    CArchiveReader reader(fd, size);
    // A callback may return true after ignoring a failed read, so the reader's own state is asked
    // as well.
    const bool ok = read(reader) && !reader.Failed();
    ::close(fd);
    if (ok)
        return true;
    // The reader's message is empty when the callback refused the content without calling Fail.
    if (error)
        *error = reader.Error().empty() ? std::string("invalid content") : reader.Error();
    return false;
}

bool WriteArchiveFile(const std::filesystem::path& path,
                      const std::function<bool(CArchiveWriter&)>& write, std::string* error)
{
    // Built in memory and written with one call, then put in place atomically.
    std::string bytes;
    CArchiveWriter buffer(bytes);
    // Stops before the path is touched, so a callback that fails halfway leaves an existing file
    // as it was.
    if (!write(buffer))
    {
        if (error)
            *error = "the content could not be written";
        return false;
    }
    std::string reason;
    if (WriteFileAtomically(path.string(), bytes, reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

} // namespace Orka::Objects

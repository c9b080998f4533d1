#pragma once
// Binary archives: values written as their raw little-endian bytes, in order,
// with no header, tags or alignment. Only arrays carry a count and only
// polymorphic objects carry a type name.
//
// Reading is done through CArchiveReader, which always knows how many bytes
// are left (the rest of a file, or of a memory block). Every count and length
// read from the data is checked against that before anything is allocated, and
// a short read fails instead of leaving bytes that were never read in a value.
// A reader's failure is sticky: once a read failed, every later read fails
// too, and Error() says what went wrong first.

#include "orka/math/Vector3.h"
#include "orka/system/FileAccess.h"
#include "orka/system/Trace.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "archives are stored little-endian and copied as raw bytes");

namespace Orka::Objects
{

// A cursor over the unread bytes of a reader that reads memory, for a
// parser that walks its records itself, with the reader's state in
// registers: every read checks what is left and, when the bytes are not
// there, fails without moving (nothing sticks; the caller hands the record
// to the reader's own reads, which say why it fails). A text's view ends at
// its first zero byte, as ReadTextView's does.
class CMemoryCursor
{
public:
    CMemoryCursor() = default;
    CMemoryCursor(const unsigned char* at, std::uint64_t left) : m_At(at), m_Left(left) {}

    template <typename T> [[gnu::always_inline]] bool Read(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (m_Left < sizeof(T))
            return false;
        std::memcpy(&value, m_At, sizeof(T));
        m_At += sizeof(T);
        m_Left -= sizeof(T);
        return true;
    }
    [[gnu::always_inline]] bool ReadText(std::string_view& text)
    {
        std::uint32_t n = 0;
        if (m_Left < 4)
            return false;
        std::memcpy(&n, m_At, 4);
        if (n > m_Left - 4)
            return false;
        const char* bytes = reinterpret_cast<const char*>(m_At) + 4;
        m_At += 4 + std::size_t(n);
        m_Left -= 4 + std::uint64_t(n);
        text = {bytes, TextLength(bytes, n)};
        return true;
    }

    // The bytes before the first zero of a stored text of n bytes.
    [[gnu::always_inline]] static std::size_t TextLength(const char* bytes, std::size_t n)
    {
        // Most texts are names: eight bytes at a time beats the call for a
        // few bytes (a word has a zero byte where x - 0x01.. borrows).
        if (n <= 32)
        {
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8)
            {
                std::uint64_t word = 0;
                std::memcpy(&word, bytes + i, 8);
                const std::uint64_t zeros =
                    (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
                if (zeros != 0)
                    return i + std::size_t(std::countr_zero(zeros) / 8);
            }
            for (; i < n; ++i)
                if (bytes[i] == '\0')
                    return i;
            return n;
        }
        const void* zero = std::memchr(bytes, 0, n);
        return zero ? std::size_t(static_cast<const char*>(zero) - bytes) : n;
    }

    const unsigned char* m_At = nullptr;
    std::uint64_t m_Left = 0;
};

// The input side of an archive: a stream or a block of memory, with the
// number of bytes that are left to read.
class CArchiveReader
{
public:
    // Reads the rest of the stream from its current position. The size is
    // learnt by seeking to the end and back; a stream that cannot seek reads
    // as empty (give the size explicitly then).
    explicit CArchiveReader(std::istream& in);
    // Reads at most `size` bytes of the stream from its current position.
    CArchiveReader(std::istream& in, std::uint64_t size);
    // Reads a block of memory that outlives the reader (fuzzers, benchmarks).
    CArchiveReader(const void* data, std::size_t size);
    // Reads `size` bytes of an open file from its current position, through
    // a buffer of its own; large reads go straight into their destination.
    // The caller keeps the descriptor open while reading and closes it.
    CArchiveReader(int fd, std::uint64_t size);
    ~CArchiveReader();

    CArchiveReader(const CArchiveReader&) = delete;
    CArchiveReader& operator=(const CArchiveReader&) = delete;

    std::uint64_t Remaining() const { return m_Remaining; }
    // Whether the bytes come from memory (views of them cost no copy).
    bool InMemory() const { return m_Memory != nullptr; }
    bool Failed() const { return m_Failed; }
    // The first failure, as a sentence for a message or a log; empty if none.
    const std::string& Error() const { return m_Error; }

    // Reads exactly n bytes into dst. Fails (and reads nothing further) when
    // fewer than n bytes are left or the stream delivers fewer.
    bool ReadBytes(void* dst, std::size_t n)
    {
        if (m_Failed || n > m_Remaining)
            return FailShort(n);
        if (m_Memory)
        {
            if (n != 0)
                std::memcpy(dst, m_Memory, n);
            m_Memory += n;
            m_Remaining -= n;
            return true;
        }
        return ReadFromStream(dst, n);
    }

    // Skips n bytes, with the same checks as ReadBytes.
    bool Skip(std::uint64_t n);

    // Reads one trivially copyable value as its raw bytes. The value is only
    // changed when the read succeeds.
    template <typename T> bool Read(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T tmp;
        if (!ReadBytes(&tmp, sizeof(T)))
            return false;
        value = tmp;
        return true;
    }

    // Reads n bytes as a view: of the memory block itself when reading
    // memory (no copy), else of `scratch`, which they are read into. The view
    // lasts as long as the block, or until scratch changes.
    bool ReadView(std::size_t n, std::string_view& view, std::string& scratch)
    {
        if (m_Memory)
        {
            if (m_Failed || n > m_Remaining)
                return FailShort(n);
            view = {reinterpret_cast<const char*>(m_Memory), n};
            m_Memory += n;
            m_Remaining -= n;
            return true;
        }
        scratch.resize(n);
        if (!ReadBytes(scratch.data(), n))
            return false;
        view = scratch;
        return true;
    }
    // A text (32-bit length, then its bytes) read as a view of the memory
    // block, when the reader reads memory and the whole text is there: the
    // common case, without a call. False, with nothing read, otherwise: the
    // caller then reads it the general way (ReadTextView), which also gives
    // the failures their messages. The view ends at the first zero byte.
    bool ReadTextInPlace(std::string_view& text)
    {
        CMemoryCursor cursor = MemoryCursor();
        if (!cursor.ReadText(text))
            return false;
        Consume(cursor);
        return true;
    }

    // A cursor over the bytes left, when reading memory and nothing failed;
    // else one over no bytes. Consume(cursor) then takes what it read.
    CMemoryCursor MemoryCursor() const
    {
        return m_Memory && !m_Failed ? CMemoryCursor(m_Memory, m_Remaining) : CMemoryCursor();
    }
    void Consume(const CMemoryCursor& cursor)
    {
        if (cursor.m_At == nullptr)
            return;
        m_Memory = cursor.m_At;
        m_Remaining = cursor.m_Left;
    }

    // Reads a 32-bit count of elements that each take at least
    // `minElementBytes` bytes, and refuses a count that cannot fit in what is
    // left. `what` names the elements in the error message.
    bool ReadCount(std::uint32_t& count, std::uint64_t minElementBytes, std::string_view what)
    {
        std::uint32_t n = 0;
        if (!Read(n))
            return false;
        // n * minElementBytes > left, without a division (a count is 32 bits).
        if (minElementBytes != 0 &&
            (minElementBytes > UINT32_MAX || std::uint64_t(n) * minElementBytes > m_Remaining))
            return FailCount(n, what);
        count = n;
        return true;
    }

    // Marks the reader failed with a message of the caller's (for example a
    // value that cannot be valid). Keeps the first message.
    bool Fail(std::string message);

private:
    bool FailShort(std::uint64_t wanted);
    bool FailCount(std::uint32_t count, std::string_view what);
    bool ReadFromStream(void* dst, std::size_t n);
    bool ReadFromFile(char* dst, std::size_t n);

    std::istream* m_Stream = nullptr;
    const unsigned char* m_Memory = nullptr;
    std::uint64_t m_Remaining = 0;
    bool m_Failed = false;
    std::string m_Error;
    int m_Fd = -1;
    std::unique_ptr<char[]> m_FileBuffer;
    std::size_t m_FilePos = 0; // the next unread byte of m_FileBuffer
    std::size_t m_FileEnd = 0; // the bytes in m_FileBuffer
};

// The output side of an archive: a stream, or a memory buffer that grows.
class CArchiveWriter
{
public:
    explicit CArchiveWriter(std::ostream& out);
    // Appends to `buffer`, which must outlive the writer.
    explicit CArchiveWriter(std::string& buffer);

    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    // True once a write to the stream failed (full disk, closed file).
    bool Failed() const;

    bool WriteBytes(const void* src, std::size_t n)
    {
        if (m_Buffer)
        {
            m_Buffer->append(static_cast<const char*>(src), n);
            return true;
        }
        return WriteToStream(src, n);
    }

    template <typename T> bool Write(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return WriteBytes(&value, sizeof(T));
    }

private:
    bool WriteToStream(const void* src, std::size_t n);

    std::ostream* m_Stream = nullptr;
    std::string* m_Buffer = nullptr;
};

// ---------------------------------------------------------------------------
// Primitives. All return true on success.

inline bool WriteInt32(CArchiveWriter& out, std::int32_t v)
{
    return out.Write(v);
}
inline bool ReadInt32(CArchiveReader& in, std::int32_t& v)
{
    return in.Read(v);
}
inline bool WriteUInt32(CArchiveWriter& out, std::uint32_t v)
{
    return out.Write(v);
}
inline bool ReadUInt32(CArchiveReader& in, std::uint32_t& v)
{
    return in.Read(v);
}
inline bool WriteFloat(CArchiveWriter& out, float v)
{
    return out.Write(v);
}
inline bool ReadFloat(CArchiveReader& in, float& v)
{
    return in.Read(v);
}
inline bool WriteDouble(CArchiveWriter& out, double v)
{
    return out.Write(v);
}
inline bool ReadDouble(CArchiveReader& in, double& v)
{
    return in.Read(v);
}

// A bool value or a flag: one byte, 1 for true and 0 for false. Any other
// byte reads as true (it is not 0).
inline bool WriteBool(CArchiveWriter& out, bool v)
{
    const std::uint8_t b = v ? 1 : 0;
    return out.Write(b);
}
inline bool ReadBool(CArchiveReader& in, bool& v)
{
    std::uint8_t b = 0;
    if (!in.Read(b))
        return false;
    v = b != 0;
    return true;
}
inline bool WriteFlag(CArchiveWriter& out, bool v)
{
    return WriteBool(out, v);
}
inline bool ReadFlag(CArchiveReader& in, bool& v)
{
    return ReadBool(in, v);
}

// Text: 32-bit length n, then the n bytes, no terminator. A text holding a
// zero byte is written whole but reads back cut at that byte (all n bytes are
// still consumed). On failure the text is left as it was.
bool WriteText(CArchiveWriter& out, std::string_view text);
namespace Detail
{
// The general readers of a text, for streams, files and failures.
bool ReadTextViewGeneral(CArchiveReader& in, std::string_view& text, std::string& scratch);
bool ReadTextGeneral(CArchiveReader& in, std::string& text);
} // namespace Detail
inline bool ReadText(CArchiveReader& in, std::string& text)
{
    std::string_view view;
    if (in.ReadTextInPlace(view))
    {
        text.assign(view);
        return true;
    }
    return Detail::ReadTextGeneral(in, text);
}
// The same as a view (see CArchiveReader::ReadView): no copy from memory.
inline bool ReadTextView(CArchiveReader& in, std::string_view& text, std::string& scratch)
{
    return in.ReadTextInPlace(text) || Detail::ReadTextViewGeneral(in, text, scratch);
}

// Three floats x, y, z. On failure the vector is left as it was.
bool WriteVector3(CArchiveWriter& out, const Math::TVector3<float>& v);
bool ReadVector3(CArchiveReader& in, Math::TVector3<float>& v);

// ---------------------------------------------------------------------------
// Display names of types for the "RD" trace, such as "struct Orka::Objects::CVertice".
// Specialise TTypeDisplayName for every type stored in an array:
//   template <> struct Orka::Objects::TTypeDisplayName<CFace>
//   { static constexpr std::string_view value = "struct Orka::Objects::CFace"; };

template <typename T> struct TTypeDisplayName;

template <> struct TTypeDisplayName<float>
{
    static constexpr std::string_view value = "float";
};
template <> struct TTypeDisplayName<int>
{
    static constexpr std::string_view value = "int";
};
template <> struct TTypeDisplayName<Math::TVector3<float>>
{
    static constexpr std::string_view value = "class Orka::Math::TVector3<float>";
};

template <typename T> constexpr std::string_view TypeDisplayName()
{
    return TTypeDisplayName<T>::value;
}

// Trace lines of the array readers and writers (only formatted when tracing is on).
void TraceArray(std::string_view elementDisplayName, std::uint32_t count);
void TraceArrayOfPointers(std::string_view familyDisplayName, std::uint32_t count);
void TraceType(std::string_view displayName);

// ---------------------------------------------------------------------------
// Arrays of plain records: 32-bit count n, then the n records as their raw
// bytes, back to back.

template <typename T>
concept PlainRecord = std::is_trivially_copyable_v<T> && requires
{
    TTypeDisplayName<T>::value;
};

template <PlainRecord T> bool WriteArray(CArchiveWriter& out, const std::vector<T>& array)
{
    const auto count = static_cast<std::uint32_t>(array.size());
    TraceArray(TypeDisplayName<T>(), count);
    if (!WriteUInt32(out, count))
        return false;
    return array.empty() || out.WriteBytes(array.data(), array.size() * sizeof(T));
}

// Walks raw bytes as records of T (any alignment): each is copied out.
template <typename T> class CRecordIterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;
    CRecordIterator() = default;
    explicit CRecordIterator(const char* at) : m_At(at) {}
    T operator*() const
    {
        T value;
        std::memcpy(&value, m_At, sizeof(T));
        return value;
    }
    CRecordIterator& operator++()
    {
        m_At += sizeof(T);
        return *this;
    }
    CRecordIterator operator++(int)
    {
        CRecordIterator before = *this;
        m_At += sizeof(T);
        return before;
    }
    friend difference_type operator-(const CRecordIterator& a, const CRecordIterator& b)
    {
        return (a.m_At - b.m_At) / difference_type(sizeof(T));
    }
    friend bool operator==(const CRecordIterator&, const CRecordIterator&) = default;

private:
    const char* m_At = nullptr;
};

// Always replaces the content. A count whose records cannot fit in what is
// left fails before anything is allocated; the array is then left empty.
template <PlainRecord T> bool ReadArray(CArchiveReader& in, std::vector<T>& array)
{
    array.clear();
    std::uint32_t count = 0;
    if (!in.ReadCount(count, sizeof(T), TypeDisplayName<T>()))
        return false;
    TraceArray(TypeDisplayName<T>(), count);
    // The elements are copied from the bytes as they are made (no zeroing
    // first); the count was checked against what is left.
    std::string_view bytes;
    const std::size_t size = std::size_t(count) * sizeof(T);
    if (!in.InMemory())
    {
        // From a file or stream: straight into the elements.
        array.resize(count);
        if (count != 0 && !in.ReadBytes(array.data(), size))
        {
            array.clear();
            return false;
        }
        return true;
    }
    std::string scratch;
    if (!in.ReadView(size, bytes, scratch))
        return false;
    array.assign(CRecordIterator<T>(bytes.data()), CRecordIterator<T>(bytes.data() + size));
    return true;
}

// ---------------------------------------------------------------------------
// Arrays of objects that archive themselves (attributed objects): 32-bit count
// n, then the n objects, each written by `writeElement(out, element) -> bool`
// and read by `readElement(in, scratch) -> bool` into a default-constructed
// scratch object that is then moved into the array.
//
// Reading stops at the first element that fails; the array then holds the
// elements read before it. A count is accepted only if n elements of at
// least `minElementBytes` (at least 1) bytes each fit in what is left.

template <typename T, typename WriteElement>
bool WriteObjectArray(CArchiveWriter& out, const std::vector<T>& array,
                      std::string_view elementDisplayName, WriteElement&& writeElement)
{
    const auto count = static_cast<std::uint32_t>(array.size());
    TraceArray(elementDisplayName, count);
    if (!WriteUInt32(out, count))
        return false;
    for (const T& element : array)
    {
        if (!writeElement(out, element))
            return false;
    }
    return true;
}

template <typename T, typename ReadElement>
bool ReadObjectArray(CArchiveReader& in, std::vector<T>& array, std::string_view elementDisplayName,
                     ReadElement&& readElement, std::uint64_t minElementBytes = 1)
{
    array.clear();
    std::uint32_t count = 0;
    if (!in.ReadCount(count, minElementBytes == 0 ? 1 : minElementBytes, elementDisplayName))
        return false;
    TraceArray(elementDisplayName, count);
    // Grows with the elements really read: an element in memory may be far
    // larger than its fewest bytes in the data.
    array.reserve(std::min<std::uint32_t>(count, 64));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        TraceType(elementDisplayName);
        T scratch{};
        if (!readElement(in, scratch))
            return false;
        array.push_back(std::move(scratch));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Arrays of polymorphic objects: 32-bit count n, then for each object its type
// name as a text followed by its content.
//
// `typeName(object) -> std::string`, `writeContent(out, object) -> bool`.
// `List` holds pointers (raw or smart) to the objects.
template <typename List, typename TypeName, typename WriteContent>
bool WritePointerArray(CArchiveWriter& out, const List& list, std::string_view familyDisplayName,
                       TypeName&& typeName, WriteContent&& writeContent)
{
    const auto count = static_cast<std::uint32_t>(list.size());
    TraceArrayOfPointers(familyDisplayName, count);
    if (!WriteUInt32(out, count))
        return false;
    for (const auto& object : list)
    {
        if (!WriteText(out, typeName(*object)) || !writeContent(out, *object))
            return false;
    }
    return true;
}

// `create(typeName) -> std::unique_ptr<X>` makes an object for a type name
// (for a factory family: IBuilder<T>::CreateByName), null if the name is
// unknown; `readContent(in, X&) -> bool` reads its content. The list is
// emptied first (without deleting anything it pointed to); each object read
// in full is appended (as a raw pointer the list then owns, or as the
// unique_ptr). An unreadable type name, an unknown type or a failed content
// read ends the list with failure; the object being read is then deleted.
// `onUnknownType(typeName)` lets the caller report an unknown name.
template <typename List, typename Create, typename ReadContent>
bool ReadPointerArray(CArchiveReader& in, List& list, std::string_view familyDisplayName,
                      Create&& create, ReadContent&& readContent,
                      const std::function<void(const std::string&)>& onUnknownType = {})
{
    list.clear();
    std::uint32_t count = 0;
    // Every object starts with the 4-byte length of its type name.
    if (!in.ReadCount(count, 4, familyDisplayName))
        return false;
    TraceArrayOfPointers(familyDisplayName, count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::string type;
        if (!ReadText(in, type))
            return false;
        auto object = create(type);
        if (!object)
        {
            if (onUnknownType)
                onUnknownType(type);
            return false;
        }
        if (!readContent(in, *object))
            return false;
        if constexpr (std::is_pointer_v<typename List::value_type>)
            list.push_back(object.release());
        else
            list.push_back(std::move(object));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Files.

// Reads the regular file at `path` (at most `limit` bytes, see FileAccess.h)
// and runs `read` over its whole content. False with the reason in *error
// ("file doesn't exist", "not a file", "larger than the limit of ...", or the
// reader's own error for damaged content).
bool ReadArchiveFile(const std::filesystem::path& path,
                     const std::function<bool(CArchiveReader&)>& read, std::string* error = nullptr,
                     std::uint64_t limit = DemoFileLimit);

// Writes through `write` into memory, then replaces `path` with it through
// CAtomicFile: a failed save leaves the previous file as it was, and *error
// gets the system's reason.
bool WriteArchiveFile(const std::filesystem::path& path,
                      const std::function<bool(CArchiveWriter&)>& write,
                      std::string* error = nullptr);

} // namespace Orka::Objects

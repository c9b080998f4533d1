/*
 * Checks the binary archive functions against exact bytes, by round trips and with damaged input.
 * Most tests build their data with Written(), which runs a write function on an in-memory writer,
 * or spell it out with Bytes(), and then hand it to a CArchiveReader. A reader carries its
 * position and its failed state from one call to the next, so the order of reads must match the
 * order of writes and a failed reader can't be used again. Trace output is checked by capturing
 * standard output, and the last test takes the same functions through real files.
 */
#include "orka/objects/Archive.h"

#include "orka/system/Trace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using namespace Orka::Objects;
using Orka::Math::TVector3;

namespace
{

// Two fields of four bytes without padding. Arrays of it are stored as sizeof(SRecord) = 8 bytes
// per record.
struct SRecord
{
    float a;
    std::int32_t b;
};

// Takes int so that values such as 0xff can be listed without a narrowing error, and keeps zero
// bytes, which a string literal would end at.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failed write
// the caller still gets the bytes written so far.
template <typename F> std::string Written(F&& write)
{
    std::string buffer;
    CArchiveWriter out(buffer);
    EXPECT_TRUE(write(out));
    return buffer;
}

// Captures the trace on standard output for the lifetime of the object.
class CTraceCapture
{
public:
    CTraceCapture()
    {
        Orka::SetTraceEnabled(true);
        testing::internal::CaptureStdout();
    }
    // A started capture must be ended exactly once: by Take() or, if a test never got there, here.
    // Otherwise standard output would stay captured for the tests that follow.
    ~CTraceCapture()
    {
        if (!m_Taken)
            testing::internal::GetCapturedStdout();
        Orka::SetTraceEnabled(false);
    }
    std::string Take()
    {
        m_Taken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_Taken = false;
};

} // namespace

// Supplies the name that the array functions print for SRecord. It must come before the first use
// of those functions with this type.
template <> struct Orka::Objects::TTypeDisplayName<SRecord>
{
    static constexpr std::string_view value = "struct SRecord";
};

TEST(ArchiveText, EncodesLengthThenBytes)
{
    // The length is four bytes with the lowest first, and no end mark follows the text.
    EXPECT_EQ(Written([](auto& out) { return WriteText(out, ""); }), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Written([](auto& out) { return WriteText(out, "abc"); }),
              Bytes({3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(ArchiveText, RoundTripsAndReadsEmptyText)
{
    const std::string data =
        Written([](auto& out) { return WriteText(out, "hello") && WriteText(out, ""); });
    CArchiveReader in(data.data(), data.size());
    // Old content in both strings shows that an empty text replaces what was there.
    std::string a = "old", b = "old";
    EXPECT_TRUE(ReadText(in, a));
    EXPECT_TRUE(ReadText(in, b));
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(b, "");
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveText, ZeroByteCutsTheTextButKeepsAlignment)
{
    // The explicit length of 5 is needed; built from the literal alone, the string would end at
    // the zero byte.
    const std::string data = Written(
        [](auto& out) { return WriteText(out, std::string("ab\0cd", 5)) && WriteInt32(out, 77); });
    EXPECT_EQ(data.size(), 4u + 5u + 4u);
    CArchiveReader in(data.data(), data.size());
    std::string text;
    std::int32_t next = 0;
    EXPECT_TRUE(ReadText(in, text));
    EXPECT_TRUE(ReadInt32(in, next));
    // All five bytes are consumed although the text ends after "ab". If the reader stopped at the
    // zero byte, the next number would be read from the wrong place.
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(next, 77);
}

TEST(ArchiveVector, WritesThreeFloats)
{
    const std::string data = Written([](auto& out) { return WriteVector3(out, {1.f, 2.f, 3.f}); });
    const float expected[3] = {1.f, 2.f, 3.f};
    // Three floats of four bytes with no count in front.
    ASSERT_EQ(data.size(), 12u);
    EXPECT_EQ(std::memcmp(data.data(), expected, 12), 0);
    CArchiveReader in(data.data(), data.size());
    TVector3<float> v;
    EXPECT_TRUE(ReadVector3(in, v));
    EXPECT_EQ(v, (TVector3<float>{1.f, 2.f, 3.f}));
}

TEST(ArchivePrimitives, BoolAndFlagAreOneByte)
{
    const std::string data =
        Written([](auto& out) { return WriteBool(out, true) && WriteFlag(out, false); });
    EXPECT_EQ(data, Bytes({1, 0}));
}

// Damaged data: every reader must refuse it, leave its target as it was and
// keep the reader failed.
struct SDamagedCase
{
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits or underscores.
    const char* name;
    std::string data;
};

class ArchiveDamaged : public testing::TestWithParam<SDamagedCase>
{
};

TEST_P(ArchiveDamaged, TextIsRefusedAndUnchanged)
{
    const std::string& data = GetParam().data;
    CArchiveReader in(data.data(), data.size());
    std::string text = "unchanged";
    EXPECT_FALSE(ReadText(in, text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(in.Failed());
    EXPECT_FALSE(in.Error().empty());
    std::int32_t after = 5;
    // HugeCount shows this best: eight bytes follow its count, enough for a number, yet the read
    // is refused because of the earlier failure.
    EXPECT_FALSE(ReadInt32(in, after)) << "failure is sticky";
    EXPECT_EQ(after, 5);
}

TEST_P(ArchiveDamaged, ArraysAreRefusedAndEmpty)
{
    const std::string& data = GetParam().data;
    {
        CArchiveReader in(data.data(), data.size());
        // Starts with three elements because arrays differ from text here: a refused array leaves
        // its target empty, not unchanged.
        std::vector<SRecord> records(3);
        EXPECT_FALSE(ReadArray(in, records));
        EXPECT_TRUE(records.empty());
    }
    {
        // A new reader, since the first one is failed and would refuse anything.
        CArchiveReader in(data.data(), data.size());
        std::vector<std::string> texts(2);
        EXPECT_FALSE(ReadObjectArray(in, texts, "class std::string",
                                     [](CArchiveReader& r, std::string& s)
                                     { return ReadText(r, s); }));
        EXPECT_TRUE(texts.empty());
    }
}

// The counts test the size check from several sides. LengthBeyondEnd asks for 9 bytes with 2 left,
// and NegativeLength is -1 when taken as signed. HugeCount is 0x40000000: times 8 bytes per record
// that is 2^33, which is 0 in 32 bits and would seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveDamaged,
    testing::Values(SDamagedCase{"Empty", ""}, SDamagedCase{"ShortCount", Bytes({5, 0})},
                    SDamagedCase{"LengthBeyondEnd", Bytes({9, 0, 0, 0, 'a', 'b'})},
                    SDamagedCase{"NegativeLength", Bytes({0xff, 0xff, 0xff, 0xff, 'a'})},
                    SDamagedCase{"HugeCount", Bytes({0, 0, 0, 0x40, 1, 2, 3, 4, 5, 6, 7, 8})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveReader, ShortPrimitiveLeavesValueAndRemaining)
{
    const std::string data = Bytes({1, 2, 3});
    CArchiveReader in(data.data(), data.size());
    float f = 9.f;
    // A float needs four bytes and three are left. Nothing is consumed, so the position stays
    // known after the failure.
    EXPECT_FALSE(ReadFloat(in, f));
    EXPECT_EQ(f, 9.f);
    EXPECT_EQ(in.Remaining(), 3u);
}

TEST(ArchiveReader, StreamLearnsRemainingFromCurrentPosition)
{
    std::istringstream stream(Bytes({1, 0, 0, 0, 2, 0, 0, 0}));
    // Skips the first number. The reader has to count from here, 8 - 4 = 4 bytes, and not from the
    // start of the stream.
    stream.seekg(4);
    CArchiveReader in(stream);
    EXPECT_EQ(in.Remaining(), 4u);
    std::int32_t v = 0;
    EXPECT_TRUE(ReadInt32(in, v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(ReadInt32(in, v));
}

TEST(ArchiveReader, ExplicitSizeLimitsTheStream)
{
    std::istringstream stream(Bytes({1, 0, 0, 0, 2, 0, 0, 0}));
    // After the first number 2 of the 6 allowed bytes are left, so the second is refused although
    // the stream still holds it.
    CArchiveReader in(stream, 6);
    std::int32_t v = 0;
    EXPECT_TRUE(ReadInt32(in, v));
    EXPECT_FALSE(ReadInt32(in, v));
    EXPECT_EQ(v, 1);
}

TEST(ArchiveReader, StreamShorterThanDeclaredSizeFails)
{
    std::istringstream stream(Bytes({3, 0, 0, 0, 'a'}));
    // The declared size lets the length of 3 pass the size check, so the failure comes from the
    // stream itself, which ends after one character. The partly read text must not reach the
    // target.
    CArchiveReader in(stream, 100);
    std::string text = "x";
    EXPECT_FALSE(ReadText(in, text));
    EXPECT_EQ(text, "x");
    EXPECT_TRUE(in.Failed());
}

TEST(ArchiveArray, RecordsRoundTripWithTrace)
{
    const std::vector<SRecord> records = {{1.5f, -2}, {3.f, 4}};
    // Created before writing, because the write is traced too.
    CTraceCapture trace;
    const std::string data = Written([&](auto& out) { return WriteArray(out, records); });
    EXPECT_EQ(data.size(), 4u + 2 * sizeof(SRecord));
    CArchiveReader in(data.data(), data.size());
    std::vector<SRecord> read;
    EXPECT_TRUE(ReadArray(in, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].a, 3.f);
    EXPECT_EQ(read[0].b, -2);
    // Writing and reading print the same line, with "RD" in both cases, each followed by a blank
    // line.
    EXPECT_EQ(trace.Take(),
              "RD array of type struct SRecord(2)\n\nRD array of type struct SRecord(2)\n\n");
}

TEST(ArchiveArray, EmptyArrayIsJustTheCountAndReplacesContent)
{
    const std::string data =
        Written([](auto& out) { return WriteArray(out, std::vector<TVector3<float>>{}); });
    EXPECT_EQ(data, Bytes({0, 0, 0, 0}));
    CArchiveReader in(data.data(), data.size());
    // Four elements beforehand show that reading an empty array clears the target.
    std::vector<TVector3<float>> v(4);
    EXPECT_TRUE(ReadArray(in, v));
    EXPECT_TRUE(v.empty());
}

TEST(ArchiveObjectArray, FailingElementStopsWithTheElementsReadBefore)
{
    const std::vector<std::string> texts = {"a", "bb", "ccc"};
    auto write = [](CArchiveWriter& w, const std::string& s) { return WriteText(w, s); };
    const std::string data =
        Written([&](auto& out) { return WriteObjectArray(out, texts, "text", write); });
    // Created after the data was written, so the trace holds the lines of the read alone.
    CTraceCapture trace;
    CArchiveReader in(data.data(), data.size());
    std::vector<std::string> read;
    int calls = 0;
    EXPECT_FALSE(ReadObjectArray(in, read, "text",
                                 [&](CArchiveReader& r, std::string& s)
                                 { return ++calls < 3 && ReadText(r, s); }));
    EXPECT_EQ(read, (std::vector<std::string>{"a", "bb"}));
    // The third "RD type" line is there because it is printed before the element is read.
    EXPECT_EQ(trace.Take(),
              "RD array of type text(3)\n\nRD type text\nRD type text\nRD type text\n");
}

namespace
{
struct SShape
{
    virtual ~SShape() = default;
    std::string type;
    std::int32_t value = 0;
};

// Makes an object from the type name in the archive; null means that the name is unknown.
std::unique_ptr<SShape> MakeShape(const std::string& type)
{
    if (type != "Circle" && type != "Square")
        return nullptr;
    auto shape = std::make_unique<SShape>();
    shape->type = type;
    return shape;
}
} // namespace

TEST(ArchivePointerArray, RoundTripsTypeNamesAndContent)
{
    // The objects live on the stack and the list merely points to them: writing does not take
    // ownership.
    SShape circle, square;
    circle.type = "Circle";
    circle.value = 7;
    square.type = "Square";
    square.value = -1;
    const std::vector<SShape*> list = {&circle, &square};
    const std::string data = Written(
        [&](auto& out)
        {
            return WritePointerArray(
                out, list, "class IShape", [](const SShape& s) { return s.type; },
                [](CArchiveWriter& w, const SShape& s) { return WriteInt32(w, s.value); });
        });
    CArchiveReader in(data.data(), data.size());
    std::vector<std::unique_ptr<SShape>> read;
    // For each element the type name is read first and given to MakeShape, and then the callback
    // fills in the content.
    EXPECT_TRUE(ReadPointerArray(in, read, "class IShape", MakeShape,
                                 [](CArchiveReader& r, SShape& s)
                                 { return ReadInt32(r, s.value); }));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->type, "Circle");
    EXPECT_EQ(read[1]->value, -1);
}

TEST(ArchivePointerArray, UnknownTypeEndsTheListAndIsReported)
{
    const std::string data = Written(
        [](auto& out)
        {
            // Written by hand, with a count followed by a name and a number per element, because
            // the data needs a type that MakeShape refuses.
            return WriteUInt32(out, 2) && WriteText(out, "Circle") && WriteInt32(out, 1) &&
                   WriteText(out, "Triangle") && WriteInt32(out, 2);
        });
    CArchiveReader in(data.data(), data.size());
    std::vector<std::unique_ptr<SShape>> read;
    std::string unknown;
    EXPECT_FALSE(ReadPointerArray(
        in, read, "class IShape", MakeShape,
        [](CArchiveReader& r, SShape& s) { return ReadInt32(r, s.value); },
        [&](const std::string& t) { unknown = t; }));
    // The content of an unknown type has no stored length, so it can't be skipped. Reading ends
    // there and keeps the Circle before it.
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(unknown, "Triangle");
}

TEST(ArchivePointerArray, TruncatedContentDeletesThePartialObject)
{
    // The number that should follow the type name is left out, so the object has already been
    // created when reading its content fails.
    const std::string data =
        Written([](auto& out) { return WriteUInt32(out, 1) && WriteText(out, "Square"); });
    CArchiveReader in(data.data(), data.size());
    std::vector<SShape*> read; // raw pointers: the list owns what it receives
    EXPECT_FALSE(ReadPointerArray(in, read, "class IShape", MakeShape,
                                  [](CArchiveReader& r, SShape& s)
                                  { return ReadInt32(r, s.value); }));
    EXPECT_TRUE(read.empty()); // and the sanitizer sees no leak
}

TEST(ArchiveFile, FailedSaveKeepsThePreviousFile)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("pyre-archive-test-" + std::to_string(::getpid()) + ".bin");
    ASSERT_TRUE(WriteArchiveFile(path, [](CArchiveWriter& w) { return WriteText(w, "first"); }));
    // The text is written successfully and then the callback reports failure, so its result alone
    // decides that the old file stays.
    EXPECT_FALSE(
        WriteArchiveFile(path, [](CArchiveWriter& w) { return WriteText(w, "second") && false; }));
    std::string text, error;
    EXPECT_TRUE(ReadArchiveFile(path, [&](CArchiveReader& r) { return ReadText(r, text); }));
    EXPECT_EQ(text, "first");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    // Leaves the four bytes of the length and two of the five characters of "first", so a length
    // of 5 meets 2 remaining bytes.
    std::filesystem::resize_file(path, 6);
    EXPECT_FALSE(ReadArchiveFile(
        path, [&](CArchiveReader& r) { return ReadText(r, text); }, &error));
    EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
    std::filesystem::remove(path);
    // The callback would succeed, so the failure and its message come from opening the file.
    EXPECT_FALSE(ReadArchiveFile(
        path, [](CArchiveReader&) { return true; }, &error));
    EXPECT_EQ(error, "file doesn't exist");
}

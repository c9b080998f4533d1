/*
 * Pins down the scene file layout and the way the reader deals with bad input. MakeFixture builds
 * a scene in memory and FixtureBytes spells out the same scene byte by byte, so writer and reader
 * are each held against a fixed layout and not only against each other. A file is a list of models
 * followed by the projection and view lists of the camera, each list led by a 32-bit count. The
 * other tests cover files that are cut short, too large or carry false counts, camera lists of
 * unequal length, the order of the trace lines, and a write that fails.
 */
#include "orka/objects/SceneFile.h"

#include "orka/system/Trace.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace Orka::Objects;
using Orka::Math::TMatrix;

namespace
{

// Builds the expected bytes of a file independently of the writer.
class CBytes
{
public:
    CBytes& U32(std::uint32_t v) { return Raw(&v, 4); }
    CBytes& U16(std::uint16_t v) { return Raw(&v, 2); }
    CBytes& F32(float v) { return Raw(&v, 4); }
    // A text is its length in bytes followed by the characters, without a terminator: "box" takes
    // 4 + 3 = 7 bytes.
    CBytes& Text(const std::string& t)
    {
        U32(std::uint32_t(t.size()));
        m_Bytes += t;
        return *this;
    }
    // Appends the memory as it is, so numbers come out in the byte order of the machine, which
    // agrees with the file's order on a little-endian one. Returning the object lets calls be
    // chained.
    CBytes& Raw(const void* p, std::size_t n)
    {
        m_Bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    const std::string& Str() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

// Gives the 16 elements consecutive values, so a swapped or shifted element shows up:
// Sequence(100) runs from 100 to 115. Writing through a pointer to _11 relies on the elements
// lying one after another in memory.
TMatrix Sequence(float first)
{
    TMatrix m;
    float* f = &m._11;
    for (int i = 0; i < 16; ++i)
        f[i] = first + float(i);
    return m;
}

// One model "box" with one node matrix, one vertex, one face and the texture
// "t.png"; a second model "b" with nothing; a camera of one frame.
CScene MakeFixture()
{
    CScene scene;
    scene.m_Models->resize(2);
    CModel& a = (*scene.m_Models)[0];
    a.m_Matrices->push_back(Sequence(1));
    // Each of the ten floats gets a value of its own, so two exchanged fields cannot go unnoticed.
    CVertice v;
    for (int i = 0; i < 3; ++i)
    {
        v.m_Position[i] = 10.0f + float(i);
        v.m_Normal[i] = 20.0f + float(i);
    }
    v.m_TexCoord[0] = 0.25f;
    v.m_TexCoord[1] = 0.75f;
    v.m_Aux[0] = -1.0f;
    v.m_Aux[1] = -2.0f;
    a.m_Mesh->m_Vertices->push_back(v);
    // 65535 is the largest 16-bit index. The mesh has a single vertex, so two of these indices
    // refer to nothing; the reader accepts the file all the same, because it does not compare
    // indices with the vertex count.
    a.m_Mesh->m_Faces->push_back(CFace{{0, 1, 65535}});
    *a.m_Name = "box";
    *a.m_Texture = "t.png";
    *(*scene.m_Models)[1].m_Name = "b";
    scene.m_Projections->push_back(Sequence(100));
    scene.m_Views->push_back(Sequence(200));
    return scene;
}

// The field order of a model is matrices, vertices, faces, name and texture. An empty list is just
// a zero count, so model "b" consists of three zero counts, its name and an empty text, 21 bytes.
// The whole fixture is 299 bytes long.
std::string FixtureBytes()
{
    CBytes b;
    b.U32(2);
    // model "box"
    b.U32(1);
    for (int i = 0; i < 16; ++i)
        b.F32(1.0f + float(i));
    b.U32(1);
    // Position, normal, texture coordinates and m_Aux, ten floats or 40 bytes per vertex.
    for (float f : {10.f, 11.f, 12.f, 20.f, 21.f, 22.f, 0.25f, 0.75f, -1.f, -2.f})
        b.F32(f);
    // A face is three 16-bit indices without padding, 6 bytes.
    b.U32(1).U16(0).U16(1).U16(65535);
    b.Text("box").Text("t.png");
    // model "b"
    b.U32(0).U32(0).U32(0).Text("b").Text("");
    // camera
    b.U32(1);
    for (int i = 0; i < 16; ++i)
        b.F32(100.0f + float(i));
    b.U32(1);
    for (int i = 0; i < 16; ++i)
        b.F32(200.0f + float(i));
    return b.Str();
}

std::string Write(const CSceneImpl& scene)
{
    std::string bytes;
    CArchiveWriter out(bytes);
    // EXPECT_TRUE and not ASSERT_TRUE, because the latter returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(WriteScene(out, scene));
    return bytes;
}

} // namespace

TEST(SceneFileTest, WritesTheFixtureByteForByte)
{
    EXPECT_EQ(Write(MakeFixture()), FixtureBytes());
}

TEST(SceneFileTest, ReadsTheFixtureBack)
{
    const std::string bytes = FixtureBytes();
    CScene scene;
    std::string error;
    ASSERT_TRUE(ReadSceneMemory(bytes.data(), bytes.size(), scene, &error)) << error;
    const CScene expected = MakeFixture();
    ASSERT_EQ(scene.m_Models->size(), 2u);
    const CModel& a = (*scene.m_Models)[0];
    EXPECT_EQ(*a.m_Matrices, *(*expected.m_Models)[0].m_Matrices);
    EXPECT_EQ(*a.m_Mesh->m_Vertices, *(*expected.m_Models)[0].m_Mesh->m_Vertices);
    EXPECT_EQ(*a.m_Mesh->m_Faces, *(*expected.m_Models)[0].m_Mesh->m_Faces);
    EXPECT_EQ(*a.m_Name, "box");
    EXPECT_EQ(*a.m_Texture, "t.png");
    EXPECT_EQ(*(*scene.m_Models)[1].m_Name, "b");
    EXPECT_TRUE((*scene.m_Models)[1].m_Texture->empty());
    EXPECT_EQ(*scene.m_Projections, *expected.m_Projections);
    EXPECT_EQ(*scene.m_Views, *expected.m_Views);
    // The elements read are complete objects with their own registrations.
    EXPECT_EQ(a.GetSerializableMembers().size(), 4u);
    // The address must be that of the name in this very element; an entry carried over from a
    // temporary model would point elsewhere.
    EXPECT_EQ(a.GetMembers()[2], &a.m_Name);
}

TEST(SceneFileTest, TwelveZeroBytesAreAnEmptyScene)
{
    // Three counts of four bytes, all zero: models, projections and views.
    const std::string bytes(12, '\0');
    CScene scene;
    EXPECT_TRUE(ReadSceneMemory(bytes.data(), bytes.size(), scene));
    EXPECT_TRUE(scene.m_Models->empty());
    EXPECT_EQ(scene.GetCameraFrameCount(), 0u);
    EXPECT_EQ(Write(scene), bytes);
}

TEST(SceneFileTest, RoundTripsThroughAFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "pyre-scene-test";
    std::filesystem::create_directories(dir);
    const auto path = dir / "fixture.qsx";
    std::string error;
    ASSERT_TRUE(WriteSceneFile(path, MakeFixture(), &error)) << error;
    // Read back as raw bytes, to show that the file holds the scene data alone, with no header or
    // trailer added.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), FixtureBytes());

    CScene scene;
    ASSERT_TRUE(ReadSceneFile(path, scene, &error)) << error;
    // Writing the scene again compares all its fields in one step.
    EXPECT_EQ(Write(scene), FixtureBytes());
    std::filesystem::remove_all(dir);
}

TEST(SceneFileTest, OnlyRegularFilesWithCountsTheirBytesHoldAreRead)
{
    PyreTest::CTempDir dir("pyre-scene");
    const std::string folder = (dir / "folder.qsx").string();
    std::filesystem::create_directory(folder);
    // A huge model count, then a terabyte of nothing.
    const std::string sparse = (dir / "sparse.qsx").string();
    // The temporary stream closes at the end of this statement, so the four bytes are in the file
    // before it is resized.
    std::ofstream(sparse, std::ios::binary) << CBytes().U32(0xFFFFFFFFu).Str();
    // 1 << 40 bytes is one tebibyte, which takes hardly any disk space where the file system
    // supports sparse files. The expected message names the size limit, so the size is checked
    // before the count is looked at.
    std::filesystem::resize_file(sparse, 1ull << 40);
    // The same count in a small file of real zeros.
    const std::string small = (dir / "small.qsx").string();
    // After the 4-byte count exactly 4096 bytes remain, the figure quoted in the expected message.
    // The count is measured against what is left in the input.
    std::ofstream(small, std::ios::binary)
        << CBytes().U32(0xFFFFFFFFu).Str() + std::string(4096, '\0');

    struct SCase
    {
        std::string path;
        std::string error;
    };
    for (const SCase& c :
         {SCase{(dir / "none.qsx").string(), "file doesn't exist"}, SCase{folder, "not a file"},
          SCase{sparse, "larger than the limit of 512 MiB"},
          SCase{small, "count 4294967295 of class Orka::CObjectInstance<class "
                       "Orka::Objects::CModelImpl> does not fit in the 4096 "
                       "bytes left"}})
    {
        SCOPED_TRACE(c.path);
        CScene scene;
        std::string error;
        EXPECT_FALSE(ReadSceneFile(c.path, scene, &error));
        EXPECT_EQ(error, c.error);
        // No models may be created for a count that is refused.
        EXPECT_TRUE(scene.m_Models->empty());
    }
}

TEST(SceneFileTest, TraceFollowsTheReadOrder)
{
    CScene one;
    one.m_Models->resize(1);
    *(*one.m_Models)[0].m_Name = "n";
    // Written before tracing is switched on, so the captured text comes from the read alone.
    const std::string bytes = Write(one);

    Orka::SetTraceEnabled(true);
    testing::internal::CaptureStdout();
    CScene scene;
    const bool ok = ReadSceneMemory(bytes.data(), bytes.size(), scene);
    const std::string out = testing::internal::GetCapturedStdout();
    // Switched off before the first assertion, since a failing ASSERT_TRUE leaves the test and
    // would keep tracing on for the tests that follow.
    Orka::SetTraceEnabled(false);
    ASSERT_TRUE(ok);

    const std::string model = "class Orka::CObjectInstance<class Orka::Objects::CModelImpl>";
    const std::string mesh = "class Orka::CObjectInstance<class Orka::Objects::CMeshImpl>";
    const std::string matrix = "struct Orka::Math::TMatrix";
    // The lines follow the nesting of the data: the scene, its model list, the one model with
    // matrices, mesh, name and texture, and finally the two camera lists. The number in
    // parentheses is the element count; the empty lists have no element lines after them.
    const std::string expected = "RD attributed object \n"
                                 "RD class std::vector<" +
                                 model +
                                 ">\n"
                                 "RD array of type " +
                                 model +
                                 "(1)\n\n"
                                 "RD type " +
                                 model +
                                 "\n"
                                 "RD attributed object \n"
                                 "RD class std::vector<" +
                                 matrix +
                                 ">\n"
                                 "RD array of type " +
                                 matrix +
                                 "(0)\n\n"
                                 "RD " +
                                 mesh +
                                 "\n"
                                 "RD type " +
                                 mesh +
                                 "\n"
                                 "RD attributed object \n"
                                 "RD class std::vector<struct Orka::Objects::CVertice>\n"
                                 "RD array of type struct Orka::Objects::CVertice(0)\n\n"
                                 "RD class std::vector<struct Orka::Objects::CFace>\n"
                                 "RD array of type struct Orka::Objects::CFace(0)\n\n"
                                 "RD class std::string\n"
                                 "RD class std::string\n"
                                 "RD class std::vector<" +
                                 matrix +
                                 ">\n"
                                 "RD array of type " +
                                 matrix +
                                 "(0)\n\n"
                                 "RD class std::vector<" +
                                 matrix +
                                 ">\n"
                                 "RD array of type " +
                                 matrix + "(0)\n\n";
    EXPECT_EQ(out, expected);
}

// Every prefix of a valid file, and files whose counts or lengths cannot
// fit, are refused without a crash and without a huge allocation.
TEST(SceneFileTest, DamagedFilesAreRefused)
{
    const std::string good = FixtureBytes();
    // Stops one byte short of the full length. No prefix can pass, because the last list still
    // promises a whole matrix or its count is absent.
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        CScene scene;
        std::string error;
        EXPECT_FALSE(ReadSceneMemory(good.data(), n, scene, &error)) << "prefix " << n;
        EXPECT_FALSE(error.empty());
        // Holds wherever the cut falls, including between the two camera lists: a failed read
        // never leaves them with different lengths.
        EXPECT_EQ(scene.m_Projections->size(), scene.m_Views->size());
    }

    // Offsets of the counts and lengths in the fixture.
    const std::size_t modelCount = 0, matrixCount = 4, vertexCount = 4 + 4 + 64;
    const std::size_t faceCount = vertexCount + 4 + 40, nameLength = faceCount + 4 + 6;
    // Counted from the end, where each of the two camera lists takes a 4-byte count and one
    // 64-byte matrix: 299 - 136 = 163. Changing the fixture means adjusting these offsets too.
    const std::size_t projectionCount = good.size() - 2 * (4 + 64);
    for (std::size_t offset :
         {modelCount, matrixCount, vertexCount, faceCount, nameLength, projectionCount})
    {
        // The largest 32-bit count, one with only the top bit set, and 16,777,215, which is far
        // smaller but still more than 299 bytes can hold.
        for (std::uint32_t huge : {0xFFFFFFFFu, 0x80000000u, 0x00FFFFFFu})
        {
            std::string bad = good;
            // Copied bytewise because the offsets need not be aligned; the name length, for one,
            // starts at 126.
            std::memcpy(bad.data() + offset, &huge, 4);
            CScene scene;
            EXPECT_FALSE(ReadSceneMemory(bad.data(), bad.size(), scene))
                << "offset " << offset << " count " << huge;
        }
    }
}

TEST(SceneFileTest, FailedReadKeepsWhatWasRead)
{
    std::string bytes = FixtureBytes();
    // The views come last, so 54 of the 64 bytes of their only matrix remain and everything before
    // it is intact.
    bytes.resize(bytes.size() - 10); // the view matrix is cut short
    CScene scene;
    EXPECT_FALSE(ReadSceneMemory(bytes.data(), bytes.size(), scene));
    ASSERT_EQ(scene.m_Models->size(), 2u);
    EXPECT_EQ(*(*scene.m_Models)[0].m_Name, "box");
    // One projection read, the views failed: the camera is left unusable as
    // a pair and therefore empty.
    EXPECT_EQ(scene.GetCameraFrameCount(), 0u);
    EXPECT_TRUE(scene.m_Projections->empty());
}

// A camera whose projection and view lists differ in length is used with the
// shorter length for both.
TEST(SceneFileTest, MismatchedCameraListsAreCutToTheShorter)
{
    struct SCase
    {
        std::size_t projections, views, expected;
    };
    for (const SCase c : {SCase{2, 3, 2}, SCase{5, 1, 1}, SCase{3, 0, 0}, SCase{4, 4, 4}})
    {
        CScene written;
        written.m_Projections->assign(c.projections, Sequence(1));
        written.m_Views->assign(c.views, Sequence(2));
        const std::string bytes = Write(written);
        CScene scene;
        // Unequal lists are not an error. The read succeeds and the surplus is gone: 5 projections
        // and 1 view leave one of each, 3 and 0 leave none.
        EXPECT_TRUE(ReadSceneMemory(bytes.data(), bytes.size(), scene));
        EXPECT_EQ(scene.m_Projections->size(), c.expected);
        EXPECT_EQ(scene.m_Views->size(), c.expected);
    }
}

TEST(SceneFileTest, FailedWriteKeepsThePreviousFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "pyre-scene-write-test";
    // Clears away what an interrupted earlier run may have left, since the directory name is
    // fixed.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "keep.qsx";
    ASSERT_TRUE(WriteSceneFile(path, MakeFixture()));
    {
        // The fixture needs 299 bytes, so it cannot be written under a limit of 8. The expected
        // text is the system's message for a file that exceeds the allowed size.
        PyreTest::CFileSizeLimit full(8);
        std::string error;
        EXPECT_FALSE(WriteSceneFile(path, MakeFixture(), &error));
        EXPECT_EQ(error, "File too large");
    }
    CScene back;
    ASSERT_TRUE(ReadSceneFile(path, back));
    // The earlier content is still complete, byte for byte, although the failed write was aimed at
    // the same path.
    EXPECT_EQ(Write(back), FixtureBytes());
    std::filesystem::remove_all(dir);
}

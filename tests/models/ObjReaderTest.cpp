// Reading OBJ files: vertices and indices compared with values worked out by
// hand (z mirrored, v flipped, polygons as reversed fans, corners made
// unique, missing normals computed), groups and materials as objects with
// their images, and damaged or hostile files refused with one reason.

#include "orka/models/ModelFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Orka::Models::TModel;
using Orka::Models::TModelObject;

namespace
{

// Writes the text byte for byte, since binary mode keeps "\n" and "\r" as the tests spell them.
// Relative paths land in the current directory, and the reader is given the same relative paths.
void WriteFile(const fs::path& path, const std::string& text)
{
    // A bare name such as "lib.mtl" has an empty parent path, so there is no folder to create.
    if (!path.parent_path().empty())
        fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before the reader opens the file.
    std::ofstream(path, std::ios::binary) << text;
}

// `expected` holds eight floats per vertex in a flat list: position, normal, texture coordinates.
// Order counts, since vertex i is compared with the floats from i * 8 on. A failed size check
// leaves only this helper; the calling test goes on.
void ExpectVertices(const TModelObject& object, const std::vector<float>& expected)
{
    // Guards the indexing below: four vertices need exactly 32 numbers.
    ASSERT_EQ(object.vertices.size() * 8, expected.size()) << object.name;
    for (std::size_t i = 0; i < object.vertices.size(); ++i)
    {
        const auto& v = object.vertices[i];
        const float got[8] = {v.position[0], v.position[1], v.position[2], v.normal[0],
                              v.normal[1],   v.normal[2],   v.uv[0],       v.uv[1]};
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_NEAR(got[k], expected[i * 8 + k], 1e-6)
                << object.name << " vertex " << i << " component " << k;
    }
}

// Gives each test a folder of its own to work in. The order of the members matters: `in` is built
// from the path of `dir`, and since members are destroyed in reverse, `in` is gone before `dir`.
class ObjReader : public ::testing::Test
{
protected:
    PyreTest::CTempDir dir{"pyre-obj"};
    PyreTest::CInDirectory in{dir.Path()};
};

} // namespace

// Covers the whole path from the OBJ through its material library to an object, with each corner
// naming its position, texture coordinate and normal.
TEST_F(ObjReader, ReadsATexturedQuadAsTwoTriangles)
{
    WriteFile("models/quad.obj", "mtllib mats/m.mtl\n"
                                 "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                 "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                 "vn 0 0 1\n"
                                 "g quad\nusemtl brick\n"
                                 "f 1/1/1 2/2/1 3/3/1 4/4/1\n");
    WriteFile("models/mats/m.mtl", "newmtl brick\nKd 1 1 1\nmap_Kd tex/brick.png\n");
    TModel model;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("models/quad.obj", model, error)) << error;
    ASSERT_EQ(model.objects.size(), 1u);
    const TModelObject& quad = model.objects[0];
    EXPECT_EQ(quad.name, "quad");
    // The file's normal (0, 0, 1) becomes (0, 0, -1) and each v becomes 1 - v, so the first
    // corner's (0, 0) is expected as (0, 1).
    ExpectVertices(quad, {0, 0, 0, 0, 0, -1, 0, 1, //
                          1, 0, 0, 0, 0, -1, 1, 1, //
                          1, 1, 0, 0, 0, -1, 1, 0, //
                          0, 1, 0, 0, 0, -1, 0, 0});
    // The fan of corners 0 1 2 3 is (0, 1, 2) and (0, 2, 3); swapping the last two of each gives
    // these indices.
    EXPECT_EQ(quad.indices, (Orka::Models::IndexList{0, 2, 1, 0, 3, 2}));
    // Image names are relative to their material library's folder.
    EXPECT_EQ(quad.texture, "models/mats/tex/brick.png");
    // The library takes the second place, and a count of two leaves no entry for the image.
    ASSERT_EQ(model.sources.size(), 2u);
    EXPECT_EQ(model.sources[1].path, "models/mats/m.mtl");
}

TEST_F(ObjReader, GroupsAndMaterialsBecomeObjectsAndMissingNormalsAreComputed)
{
    WriteFile("lib.mtl", "newmtl red\nmap_Kd red.png\nnewmtl blue\nKd 0 0 1\n");
    // Negative indices count back from the last vertex read: after three vertices -3 -2 -1 means 1
    // 2 3, the same face as in "a". The last face lists the corners the other way round.
    WriteFile("parts.obj", "mtllib lib.mtl\n"
                           "v 0 0 0\nv 1 0 0\nv 0 0 1\n"
                           "o a\nf 1 2 3\n"
                           "g b\nusemtl red\nf -3 -2 -1\n"
                           "usemtl blue\nf 1 3 2\n");
    TModel model;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("parts.obj", model, error)) << error;
    ASSERT_EQ(model.objects.size(), 3u);
    EXPECT_EQ(model.objects[0].name, "a");
    // A group with two materials is split, and each part takes the material's name as a suffix.
    // With a single material, as in the quad test, the group's name stays as it is.
    EXPECT_EQ(model.objects[1].name, "b_red");
    EXPECT_EQ(model.objects[2].name, "b_blue");
    // Counter-clockwise seen from -y: the normal points down.
    const std::vector<float> down = {0, 0, 0,  0, -1, 0, 0, 0, //
                                     1, 0, 0,  0, -1, 0, 0, 0, //
                                     0, 0, -1, 0, -1, 0, 0, 0};
    // The edges (1, 0, 0) and (0, 0, 1) have the cross product (0, -1, 0), which mirroring z
    // leaves alone. Without texture coordinates both stay 0; v is not flipped to 1.
    ExpectVertices(model.objects[0], down);
    ExpectVertices(model.objects[1], down);
    EXPECT_EQ(model.objects[0].indices, (Orka::Models::IndexList{0, 2, 1}));
    // The other way round: up, the corners in the face's order.
    ExpectVertices(model.objects[2], {0, 0, 0,  0, 1, 0, 0, 0, //
                                      0, 0, -1, 0, 1, 0, 0, 0, //
                                      1, 0, 0,  0, 1, 0, 0, 0});
    // "a" comes before any usemtl and "blue" has a colour but no image, so neither has a texture.
    // The library lies beside the model, so the red image gets no folder in front.
    EXPECT_EQ(model.objects[0].texture, "");
    EXPECT_EQ(model.objects[1].texture, "red.png");
    EXPECT_EQ(model.objects[2].texture, "");
}

TEST_F(ObjReader, AMissingMaterialLibraryOnlyCostsTheTextures)
{
    WriteFile("bare.obj", "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl x\nf 1 2 3\n");
    TModel model;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("bare.obj", model, error)) << error;
    ASSERT_EQ(model.objects.size(), 1u);
    // Neither an o nor a g line names the face, so the object gets a numbered name.
    EXPECT_EQ(model.objects[0].name, "object0");
    EXPECT_TRUE(model.objects[0].texture.empty());
}

TEST_F(ObjReader, DamagedAndHostileFilesAreRefusedWithOneReason)
{
    // A folder with a library's name: the path exists and stays inside the model's folder, so it
    // can only be refused for not being a file.
    fs::create_directories("dir.mtl");
    // This library itself is inside the folder; only the image it names leaves it.
    WriteFile("escape.mtl", "newmtl m\nmap_Kd ../t.png\n");
    // One face of 300 corners running 1 2 3 1 2 3 and so on. Each index is valid, so the number of
    // corners is the only thing to refuse.
    std::string polygon = "f";
    for (int i = 0; i < 300; ++i)
        polygon += " " + std::to_string(i % 3 + 1);
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Each reason is a part of the message to look for. Relative indices are reported after
    // conversion: with three vertices, -5 becomes 3 + 1 - 5 = -1.
    const struct
    {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"vertex past the end", triangle + "f 1 2 9\n", "a face names vertex 9 of 3"},
        {"relative index before the start", triangle + "f -5 1 2\n", "a face names vertex -1 of 3"},
        {"texture coordinate past the end", triangle + "vt 0 0\nf 1/5 2/1 3/1\n",
         "texture coordinate 5 of 1"},
        {"normal past the end", triangle + "f 1//4 2//1 3//1\n", "a face names normal 4 of 0"},
        {"index zero", triangle + "f 0 1 2\n", "damaged OBJ file: "},
        {"too many corners", triangle + polygon + "\n", "more than 255 corners"},
        {"no faces", triangle, "damaged OBJ file: no faces"},
        {"library outside the folder", "mtllib ../x.mtl\n" + triangle + "f 1 2 3\n",
         "material library '../x.mtl': refers outside the model's folder"},
        {"library by absolute path", "mtllib /etc/passwd\n" + triangle + "f 1 2 3\n",
         "absolute paths are not followed"},
        {"library that is a folder", "mtllib dir.mtl\n" + triangle + "f 1 2 3\n",
         "material library 'dir.mtl': not a file"},
        {"image outside the folder", "mtllib escape.mtl\n" + triangle + "usemtl m\nf 1 2 3\n",
         "image '../t.png': refers outside the model's folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile("bad.obj", c.text);
        TModel model;
        std::string error;
        EXPECT_FALSE(Orka::Models::ReadModelFile("bad.obj", model, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The message must be a single line, even though it quotes names from the file.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(model.objects.empty());
    }
}

TEST_F(ObjReader, SkinWeightsAreIgnoredWhateverTheyHold)
{
    // The parser makes integers of joints unchecked: a huge or NaN joint must
    // never reach it, and the lines around a skipped one read as before.
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The same triangle without weights is the reference that every case below must match.
    WriteFile("plain.obj", triangle + "f 1 2 3\n");
    TModel plain;
    std::string plainError;
    ASSERT_TRUE(Orka::Models::ReadModelFile("plain.obj", plain, plainError)) << plainError;
    ASSERT_EQ(plain.objects.size(), 1u);
    ASSERT_EQ(plain.objects[0].vertices.size(), 3u);
    // 1e36 is beyond the range of int, and 0e400 can become NaN when zero is multiplied by an
    // overflowed power of ten. The cases also vary how a line starts and ends: blanks before vw, a
    // lone "\r", "\r\n", and no line end at all.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"joint past int", "vw 1 1e36 0.5\n" + triangle + "f 1 2 3\n"},
        {"joint not a number", triangle + "  \tvw 1 0e400 1\nf 1 2 3\n"},
        {"carriage returns", "v 0 0 0\rvw 0 1e36 1\rv 1 0 0\r\nvw 2 1e36 1\r\nv 0 1 0\rf 1 2 3"},
        {"last line unended", triangle + "f 1 2 3\nvw 1 1e36 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile("skin.obj", c.text);
        TModel model;
        std::string error;
        ASSERT_TRUE(Orka::Models::ReadModelFile("skin.obj", model, error)) << error;
        ASSERT_EQ(model.objects.size(), 1u);
        std::vector<float> expected;
        // Flattens the reference into the eight floats per vertex that ExpectVertices takes.
        for (const auto& v : plain.objects[0].vertices)
            expected.insert(expected.end(),
                            {v.position[0], v.position[1], v.position[2], v.normal[0], v.normal[1],
                             v.normal[2], v.uv[0], v.uv[1]});
        ExpectVertices(model.objects[0], expected);
    }
}

TEST(ModelFile, TheExtensionChoosesTheReader)
{
    using Orka::Models::EModelFormat;
    using Orka::Models::ModelFormatOf;
    // Only the name is looked at: upper and lower case count alike, and a dot in a folder's name
    // is no extension.
    EXPECT_EQ(ModelFormatOf("a.gltf"), EModelFormat::Gltf);
    EXPECT_EQ(ModelFormatOf("dir/A.GLB"), EModelFormat::Gltf);
    EXPECT_EQ(ModelFormatOf("b.Obj"), EModelFormat::Obj);
    EXPECT_EQ(ModelFormatOf("scene.qsx"), EModelFormat::None);
    EXPECT_EQ(ModelFormatOf("obj.d/file"), EModelFormat::None);
    TModel model;
    std::string error;
    // No such file is written here, yet the reason is about the format, so the extension is
    // checked before the file is opened.
    EXPECT_FALSE(Orka::Models::ReadModelFile("scene.qsx", model, error));
    EXPECT_EQ(error, "not a model file (.gltf, .glb or .obj)");
}

TEST_F(ObjReader, BackslashesInPathsAreFolderSeparatorsAndColoursAreKept)
{
    // As Windows exporters write them.
    WriteFile("models/spider.obj", "mtllib mats/m.mtl\n"
                                   "v 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                   "usemtl skin\nf 1 2 3\n");
    // The doubled backslashes are C++ escapes; the file holds .\tex\s.jpg, whose leading dot also
    // disappears from the resolved path.
    WriteFile("models/mats/m.mtl", "newmtl skin\nKd 0.5 0.25 1\nd 0.5\nmap_Kd .\\tex\\s.jpg\n"
                                   "newmtl flat\nKd 0.5 0.25 1\n");
    TModel model;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("models/spider.obj", model, error)) << error;
    ASSERT_EQ(model.objects.size(), 1u);
    const TModelObject& body = model.objects[0];
    EXPECT_EQ(body.texture, "models/mats/tex/s.jpg");
    EXPECT_EQ(body.material.name, "skin");
    // With an image the image shows its own colours; the dissolve blends.
    EXPECT_EQ(body.material.baseColor[0], 1.0f);
    EXPECT_EQ(body.material.baseColor[3], 0.5f);
    EXPECT_EQ(body.material.alphaMode, Orka::Models::EAlphaMode::Blend);

    // Without an image the colour of Kd is kept, and without a d line the material is opaque.
    WriteFile("models/flat.obj", "mtllib mats/m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                 "usemtl flat\nf 1 2 3\n");
    // Reads into the model that already holds the spider, so objects[0] is the flat one only if
    // reading replaces what was there.
    ASSERT_TRUE(Orka::Models::ReadModelFile("models/flat.obj", model, error)) << error;
    EXPECT_EQ(model.objects[0].material.baseColor[1], 0.25f);
    EXPECT_EQ(model.objects[0].material.alphaMode, Orka::Models::EAlphaMode::Opaque);
}

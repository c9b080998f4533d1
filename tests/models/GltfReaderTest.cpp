// Reading glTF files: vertices and indices compared with values worked out
// by hand (z mirrored and windings reversed into the engine's left-handed
// space, node transforms applied, missing normals computed), the same model
// as .gltf with a side buffer, with a data: URI and as .glb, and damaged or
// hostile files, each refused with one reason and no model.

#include "orka/models/GltfBuilder.h"
#include "orka/models/ModelFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Orka::Models::CGltfBuilder;
using Orka::Models::TModel;
using Orka::Models::TModelObject;

namespace
{

// Replaces whatever the file held before, so the loops below can reuse one name for case after
// case. Missing parent folders are created on the way.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    // A bare name such as "bad.glb" has an empty parent path, which cannot be created as a folder,
    // so "." stands in for it.
    fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // out before a reader opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Position, normal and uv of each vertex, 8 floats a vertex.
void ExpectVertices(const TModelObject& object, const std::vector<float>& expected)
{
    // The size check comes first because the loop indexes expected by vertex. A failed ASSERT
    // leaves only this helper; the calling test runs on.
    ASSERT_EQ(object.vertices.size() * 8, expected.size()) << object.name;
    for (std::size_t i = 0; i < object.vertices.size(); ++i)
    {
        const auto& v = object.vertices[i];
        const float got[8] = {v.position[0], v.position[1], v.position[2], v.normal[0],
                              v.normal[1],   v.normal[2],   v.uv[0],       v.uv[1]};
        // The tolerance absorbs float rounding from scales and rotations. Component k counts as in
        // the array above: 0 to 2 position, 3 to 5 normal, 6 and 7 uv.
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_NEAR(got[k], expected[i * 8 + k], 1e-6)
                << object.name << " vertex " << i << " component " << k;
    }
}

// One textured triangle, indexed, with normals and texture coordinates,
// placed by a node at (1, 2, 3).
CGltfBuilder Triangle(const std::string& image = "tex/a.png")
{
    // The order of the Add calls matters to the damage cases below: accessor 0 is the position, 1
    // the normal, 2 the texture coordinates, 3 the indices. Their data lie one after another as
    // 36, 36, 24 and 6 bytes, so the indices start at byte 96. Changing a shape or the order here
    // means updating those cases.
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    p.normal = b.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
    p.texcoord = b.AddFloats({0, 0, 1, 0, 0, 1}, 2);
    p.indices = b.AddIndices({0, 1, 2}, 2);
    p.material = b.AddTexturedMaterial(image);
    // The mesh has no name, so the object's expected name "tri" can only come from the node.
    const int mesh = b.AddMesh("", {p});
    b.SetScene({b.AddNode({.name = "tri", .mesh = mesh, .translation = {1, 2, 3}})});
    return b;
}

// Holds the result for Triangle() with its default image, for a file lying in models/: the texture
// "tex/a.png" is expected relative to the model's folder. Vertex 1 shows the path of a point: (1,
// 0, 0) moves by (1, 2, 3) to (2, 2, 3), and mirroring z gives (2, 2, -3). Mirroring also flips
// the facing, hence indices 0 2 1 instead of 0 1 2.
void ExpectTriangle(const TModel& model)
{
    ASSERT_EQ(model.objects.size(), 1u);
    const TModelObject& tri = model.objects[0];
    EXPECT_EQ(tri.name, "tri");
    ExpectVertices(tri, {1, 2, -3, 0, 0, -1, 0, 0, //
                         2, 2, -3, 0, 0, -1, 1, 0, //
                         1, 3, -3, 0, 0, -1, 0, 1});
    EXPECT_EQ(tri.indices, (Orka::Models::IndexList{0, 2, 1}));
    EXPECT_EQ(tri.texture, "models/tex/a.png");
}

// Gives each test a fresh temporary folder as its working directory, so the tests can use short
// relative paths and find no files from one another.
class GltfReader : public ::testing::Test
{
protected:
    // The order of these two members matters: in is built from dir.Path(), so dir must be
    // constructed first, and on the way out in is destroyed before dir.
    PyreTest::CTempDir dir{"pyre-gltf"};
    PyreTest::CInDirectory in{dir.Path()};
};

} // namespace

TEST_F(GltfReader, ReadsATriangleFromTextWithABufferFileFromADataUriAndFromBinary)
{
    const CGltfBuilder b = Triangle();
    // WriteFile makes its folders itself, but here the builder writes first, so the folder is made
    // by hand.
    fs::create_directories("models");
    ASSERT_TRUE(b.WriteGltf("models/side.gltf", "side.bin"));
    WriteFile("models/embedded.gltf", b.GltfText(""));
    ASSERT_TRUE(b.WriteGlb("models/binary.glb"));
    for (const char* file : {"models/side.gltf", "models/embedded.gltf", "models/binary.glb"})
    {
        // ExpectTriangle reports its own lines on failure; the trace adds which of the three files
        // was being read.
        SCOPED_TRACE(file);
        TModel model;
        std::string error;
        ASSERT_TRUE(Orka::Models::ReadModelFile(file, model, error)) << error;
        ExpectTriangle(model);
        // The model file first, then the buffer it names (if any).
        ASSERT_FALSE(model.sources.empty());
        EXPECT_EQ(model.sources[0].path, file);
    }
    TModel side;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("models/side.gltf", side, error));
    // The side buffer counts as a source of its own, and its path is joined to the model's folder:
    // "side.bin" becomes "models/side.bin".
    ASSERT_EQ(side.sources.size(), 2u);
    EXPECT_EQ(side.sources[1].path, "models/side.bin");
}

TEST_F(GltfReader, NodesPlaceMeshesAndNamesComeFromTheFileMadeUnique)
{
    CGltfBuilder b;
    // Mesh 0: a triangle without normals or indices, and a fan of two triangles.
    CGltfBuilder::TPrimitive flat;
    // No normal is given, so the reader has to compute one. The edges (1, 0, 0) and (0, 0, 1) have
    // the cross product (0, -1, 0), the value expected below; mirroring z leaves it unchanged.
    flat.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 0, 1}, 3);
    CGltfBuilder::TPrimitive fan;
    fan.position = b.AddFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 3);
    // One byte per index here; the other tests write two or four, so the three index widths are
    // covered between them.
    fan.indices = b.AddIndices({0, 1, 2, 3}, 1);
    // Mode 6 is glTF's triangle fan: each triangle starts at the first index, so four indices give
    // two triangles.
    fan.mode = 6;
    const int pair = b.AddMesh("pair", {flat, fan});
    // Mesh 1: named, placed by a node without a name.
    CGltfBuilder::TPrimitive gem;
    // Both meshes use the same position accessor, so one block of data is placed under different
    // transforms.
    gem.position = flat.position;
    const int gemMesh = b.AddMesh("gem", {gem});
    const int part = b.AddNode({.name = "part", .mesh = pair, .translation = {1, 0, 0}});
    const int again = b.AddNode({.name = "part", .mesh = pair});
    // The quaternion is in the order x, y, z, w. Half of 90 degrees has sine and cosine 0.7071, so
    // this is a quarter turn about z. With no node name, the object falls back to the mesh's name,
    // "gem".
    const int unnamed =
        b.AddNode({.mesh = gemMesh, .rotation = {0, 0, 0.7071067811865476, 0.7071067811865476}});
    // The children are added before the root because it refers to them by the numbers AddNode
    // returned. The root's scale acts after each child's own transform.
    b.SetScene(
        {b.AddNode({.name = "root", .children = {part, again, unnamed}, .scale = {2, 2, 2}})});
    ASSERT_TRUE(b.WriteGltf("nodes.gltf", "nodes.bin"));

    TModel model;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("nodes.gltf", model, error)) << error;
    std::vector<std::string> names;
    for (const auto& object : model.objects)
        names.push_back(object.name);
    // Objects follow the order of the children, then of the primitives in a mesh. A mesh with
    // several primitives adds the primitive's number to the node's name; the second "part" would
    // repeat "part_0" and "part_1", so its names get a further "_2". The gem, with a single
    // primitive, gets no number.
    EXPECT_EQ(names, (std::vector<std::string>{"part_0", "part_1", "part_0_2", "part_1_2", "gem"}));
    ASSERT_EQ(model.objects.size(), 5u);

    // Scaled by 2 after the shift by 1 in x; the computed normal of the flat
    // triangle (counter-clockwise seen from -y) points down.
    ExpectVertices(model.objects[0], {2, 0, 0,  0, -1, 0, 0, 0, //
                                      4, 0, 0,  0, -1, 0, 0, 0, //
                                      2, 0, -2, 0, -1, 0, 0, 0});
    EXPECT_EQ(model.objects[0].indices, (Orka::Models::IndexList{0, 2, 1}));
    // The fan: (0 1 2) and (0 2 3), each reversed.
    EXPECT_EQ(model.objects[1].indices, (Orka::Models::IndexList{0, 2, 1, 0, 3, 2}));
    // Vertex 2 of the fan starts at (1, 1, 0), shifts to (2, 1, 0) and doubles to (4, 2, 0).
    EXPECT_NEAR(model.objects[1].vertices[2].position[0], 4.0f, 1e-6);
    EXPECT_NEAR(model.objects[1].vertices[2].normal[2], -1.0f, 1e-6); // glTF's +z, mirrored
    // The second node has no shift; the rotation of 90 degrees about z
    // turns x into y, and the normal with it.
    ExpectVertices(model.objects[2], {0, 0, 0,  0, -1, 0, 0, 0, //
                                      2, 0, 0,  0, -1, 0, 0, 0, //
                                      0, 0, -2, 0, -1, 0, 0, 0});
    // Vertex 1 goes from (1, 0, 0) to (0, 1, 0) by the turn, then to (0, 2, 0) by the root's
    // scale. The computed normal (0, -1, 0) turns to (1, 0, 0).
    ExpectVertices(model.objects[4], {0, 0, 0,  1, 0, 0, 0, 0, //
                                      0, 2, 0,  1, 0, 0, 0, 0, //
                                      0, 0, -2, 1, 0, 0, 0, 0});
    for (const auto& object : model.objects)
        EXPECT_TRUE(object.texture.empty()) << object.name;
}

TEST_F(GltfReader, EachPlacementDrawsItsPartsOnceAMaterialNamedByItWhenItHasSeveral)
{
    // Node "a": parts of materials red, blue, red, none; node "b": one part
    // of blue; node "c": two parts of blue.
    CGltfBuilder b;
    const int red = b.AddMaterial({.name = "red"});
    const int blue = b.AddMaterial({.name = "blue"});
    CGltfBuilder::TPrimitive part;
    part.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    // Copies the shared part and changes nothing but its material, so the grouping below depends
    // on materials alone. A value of -1 leaves the part without a material.
    const auto with = [&](int material)
    {
        CGltfBuilder::TPrimitive p = part;
        p.material = material;
        return p;
    };
    const int mixed = b.AddMesh("", {with(red), with(blue), with(red), with(-1)});
    const int single = b.AddMesh("", {with(blue)});
    const int pair = b.AddMesh("", {with(blue), with(blue)});
    b.SetScene({b.AddNode({.name = "a", .mesh = mixed}), b.AddNode({.name = "b", .mesh = single}),
                b.AddNode({.name = "c", .mesh = pair})});
    ASSERT_TRUE(b.WriteGltf("draws.gltf", "draws.bin"));
    TModel model;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("draws.gltf", model, error)) << error;
    // The draws are copied into plain pairs so that names, order and object numbers are compared
    // in a single check.
    std::vector<std::pair<std::string, std::vector<std::size_t>>> draws;
    for (const auto& draw : model.draws)
        draws.emplace_back(draw.name, draw.objects);
    using Draws = decltype(draws);
    // The numbers index model.objects: node "a" has objects 0 to 3, "b" has 4, "c" has 5 and 6.
    // Draws keep the order in which their materials first appear, so red gathers 0 and 2 ahead of
    // blue's 1. The material is added to the name only for "a", which has several; "c" has two
    // parts but one material and stays "c".
    EXPECT_EQ(draws, (Draws{{"a_red", {0, 2}},
                            {"a_blue", {1}},
                            {"a_default material", {3}},
                            {"b", {4}},
                            {"c", {5, 6}}}));
}

TEST_F(GltfReader, DamagedAndHostileFilesAreRefusedWithOneReason)
{
    using Mutate = std::function<void(CGltfBuilder&)>;
    // One damage done to an otherwise valid Triangle(), with the text its refusal must contain.
    struct SCase
    {
        const char* what;
        Mutate mutate;
        const char* reason; // part of the message
        // Set for a case that must be written as .glb; the others become a .gltf with a buffer
        // file beside it.
        bool binary = false;
    };
    // The return type is spelled out because a plain lambda would return a copy, and the cases
    // would then edit the copy instead of the builder's JSON.
    auto accessor = [](CGltfBuilder& b, int i) -> nlohmann::json&
    { return b.Json()["accessors"][i]; };
    // The figures follow from the layout made by Triangle(). Byte 36 + 36 + 24 + 2 = 98 is the low
    // byte of the second index, turning 1 into 7. Four positions need 48 bytes where the view has
    // 36. A stride of 8 cannot hold a 12-byte position. Node 0 is the scene's root, so naming
    // itself as a child reaches it a second time. The escaped "%2e%2e" is reported as "..", so the
    // folder check sees the decoded path.
    const SCase cases[] = {
        {"index past the vertex count", [](CGltfBuilder& b) { b.Bin()[36 + 36 + 24 + 2] = 7; },
         "index 7 of accessor 3 is past the vertex count 3"},
        {"accessor past its view", [&](CGltfBuilder& b) { accessor(b, 0)["count"] = 4; },
         "position accessor 0 reaches past the end of buffer view 0"},
        {"view past its buffer",
         [](CGltfBuilder& b) { b.Json()["bufferViews"][1]["byteLength"] = 400; },
         "buffer view 1 reaches past the end of its buffer"},
        {"huge count", [&](CGltfBuilder& b) { accessor(b, 1)["count"] = 4000000000u; },
         "more elements than a model may hold"},
        {"stride shorter than an element",
         [](CGltfBuilder& b) { b.Json()["bufferViews"][0]["byteStride"] = 8; }, "stride shorter"},
        {"position of bytes", [&](CGltfBuilder& b) { accessor(b, 0)["componentType"] = 5121; },
         "wrong component type"},
        {"normals of another count", [&](CGltfBuilder& b) { accessor(b, 1)["count"] = 2; },
         "attributes of different counts"},
        {"sparse accessor",
         [&](CGltfBuilder& b)
         {
             // The entry itself is well formed and refers to existing views, so the refusal
             // concerns sparse storage as such.
             accessor(b, 0)["sparse"] = {{"count", 1},
                                         {"indices", {{"bufferView", 3}, {"componentType", 5123}}},
                                         {"values", {{"bufferView", 0}}}};
         },
         "sparse accessors"},
        {"missing accessor",
         [](CGltfBuilder& b)
         { b.Json()["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 9; },
         "accessor 9 does not exist"},
        {"missing material",
         [](CGltfBuilder& b) { b.Json()["meshes"][0]["primitives"][0]["material"] = 5; },
         "material 5 does not exist"},
        {"node cycle", [](CGltfBuilder& b) { b.Json()["nodes"][0]["children"] = {0}; },
         "node 0 is reached twice"},
        {"bad transform",
         [](CGltfBuilder& b) {
             // A glTF matrix has 16 numbers; three cannot be read as one.
             b.Json()["nodes"][0]["matrix"] = {1, 0, 0};
         },
         "malformed transform"},
        {"no triangles",
         [](CGltfBuilder& b) { b.Json()["meshes"][0]["primitives"][0]["mode"] = 1; },
         "no triangle meshes"},
        {"deep extras",
         [](CGltfBuilder& b)
         {
             // The extras carry no geometry, yet their depth counts: 100 nested arrays exceed the
             // limit of 64. json::array is called by name because braces around a single json
             // value may copy it instead of wrapping it.
             nlohmann::json deep = 1;
             for (int i = 0; i < 100; ++i)
                 deep = nlohmann::json::array({deep});
             b.Json()["extras"] = deep;
         },
         "nested deeper than 64 levels"},
        {"image outside the folder",
         [](CGltfBuilder& b) { b.Json()["images"][0]["uri"] = "%2e%2e/secret.png"; },
         "image '../secret.png': refers outside the model's folder"},
        {"image by absolute path",
         [](CGltfBuilder& b) { b.Json()["images"][0]["uri"] = "/etc/passwd"; },
         "absolute paths are not followed"},
        {"two buffers in one chunk",
         [](CGltfBuilder& b) {
             // A .glb has one binary chunk, which can back only one buffer, so a second buffer
             // without a URI has no data to refer to.
             b.Json()["buffers"] = {{{"byteLength", 4}}, {{"byteLength", 4}}};
         },
         "more than one buffer", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a new triangle, so damage does not pile up from one case to the
        // next.
        CGltfBuilder b = Triangle();
        c.mutate(b);
        if (c.binary)
            WriteFile("bad.glb", b.Glb());
        else
        {
            // Both files are written after the mutation, since a case may change the bytes, the
            // JSON or both.
            WriteFile("bad.bin", b.Bin());
            WriteFile("bad.gltf", b.GltfText("bad.bin"));
        }
        TModel model;
        std::string error;
        EXPECT_FALSE(Orka::Models::ReadModelFile(c.binary ? "bad.glb" : "bad.gltf", model, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A line break in the message would mean more than one reason was reported.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A refused file must not leave a half-filled model behind.
        EXPECT_TRUE(model.objects.empty());
    }
}

TEST_F(GltfReader, BufferFilesAreReadOnlyInsideTheModelsFolderAndWithinTheLimit)
{
    CGltfBuilder b = Triangle();
    // This buffer is intact and is used by the last read of the test, which shows that the
    // refusals before it come from the URI and not from the data.
    WriteFile("models/m.bin", b.Bin());
    // A folder with the name of a buffer: the path exists and lies inside the model's folder, but
    // there is no file to read.
    fs::create_directories("models/dir.bin");
    // A sparse file just past the limit costs no disk space.
    {
        std::ofstream big("models/big.bin", std::ios::binary);
        // Writing one byte at offset ModelFileLimit makes the file one byte longer than the limit,
        // the smallest size that must be refused. The enclosing block closes the stream before the
        // reads begin.
        big.seekp(std::streamoff(Orka::Models::ModelFileLimit));
        big.put('\0');
    }
    // Only the buffer's URI differs between cases. "sub/../../m.bin" goes one folder down and two
    // up, so it ends above models/ although it does not begin with "..". Reasons that quote the
    // URI also check that the message names the buffer at fault.
    const struct
    {
        const char* uri;
        const char* reason;
    } cases[] = {
        {"../m.bin", "buffer '../m.bin': refers outside the model's folder"},
        {"sub/../../m.bin", "refers outside the model's folder"},
        {"/tmp/m.bin", "absolute paths are not followed"},
        {"http://example.com/m.bin", "not URLs"},
        {"file:///etc/passwd", "not URLs"},
        {"missing.bin", "buffer 'missing.bin': file doesn't exist"},
        {"dir.bin", "buffer 'dir.bin': not a file"},
        {"big.bin", "larger than the limit of 512 MiB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uri);
        WriteFile("models/m.gltf", b.GltfText(c.uri));
        TModel model;
        std::string error;
        EXPECT_FALSE(Orka::Models::ReadModelFile("models/m.gltf", model, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // "./" and repeated slashes name the same file in the same folder.
    WriteFile("models/m.gltf", b.GltfText(".//m.bin"));
    TModel model;
    std::string error;
    EXPECT_TRUE(Orka::Models::ReadModelFile("models/m.gltf", model, error)) << error;
}

TEST_F(GltfReader, DamagedBinaryContainersAreRefused)
{
    // The offsets below follow the .glb layout: version at byte 4, total length at 8, length of
    // the JSON chunk at 12, its text from 20. The binary chunk's length comes right after that
    // text, at 20 + jsonLength.
    const std::string glb = Triangle().Glb();
    // Returns a changed copy, so glb stays intact for the next case. The four bytes go in as the
    // machine stores them, which matches the format's little-endian numbers on a little-endian
    // machine.
    auto withU32 = [&](std::size_t at, std::uint32_t value)
    {
        std::string bytes = glb;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // Read from the file itself, because the length of the JSON text depends on what the builder
    // writes.
    const std::uint32_t jsonLength = [&]
    {
        std::uint32_t v;
        std::memcpy(&v, glb.data() + 12, 4);
        return v;
    }();
    // Some cases make a length field claim too much; others cut the bytes and leave the fields as
    // they were. The last keeps the first 30 bytes: header, chunk header and ten bytes of JSON,
    // while the chunk still claims its full length.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"header only", glb.substr(0, 12)},
        {"version 1", withU32(4, 1)},
        {"length past the file", withU32(8, std::uint32_t(glb.size() + 8))},
        {"JSON chunk past the file", withU32(12, std::uint32_t(glb.size()))},
        {"binary chunk past the file", withU32(20 + jsonLength, std::uint32_t(glb.size()))},
        {"cut in the binary chunk", glb.substr(0, glb.size() - 8)},
        {"JSON cut short", glb.substr(0, 20) + glb.substr(20, 10)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile("bad.glb", c.bytes);
        TModel model;
        std::string error;
        EXPECT_FALSE(Orka::Models::ReadModelFile("bad.glb", model, error));
        // rfind with position 0 looks only at the start, so this tests that the message begins
        // with the prefix.
        EXPECT_EQ(error.rfind("damaged glTF file: ", 0), 0u) << error;
    }
}

TEST_F(GltfReader, ValidFilesWithUnsupportedFeaturesAreNamedNotCalledDamaged)
{
    // In the second case no version is given; what still marks the file as glTF 1.0 is that its
    // meshes are an object keyed by name, where 2.0 has an array.
    const struct
    {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"glTF 1.0", R"({"asset": {"version": "1.0"}, "meshes": {"m": {"primitives": []}}})",
         "glTF 1.0 is not supported (re-export as glTF 2.0)"},
        {"glTF 1.0 without an asset", R"({"meshes": {"m": {"primitives": []}}})",
         "glTF 1.0 is not supported"},
        {"a required extension",
         []
         {
             // The triangle is valid and stays uncompressed, so the required extension is the one
             // thing to refuse.
             CGltfBuilder b = Triangle();
             b.Json()["extensionsUsed"] = {"EXT_meshopt_compression"};
             b.Json()["extensionsRequired"] = {"EXT_meshopt_compression"};
             return b.GltfText("");
         }(),
         "glTF extension not supported: 'EXT_meshopt_compression'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile("valid.gltf", c.text);
        TModel model;
        std::string error;
        EXPECT_FALSE(Orka::Models::ReadModelFile("valid.gltf", model, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The user should learn that the file needs another export, not that it is broken.
        EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
    }
}

TEST_F(GltfReader, WhatExportersWriteIsReadAndWhatIsLeftOutIsSaidOnce)
{
    // Positions without a buffer view (zeros), quantized texture
    // coordinates (KHR_mesh_quantization), a point primitive, a skin, an
    // animation and a camera; the material's factor, alpha mode and an image
    // stored in a buffer view. (The animation without channels and the
    // camera no node shows leave nothing to say.)
    CGltfBuilder b = Triangle();
    // Without a view the positions read as zeros, so all three vertices land on the node's
    // translation, (1, 2, -3) after mirroring. The bounds are dropped too, as they described the
    // old values.
    b.Json()["accessors"][0].erase("bufferView");
    b.Json()["accessors"][0].erase("min");
    b.Json()["accessors"][0].erase("max");
    // Listed as required, so the reader must accept this extension, unlike the one refused in the
    // test above.
    b.Json()["extensionsUsed"] = {"KHR_mesh_quantization"};
    b.Json()["extensionsRequired"] = {"KHR_mesh_quantization"};
    // Normalized 16-bit values are divided by 65535: 65535 becomes 1 and 32768 becomes about
    // 0.500008, which is why the check below spells out the fraction.
    const std::uint16_t uv[6] = {0, 0, 65535, 0, 0, 32768};
    // Rounds the size up to a multiple of 4, as vertex data must be aligned: 102 bytes would
    // become 104. The offset has to be taken after this and before the append.
    b.Bin().resize((b.Bin().size() + 3) / 4 * 4);
    const std::size_t offset = b.Bin().size();
    b.Bin().append(reinterpret_cast<const char*>(uv), sizeof uv);
    b.Json()["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", 12}});
    b.Json()["accessors"].push_back({{"bufferView", b.Json()["bufferViews"].size() - 1},
                                     {"componentType", 5123},
                                     {"normalized", true},
                                     {"count", 3},
                                     {"type", "VEC2"}});
    b.Json()["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] =
        b.Json()["accessors"].size() - 1;
    // Mode 0 draws points. It must yield a warning and no object, so the model still has exactly
    // one.
    b.Json()["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", 0}}}, {"mode", 0}});
    b.Json()["skins"] = {{{"joints", {0}}}};
    b.Json()["animations"] = nlohmann::json::array({nlohmann::json::object()});
    b.Json()["cameras"] = {{{"type", "perspective"}, {"perspective", {{"yfov", 1}, {"znear", 1}}}}};
    const int material = b.AddMaterial({.imageBytes = "PNG bytes",
                                        .baseColorFactor = {0.5, 0.25, 1.0, 0.75},
                                        .alphaMode = "MASK",
                                        .alphaCutoff = 0.25});
    b.Json()["meshes"][0]["primitives"][0]["material"] = material;
    // Has to follow the last addition to the binary data, or views near the end would reach past
    // the declared buffer.
    b.Json()["buffers"][0]["byteLength"] = b.Bin().size();
    WriteFile("exported.glb", b.Glb());

    TModel model;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("exported.glb", model, error)) << error;
    ASSERT_EQ(model.objects.size(), 1u);
    const TModelObject& tri = model.objects[0];
    ExpectVertices(tri, {1, 2, -3, 0, 0, -1, 0, 0, //
                         1, 2, -3, 0, 0, -1, 1, 0, //
                         1, 2, -3, 0, 0, -1, 0, 32768.0f / 65535.0f});
    // An image stored in the model has no path of its own, so texture stays empty and the image is
    // given by number.
    EXPECT_EQ(tri.texture, "");
    EXPECT_EQ(tri.image, 1); // the Triangle's own image file is image 0
    EXPECT_EQ(tri.node, "tri");
    // These fractions are exact in binary, so the factors can be compared without a tolerance.
    const float factor[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tri.material.baseColor[i], factor[i]);
    EXPECT_EQ(tri.material.alphaMode, Orka::Models::EAlphaMode::Mask);
    EXPECT_EQ(tri.material.alphaCutoff, 0.25f);
    // Comparing the whole list also shows that the quantized coordinates, the animation and the
    // camera add no warning, and that none is repeated.
    EXPECT_EQ(model.warnings, (std::vector<std::string>{
                                  "skins are ignored (the meshes are drawn in their rest pose)",
                                  "point and line primitives are skipped"}));

    // The image stored inside is read back by its index; one that is a file
    // of its own, or not there, is refused with the reason.
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Orka::Models::ReadModelImage("exported.glb", 1, 1 << 20, bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PNG bytes");
    EXPECT_FALSE(Orka::Models::ReadModelImage("exported.glb", 0, 1 << 20, bytes, error));
    EXPECT_NE(error.find("is a file of its own"), std::string::npos) << error;
    EXPECT_FALSE(Orka::Models::ReadModelImage("exported.glb", 2, 1 << 20, bytes, error));
    EXPECT_NE(error.find("image 2 does not exist"), std::string::npos) << error;
    // The stored image has 9 bytes, so a limit of 4 must refuse it, though the same call passed
    // with a limit of 1 MiB.
    EXPECT_FALSE(Orka::Models::ReadModelImage("exported.glb", 1, 4, bytes, error));
    EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
}

// A model large enough to be converted in slices on several threads reads
// as a small one does: every vertex in place, every triangle reversed, and an
// index past the vertices in the last slice is still found.
TEST_F(GltfReader, LargeModelsReadInSlicesAsSmallOnesDo)
{
    // Gives 701 x 501 = 351201 vertices and 700 x 500 x 2 = 700000 triangles.
    constexpr std::uint32_t kColumns = 700, kRows = 500;
    std::vector<float> positions, normals, uvs;
    for (std::uint32_t r = 0; r <= kRows; ++r)
        for (std::uint32_t c = 0; c <= kColumns; ++c)
        {
            positions.insert(positions.end(), {float(c), float(r), float(c + r)});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {float(c) / kColumns, float(r) / kRows});
        }
    std::vector<std::uint32_t> indices;
    for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < kColumns; ++c)
        {
            // a is a corner of the cell and d the one above it in the next row, 701 vertices on.
            // Cell 0 gives the triangles (0, 1, 702) and (0, 702, 701).
            const std::uint32_t a = r * (kColumns + 1) + c, d = a + kColumns + 1;
            indices.insert(indices.end(), {a, a + 1, d + 1, a, d + 1, d});
        }
    for (const bool damaged : {false, true})
    {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        std::vector<std::uint32_t> written = indices;
        // Changes the middle index of the very last triangle to 351201, one past the last valid
        // vertex, 351200.
        if (damaged)
            written[written.size() - 2] = std::uint32_t(positions.size() / 3);
        CGltfBuilder b;
        CGltfBuilder::TPrimitive grid;
        grid.position = b.AddFloats(positions, 3);
        grid.normal = b.AddFloats(normals, 3);
        grid.texcoord = b.AddFloats(uvs, 2);
        // Four bytes per index are needed, since vertex numbers here go beyond 65535.
        grid.indices = b.AddIndices(written, 4);
        b.SetScene({b.AddNode({.name = "grid", .mesh = b.AddMesh("grid", {grid})})});
        ASSERT_TRUE(b.WriteGlb("grid.glb"));
        TModel model;
        std::string error;
        const bool read = Orka::Models::ReadModelFile("grid.glb", model, error);
        if (damaged)
        {
            EXPECT_FALSE(read);
            // The whole message is compared. Both numbers are the same because the bad index
            // equals the vertex count, the smallest index out of range.
            EXPECT_EQ(error, "damaged glTF file: index " + std::to_string(positions.size() / 3) +
                                 " of accessor 3 is past the vertex count " +
                                 std::to_string(positions.size() / 3));
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(model.objects.size(), 1u);
        const TModelObject& object = model.objects[0];
        ASSERT_EQ(object.vertices.size(), positions.size() / 3);
        ASSERT_EQ(object.indices.size(), indices.size());
        // A sample is enough to notice a slice written to the wrong place. The step of 997 is no
        // multiple of the row length 701, so the samples fall in different columns. The values are
        // exact because the node has no transform.
        for (std::size_t i = 0; i < object.vertices.size(); i += 997)
        {
            EXPECT_EQ(object.vertices[i].position[0], positions[i * 3]);
            EXPECT_EQ(object.vertices[i].position[2], -positions[i * 3 + 2]);
            EXPECT_EQ(object.vertices[i].normal[2], -1.0f);
            EXPECT_EQ(object.vertices[i].uv[1], uvs[i * 2 + 1]);
        }
        // Gathers 700000 comparisons into one result, so a failure prints one line instead of
        // flooding the log.
        bool same = true;
        for (std::size_t t = 0; t < indices.size(); t += 3)
            same = same && object.indices[t] == indices[t] &&
                   object.indices[t + 1] == indices[t + 2] &&
                   object.indices[t + 2] == indices[t + 1];
        EXPECT_TRUE(same);
    }
}

// A Draco-compressed primitive reads as the same triangles uncompressed:
// its vertices may come in another order, so triangles are compared by
// their corners' positions, normals and coordinates.
TEST_F(GltfReader, DracoCompressedPrimitivesReadAsTheSameTriangles)
{
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;
    constexpr std::uint32_t kSide = 6;
    for (std::uint32_t r = 0; r <= kSide; ++r)
        for (std::uint32_t c = 0; c <= kSide; ++c)
        {
            positions.insert(positions.end(), {float(c), float(r), float(c * r) * 0.25f});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {float(c) / kSide, float(r) / kSide});
        }
    for (std::uint32_t r = 0; r < kSide; ++r)
        for (std::uint32_t c = 0; c < kSide; ++c)
        {
            const std::uint32_t a = r * (kSide + 1) + c, d = a + kSide + 1;
            indices.insert(indices.end(), {a, a + 1, d + 1, a, d + 1, d});
        }
    // Brings a mesh into a form that does not depend on the order of its vertices or triangles.
    // Rotating (B, C, A) to (A, B, C) keeps the winding, while a reversed (A, C, B) still compares
    // as different. Sorting the triangles then removes their order as well.
    const auto triangles = [](const TModelObject& object)
    {
        // Each triangle's corners from the lowest, keeping the winding.
        std::vector<std::vector<float>> out;
        for (std::size_t t = 0; t + 2 < object.indices.size(); t += 3)
        {
            std::vector<std::vector<float>> corners;
            for (std::size_t k = 0; k < 3; ++k)
            {
                const auto& v = object.vertices[object.indices[t + k]];
                corners.push_back({v.position[0], v.position[1], v.position[2], v.normal[0],
                                   v.normal[1], v.normal[2], v.uv[0], v.uv[1]});
            }
            // Corners compare component by component, position first, so the lowest one is the
            // same whatever index it had.
            const auto low = std::min_element(corners.begin(), corners.end());
            std::rotate(corners.begin(), low, corners.end());
            std::vector<float> flat;
            for (const auto& corner : corners)
                flat.insert(flat.end(), corner.begin(), corner.end());
            out.push_back(flat);
        }
        std::sort(out.begin(), out.end());
        return out;
    };

    CGltfBuilder plain;
    CGltfBuilder::TPrimitive p;
    p.position = plain.AddFloats(positions, 3);
    p.normal = plain.AddFloats(normals, 3);
    p.texcoord = plain.AddFloats(uvs, 2);
    p.indices = plain.AddIndices(indices);
    plain.SetScene({plain.AddNode({.name = "grid", .mesh = plain.AddMesh("", {p})})});
    ASSERT_TRUE(plain.WriteGlb("plain.glb"));
    CGltfBuilder draco;
    const CGltfBuilder::TPrimitive compressed =
        draco.AddDracoPrimitive(positions, normals, uvs, indices);
    // The cases below edit this primitive's compression entry, so there is no point in going on
    // without one.
    ASSERT_GE(compressed.draco, 0);
    draco.SetScene({draco.AddNode({.name = "grid", .mesh = draco.AddMesh("", {compressed})})});
    ASSERT_TRUE(draco.WriteGlb("draco.glb"));

    TModel expected, got;
    std::string error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("plain.glb", expected, error)) << error;
    ASSERT_TRUE(Orka::Models::ReadModelFile("draco.glb", got, error)) << error;
    ASSERT_EQ(got.objects.size(), 1u);
    // The floats are compared for equality, so compression that rounded positions, normals or
    // coordinates would fail here.
    EXPECT_EQ(triangles(got.objects[0]), triangles(expected.objects[0]));
    EXPECT_TRUE(got.warnings.empty());

    // Damaged compression is refused with one reason through the real file.
    const struct
    {
        const char* name;
        std::function<void(CGltfBuilder&)> damage;
        const char* reason;
    } cases[] = {
        {"cut short", [](CGltfBuilder& b) { b.Json()["bufferViews"][0]["byteLength"] = 16; },
         "is compressed, but its Draco data does not decode"},
        {"no Draco data", [](CGltfBuilder& b) { std::memset(b.Bin().data(), 0, 16); },
         "is compressed, but its Draco data is no triangle mesh"},
        {"a buffer view that is not there",
         [](CGltfBuilder& b)
         {
             b.Json()["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"]
                     ["bufferView"] = 7;
         },
         "is compressed, but its buffer view does not exist"},
        {"an attribute id it does not have",
         [](CGltfBuilder& b)
         {
             b.Json()["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"]
                     ["attributes"]["NORMAL"] = 9;
         },
         "is compressed, but its Draco data has no attribute 9"},
        {"a negative attribute id",
         [](CGltfBuilder& b)
         {
             b.Json()["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"]
                     ["attributes"]["NORMAL"] = -1;
         },
         "is compressed, but its NORMAL attribute is malformed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Damages a copy, so draco stays whole and each case has a single fault.
        CGltfBuilder damaged = draco;
        c.damage(damaged);
        ASSERT_TRUE(damaged.WriteGlb("damaged.glb"));
        TModel model;
        EXPECT_FALSE(Orka::Models::ReadModelFile("damaged.glb", model, error));
        // The message must also place the fault, here in the only primitive of the only mesh.
        EXPECT_NE(error.find(std::string("damaged glTF file: mesh 0 primitive 0 ") + c.reason),
                  std::string::npos)
            << error;
        EXPECT_TRUE(model.objects.empty());
    }
}

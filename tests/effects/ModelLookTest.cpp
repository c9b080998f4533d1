// Imported models look as their files say, with nothing beside the model:
// the image stored inside the file (a .glb's buffer view, a buffer in a
// data: URI) appears, the base colour factor tints it, a mask's texels below
// the cutoff are not drawn and a blended material lets the background
// through. A quad that fills the middle of the frame faces the camera; the
// left and right halves of an image are probed.

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/ModelImport.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/modifiers/MeshModifierModel.h"
#include "lumo/modifiers/MeshModifierTwist.h"
#include "orka/models/GltfBuilder.h"
#include "orka/output/FrameWriter.h"
#include "orka/shell/Shell.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/ColorNear.h"
#include "tests/support/GlEngine.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Lumo;
using Orka::Models::CGltfBuilder;

namespace
{

constexpr int kWidth = 64, kHeight = 48;
constexpr std::uint32_t kGrey = 0x969696; // the 4:3 area behind the demo

// A 4 x 1 RGBA image as PNG bytes: two texels of one colour, two of the
// other, so that filtering at the probes mixes only equal texels.
std::string TwoTexels(std::uint32_t left, std::uint32_t right)
{
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t c : {left, left, right, right})
        rgba.insert(rgba.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c),
                                 std::uint8_t(c >> 24)});
    return Orka::Output::EncodePng(4, 1, 4, rgba.data());
}

// A quad from (-1, -1) to (1, 1) at z = 0 facing +z (glTF's view of the
// camera below), u across and v down, with the material given.
CGltfBuilder Quad(const CGltfBuilder::TMaterial& material,
                  const std::function<int(CGltfBuilder&)>& colors = {})
{
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    if (colors)
        p.color = colors(b);
    p.position = b.AddFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, 3);
    p.normal = b.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
    p.texcoord = b.AddFloats({0, 1, 1, 1, 1, 0, 0, 0}, 2);
    p.indices = b.AddIndices({0, 1, 2, 0, 2, 3});
    p.material = b.AddMaterial(material);
    b.SetScene({b.AddNode({.name = "quad", .mesh = b.AddMesh("quad", {p})})});
    return b;
}

// The camera an import made in its group, moved to look at the origin from
// eye. A new document's "main" plays the group already.
void PlaceImportedCamera(CDocument& doc, const std::string& file, Orka::Math::TVector3<float> eye)
{
    const CGroup* main = doc.FindGroup("main");
    ASSERT_TRUE(main && main->m_Effects.size() == 1);
    ASSERT_EQ(main->m_Effects[0]->GetValue<std::string>("group_id"), ModelImportBaseName(file));
    const CGroup* group = doc.FindGroup(ModelImportBaseName(file));
    ASSERT_TRUE(group && !group->m_Effects.empty());
    IEffect* camera = group->m_Effects[0];
    ASSERT_EQ(camera->m_Name, ModelImportBaseName(file) + "_camera");
    camera->SetValue("Position", eye);
    camera->SetValue("LookAt", Orka::Math::TVector3<float>{0.0f, 0.0f, 0.0f});
}

// The frame at time 0 of a demo that imports `file` and draws its group
// under a camera 2.5 in front of the quad; the colours (0xRRGGBB) at the
// middle of the quad's left and right halves.
void RenderImport(const std::string& file, std::uint32_t& left, std::uint32_t& right)
{
    PyreTest::CGlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    CLumo lumo;
    lumo.SetDevice(gl.Device());
    Orka::Shell::ShellDeviceReset(lumo);
    CDocument& doc = lumo.m_Document;
    std::string error;
    ASSERT_TRUE(ImportModel(doc, file, &error)) << error;
    PlaceImportedCamera(doc, file, {0.0f, 0.0f, -2.5f});
    ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 0.0), 0);
    const Orka::Pyre::Device::TImage frame = gl.Device()->ReadPixels();
    // x = -0.5 and 0.5 at distance 2.5 with a 45 degree field of view.
    left = frame.At(kWidth / 2 - 9, kHeight / 2) & 0xFFFFFF;
    right = frame.At(kWidth / 2 + 9, kHeight / 2) & 0xFFFFFF;
}

} // namespace

TEST(ModelLook, ImagesInsideTheFileFactorsAndAlphaModesAreDrawnAsTheFileSays)
{
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CTempDir dir{"pyre-model-look"};
    PyreTest::CInDirectory in{dir.Path()};
    PyreTest::CMessageCapture messages;
    PyreTest::CDebugCapture debug;

    const std::string redWhite = TwoTexels(0xFFFF0000, 0xFFFFFFFF);
    const std::string redClear = TwoTexels(0xFFFF0000, 0x00FFFFFF);
    const std::string redHalf = TwoTexels(0xFFFF0000, 0x80FFFFFF);
    const struct
    {
        const char* name;
        const char* file;
        CGltfBuilder::TMaterial material;
        std::uint32_t left, right;
    } cases[] = {
        {"image in a .glb's buffer view",
         "plain.glb",
         {.imageBytes = redWhite},
         0xFF0000,
         0xFFFFFF},
        {"base colour factor tints the image",
         "tinted.glb",
         {.imageBytes = redWhite, .baseColorFactor = {1.0, 1.0, 0.0, 1.0}},
         0xFF0000,
         0xFFFF00},
        {"image in a data: URI buffer of a .gltf",
         "inside.gltf",
         {.imageBytes = redWhite},
         0xFF0000,
         0xFFFFFF},
        {"no image: the factor alone",
         "blue.glb",
         {.baseColorFactor = {0.0, 0.0, 1.0, 1.0}},
         0x0000FF,
         0x0000FF},
        {"mask: texels below the cutoff are not drawn",
         "mask.glb",
         {.imageBytes = redClear, .alphaMode = "MASK", .alphaCutoff = 0.5},
         0xFF0000,
         kGrey},
        {"opaque ignores alpha", "opaque.glb", {.imageBytes = redClear}, 0xFF0000, 0xFFFFFF},
        {"blend lets the background through",
         "blend.glb",
         {.imageBytes = redHalf, .alphaMode = "BLEND"},
         0xFF0000,
         0xCACACA},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CGltfBuilder quad = Quad(c.material);
        const std::string file = c.file;
        if (file.ends_with(".glb"))
            ASSERT_TRUE(quad.WriteGlb(file));
        else
            std::ofstream(file) << quad.GltfText("");
        std::uint32_t left = 0, right = 0;
        RenderImport(file, left, right);
        EXPECT_TRUE(PyreTest::ColorNear(left, c.left, 4));
        EXPECT_TRUE(PyreTest::ColorNear(right, c.right, 4));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// Vertex colours multiply the base colour, in each form the format allows:
// float RGB and RGBA, normalised unsigned bytes and shorts. The quad's four
// corners share one colour, so the probes see it unblended.
TEST(ModelLook, VertexColoursMultiplyTheBaseColour)
{
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CTempDir dir{"pyre-model-colours"};
    PyreTest::CInDirectory in{dir.Path()};
    PyreTest::CMessageCapture messages;
    // Integers written as the index helper writes them, then made a
    // normalised colour accessor of `components`.
    const auto integers = [](std::vector<std::uint32_t> corner, int bytes)
    {
        return [corner, bytes](CGltfBuilder& b)
        {
            std::vector<std::uint32_t> values;
            for (int i = 0; i < 4; ++i)
                values.insert(values.end(), corner.begin(), corner.end());
            const int accessor = b.AddIndices(values, bytes);
            auto& json = b.Json()["accessors"][std::size_t(accessor)];
            json["type"] = corner.size() == 3 ? "VEC3" : "VEC4";
            json["count"] = 4;
            json["normalized"] = true;
            return accessor;
        };
    };
    const struct
    {
        const char* name;
        std::function<int(CGltfBuilder&)> colors;
        std::uint32_t left, right;
    } cases[] = {
        {"float RGB",
         [](CGltfBuilder& b) {
             return b.AddFloats({1, 0.5f, 0, 1, 0.5f, 0, 1, 0.5f, 0, 1, 0.5f, 0}, 3);
         },
         0xFF0000, 0xFF8000},
        {"float RGBA",
         [](CGltfBuilder& b) {
             return b.AddFloats({0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1}, 4);
         },
         0x000000, 0x00FFFF},
        {"normalised bytes RGBA", integers({255, 0, 255, 255}, 1), 0xFF0000, 0xFF00FF},
        {"normalised shorts RGB", integers({0, 65535, 32768}, 2), 0x000000, 0x00FF80},
    };
    const std::string redWhite = TwoTexels(0xFFFF0000, 0xFFFFFFFF);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Quad({.imageBytes = redWhite}, c.colors).WriteGlb("colours.glb"));
        std::uint32_t left = 0, right = 0;
        RenderImport("colours.glb", left, right);
        EXPECT_TRUE(PyreTest::ColorNear(left, c.left, 4)) << std::hex << left;
        EXPECT_TRUE(PyreTest::ColorNear(right, c.right, 4)) << std::hex << right;
        std::filesystem::remove("colours.glb");
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// Drawing a model through its indices gives the pixels of drawing its
// triangles as a plain vertex list (what the engine drew before meshes kept
// their indices): a lit, textured dome of shared corners in two materials,
// with a twist after one of its sources.
TEST(ModelLook, IndexedModelsDrawThePixelsOfTheirExpandedTriangles)
{
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CTempDir dir{"pyre-model-indexed"};
    PyreTest::CInDirectory in{dir.Path()};
    PyreTest::CMessageCapture messages;

    CGltfBuilder b;
    constexpr int kColumns = 24, kRows = 16;
    std::vector<float> positions, normals, uvs;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c)
        {
            const float u = float(c) / kColumns, v = float(r) / kRows;
            const float x = 2 * u - 1, y = 2 * v - 1, z = 0.6f * (1 - x * x) * (1 - y * y);
            const float nx = 2.4f * x * (1 - y * y), ny = 2.4f * y * (1 - x * x);
            const float length = std::sqrt(nx * nx + ny * ny + 1);
            positions.insert(positions.end(), {x, y, z});
            normals.insert(normals.end(), {nx / length, ny / length, 1 / length});
            uvs.insert(uvs.end(), {u, 1 - v});
        }
    std::vector<std::uint32_t> left, right;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
        {
            const std::uint32_t a = std::uint32_t(r * (kColumns + 1) + c), d = a + kColumns + 1;
            (c < kColumns / 2 ? left : right)
                .insert((c < kColumns / 2 ? left : right).end(), {a, a + 1, d + 1, a, d + 1, d});
        }
    const int position = b.AddFloats(positions, 3), normal = b.AddFloats(normals, 3),
              texcoord = b.AddFloats(uvs, 2);
    CGltfBuilder::TPrimitive p1{.position = position, .normal = normal, .texcoord = texcoord};
    p1.indices = b.AddIndices(left);
    p1.material = b.AddMaterial({.imageBytes = TwoTexels(0xFFFF2000, 0xFF20FF80)});
    CGltfBuilder::TPrimitive p2 = p1;
    p2.indices = b.AddIndices(right);
    p2.material = b.AddMaterial({.baseColorFactor = {0.3, 0.5, 1.0, 1.0}});
    b.SetScene({b.AddNode({.name = "dome", .mesh = b.AddMesh("dome", {p1, p2})})});
    ASSERT_TRUE(b.WriteGlb("dome.glb"));

    PyreTest::CGlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    CLumo lumo;
    lumo.SetDevice(gl.Device());
    Orka::Shell::ShellDeviceReset(lumo);
    CDocument& doc = lumo.m_Document;
    std::string error;
    ASSERT_TRUE(ImportModel(doc, "dome.glb", &error)) << error;
    PlaceImportedCamera(doc, "dome.glb", {0.4f, 0.7f, -2.6f});
    ASSERT_GE(doc.GetMeshes().size(), 2u);
    CLumoMesh* twisted = doc.GetMeshes().begin()->second;
    auto* twist = twisted->AddModifier(std::make_unique<CMeshModifierTwist>());
    ASSERT_NE(twist, nullptr);
    twist->SetValue("size", 4.0f);

    ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 0.5), 0);
    const Orka::Pyre::Device::TImage indexed = gl.Device()->ReadPixels();
    // The twist changed the shared corners and kept how they make triangles.
    EXPECT_TRUE(twist->m_Output.GetIndexBuffer());
    EXPECT_EQ(twist->m_Output.GetIndexCount(), twisted->GetModifier(0)->m_Output.GetIndexCount());

    // Each model source's output as the plain vertex list of its triangles;
    // the sources keep it (their names are unchanged).
    int expanded = 0;
    for (const auto& [name, mesh] : doc.GetMeshes())
        for (const auto& modifier : mesh->GetModifiers())
            if (auto* source = dynamic_cast<CMeshModifierModel*>(modifier.get()))
            {
                Orka::Pyre::CMeshBuffer& out = source->m_Output;
                const auto& ib = out.GetIndexBuffer();
                ASSERT_TRUE(ib) << name;
                const std::uint32_t* indices = ib->Lock(Orka::Pyre::Device::kLockReadOnly);
                ASSERT_NE(indices, nullptr);
                const std::vector<std::uint32_t> corners(indices, indices + out.GetIndexCount());
                ib->Unlock();
                ASSERT_TRUE(out.LockForRead());
                std::vector<Orka::Pyre::Device::TMeshVertex> vertices;
                for (std::uint32_t i : corners)
                {
                    Orka::Pyre::Device::TMeshVertex v;
                    std::memcpy(&v, out.GetVertex(i), sizeof v);
                    vertices.push_back(v);
                }
                out.Unlock();
                out.SetIndices(nullptr, 0);
                out.Resize(std::uint32_t(vertices.size()));
                ASSERT_TRUE(out.LockForWrite());
                std::memcpy(out.GetVertex(0), vertices.data(),
                            vertices.size() * sizeof vertices[0]);
                out.Unlock();
                ++expanded;
            }
    ASSERT_GE(expanded, 2);
    ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 0.5), 0);
    const Orka::Pyre::Device::TImage plain = gl.Device()->ReadPixels();
    ASSERT_EQ(indexed.Rgba.size(), plain.Rgba.size());
    std::size_t different = 0, drawn = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            different += indexed.At(x, y) != plain.At(x, y);
            drawn += (indexed.At(x, y) & 0xFFFFFF) != kGrey;
        }
    EXPECT_EQ(different, 0u);
    EXPECT_GT(drawn, std::size_t(kWidth * kHeight / 4)); // the dome fills much of the frame
    EXPECT_TRUE(messages.Messages().empty());
}

// An imported model moves on screen as its file animates it, seen through
// the file's own camera: a red square slides from left to right, its blue
// child above it goes with it, and the picture at each time shows them
// where the file puts them.

#include "lumo/document/Document.h"
#include "lumo/document/ModelImport.h"
#include "lumo/editor/app/Lumo.h"
#include "orka/models/GltfBuilder.h"
#include "orka/shell/Shell.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/ColorNear.h"
#include "tests/support/GlEngine.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

using namespace Lumo;
using Orka::Models::CGltfBuilder;

namespace
{

constexpr int kWidth = 64, kHeight = 48;
constexpr std::uint32_t kGrey = 0x969696; // the 4:3 area behind the demo
constexpr double kFov = 0.8, kDistance = 5.0;

// A square of side 0.8 facing +z in one colour.
CGltfBuilder::TPrimitive Square(CGltfBuilder& b, double r, double g, double bl)
{
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({-0.4f, -0.4f, 0, 0.4f, -0.4f, 0, 0.4f, 0.4f, 0, -0.4f, 0.4f, 0}, 3);
    p.normal = b.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
    p.indices = b.AddIndices({0, 1, 2, 0, 2, 3});
    p.material = b.AddMaterial({.baseColorFactor = {r, g, bl, 1.0}});
    return p;
}

// The pixel column and row where a point of the plane z = 0 shows.
int Column(double x)
{
    const double half = kDistance * std::tan(kFov / 2) * kWidth / kHeight;
    return int(std::lround(kWidth / 2.0 + x / half * kWidth / 2.0 - 0.5));
}
int Row(double y)
{
    const double half = kDistance * std::tan(kFov / 2);
    return int(std::lround(kHeight / 2.0 - y / half * kHeight / 2.0 - 0.5));
}

} // namespace

TEST(ModelMotionLook, TheAnimatedModelIsWhereTheFileSaysSeenThroughItsCamera)
{
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CTempDir dir{"pyre-model-motion-look"};
    PyreTest::CInDirectory in{dir.Path()};
    PyreTest::CMessageCapture messages;

    CGltfBuilder b;
    const int blue = b.AddMesh("blue", {Square(b, 0, 0, 1)});
    const int red = b.AddMesh("red", {Square(b, 1, 0, 0)});
    const int child = b.AddNode({.name = "child", .mesh = blue, .translation = {0, 1.2, 0}});
    const int parent = b.AddNode({.name = "parent", .mesh = red, .children = {child}});
    const int eye = b.AddNode({.name = "eye",
                               .camera = b.AddCamera(kFov, 0.1, 100.0, double(kWidth) / kHeight),
                               .translation = {0, 0, kDistance}});
    b.SetScene({parent, eye});
    b.AddAnimation({{parent, "translation", "LINEAR", {0, 2}, {-1.5f, 0, 0, 1.5f, 0, 0}}});
    ASSERT_TRUE(b.WriteGlb("slide.glb"));

    PyreTest::CGlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    CLumo lumo;
    lumo.SetDevice(gl.Device());
    Orka::Shell::ShellDeviceReset(lumo);
    CDocument& doc = lumo.m_Document;
    std::string error;
    ASSERT_TRUE(ImportModel(doc, "slide.glb", &error)) << error;
    IEffect* play = doc.CreateEffect("Lumo::CEffectDrawGroup", "model", "main", 0.0, 60.0, 1);
    ASSERT_NE(play, nullptr);
    play->SetValue<std::string>("group_id", ModelImportBaseName("slide.glb"));

    for (const double t : {0.0, 1.0, 2.0, 3.0})
    {
        SCOPED_TRACE(t);
        ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), t), 0);
        const Orka::Pyre::Device::TImage frame = gl.Device()->ReadPixels();
        auto at = [&](double x, double y) { return frame.At(Column(x), Row(y)) & 0xFFFFFF; };
        const double x = -1.5 + 1.5 * std::min(t, 2.0);
        EXPECT_TRUE(PyreTest::ColorNear(at(x, 0), 0xFF0000, 8));
        EXPECT_TRUE(PyreTest::ColorNear(at(x, 1.2), 0x0000FF, 8));
        // Where the squares were or will be, nothing.
        for (const double other : {-1.5, 0.0, 1.5})
            if (std::abs(other - x) > 1.0)
            {
                EXPECT_TRUE(PyreTest::ColorNear(at(other, 0), kGrey, 4)) << other;
                EXPECT_TRUE(PyreTest::ColorNear(at(other, 1.2), kGrey, 4)) << other;
            }
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// The bundled sample demo: a fresh generation gives exactly the committed
// files, the demo loads completely with the player's types, and frames played
// through the engine show the scene, the flash and the twisted mesh where the
// camera puts it.

#include "app/Builders.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/editor/Lumo.h"
#include "orka/app/Shell.h"
#include "orka/math/Matrix.h"
#include "orka/math/Transform.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"
#include "tests/device/GlTestContext.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"
#include "tools/sample/SampleDemo.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using Vector = Orka::Math::TVector3<float>;

namespace
{

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SampleDemo, GenerationGivesTheCommittedFiles)
{
    PyreTest::CTempDir dir{"pyre-sample"};
    std::string error;
    ASSERT_TRUE(PyreSample::MakeSampleDemo(dir.Path(), &error)) << error;
    for (const std::string& file : PyreSample::SampleDemoFiles())
    {
        SCOPED_TRACE(file);
        const std::string fresh = ReadBytes(dir.Path() / file);
        ASSERT_FALSE(fresh.empty());
        // Regenerate with: build/tools/makesample samples/demo
        EXPECT_TRUE(fresh == ReadBytes(PyreTest::SampleDemoDirectory() / file))
            << "samples/demo/" << file << " differs from a fresh generation";
    }
    // Nothing is left half written.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST(SampleDemo, LoadsCompletelyWithThePlayersTypes)
{
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CInDirectory sampleDir(PyreTest::SampleDemoDirectory());
    PyreTest::CMessageCapture messages;
    Lumo::CDocument document;
    ASSERT_EQ(document.LoadDemo("demo.dem"), Lumo::ELoadResult::Complete);
    EXPECT_TRUE(messages.Messages().empty());
    const Lumo::CGroup* main = document.FindGroup("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_Length, PyreSample::kDemoLength);
    EXPECT_NE(document.FindGroup("QSX_scene"), nullptr);
    EXPECT_NE(document.FindMesh("twister"), nullptr);
    EXPECT_NE(document.FindRegisteredTexture("grown"), nullptr);
    EXPECT_NE(document.FindCurve("path"), nullptr);
    EXPECT_NE(document.FindOperateModifier("spin"), nullptr);
}

namespace
{

constexpr std::uint32_t kGrey = 0x969696;

// A point through world, view and projection to pixel coordinates of a
// w x h viewport (row 0 at the top).
bool ToPixel(const Vector& p, const Orka::Math::TMatrix& viewProjection, int w, int h, int& x,
             int& y)
{
    const Orka::Math::TVector4 c = Orka::Math::Transform({p.x, p.y, p.z, 1.0f}, viewProjection);
    if (c.w <= 0.0f)
        return false;
    x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * float(w));
    y = static_cast<int>((0.5f - c.y / c.w * 0.5f) * float(h));
    return true;
}

int CountNonGrey(const Orka::Pyre::Device::TImage& img, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, int(img.Height) - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, int(img.Width) - 1); ++x)
            count += (img.At(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF) != kGrey;
    return count;
}

} // namespace

TEST(SampleDemo, FramesShowTheSceneTheFlashAndTheTwistedMesh)
{
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CInDirectory sampleDir(PyreTest::SampleDemoDirectory());
    constexpr int w = 160, h = 120; // 4:3, so the grey area fills the frame
    PyreTest::CGlTestContext gl(w, h);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    PyreTest::CMessageCapture messages;
    PyreTest::CDebugCapture debug;
    Lumo::CLumo lumo;
    lumo.SetDevice(gl.Device());
    Orka::App::ShellDeviceCreated(lumo);
    Orka::App::ShellDeviceReset(lumo);
    ASSERT_NE(lumo.m_Document.FindMesh("twister"), nullptr) << "demo.dem did not load";

    // The first frame sets the demo's time origin.
    ASSERT_EQ(Orka::App::ShellFrameRender(lumo, *gl.Device(), 0.0), 0);

    // The imported scene: its floor and models cover much of the frame.
    ASSERT_EQ(Orka::App::ShellFrameRender(lumo, *gl.Device(), 5.0), 0);
    const Orka::Pyre::Device::TImage scene = gl.Device()->ReadPixels();
    EXPECT_GT(CountNonGrey(scene, 0, 0, w - 1, h - 1), w * h / 5);

    // The flash: the corners, where the mesh never reaches, are not grey.
    ASSERT_EQ(Orka::App::ShellFrameRender(lumo, *gl.Device(), 10.1), 0);
    const Orka::Pyre::Device::TImage flash = gl.Device()->ReadPixels();
    EXPECT_EQ(CountNonGrey(flash, 0, 0, 3, 3), 16);

    // The twisted mesh, through the camera of the second half: its vertices,
    // placed as the frame drew them, bound the pixels that are drawn.
    ASSERT_EQ(Orka::App::ShellFrameRender(lumo, *gl.Device(), 15.0), 0);
    const Orka::Pyre::Device::TImage img = gl.Device()->ReadPixels();
    const Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    ASSERT_NE(pyre, nullptr);
    EXPECT_TRUE(Orka::Math::NearlyEqual(
        pyre->GetView(), Orka::Math::MatrixLookAtLH({0.0f, 2.0f, PyreSample::kTwisterCameraZ},
                                                    {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})));
    Orka::Pyre::CMeshBuffer* mesh = lumo.m_Document.FindMesh("twister")->m_Result;
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->GetVertexCount(), 0u);
    const Orka::Math::TMatrix wvp = pyre->GetWorld() * pyre->GetView() * pyre->GetProjection();
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    ASSERT_TRUE(mesh->LockForRead());
    for (std::uint32_t i = 0; i < mesh->GetVertexCount(); ++i)
    {
        const float* v = mesh->GetVertex(i);
        int x = 0, y = 0;
        ASSERT_TRUE(ToPixel({v[0], v[1], v[2]}, wvp, w, h, x, y));
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    mesh->Unlock();
    SCOPED_TRACE(::testing::Message()
                 << "mesh bounds " << x0 << "," << y0 << " - " << x1 << "," << y1);
    // Well inside the frame, and of a fair size.
    ASSERT_GT(x0, 0);
    ASSERT_GT(y0, 0);
    ASSERT_LT(x1, w - 1);
    ASSERT_LT(y1, h - 1);
    ASSERT_GT((x1 - x0) * (y1 - y0), w * h / 20);
    const int inside = CountNonGrey(img, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    EXPECT_GT(inside, (x1 - x0 + 1) * (y1 - y0 + 1) / 4);
    EXPECT_EQ(CountNonGrey(img, 0, 0, w - 1, h - 1), inside);
    EXPECT_TRUE(messages.Messages().empty());
    lumo.SetDevice(nullptr);
}

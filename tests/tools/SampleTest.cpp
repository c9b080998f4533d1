// The bundled sample demo: a fresh generation gives exactly the committed
// files, the demo loads completely with the player's types, and frames played
// through the engine show the scene, the flash and the twisted mesh where the
// camera puts it, then the image sections with the imported model, the
// particle and maze sections.

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/editor/app/Lumo.h"
#include "orka/math/Matrix.h"
#include "orka/math/Transform.h"
#include "orka/objects/Archive.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/PyreResource.h"
#include "orka/shell/Shell.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/Projection.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"
#include "tools/sample/SampleDemo.h"
#include "tools/sample/SampleEffects.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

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
    EXPECT_NE(document.FindMesh("MODEL_crate_crate"), nullptr);
    EXPECT_NE(document.FindMesh("twister"), nullptr);
    EXPECT_NE(document.FindRegisteredTexture("grown"), nullptr);
    EXPECT_NE(document.FindCurve("path"), nullptr);
    EXPECT_NE(document.FindOperateModifier("spin"), nullptr);
}

TEST(SampleDemo, SavesByteForByteWhatItLoaded)
{
    // The committed sample, and a copy of it from before tempo and timed-key
    // curves existed: loading and saving gives the same bytes, so a demo that
    // uses no new feature is written exactly as before.
    const PyreApp::CStartupBuilders builders{};
    const fs::path before = PyreTest::SampleDemoDirectory().parent_path().parent_path() /
                            "tests/tools/data/sample-without-tempo.dem";
    const std::vector<std::string> files = {
        ReadBytes(before), ReadBytes(PyreTest::SampleDemoDirectory() / "demo.dem")};
    PyreTest::CInDirectory sampleDir(PyreTest::SampleDemoDirectory());
    for (const std::string& bytes : files)
    {
        ASSERT_FALSE(bytes.empty());
        PyreTest::CMessageCapture messages;
        Lumo::CDocument document;
        ASSERT_EQ(document.LoadDemo(bytes.data(), bytes.size()), Lumo::ELoadResult::Complete);
        std::string saved;
        Orka::Objects::CArchiveWriter out(saved);
        ASSERT_TRUE(document.WriteDemo(out));
        EXPECT_TRUE(saved == bytes);
    }
}

namespace
{

constexpr std::uint32_t kGrey = 0x969696;

int CountNonGrey(const Orka::Pyre::Device::TImage& img, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, int(img.Height) - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, int(img.Width) - 1); ++x)
            count += (img.At(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF) != kGrey;
    return count;
}

// Pixels of the crate's teal (green and blue well above red).
int CountTeal(const Orka::Pyre::Device::TImage& img, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const std::uint32_t c = img.At(std::uint32_t(x), std::uint32_t(y));
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            count += g > r + 60 && b > r + 60;
        }
    return count;
}

} // namespace

namespace
{

// The sample played by the editor as the player does, in its own directory.
class SamplePlayback : public ::testing::Test
{
protected:
    static constexpr int w = 160, h = 120; // 4:3, so the grey area fills the frame

    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        lumo.SetDevice(gl.Device());
        Orka::Shell::ShellDeviceCreated(lumo);
        Orka::Shell::ShellDeviceReset(lumo);
        ASSERT_NE(lumo.m_Document.FindMesh("twister"), nullptr) << "demo.dem did not load";
        // The first frame sets the demo's time origin.
        ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 0.0), 0);
    }
    void TearDown() override
    {
        lumo.SetDevice(nullptr);
        // The engine's textures outlive the document and this GL context:
        // let them drop their device objects, so that the next case loads
        // them on its own context instead of drawing with stale ones.
        Orka::Pyre::LoseAllResources();
        Orka::Pyre::DestroyAllResources();
    }

    // The frame at demo time t.
    Orka::Pyre::Device::TImage FrameAt(double t)
    {
        EXPECT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), t), 0);
        return gl.Device()->ReadPixels();
    }

    const PyreApp::CStartupBuilders builders{};
    PyreTest::CInDirectory sampleDir{PyreTest::SampleDemoDirectory()};
    PyreTest::CGlTestContext gl{w, h};
    PyreTest::CMessageCapture messages;
    PyreTest::CDebugCapture debug;
    Lumo::CLumo lumo;
};

} // namespace

TEST_F(SamplePlayback, FramesShowTheSceneTheFlashAndTheTwistedMesh)
{
    // The imported scene: its floor and models cover much of the frame.
    ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 5.0), 0);
    const Orka::Pyre::Device::TImage scene = gl.Device()->ReadPixels();
    EXPECT_GT(CountNonGrey(scene, 0, 0, w - 1, h - 1), w * h / 5);

    // The flash: the corners, where the mesh never reaches, are not grey.
    ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 10.1), 0);
    const Orka::Pyre::Device::TImage flash = gl.Device()->ReadPixels();
    EXPECT_EQ(CountNonGrey(flash, 0, 0, 3, 3), 16);

    // The twisted mesh, through the camera of the second half: its vertices,
    // placed as the frame drew them, bound the pixels that are drawn.
    ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 15.0), 0);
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
        ASSERT_TRUE(PyreTest::ToPixel({v[0], v[1], v[2]}, wvp, w, h, x, y));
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
}

TEST_F(SamplePlayback, FramesShowTheImageParticleAndMazeSections)
{
    using namespace PyreSample;
    // The skyline covers the frame; the title, half faded in, differs from
    // the skyline alone in the title's rectangle.
    const auto title = FrameAt(kTitleStart + 1.0);
    EXPECT_EQ(CountNonGrey(title, 0, 0, w - 1, h - 1), w * h);
    const auto skyline = FrameAt(kParallaxStart + 1.0);
    EXPECT_EQ(CountNonGrey(skyline, 0, 0, w - 1, h - 1), w * h);
    EXPECT_NE(title.At(w / 2, h / 2), skyline.At(w / 2, h / 2));
    // The crate imported from glTF turns in front of the skyline, drawn with
    // its teal image, which neither the skyline nor the title has.
    EXPECT_GT(CountTeal(skyline, w / 4, h / 4, 3 * w / 4, 3 * h / 4), w * h / 8);
    EXPECT_EQ(CountTeal(title, 0, 0, w - 1, h - 1), 0);
    // The flicker's rectangle always covers the middle.
    EXPECT_EQ(CountNonGrey(FrameAt(kFlickerStart + 1.0), w / 4, h / 4, 3 * w / 4, 3 * h / 4),
              (w / 2 + 1) * (h / 2 + 1));
    // The tiled transition: the same picture in every quarter.
    const auto tiles = FrameAt(kTilesStart + 1.0);
    for (std::uint32_t y = 0; y < h / 2; y += 7)
        for (std::uint32_t x = 0; x < w / 2; x += 7)
            ASSERT_EQ(tiles.At(x, y), tiles.At(x + w / 2, y + h / 2)) << x << "," << y;
    // Particles and the maze draw in the middle and leave the corners grey.
    for (double t : {kParticlesStart + 2.0, kMazeStart + 2.0})
    {
        SCOPED_TRACE(t);
        const auto frame = FrameAt(t);
        EXPECT_GT(CountNonGrey(frame, 0, 0, w - 1, h - 1), w * h / 20);
        EXPECT_EQ(CountNonGrey(frame, 0, 0, 3, 3), 0);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

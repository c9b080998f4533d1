// Meshes, the vertex store and engine textures on a real device, and the
// texture map's sharing by file name.

#include "orka/math/Transform.h"
#include "orka/output/FrameWriter.h"
#include "orka/patterns/Builder.h"
#include "orka/pyre/Mesh.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/TextureMap.h"
#include "tests/support/GlTestContext.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;

namespace
{

int Red(Color c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
int Green(Color c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}

class MeshRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = std::make_unique<CPyre>();
        pyre->SetDevice(gl.Device());
        pyre->OnRestoreDevice();
        Dev().Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f);
        pyre->SetSceneTexture(nullptr);
    }
    void TearDown() override { pyre.reset(); }
    IDevice& Dev() { return *gl.Device(); }

    // A triangle around the centre of the screen in clip space (identity
    // matrices), facing the camera, at depth 0.5.
    static constexpr TMeshVertex kTriangle[3] = {
        {-0.6f, -0.6f, 0.5f, 0, 0, -1, 0, 0},
        {0.0f, 0.6f, 0.5f, 0, 0, -1, 0, 0},
        {0.6f, -0.6f, 0.5f, 0, 0, -1, 0, 0},
    };

    PyreTest::CGlTestContext gl{64, 48};
    std::unique_ptr<CPyre> pyre;
};

} // namespace

TEST_F(MeshRender, MeshDrawsThroughTheFixedPipeline)
{
    const std::uint16_t indices[3] = {0, 1, 2};
    CMesh mesh(3, indices, 3, kTriangle);
    EXPECT_TRUE(mesh.IsCreated());
    Dev().SetRenderState(ERenderState::CullMode, static_cast<std::uint32_t>(ECull::None));
    mesh.Draw();
    const TImage img = Dev().ReadPixels();
    // Untextured mesh vertices are white with lighting off.
    EXPECT_EQ(img.At(32, 24), 0xFFFFFFFFu);
    EXPECT_EQ(img.At(1, 1), 0xFF000000u);

    // After device destruction the buffers are gone and drawing is skipped.
    mesh.OnDestroyDevice();
    Dev().Clear(kClearTarget, 0xFF000000, 1.0f);
    mesh.Draw();
    EXPECT_EQ(Dev().ReadPixels().At(32, 24), 0xFF000000u);
}

TEST_F(MeshRender, MeshBufferDrawsThroughTheSpecularShader)
{
    const std::string path =
        PyreTest::CGlTestContext::SourceDir() + "/samples/demo/BasicShaders.fx";
    ShaderEffectPtr effect = Dev().CreateEffectFromFile(path);
    ASSERT_NE(effect, nullptr) << path;
    pyre->SetShader(effect.get(), "Specular");
    // Light falls in at an angle so the specular highlight stays small.
    TCameraRecord camera;
    camera.view = Orka::Math::MatrixIdentity();
    camera.eye = {0.0f, 0.0f, -10.0f};
    camera.direction = {0.0f, 0.6f, 0.8f};
    pyre->SetView(camera);
    pyre->SetSceneTexture(nullptr); // "txScene" unbound: white

    CMeshBuffer buffer;
    buffer.Resize(3);
    ASSERT_EQ(buffer.GetVertexCount(), 3u);
    ASSERT_TRUE(buffer.LockForWrite());
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        const TMeshVertex& v = kTriangle[i];
        buffer.SetVertex(i, v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
    }
    ASSERT_TRUE(buffer.Unlock());
    buffer.Draw(0.0, true);
    pyre->SetShader(nullptr, "");

    const Color centre = Dev().ReadPixels().At(32, 24);
    // Diffuse red (1, 0, 0) at n.l = 0.8 plus ambient 0.1: clearly red.
    EXPECT_GT(Red(centre), 200) << std::hex << centre;
    EXPECT_LT(Green(centre), 70) << std::hex << centre;
    EXPECT_EQ(Dev().GetRenderState(ERenderState::CullMode),
              static_cast<std::uint32_t>(ECull::None));
}

TEST_F(MeshRender, MeshBufferCountsAndFrames)
{
    CMeshBuffer buffer;
    EXPECT_FALSE(buffer.LockForWrite()); // no buffer yet
    buffer.Resize(4);
    ASSERT_TRUE(buffer.LockForWrite());
    buffer.SetVertex(3, 1, 2, 3, 4, 5, 6, 7, 8);
    ASSERT_TRUE(buffer.Unlock());
    const VertexBufferPtr before = buffer.GetVertexBuffer();
    buffer.Resize(4); // same count: same buffer, same content
    EXPECT_EQ(buffer.GetVertexBuffer(), before);
    ASSERT_TRUE(buffer.LockForRead());
    const float* v = buffer.GetVertex(3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[7], 8.0f);
    EXPECT_EQ(buffer.GetVertex(4), nullptr);
    buffer.Unlock();

    // Frame selection: 30 per second, wrapping around the frame count.
    EXPECT_EQ(SelectFrame(1.0, 10), 0u);
    EXPECT_EQ(SelectFrame(0.5, 10), 5u);
    EXPECT_EQ(SelectFrame(0.0, 3), 0u);
    EXPECT_EQ(SelectFrame(-1.0, 3), 0u);

    // Drawing with frames sets the world matrix unless told to keep it.
    for (int i = 0; i < 10; ++i)
        buffer.GetFrames().push_back(Orka::Math::MatrixTranslation(float(i), 0, 0));
    pyre->SetWorldTranslation({0, 0, 0});
    buffer.Draw(0.5, true);
    EXPECT_EQ(pyre->GetWorld()._41, 0.0f);
    buffer.Draw(0.5, false);
    EXPECT_EQ(pyre->GetWorld()._41, 5.0f);
    // 4 vertices draw one triangle; the world matrix stays set afterwards.
    EXPECT_EQ(buffer.GetVertexCount() / 3, 1u);
    EXPECT_EQ(GetEmptyMeshBuffer().GetVertexCount(), 0u);
    EXPECT_TRUE(GetEmptyMeshBuffer().GetFrames().empty());
}

TEST(TextureMap, SharesTexturesByExactFileName)
{
    CTexture* a = LoadTextureByName("image.jpg");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadTextureByName("image.jpg"), a);
    EXPECT_EQ(a->GetFileName(), "image.jpg");
    CTexture* upper = LoadTextureByName("IMAGE.jpg");
    EXPECT_NE(upper, a);
    EXPECT_EQ(FindTexture("image.jpg"), a);

    // Destroying a texture takes its name out of the map.
    const std::size_t size = GetTextureMapSize();
    delete a;
    EXPECT_EQ(GetTextureMapSize(), size - 1);
    EXPECT_EQ(FindTexture("image.jpg"), nullptr);
    CTexture* again = LoadTextureByName("image.jpg");
    EXPECT_NE(again, nullptr);
    delete again;
    delete upper;

    // A texture renamed after it was entered still leaves the map when destroyed.
    CTexture* renamed = LoadTextureByName("renamed.png");
    renamed->SetFileName("other.png");
    delete renamed;
    EXPECT_EQ(FindTexture("renamed.png"), nullptr);
}

TEST(TextureMap, VideoExtensionsAreExactAndOnlyTheLastCounts)
{
    struct Case
    {
        const char* name;
        bool video;
    };
    const Case cases[] = {{"clip.avi", true},     {"clip.AVI", false}, {"a.tar.mpg", true},
                          {"noextension", false}, {"x.mpeg", true},    {"x.mkv", true},
                          {"x.asf", true},        {"x.wmf", true},     {"x.mpg.png", false},
                          {"x.mp4", true},        {"x.webm", true},    {"x.mov", true},
                          {"x.MP4", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsVideoFileName(c.name), c.video) << c.name;

    // Video names are made by the video builder once one is set.
    class CFakeVideo : public CTexture
    {
    public:
        ORKA_REGISTERED_NAME("Test::CFakeVideo");
    };
    Orka::Patterns::CBuilder<CTexture, CFakeVideo> videoBuilder;
    SetVideoTextureBuilder(&videoBuilder);
    std::unique_ptr<CTexture> video(LoadTextureByName("movie.avi"));
    std::unique_ptr<CTexture> still(LoadTextureByName("movie.AVI"));
    SetVideoTextureBuilder(nullptr);
    EXPECT_NE(dynamic_cast<CFakeVideo*>(video.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CFakeVideo*>(still.get()), nullptr);
}

TEST_F(MeshRender, TextureLoadsOnRestoreAndDrawsThroughTheSceneTexture)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("pyre-tex-" + std::to_string(::getpid()) + ".png");
    const unsigned char red[2 * 2 * 3] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    ASSERT_TRUE(Orka::Output::WritePng(file, 2, 2, 3, red));

    CTexture* texture = pyre->LoadTexture(file.string());
    EXPECT_EQ(texture->GetDeviceTexture(), nullptr); // nothing loaded yet
    texture->OnRestoreDevice();
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    pyre->SetSceneTexture(texture);
    pyre->DrawQuad({0, 1, 0, 1}, 0xFFFFFFFF);
    EXPECT_EQ(Dev().ReadPixels().At(32, 24), 0xFFFF0000u);

    // A reset releases and reloads it.
    texture->OnLostDevice();
    EXPECT_EQ(texture->GetDeviceTexture(), nullptr);
    RestoreAllResources();
    EXPECT_NE(texture->GetDeviceTexture(), nullptr);
    delete texture;
    std::filesystem::remove(file);

    // A missing file leaves no device texture and the default extents.
    CTexture* missing = pyre->LoadTexture("does-not-exist.png");
    missing->SetExtents(0.5f, 0.5f, 0.5f);
    missing->OnRestoreDevice();
    EXPECT_EQ(missing->GetDeviceTexture(), nullptr);
    EXPECT_EQ(missing->GetUExtent(), 1.0f);
    EXPECT_EQ(missing->GetVExtent(), 1.0f);
    EXPECT_EQ(missing->GetVOffset(), 0.0f);
    delete missing;
}

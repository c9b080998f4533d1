// Mesh copies drawn in one call give the pixels of the same copies drawn one
// by one (set the world, draw the mesh): for any set of copies, with or
// without the depth test, and for the particle helix and the maze, whose
// reference is their former cell-by-cell and copy-by-copy drawing.

#include "lumo/document/LumoMesh.h"
#include "lumo/effects/EffectMaze.h"
#include "lumo/effects/EffectParticle.h"
#include "lumo/effects/ScreenDrawing.h"
#include "orka/math/Transform.h"
#include "tests/effects/EffectFixture.h"
#include "tests/support/TestMeshes.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Lumo;
using namespace Orka::Math;
using namespace Orka::Pyre::Device;

namespace
{

class CopiesInOneCall : public PyreTest::CEffectFixture
{
protected:
    CLumoMesh* BoxMesh(const std::string& name, float size)
    {
        CLumoMesh* mesh = doc->CreateMesh(name);
        mesh->AddModifier(std::make_unique<PyreTest::CBoxModifier>(size));
        return mesh;
    }

    // A document texture of 2 x 2 different texels, so that which copy
    // covers a pixel shows.
    void CheckerTexture(const std::string& name)
    {
        auto image = std::make_unique<Orka::Pyre::CTexture>();
        PyreTest::FillTexture(*image, 2, {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00});
        doc->CreateTexture(name)->AddModifier(
            std::make_unique<PyreTest::CFixedTextureModifier>(image.get()));
        images.push_back(std::move(image));
    }

    void LookAt(const TVector3<float>& eye, const TVector3<float>& at)
    {
        Orka::Pyre::TCameraRecord camera;
        camera.view = MatrixLookAtLH(eye, at, {0.0f, 1.0f, 0.0f});
        pyre->SetView(camera);
        pyre->SetProjection(MatrixPerspectiveFovLH(0.78539819f, 4.0f / 3.0f, 0.5f, 100.0f));
    }

    // Depth test and writes on or off, blending off.
    void DepthStates(bool depth)
    {
        Dev().SetRenderState(ERenderState::ZEnable, depth ? 1 : 0);
        Dev().SetRenderState(ERenderState::ZWriteEnable, depth ? 1 : 0);
        Dev().SetRenderState(ERenderState::AlphaBlendEnable, 0);
    }

    std::vector<std::unique_ptr<Orka::Pyre::CTexture>> images;
};

// Overlapping, turned copies: without the depth test the later copy covers
// the earlier, so the order shows too.
TEST_F(CopiesInOneCall, OneCallDrawsTheCopiesOfOneByOne)
{
    CLumoMesh* box = BoxMesh("box", 1.0f);
    CheckerTexture("checker");
    LookAt({0.5f, 2.0f, -4.0f}, {0.0f, 0.0f, 0.0f});
    std::vector<TMatrix> worlds;
    for (int i = 0; i < 12; ++i)
        worlds.push_back(MatrixRotationY(0.4f * float(i)) *
                         MatrixTranslation(0.15f * float(i - 6), 0.1f * float(i % 3), 0.2f));
    for (bool depth : {true, false})
    {
        SCOPED_TRACE(depth ? "depth test" : "no depth test");
        DepthStates(depth);
        BindSceneTexture("checker");
        Clear(0xFF000000);
        for (const TMatrix& world : worlds)
        {
            pyre->SetWorld(world);
            box->Draw(0.0, true);
        }
        const TImage oneByOne = Dev().ReadPixels();

        pyre->SetWorld(MatrixIdentity());
        Clear(0xFF000000);
        box->DrawCopies(worlds);
        EXPECT_EQ(Dev().ReadPixels().Rgba, oneByOne.Rgba);
        EXPECT_EQ(pyre->GetWorld(), worlds.back());
    }
}

// A shader reads the world from its own parameters: the copies go one by one.
TEST_F(CopiesInOneCall, ShaderCopiesDrawTheirFormerPixels)
{
    const char* const kShader = R"(common
<<<
uniform mat4 matWorldViewProj;
>>>
vertex VS
<<<
in vec3 inPosition;
in vec2 inTexCoord;
out vec2 uv;
void main() { uv = inTexCoord; gl_Position = vec4(inPosition, 1.0) * matWorldViewProj; }
>>>
fragment FS
<<<
in vec2 uv;
out vec4 outColor;
void main() { outColor = vec4(uv, 0.5, 1.0); }
>>>
technique T { pass P { VertexShader = VS; FragmentShader = FS; } }
)";
    std::string error;
    ShaderEffectPtr shader = Dev().CreateEffectFromText(kShader, "copies.fx", &error);
    ASSERT_NE(shader, nullptr) << error;
    CLumoMesh* box = BoxMesh("box", 1.0f);
    LookAt({0.5f, 2.0f, -4.0f}, {0.0f, 0.0f, 0.0f});
    std::vector<TMatrix> worlds;
    for (int i = 0; i < 6; ++i)
        worlds.push_back(MatrixRotationY(0.7f * float(i)) *
                         MatrixTranslation(0.2f * float(i - 3), 0.0f, 0.1f * float(i)));
    pyre->SetShader(shader.get(), "T");
    DepthStates(false);
    Clear(0xFF000000);
    for (const TMatrix& world : worlds)
    {
        pyre->SetWorld(world);
        box->Draw(0.0, true);
    }
    const TImage oneByOne = Dev().ReadPixels();
    int drawn = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            drawn += (oneByOne.At(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(drawn, int(kWidth * kHeight / 10));
    Clear(0xFF000000);
    box->DrawCopies(worlds);
    EXPECT_EQ(Dev().ReadPixels().Rgba, oneByOne.Rgba);
    pyre->SetShader(nullptr, "");
}

TEST_F(CopiesInOneCall, ParticleHelixDrawsItsFormerPixels)
{
    CLumoMesh* box = BoxMesh("spark", 0.3f);
    while (CEffectParticle::GetParticleTable().size() < 200)
        CEffectParticle();
    auto* particles = Effect<CEffectParticle>("Lumo::CEffectParticle", "sparks");
    ASSERT_NE(particles, nullptr);
    particles->SetValue("type", 1);
    particles->SetValue<std::string>("mesh_id", "spark");
    LookAt({0.0f, 1.5f, -6.0f}, {0.0f, 0.0f, 0.0f});
    DepthStates(true);
    BindSceneTexture("null");

    for (double t : {0.0, 1.3, 7.9})
    {
        SCOPED_TRACE(t);
        Clear(0xFF000000);
        particles->Run(t);
        const TImage frame = Dev().ReadPixels();
        ASSERT_EQ(particles->m_Copies, 200u);

        // The former drawing: copy i at its table position, turned by its angle.
        Clear(0xFF000000);
        const auto& table = CEffectParticle::GetParticleTable();
        for (std::size_t i = 0; i < particles->m_Copies; ++i)
        {
            const float a = float(i) * (1.0f / 200.0f) * 5.0f * 3.14f;
            pyre->SetWorld(MatrixRotationY(-a) *
                           MatrixTranslation(table[i].x, table[i].y, table[i].z) *
                           MatrixRotationY(-float(t)));
            box->Draw(0.0, true);
        }
        EXPECT_EQ(frame.Rgba, Dev().ReadPixels().Rgba);
    }
}

// The former drawing of the maze: cell by cell, row by row, the texture bound
// and the world set before each copy.
void DrawMazeCellByCell(double t, CLumoMesh& floor, CLumoMesh& wall, Orka::Pyre::CPyre& pyre)
{
    const TMatrix turn = MatrixRotationY(float(t));
    const CEffectMaze::TGrid& grid = CEffectMaze::GetGrid();
    for (int r = 0; r < CEffectMaze::kSize; ++r)
        for (int c = 0; c < CEffectMaze::kSize; ++c)
        {
            const std::int32_t cell = grid[std::size_t(r * CEffectMaze::kSize + c)];
            const float x = float(r - 10);
            if (cell == CEffectMaze::kFloor)
            {
                BindSceneTexture("blue");
                pyre.SetWorld(MatrixTranslation(x, -1.0f, float(c) - 10.0f) * turn);
                floor.Draw(t, true);
            }
            else if (cell == CEffectMaze::kWall)
            {
                BindSceneTexture("checker");
                pyre.SetWorld(MatrixTranslation(x, 0.0f, float(c - 10.2)) * turn);
                wall.Draw(t, true);
            }
        }
}

// With the depth test the maze draws its floors and walls in two calls;
// without it, or with blending, cell by cell: the same pixels either way.
TEST_F(CopiesInOneCall, MazeDrawsItsFormerPixels)
{
    CLumoMesh* floor = BoxMesh("floor", 0.95f);
    CLumoMesh* wall = BoxMesh("wall", 1.0f);
    auto image = std::make_unique<Orka::Pyre::CTexture>();
    PyreTest::FillTexture(*image, 1, {0x0000FF});
    doc->CreateTexture("blue")->AddModifier(
        std::make_unique<PyreTest::CFixedTextureModifier>(image.get()));
    CheckerTexture("checker");
    auto* maze = Effect<CEffectMaze>("Lumo::CEffectMaze", "maze");
    ASSERT_NE(maze, nullptr);
    maze->SetValue<std::string>("meshID", "floor");
    maze->SetValue<std::string>("meshID2", "wall");
    maze->SetValue<std::string>("textureID1", "blue");
    maze->SetValue<std::string>("textureID2", "checker");
    LookAt({0.0f, 14.0f, -13.0f}, {0.0f, -1.0f, 0.0f});

    struct
    {
        const char* name;
        bool depth;
        bool blend;
    } const cases[] = {
        {"depth test", true, false}, {"no depth test", false, false}, {"blending", true, true}};
    std::srand(5);
    double t = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        t += 0.7;
        DepthStates(c.depth);
        if (c.blend)
        {
            Dev().SetRenderState(ERenderState::AlphaBlendEnable, 1);
            Dev().SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::One));
            Dev().SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::One));
        }
        Clear(0xFF202020);
        maze->Run(t);
        const TImage frame = Dev().ReadPixels();
        const Orka::Pyre::CTexture* last = pyre->GetSceneTexture();
        const TMatrix lastWorld = pyre->GetWorld();

        Clear(0xFF202020);
        DrawMazeCellByCell(t, *floor, *wall, *pyre);
        EXPECT_EQ(frame.Rgba, Dev().ReadPixels().Rgba);
        // The engine ends with the last cell's texture and world, as before.
        EXPECT_EQ(last, pyre->GetSceneTexture());
        EXPECT_EQ(lastWorld, pyre->GetWorld());
    }
}

} // namespace

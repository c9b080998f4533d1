// The particle helix and the maze: the shared particle table and how it
// limits the copies, copy positions for a small helix and the copies seen on
// screen, the maze's generated layouts and regeneration times, and its cells
// drawn as mesh copies with their textures.

#include "lumo/document/LumoMesh.h"
#include "lumo/document/Texture.h"
#include "lumo/effects/EffectMaze.h"
#include "lumo/effects/EffectParticle.h"
#include "orka/math/Transform.h"
#include "tests/effects/EffectFixture.h"
#include "tests/support/Projection.h"
#include "tests/support/TestMeshes.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

using namespace Lumo;
using namespace Orka::Math;
using namespace Orka::Pyre::Device;
using Vector = TVector3<float>;

namespace
{

class MeshCopies : public PyreTest::CEffectFixture
{
protected:
    // A document mesh made of one box of edge `size`.
    PyreTest::CBoxModifier* BoxMesh(const std::string& name, float size)
    {
        doc->CreateMesh(name);
        return static_cast<PyreTest::CBoxModifier*>(
            doc->FindMesh(name)->AddModifier(std::make_unique<PyreTest::CBoxModifier>(size)));
    }

    // A document texture of one colour that counts how often it is asked for.
    PyreTest::CFixedTextureModifier* SolidTexture(const std::string& name, std::uint32_t rgb)
    {
        auto image = std::make_unique<Orka::Pyre::CTexture>();
        PyreTest::FillTexture(*image, 1, {rgb});
        auto* modifier =
            static_cast<PyreTest::CFixedTextureModifier*>(doc->CreateTexture(name)->AddModifier(
                std::make_unique<PyreTest::CFixedTextureModifier>(image.get())));
        images.push_back(std::move(image));
        return modifier;
    }

    void LookAt(const Vector& eye, const Vector& at, const Vector& up)
    {
        Orka::Pyre::TCameraRecord camera;
        camera.view = MatrixLookAtLH(eye, at, up);
        pyre->SetView(camera);
        pyre->SetProjection(MatrixPerspectiveFovLH(0.78539819f, 4.0f / 3.0f, 0.5f, 100.0f));
    }

    // The frame's pixel where a world point lands (black when off screen).
    Color PixelAt(const TImage& frame, const Vector& p)
    {
        int x = 0, y = 0;
        if (!PyreTest::ToPixel(p, pyre->GetView() * pyre->GetProjection(), int(kWidth),
                               int(kHeight), x, y) ||
            !PyreTest::InViewport(x, y, int(kWidth), int(kHeight)))
            return 0;
        return frame.At(std::uint32_t(x), std::uint32_t(y));
    }

    std::vector<std::unique_ptr<Orka::Pyre::CTexture>> images;
};

} // namespace

TEST_F(MeshCopies, ParticleTableGrowsWithEveryParticleEffect)
{
    const std::size_t before = CEffectParticle::GetParticleTable().size();
    std::srand(11);
    CEffectParticle particles;
    std::srand(11);
    std::size_t expected = 0;
    for (int cell = 0; cell < 200; ++cell)
        expected += std::rand() % 20 != 0;
    EXPECT_EQ(CEffectParticle::GetParticleTable().size() - before, expected);
    EXPECT_GT(expected, 150u);
}

TEST_F(MeshCopies, SmallHelixPlacesFourCopiesThroughTheMeshDrawing)
{
    PyreTest::CBoxModifier* box = BoxMesh("dot", 0.5f);
    auto* particles = Effect<CEffectParticle>("Lumo::CEffectParticle", "helix");
    ASSERT_NE(particles, nullptr);
    particles->SetValue<std::string>("mesh_id", "dot");
    particles->SetValue("type", 1);
    particles->SetValue("particles", 4);
    particles->SetValue("laps", 2.0f);
    particles->SetValue("size", 4.0f);

    LookAt({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    Clear(0xFF000000);
    particles->Run(0.0);
    ASSERT_EQ(particles->m_Copies, 4u);
    EXPECT_EQ(box->m_Computations, 1); // the mesh's chain runs once per frame

    // At t = 0 the x radius is the base radius and the z radius 1.1 times it.
    const float heights[] = {-2.0f, -1.0f, 0.0f, 1.0f};
    const float angles[] = {0.0f, 1.57f, 3.14f, 4.71f};
    const auto& table = CEffectParticle::GetParticleTable();
    const TImage frame = Dev().ReadPixels();
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(table[i].x, std::sin(angles[i]), 1e-5f);
        EXPECT_NEAR(table[i].y, heights[i], 1e-5f);
        EXPECT_NEAR(table[i].z, 1.1f * std::cos(angles[i]), 1e-5f);
        EXPECT_TRUE(PyreTest::ColorNear(PixelAt(frame, table[i]), 0xFFFFFFFF, 2))
            << std::hex << PixelAt(frame, table[i]);
    }
    EXPECT_EQ(PixelAt(frame, {0.0f, -1.0f, 0.0f}) & 0xFFFFFF, 0u); // between the copies
    EXPECT_TRUE(
        NearlyEqual(pyre->GetWorld(), MatrixRotationY(-4.71f) *
                                          MatrixTranslation(table[3].x, table[3].y, table[3].z)));

    // A quarter breathing period later the radii swap, and the helix has
    // turned by -t about the vertical axis (the world matrix, not the table).
    const float t = 1.5707964f;
    particles->Run(t);
    EXPECT_NEAR(table[1].x, 1.1f * std::sin(1.57f), 1e-5f);
    EXPECT_NEAR(table[2].z, std::cos(3.14f), 1e-5f);
    EXPECT_TRUE(
        NearlyEqual(pyre->GetWorld(), MatrixRotationY(-4.71f) *
                                          MatrixTranslation(table[3].x, table[3].y, table[3].z) *
                                          MatrixRotationY(-t)));
}

TEST_F(MeshCopies, ParticleCopiesAreLimitedByTheTableAndSomeSettingsDrawNone)
{
    BoxMesh("dot", 0.5f);
    auto* particles = Effect<CEffectParticle>("Lumo::CEffectParticle", "helix");
    particles->SetValue<std::string>("mesh_id", "dot");
    particles->SetValue("type", 1);
    const int tableSize = int(CEffectParticle::GetParticleTable().size());
    particles->SetValue("particles", tableSize + 100);
    particles->Run(0.5);
    EXPECT_EQ(particles->m_Copies, std::size_t(tableSize));

    struct Case
    {
        int type, count;
        const char* mesh;
    };
    for (const Case& c :
         {Case{2, 10, "dot"}, Case{1, 0, "dot"}, Case{0, -5, "dot"}, Case{1, 10, "nothing"}})
    {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.count << " " << c.mesh);
        particles->SetValue("type", c.type);
        particles->SetValue("particles", c.count);
        particles->SetValue<std::string>("mesh_id", c.mesh);
        LookAt({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        Clear(0xFF000000);
        particles->Run(0.0);
        EXPECT_EQ(particles->m_Copies, 0u);
        const TImage frame = Dev().ReadPixels();
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(frame.At(x, y) & 0xFFFFFF, 0u);
    }
}

TEST(MazeLayout, BordersOneEntranceOneExitAndTheWallCount)
{
    constexpr int n = CEffectMaze::kSize;
    std::srand(5);
    std::set<int> wallCounts;
    for (int layout = 0; layout < 300; ++layout)
    {
        SCOPED_TRACE(layout);
        CEffectMaze::Generate();
        const CEffectMaze::TGrid& grid = CEffectMaze::GetGrid();
        auto cell = [&](int r, int c) { return grid[std::size_t(r * n + c)]; };
        int entrances = 0, exits = 0, walls = 0, borderWalls = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
            {
                const bool border = r == 0 || r == n - 1 || c == 0 || c == n - 1;
                entrances += cell(r, c) == CEffectMaze::kEntrance;
                exits += cell(r, c) == CEffectMaze::kExit;
                walls += cell(r, c) == CEffectMaze::kWall;
                borderWalls += border && cell(r, c) == CEffectMaze::kWall;
                ASSERT_TRUE(cell(r, c) >= CEffectMaze::kExit &&
                            cell(r, c) <= CEffectMaze::kEntrance);
            }
        ASSERT_EQ(entrances, 1);
        ASSERT_EQ(exits, 1);
        int entranceRow = -1, exitRow = -1;
        for (int r = 0; r < n; ++r)
        {
            entranceRow = cell(r, 0) == CEffectMaze::kEntrance ? r : entranceRow;
            exitRow = cell(r, n - 1) == CEffectMaze::kExit ? r : exitRow;
        }
        ASSERT_NE(entranceRow, -1); // in the left border column
        ASSERT_NE(exitRow, -1);     // in the right border column
        ASSERT_EQ(borderWalls, 74);
        ASSERT_GE(walls, 74);
        ASSERT_LE(walls, 174);
        wallCounts.insert(walls);
    }
    EXPECT_GT(wallCounts.size(), 10u); // the layouts differ
}

TEST(MazeLayout, RegeneratesEveryThirteenthFrameAndWhenTimeGoesBack)
{
    PyreTest::CDebugCapture quiet;
    CEffectMaze maze; // no document: Run regenerates and draws nothing
    maze.Run(-1.0);   // far back from whatever ran before: a new layout at once
    ASSERT_EQ(CEffectMaze::GetLastGeneration(), -1.0);

    // 60 frames per second; 0.2 s are 12 frames, so the 13th is the first after.
    std::vector<int> frames;
    for (int frame = 0; frame <= 60; ++frame)
    {
        const CEffectMaze::TGrid before = CEffectMaze::GetGrid();
        maze.Run(frame / 60.0);
        if (CEffectMaze::GetLastGeneration() == frame / 60.0)
        {
            frames.push_back(frame);
            EXPECT_NE(CEffectMaze::GetGrid(), before);
        }
        else
            EXPECT_EQ(CEffectMaze::GetGrid(), before);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 13, 26, 39, 52}));

    // Back by 0.15 s is kept; back by more than 0.201 s starts a new layout.
    maze.Run(2.0);
    ASSERT_EQ(CEffectMaze::GetLastGeneration(), 2.0);
    maze.Run(1.85);
    EXPECT_EQ(CEffectMaze::GetLastGeneration(), 2.0);
    maze.Run(1.79);
    EXPECT_EQ(CEffectMaze::GetLastGeneration(), 1.79);
}

TEST_F(MeshCopies, MazeDrawsAMeshCopyPerFloorAndWallCell)
{
    BoxMesh("floor", 1.0f);
    BoxMesh("wall", 1.0f);
    PyreTest::CFixedTextureModifier* floorTexture = SolidTexture("blue", 0x0000FF);
    PyreTest::CFixedTextureModifier* wallTexture = SolidTexture("red", 0xFF0000);
    auto* maze = Effect<CEffectMaze>("Lumo::CEffectMaze", "maze");
    ASSERT_NE(maze, nullptr);
    maze->SetValue<std::string>("meshID", "floor");
    maze->SetValue<std::string>("meshID2", "wall");
    maze->SetValue<std::string>("textureID1", "blue");
    maze->SetValue<std::string>("textureID2", "red");

    // Looking down on the middle of the maze; at t = 0 it has not turned.
    LookAt({0.0f, 8.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    maze->Run(-1.0);
    floorTexture->m_Applications = wallTexture->m_Applications = 0;
    Clear(0xFF000000);
    maze->Run(0.0);
    ASSERT_EQ(CEffectMaze::GetLastGeneration(), 0.0);
    const CEffectMaze::TGrid& grid = CEffectMaze::GetGrid();
    int floors = 0, walls = 0;
    for (std::int32_t cell : grid)
    {
        floors += cell == CEffectMaze::kFloor;
        walls += cell == CEffectMaze::kWall;
    }
    // The texture chain runs once per cell drawn with it.
    EXPECT_EQ(floorTexture->m_Applications, floors);
    EXPECT_EQ(wallTexture->m_Applications, walls);

    const TImage frame = Dev().ReadPixels();
    int checked = 0;
    for (int r = 8; r <= 12; ++r)
        for (int c = 8; c <= 12; ++c)
        {
            const std::int32_t cell = grid[std::size_t(r * CEffectMaze::kSize + c)];
            SCOPED_TRACE(::testing::Message() << "cell " << r << "," << c << " = " << cell);
            if (cell == CEffectMaze::kFloor)
                EXPECT_TRUE(PyreTest::ColorNear(
                    PixelAt(frame, {float(r - 10), -0.5f, float(c - 10)}), 0xFF0000FF, 8));
            else
                EXPECT_TRUE(PyreTest::ColorNear(
                    PixelAt(frame, {float(r - 10), 0.5f, float(c - 10.2)}), 0xFFFF0000, 8));
            ++checked;
        }
    EXPECT_EQ(checked, 25);

    // Without the wall mesh nothing at all is drawn.
    maze->SetValue<std::string>("meshID2", "none");
    maze->Run(0.1);
    EXPECT_EQ(floorTexture->m_Applications, floors);
}

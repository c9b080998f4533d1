#include "lumo/effects/EffectMaze.h"

#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/effects/ScreenDrawing.h"
#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"

#include <cstdlib>
#include <string>

namespace Lumo
{
namespace
{

struct TMazeState
{
    CEffectMaze::TGrid grid{};
    double lastGeneration = 0.0;
};

TMazeState& Maze()
{
    static TMazeState state;
    return state;
}

// rand() mod kSize as an index.
std::size_t RandomIndex()
{
    return static_cast<std::size_t>(std::rand() % CEffectMaze::kSize);
}

} // namespace

CEffectMaze::CEffectMaze()
{
    Add<std::string>("meshID", "QSX_box_box01");
    Add<std::string>("meshID2", "QSX_box_box01");
    Add<std::string>("textureID1", "null");
    Add<std::string>("textureID2", "null");
}

void CEffectMaze::Generate()
{
    constexpr std::size_t n = kSize;
    TGrid& grid = Maze().grid;
    grid.fill(kFloor);
    for (std::size_t i = 0; i < n; ++i)
    {
        grid[i] = kWall;               // row 0
        grid[(n - 1) * n + i] = kWall; // row 19
        grid[i * n] = kWall;           // column 0
        grid[i * n + n - 1] = kWall;   // column 19
    }
    for (int i = 0; i < 100; ++i)
    {
        const std::size_t r = RandomIndex();
        const std::size_t c = RandomIndex();
        grid[r * n + c] = kWall;
    }
    grid[RandomIndex() * n] = kEntrance;
    grid[RandomIndex() * n + n - 1] = kExit;
}

const CEffectMaze::TGrid& CEffectMaze::GetGrid()
{
    return Maze().grid;
}

double CEffectMaze::GetLastGeneration()
{
    return Maze().lastGeneration;
}

void CEffectMaze::Run(double t)
{
    using namespace Orka::Math;
    TMazeState& maze = Maze();
    if (maze.lastGeneration + 0.2 < t || maze.lastGeneration > t + 0.201)
    {
        maze.lastGeneration = t;
        Generate();
    }

    const CDocument* document = GetDocument();
    if (document == nullptr)
        return;
    CLumoMesh* floor = document->FindMesh(GetValue<std::string>("meshID"));
    CLumoMesh* wall = document->FindMesh(GetValue<std::string>("meshID2"));
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (floor == nullptr || wall == nullptr || pyre == nullptr)
        return;

    const TMatrix turn = MatrixRotationY(static_cast<float>(t));
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
        {
            const std::int32_t cell = maze.grid[static_cast<std::size_t>(r * kSize + c)];
            const float x = static_cast<float>(r - 10);
            // The texture is looked up (and its chain run) for every cell drawn.
            if (cell == kFloor)
            {
                BindSceneTexture(GetValue<std::string>("textureID1"));
                pyre->SetWorld(MatrixTranslation(x, -1.0f, static_cast<float>(c) - 10.0f) * turn);
                floor->Draw(t, true);
            }
            else if (cell == kWall)
            {
                BindSceneTexture(GetValue<std::string>("textureID2"));
                pyre->SetWorld(MatrixTranslation(x, 0.0f, static_cast<float>(c - 10.2)) * turn);
                wall->Draw(t, true);
            }
        }
}

} // namespace Lumo

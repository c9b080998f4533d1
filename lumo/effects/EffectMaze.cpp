#include "lumo/effects/EffectMaze.h"

#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/Texture.h"
#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/device/Device.h"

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
    const std::string floorTexture = GetValue<std::string>("textureID1");
    const std::string wallTexture = GetValue<std::string>("textureID2");
    // The cells in drawing order (row by row), each with its world matrix and
    // its texture: the texture is looked up (and its chain run) for every
    // cell drawn.
    m_Cells.clear();
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
        {
            const std::int32_t cell = maze.grid[static_cast<std::size_t>(r * kSize + c)];
            const float x = static_cast<float>(r - 10);
            if (cell == kFloor)
                m_Cells.push_back(
                    {true, MatrixTranslation(x, -1.0f, static_cast<float>(c) - 10.0f) * turn,
                     FindTextureInList(floorTexture).GetTexture()});
            else if (cell == kWall)
                m_Cells.push_back({false,
                                   MatrixTranslation(x, 0.0f, static_cast<float>(c - 10.2)) * turn,
                                   FindTextureInList(wallTexture).GetTexture()});
        }
    if (!DrawByKind(*floor, *wall, *pyre))
        for (const TCell& cell : m_Cells)
        {
            pyre->SetSceneTexture(cell.texture);
            pyre->SetWorld(cell.world);
            (cell.floor ? floor : wall)->Draw(t, true);
        }
}

bool CEffectMaze::DrawByKind(CLumoMesh& floor, CLumoMesh& wall, Orka::Pyre::CPyre& pyre)
{
    using Orka::Pyre::Device::ERenderState;
    // Drawing all floors, then all walls, gives the pixels of the row-by-row
    // order when the depth test settles every overlap: depth test and writes
    // on, no blending, the built-in program (a shader may do anything), and
    // one texture per kind.
    const Orka::Pyre::Device::IDevice* device = pyre.GetDevice();
    if (m_Cells.empty() || device == nullptr || pyre.GetShader() != nullptr ||
        device->GetRenderState(ERenderState::ZEnable) == 0 ||
        device->GetRenderState(ERenderState::ZWriteEnable) == 0 ||
        device->GetRenderState(ERenderState::AlphaBlendEnable) != 0)
        return false;
    Orka::Pyre::CTexture* textures[2] = {nullptr, nullptr};
    bool seen[2] = {false, false};
    std::vector<Orka::Math::TMatrix>* worlds[2] = {&m_WallWorlds, &m_FloorWorlds};
    m_FloorWorlds.clear();
    m_WallWorlds.clear();
    for (const TCell& cell : m_Cells)
    {
        const std::size_t kind = cell.floor ? 1 : 0;
        if (seen[kind] && textures[kind] != cell.texture)
            return false;
        seen[kind] = true;
        textures[kind] = cell.texture;
        worlds[kind]->push_back(cell.world);
    }
    // The kind of the last cell goes last, so that the engine ends with its
    // texture and world as after the row-by-row order.
    const std::size_t last = m_Cells.back().floor ? 1 : 0;
    CLumoMesh* meshes[2] = {&wall, &floor};
    for (std::size_t kind : {1 - last, last})
        if (seen[kind])
        {
            pyre.SetSceneTexture(textures[kind]);
            meshes[kind]->DrawCopies(*worlds[kind]);
        }
    return true;
}

} // namespace Lumo

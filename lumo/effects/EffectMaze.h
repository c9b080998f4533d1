#pragma once
// Draws a 20 x 20 maze lying in the horizontal plane around the origin and
// turning about the vertical axis at one radian per second: a copy of one
// mesh for each floor cell, of another for each wall cell, and a gap at the
// entrance and the exit. The layout is random (a wall all round the border
// and 100 randomly placed wall cells) and made anew every 0.2 s of the
// effect's time and at once when that time goes back. Where the depth test
// settles every overlap, all floors are drawn in one call and all walls in
// another.
//
// The grid and the time of its last generation are shared by every maze
// effect: two mazes active at once draw the same layout, and the first to
// run in a frame decides whether it is regenerated.

#include "lumo/document/Effect.h"
#include "orka/math/Matrix.h"
#include "orka/patterns/RegisteredName.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Orka::Pyre
{
class CPyre;
class CTexture;
} // namespace Orka::Pyre

namespace Lumo
{

class CLumoMesh;

class CEffectMaze : public CEffect<CEffectMaze>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectMaze");

    static constexpr int kSize = 20;
    // Cell values.
    static constexpr std::int32_t kFloor = 0;
    static constexpr std::int32_t kWall = 1;
    static constexpr std::int32_t kEntrance = 2;
    static constexpr std::int32_t kExit = -1;
    // Row r, column c at r * kSize + c.
    using TGrid = std::array<std::int32_t, kSize * kSize>;

    CEffectMaze();

    // Regenerates when due, then draws.
    void Run(double t) override;
    // Generates a layout.
    void OnStart() override { Generate(); }

    // Makes a new layout in the shared grid, drawing 202 rand() values.
    static void Generate();
    static const TGrid& GetGrid();
    // The effect time at which Run last regenerated (0 until then).
    static double GetLastGeneration();

private:
    struct TCell
    {
        bool floor = true;
        Orka::Math::TMatrix world;
        Orka::Pyre::CTexture* texture = nullptr;
    };

    // Draws the cells in two calls, floors and walls, where that gives the
    // pixels of the cell-by-cell order; false (nothing drawn) where not.
    bool DrawByKind(CLumoMesh& floor, CLumoMesh& wall, Orka::Pyre::CPyre& pyre);

    // This frame's cells, and the world matrices of each kind; kept to reuse
    // their storage.
    std::vector<TCell> m_Cells;
    std::vector<Orka::Math::TMatrix> m_FloorWorlds, m_WallWorlds;
};

} // namespace Lumo

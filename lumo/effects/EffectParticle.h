#pragma once
// Draws many copies of one of the demo's meshes along a helix around the
// vertical axis. The helix's horizontal cross-section breathes between a
// wider and a narrower ellipse ("cycle" radians per second, relative
// amplitude "excentricity") and the whole helix turns about the vertical
// axis at one radian per second. The copies go through the mesh's own
// drawing (so its modifiers apply, computed once per frame) with world
// matrices made here, in one draw call where the device can; "type" 2 draws
// nothing.
//
// The copies are limited by one process-wide particle table: every particle
// effect constructed appends up to 200 entries to it (one rand() each, none
// when rand() mod 20 is 0), and Run stores each copy's position in its entry.

#include "lumo/document/Effect.h"
#include "orka/math/Matrix.h"
#include "orka/math/Vector3.h"
#include "orka/patterns/RegisteredName.h"

#include <cstddef>
#include <vector>

namespace Lumo
{

class CEffectParticle : public CEffect<CEffectParticle>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectParticle");

    CEffectParticle();

    void Run(double t) override;

    // Nothing to make on creation.
    void OnCreate() override {}

    // The shared table: its length bounds the copies of every particle
    // effect; entry i holds the position of copy i of the last Run.
    static const std::vector<Orka::Math::TVector3<float>>& GetParticleTable();

    // The number of copies the last Run drew.
    std::size_t m_Copies = 0;

private:
    // The copies' world matrices, kept to reuse their storage.
    std::vector<Orka::Math::TMatrix> m_Worlds;
};

} // namespace Lumo

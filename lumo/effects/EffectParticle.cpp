/*
 * Places the copies on a helix and hands their world matrices to the mesh together. Constructors
 * fill one static table shared by the instances; Run walks it up to "particles", overwrites the
 * entries it uses with positions and collects the matrices in m_Worlds. The default "type" is 2,
 * with which Run returns before drawing.
 */
#include "lumo/effects/EffectParticle.h"

#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace Lumo
{
namespace
{

using Vector = Orka::Math::TVector3<float>;

std::vector<Vector>& ParticleTable()
{
    // Built on the first call, so the table exists even for an effect constructed during static
    // initialisation.
    static std::vector<Vector> table;
    return table;
}

constexpr int kTableColumns = 10;
constexpr int kTableRows = 20;

} // namespace

CEffectParticle::CEffectParticle()
{
    Add("type", 2);
    Add("size", 5.0f);
    Add("laps", 5.0f);
    Add("radius", 1.0f);
    Add("excentricity", 0.1f);
    Add("cycle", 1.0f);
    Add("particles", 200);
    Add<std::string>("mesh_id", "QSX_fenna_sting");

    // The entries' starting positions are never drawn: Run sets them first.
    std::vector<Vector>& table = ParticleTable();
    for (int i = 0; i < kTableColumns; ++i)
        for (int j = 0; j < kTableRows; ++j)
            if (std::rand() % 20 != 0)
                table.push_back({float(i), float(j), 0.0f});
}

const std::vector<Vector>& CEffectParticle::GetParticleTable()
{
    return ParticleTable();
}

void CEffectParticle::Run(double t)
{
    using namespace Orka::Math;
    // Cleared ahead of the early returns, so a Run that draws nothing reports 0 copies.
    m_Copies = 0;
    const CDocument* document = GetDocument();
    CLumoMesh* mesh =
        document != nullptr ? document->FindMesh(GetValue<std::string>("mesh_id")) : nullptr;
    if (mesh == nullptr)
        return;

    const float laps = GetValue<float>("laps");
    const float radius = GetValue<float>("radius");
    const float excentricity = GetValue<float>("excentricity");
    const float size = GetValue<float>("size");
    const int count = GetValue<int>("particles");
    const float n = static_cast<float>(count);
    const float cycle = GetValue<float>("cycle");
    if (GetValue<int>("type") == 2)
        return;
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;

    const float time = static_cast<float>(t);
    const float b = time * cycle;
    const float xScale = std::sin(b) * excentricity + 1.0f;
    const float zScale = std::cos(b) * excentricity + 1.0f;
    const TMatrix turn = MatrixRotationY(-time);
    std::vector<Vector>& table = ParticleTable();
    m_Worlds.clear();
    // The signed comparison makes a zero or negative count end the loop at once, so 1 / n is never
    // evaluated for n = 0.
    for (std::size_t i = 0; i < table.size() && static_cast<long long>(i) < count; ++i)
    {
        // The fraction is of "particles", not of the table length, so a shorter table cuts the
        // helix off at the top instead of stretching it. With the defaults, copy 100 has e = 0.5,
        // height 0 and angle 7.85; a lap adds 3.14, about half a turn.
        const float e = static_cast<float>(i) * (1.0f / n);
        const float a = e * laps * 3.14f;
        const Vector point{xScale * std::sin(a) * radius, e * size - size * 0.5f,
                           zScale * std::cos(a) * radius};
        // Stored before the common turn is applied.
        table[i] = point;
        m_Worlds.push_back(MatrixRotationY(-a) * MatrixTranslation(point.x, point.y, point.z) *
                           turn);
        ++m_Copies;
    }
    // One draw for all copies where the device can.
    mesh->DrawCopies(m_Worlds);
}

} // namespace Lumo

/*
 * Looks the mesh up by name on every Run, so a changed "mesh_id" takes effect in the next frame,
 * and draws it. In parametric mode the world matrix is handed to the engine before the mesh's
 * Draw, which gets the same flag. Without a document or a matching mesh, nothing is drawn.
 */
#include "lumo/effects/EffectDrawMesh.h"

#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"

namespace Lumo
{
namespace
{
using Vector = Orka::Math::TVector3<float>;
}

CEffectDrawMesh::CEffectDrawMesh()
{
    Add<std::string>("mesh_id", "MyMesh");
    Add("parametric_position", 0);
    Add("position", Vector{0.0f, 0.0f, 0.0f});
    Add("yawpitchroll", Vector{0.0f, 0.0f, 0.0f});
}

void CEffectDrawMesh::Run(double t)
{
    using namespace Orka::Math;
    const CDocument* document = GetDocument();
    m_Mesh = document != nullptr ? document->FindMesh(GetValue<std::string>("mesh_id")) : nullptr;
    if (m_Mesh == nullptr)
        return;

    const bool parametric = GetValue<int>("parametric_position") == 1;
    if (parametric)
    {
        const Vector ypr = GetValue<Vector>("yawpitchroll");
        const Vector position = GetValue<Vector>("position");
        // The left factor acts first: the mesh turns about its own origin and is then moved, so
        // changing the angles never shifts its position.
        TMatrix world = MatrixRotationYawPitchRoll(ypr.x, ypr.y, ypr.z) *
                        MatrixTranslation(position.x, position.y, position.z);
        if (Kind<Vector>().Find("scale") != nullptr)
        {
            const Vector scale = GetValue<Vector>("scale");
            world = MatrixScaling(scale.x, scale.y, scale.z) * world;
        }
        if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
            pyre->SetWorld(world);
    }
    m_Mesh->Draw(t, parametric);
}

} // namespace Lumo

/*
 * Builds a demo's content and later unhooks its objects from NamedObjects, so that no name leads
 * to a freed one.
 */
#include "lumo/document/DocumentContent.h"

#include "lumo/document/Curve.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/Texture.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/NamedObjects.h"

#include <set>

namespace Lumo
{

SDocumentContent::SDocumentContent() : demo(std::make_unique<CDemo>()) {}

SDocumentContent::~SDocumentContent()
{
    std::set<const Orka::Patterns::CParametrizable*> ours;
    for (const auto& effect : ownedEffects)
        ours.insert(effect.get());
    for (const auto& modifier : ownedOperateModifiers)
        ours.insert(modifier.get());
    for (const auto& curve : ownedCurves)
        ours.insert(curve.get());
    for (const auto& curve : ownedTimedCurves)
        ours.insert(curve.get());
    // Matches addresses, not names, since another content alive during a load may use the same
    // names.
    std::erase_if(Orka::Patterns::NamedObjects(),
                  [&](const auto& entry) { return ours.contains(entry.second); });

    // Cleared explicitly because members are destroyed in reverse declaration order, which would
    // free meshes and textures first.
    ownedEffects.clear();
}

} // namespace Lumo

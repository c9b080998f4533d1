#pragma once
// What one demo consists of: its demo (groups of timed effects), the
// registries of named meshes, textures, operate modifiers, curves and timed
// curves, its tempo, and
// every object made for it. The document holds one; a demo load reads into
// a new one, which replaces the one in hand only once the whole file was
// read, and the replaced one is freed.
//
// Ownership: the content owns every object made for it, also those that left
// a registry or a group (a removed mesh modifier, a deleted effect), because
// the editor may still hold them until it is told the content goes. The
// registries and group lists only point into these.

#include "lumo/document/Demo.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Tempo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Orka::Patterns
{
class CParametrizable;
}

namespace Lumo
{

class CCurve;
class CLumoMesh;
class CTexture;
class CTimedCurve;
class ILumoModifier;
class IMeshModifier;
class ITextureModifier;

template <typename T> using TRegistry = std::map<std::string, T*>;

struct SDocumentContent
{
    // A new demo with its group "main" and empty registries.
    SDocumentContent();
    // Takes its objects out of NamedObjects, then frees them, effects first:
    // their device hooks and destructors may still look at the other objects.
    ~SDocumentContent();
    SDocumentContent(const SDocumentContent&) = delete;
    SDocumentContent& operator=(const SDocumentContent&) = delete;

    std::unique_ptr<CDemo> demo;
    TRegistry<CLumoMesh> meshes;
    TRegistry<CTexture> textures;
    TRegistry<ILumoModifier> operateModifiers;
    TRegistry<CCurve> curves;
    TRegistry<CTimedCurve> timedCurves;
    STempo tempo;
    CLumoMesh* selectedMesh = nullptr;

    // Everything made for this content, in the order made.
    std::vector<std::unique_ptr<IEffect, SEffectDeleter>> ownedEffects;
    std::vector<std::unique_ptr<ILumoModifier>> ownedOperateModifiers;
    std::vector<std::unique_ptr<CCurve>> ownedCurves;
    std::vector<std::unique_ptr<CTimedCurve>> ownedTimedCurves;
    std::vector<std::unique_ptr<CLumoMesh>> ownedMeshes;
    std::vector<std::unique_ptr<CTexture>> ownedTextures;
    std::vector<std::unique_ptr<IMeshModifier>> removedMeshModifiers;
    std::vector<std::unique_ptr<ITextureModifier>> removedTextureModifiers;
};

// Enters an object in NamedObjects under its name; a name already there
// keeps its first object.
void EnterNamedObject(const std::string& name, Orka::Patterns::CParametrizable* object);

} // namespace Lumo

#include "lumo/document/ModelImport.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/SceneImport.h"
#include "lumo/document/Texture.h"
#include "lumo/document/TrackFile.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/models/ModelFile.h"
#include "orka/patterns/Builder.h"
#include "orka/pyre/ResourceFile.h"

#include <memory>

namespace Lumo
{
namespace
{

constexpr const char* kShaderEffectType = "Lumo::CEffectShader";
constexpr const char* kDrawMeshEffectType = "Lumo::CEffectDrawMesh";
constexpr const char* kModelMeshModifierType = "Lumo::CMeshModifierModel";
constexpr const char* kFileModifierType = "Lumo::CTextureModifierFile";

std::string WithoutExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// `name`, or name_2, name_3, ... the first that `taken` says is free.
template <typename F> std::string FreeName(const std::string& name, F&& taken)
{
    std::string free = name;
    for (int n = 2; taken(free); ++n)
        free = name + "_" + std::to_string(n);
    return free;
}

// The texture that loads `file`: the existing one, or a new one.
CTexture* FileTexture(CDocument& document, const std::string& file)
{
    if (CTexture* texture = document.FindFileTexture(file))
        return texture;
    const std::string name = FreeName("T" + WithoutExtension(file), [&](const std::string& n)
                                      { return document.FindRegisteredTexture(n) != nullptr; });
    CTexture* texture = document.CreateTexture(name);
    if (!texture)
        return nullptr;
    std::unique_ptr<ITextureModifier> loader(
        Orka::Patterns::IBuilder<ITextureModifier>::CreateByName(kFileModifierType));
    if (loader)
    {
        loader->SetValue<std::string>("filename", file);
        texture->AddModifier(std::move(loader));
    }
    return texture;
}

} // namespace

bool IsModelFile(std::string_view path)
{
    return Orka::Models::ModelFormatOf(path) != Orka::Models::EModelFormat::None;
}

std::string ModelImportBaseName(const std::string& path)
{
    return "MODEL_" + WithoutExtension(path);
}

bool ImportModel(CDocument& document, const std::string& path, std::string* error)
{
    // The whole model is read and checked before the document changes.
    std::string reason;
    const Orka::Models::ModelPtr model = Orka::Pyre::ReadModelResource(path, reason);
    if (!model)
    {
        if (error)
            *error = path + ": " + reason;
        else
            document.ShowMessage("Error", path + ": " + reason);
        return false;
    }

    const std::string base = ModelImportBaseName(path);
    if (document.FindGroup(base))
        return true;
    CGroup* group = document.CreateGroup(base);
    if (!group)
        return false;
    const double length = group->m_Length;

    int counter = 1;
    auto nextLayer = [&counter] { return counter++ % kLayerCount; };
    bool first = true;
    std::string lastTexture;
    for (const Orka::Models::TModelObject& object : model->objects)
    {
        const std::string name = FreeName(base + "_" + object.name, [&](const std::string& n)
                                          { return document.FindMesh(n) != nullptr; });
        if (first || object.texture != lastTexture)
        {
            first = false;
            lastTexture = object.texture;
            IEffect* shader =
                document.CreateEffect(kShaderEffectType, name, base, 0.0, length, nextLayer());
            if (shader && !object.texture.empty())
                if (CTexture* texture = FileTexture(document, object.texture))
                    shader->SetValue<std::string>("texture", texture->m_Name);
        }
        if (IEffect* draw =
                document.CreateEffect(kDrawMeshEffectType, name, base, 0.0, length, nextLayer()))
            draw->SetValue<std::string>("mesh_id", name);

        std::unique_ptr<IMeshModifier> modifier(
            Orka::Patterns::IBuilder<IMeshModifier>::CreateByName(kModelMeshModifierType));
        if (modifier)
        {
            modifier->SetValue<std::string>("filename", path);
            modifier->SetValue<std::string>("object", object.name);
        }
        if (CLumoMesh* mesh = document.CreateMesh(name); mesh && modifier)
            mesh->AddModifier(std::move(modifier));
    }
    return true;
}

bool ImportFile(CDocument& document, const std::string& path, std::string* error)
{
    if (const std::optional<std::string> base = TrackFileBase(path))
        return ImportTracks(document, *base, error);
    return IsModelFile(path) ? ImportModel(document, path, error)
                             : ImportScene(document, path, error);
}

} // namespace Lumo

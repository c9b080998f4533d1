#include "lumo/document/SceneImport.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/Texture.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/Builder.h"
#include "orka/pyre/ResourceFile.h"

#include <algorithm>
#include <memory>

namespace Lumo
{
namespace
{

constexpr const char* kCameraEffectType = "Lumo::CEffect3DShape";
constexpr const char* kShaderEffectType = "Lumo::CEffectShader";
constexpr const char* kDrawMeshEffectType = "Lumo::CEffectDrawMesh";
constexpr const char* kSceneMeshModifierType = "Lumo::CMeshModifierQSX2Lumo";
constexpr const char* kFileModifierType = "Lumo::CTextureModifierFile";
// A texture name no model is expected to have, so the first model always
// gets a shader effect.
constexpr const char* kNoTexture = "HJHHK";

// The texture whose only modifier loads `file`, or null.
CTexture* FindFileTexture(const CDocument& document, const std::string& file)
{
    for (const auto& [name, texture] : document.GetTextures())
    {
        const auto& chain = texture->GetModifiers();
        if (chain.size() == 1 && chain[0]->GetModifierName() == kFileModifierType &&
            chain[0]->GetValue<std::string>("filename") == file)
            return texture;
    }
    return nullptr;
}

} // namespace

std::string SceneImportBaseName(const std::string& path)
{
    return "QSX_" + path.substr(0, path.size() - std::min<std::size_t>(4, path.size()));
}

void ImportScene(CDocument& document, const std::string& path)
{
    // A damaged scene is refused as a whole rather than half imported.
    Orka::Objects::CScene scene;
    std::string error;
    switch (Orka::Pyre::ReadSceneResource(path, scene, error))
    {
    case Orka::Pyre::ESceneRead::Complete:
        break;
    case Orka::Pyre::ESceneRead::Unreadable:
    case Orka::Pyre::ESceneRead::Damaged:
        document.ShowMessage("Error", path + ": " + error);
        return;
    }

    // The camera lists are of equal length after reading.
    const double duration = static_cast<double>(scene.m_Views->size()) / 30.0;
    const std::string base = SceneImportBaseName(path);
    if (document.FindGroup(base))
        return;
    CGroup* group = document.CreateGroup(base);
    if (!group)
        return;
    group->m_Length = duration;

    if (IEffect* camera =
            document.CreateEffect(kCameraEffectType, base + "_camera", base, 0.0, duration, 0))
        camera->SetValue<std::string>("filename", path);

    int counter = 1;
    auto nextLayer = [&counter] { return counter++ % kLayerCount; };
    std::string lastTexture = kNoTexture;
    for (const auto& model : *scene.m_Models)
    {
        const std::string& object = *model.m_Name;
        const std::string& textureFile = *model.m_Texture;
        const std::string name = base + "_" + object;

        if (textureFile != lastTexture)
        {
            lastTexture = textureFile;
            IEffect* shader =
                document.CreateEffect(kShaderEffectType, name, base, 0.0, duration, nextLayer());
            if (shader && !textureFile.empty())
            {
                CTexture* texture = FindFileTexture(document, textureFile);
                if (!texture)
                    texture = document.ImportTexture(textureFile);
                if (texture)
                    shader->SetValue<std::string>("texture", texture->m_Name);
            }
        }

        if (IEffect* draw =
                document.CreateEffect(kDrawMeshEffectType, name, base, 0.0, duration, nextLayer()))
            draw->SetValue<std::string>("mesh_id", name);

        std::unique_ptr<IMeshModifier> modifier(
            Orka::Patterns::IBuilder<IMeshModifier>::CreateByName(kSceneMeshModifierType));
        if (modifier)
        {
            modifier->SetValue<std::string>("filename", path);
            modifier->SetValue<std::string>("object", object);
        }
        // CreateMesh refreshes the editor's mesh list and says when the name
        // is in use; that model then keeps its effects but gets no mesh.
        if (CLumoMesh* mesh = document.CreateMesh(name); mesh && modifier)
            mesh->AddModifier(std::move(modifier));
    }
}

} // namespace Lumo

/*
 * Turns a scene file into a group whose effects replay its camera and draw its models. ImportScene
 * reads into a local scene first, so a failed read returns before the document is touched. It then
 * creates the group, the camera effect and, in file order, the objects of each model. A model's
 * mesh and effects share one name, made of the group's name and the model's.
 */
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
// A texture name no model is expected to have, so the first model always
// gets a shader effect.
constexpr const char* kNoTexture = "HJHHK";

} // namespace

std::string SceneImportBaseName(const std::string& path)
{
    // The minimum keeps the subtraction from wrapping on short paths: "intro.qsx" gives
    // "QSX_intro", and a path of four characters or fewer gives just "QSX_".
    return "QSX_" + path.substr(0, path.size() - std::min<std::size_t>(4, path.size()));
}

bool ImportScene(CDocument& document, const std::string& path, std::string* failure)
{
    // A damaged scene is refused as a whole rather than half imported.
    Orka::Objects::CScene scene;
    std::string error;
    const Orka::Pyre::ESceneRead read = Orka::Pyre::ReadSceneResource(path, scene, error);
    if (read != Orka::Pyre::ESceneRead::Complete)
    {
        if (failure)
            *failure = path + ": " + error;
        else
            document.ShowMessage("Error", path + ": " + error);
        return false;
    }

    // The camera lists are of equal length after reading.
    const double duration = static_cast<double>(scene.m_Views->size()) / 30.0;
    const std::string base = SceneImportBaseName(path);
    if (document.FindGroup(base))
        return true;
    CGroup* group = document.CreateGroup(base);
    if (!group)
        return false;
    // The group lasts as long as the camera, at 30 views per second: 450 views give 15 seconds.
    group->m_Length = duration;

    // The camera takes layer 0; the counter below starts at 1, so the first models are placed on
    // the layers after it.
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

        // Only the previous model is compared, so textures a, b, a make three shader effects.
        if (textureFile != lastTexture)
        {
            lastTexture = textureFile;
            IEffect* shader =
                document.CreateEffect(kShaderEffectType, name, base, 0.0, duration, nextLayer());
            // A model without a texture that follows a textured one still gets a shader effect,
            // with its "texture" value left unset.
            if (shader && !textureFile.empty())
            {
                CTexture* texture = document.FindFileTexture(textureFile);
                // The file is imported only when no document texture loads it yet, so models with
                // the same image share one texture.
                if (!texture)
                    texture = document.ImportTexture(textureFile);
                if (texture)
                    shader->SetValue<std::string>("texture", texture->m_Name);
            }
        }

        // The effect stores the mesh's name before the mesh exists, so CreateMesh below must be
        // given the same name.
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
    return true;
}

} // namespace Lumo

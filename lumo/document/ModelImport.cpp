#include "lumo/document/ModelImport.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/ModelFraming.h"
#include "lumo/document/ModelMotion.h"
#include "lumo/document/SceneImport.h"
#include "lumo/document/ShaderArtImport.h"
#include "lumo/document/ShaderArtSource.h"
#include "lumo/document/Texture.h"
#include "lumo/document/TrackFile.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/models/ModelData.h"
#include "orka/models/ModelFile.h"
#include "orka/patterns/Builder.h"
#include "orka/pyre/ResourceFile.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace Lumo
{
namespace
{

constexpr const char* kShaderEffectType = "Lumo::CEffectShader";
constexpr const char* kDrawMeshEffectType = "Lumo::CEffectDrawMesh";
constexpr const char* kModelMeshModifierType = "Lumo::CMeshModifierModel";
constexpr const char* kFileModifierType = "Lumo::CTextureModifierFile";
constexpr const char* kMaterialEffectType = "Lumo::CEffectMaterial";
constexpr const char* kModelImageModifierType = "Lumo::CTextureModifierModelImage";
constexpr const char* kDrawGroupEffectType = "Lumo::CEffectDrawGroup";

std::string WithoutExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/ship" stays whole, while
    // "a.b/ship.obj" becomes "a.b/ship".
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// `name`, or name_2, name_3, ... the first that `taken` says is free.
template <typename F> std::string FreeName(const std::string& name, F&& taken)
{
    std::string free = name;
    // With "ship" and "ship_2" taken, the loop stops at "ship_3".
    for (int n = 2; taken(free); ++n)
        free = name + "_" + std::to_string(n);
    return free;
}

// The texture that loads `file`: the existing one, or a new one.
CTexture* FileTexture(CDocument& document, const std::string& file)
{
    // Looking for the file first lets objects that share an image share one texture.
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

// The texture that shows image `index` stored inside the model at `model`:
// the existing one, or a new one.
CTexture* ModelImageTexture(CDocument& document, const std::string& model, int index)
{
    const std::string wanted = "T" + WithoutExtension(model) + "_image" + std::to_string(index);
    for (int n = 1;; ++n)
    {
        const std::string name = n == 1 ? wanted : wanted + "_" + std::to_string(n);
        CTexture* texture = document.FindRegisteredTexture(name);
        if (texture == nullptr)
            break;
        const auto& modifiers = texture->GetModifiers();
        if (modifiers.size() == 1 && modifiers[0]->GetTypeName() == kModelImageModifierType &&
            modifiers[0]->GetValue<std::string>("filename") == model &&
            modifiers[0]->GetValue<int>("image") == index)
            return texture;
    }
    const std::string name = FreeName(wanted, [&](const std::string& n)
                                      { return document.FindRegisteredTexture(n) != nullptr; });
    CTexture* texture = document.CreateTexture(name);
    if (!texture)
        return nullptr;
    std::unique_ptr<ITextureModifier> loader(
        Orka::Patterns::IBuilder<ITextureModifier>::CreateByName(kModelImageModifierType));
    if (loader)
    {
        loader->SetValue<std::string>("filename", model);
        loader->SetValue("image", index);
        texture->AddModifier(std::move(loader));
    }
    return texture;
}

// Objects one material effect serves: the same material and image.
bool SameLook(const Orka::Models::TModelObject& a, const Orka::Models::TModelObject& b)
{
    return a.texture == b.texture && a.image == b.image && a.material.index == b.material.index &&
           a.material.alphaMode == b.material.alphaMode &&
           std::equal(std::begin(a.material.baseColor), std::end(a.material.baseColor),
                      std::begin(b.material.baseColor)) &&
           a.material.alphaCutoff == b.material.alphaCutoff;
}

// Makes the material effect of object (or, for EffectFileShader, the shader
// effect of the effect file) and binds its image.
void AddLook(CDocument& document, const std::string& model, const std::string& name,
             const std::string& group, double length, int layer,
             const Orka::Models::TModelObject& object, EModelLook look)
{
    // An image file that is not there leaves the material untextured, said
    // once; the model is still drawn.
    std::string image = object.texture;
    if (!image.empty() && !Orka::GetFileIdentity(image))
    {
        Orka::ReportLoadError(model, "image '" + image +
                                         "': " + std::string(Orka::kFileDoesNotExist) +
                                         " (drawn untextured)");
        image.clear();
    }
    CTexture* texture = nullptr;
    if (!image.empty())
        texture = FileTexture(document, image);
    else if (object.image >= 0 && look == EModelLook::BuiltInMaterial)
        texture = ModelImageTexture(document, model, object.image);

    if (look == EModelLook::EffectFileShader)
    {
        IEffect* shader = document.CreateEffect(kShaderEffectType, name, group, 0.0, length, layer);
        if (shader && texture)
            shader->SetValue<std::string>("texture", texture->m_Name);
        return;
    }
    IEffect* material = document.CreateEffect(kMaterialEffectType, name, group, 0.0, length, layer);
    if (!material)
        return;
    const Orka::Models::TModelMaterial& m = object.material;
    if (texture)
        material->SetValue<std::string>("texture", texture->m_Name);
    material->SetValue("color",
                       Orka::Math::TVector3<float>{m.baseColor[0], m.baseColor[1], m.baseColor[2]});
    material->SetValue("alpha", m.baseColor[3]);
    material->SetValue("alphamode", static_cast<int>(m.alphaMode));
    material->SetValue("alphacutoff", m.alphaCutoff);
}

// When the last key of the animation comes, in the file's seconds.
double AnimationEnd(const Orka::Models::TModelAnimation& animation)
{
    double end = 0.0;
    for (const Orka::Models::TAnimationChannel& channel : animation.channels)
        if (!channel.times.empty())
            end = std::max(end, channel.times.back());
    return end;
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

bool ImportModel(CDocument& document, const std::string& path, std::string* error, EModelLook look,
                 double animationStart)
{
    // The whole model is read and checked before the document changes.
    std::string reason;
    const Orka::Models::ModelPtr model = Orka::Pyre::ReadModelResource(path, reason);
    CModelMotion motion;
    if (!model || !motion.Plan(*model, reason))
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
    // Ready to play: a model without a camera of its own gets one that frames
    // it, a model plays as long as "main" (an animated one at least until
    // its animation ends, so that none of it is cut off), and a "main"
    // without effects (a new demo) plays the group. The effect-file look
    // (the sample's crate) is placed by its maker.
    const bool readyToPlay = look == EModelLook::BuiltInMaterial;
    CGroup* main = document.FindGroup("main");
    if (readyToPlay && main && model->animation.channels.empty())
        group->m_Length = main->m_Length;
    else if (readyToPlay && main)
        group->m_Length = std::max(main->m_Length, animationStart + AnimationEnd(model->animation));
    const double length = group->m_Length;
    if (readyToPlay)
        motion.Frame(FrameModel(*model));

    for (const std::string& warning : model->warnings)
        Orka::ReportLoadError(path, warning);
    for (const std::string& warning : motion.Warnings())
        Orka::ReportLoadError(path, warning);
    motion.AddCamera(document, base, length);
    // The effect-file shader binds only the image: it changes with it.
    auto newLook =
        [look](const Orka::Models::TModelObject& object, const Orka::Models::TModelObject* last)
    {
        return last == nullptr ||
               (look == EModelLook::EffectFileShader ? object.texture != last->texture
                                                     : !SameLook(object, *last));
    };
    // One draw for the parts of a node that share a material; each draw's
    // look is its first object's (they all have it).
    const std::vector<Orka::Models::TModelDraw> draws = Orka::Models::DrawsOf(*model);
    const auto first = [&](std::size_t d) -> const Orka::Models::TModelObject&
    { return model->objects[draws[d].objects.front()]; };
    std::size_t effects = 0;
    for (std::size_t d = 0; d < draws.size(); ++d)
        effects += newLook(first(d), d == 0 ? nullptr : &first(d - 1)) ? 2 : 1;
    // A group runs its effects track by track, each track in list order, and
    // a draw shows with the look set last before it. Up to seven effects
    // take one track each, in order (track 0 is left for a camera); more are
    // cut into seven runs, one a track, and a run that starts inside a
    // look begins with a copy of that look's effect.
    constexpr int kTracks = kLayerCount - 1;
    const bool oneEach = effects <= std::size_t(kTracks);
    int layer = 1;
    const Orka::Models::TModelObject* last = nullptr;
    for (std::size_t d = 0; d < draws.size(); ++d)
    {
        const Orka::Models::TModelObject& object = first(d);
        const std::string name = FreeName(base + "_" + draws[d].name, [&](const std::string& n)
                                          { return document.FindMesh(n) != nullptr; });
        const int runLayer = 1 + int(d * std::size_t(kTracks) / draws.size());
        const bool newRun = !oneEach && runLayer != layer;
        if (!oneEach)
            layer = runLayer;
        if (newLook(object, last) || newRun)
        {
            // A material effect says which material it sets; the effect-file
            // shader keeps the name of the first part it serves.
            const Orka::Models::TModelMaterial& m = object.material;
            const std::string lookName =
                look == EModelLook::EffectFileShader ? name
                : !m.name.empty() ? base + "_" + Orka::Models::CleanObjectName(m.name, "material")
                : m.index >= 0    ? base + "_material" + std::to_string(m.index)
                                  : base + "_default material";
            AddLook(document, path, lookName, base, length, oneEach ? layer++ : layer, object,
                    look);
        }
        last = &object;
        if (IEffect* draw = document.CreateEffect(kDrawMeshEffectType, name, base, 0.0, length,
                                                  oneEach ? layer++ : layer))
        {
            draw->SetValue<std::string>("mesh_id", name);
            motion.Place(document, *draw, object, base);
        }

        std::unique_ptr<IMeshModifier> modifier(
            Orka::Patterns::IBuilder<IMeshModifier>::CreateByName(kModelMeshModifierType));
        if (modifier)
        {
            modifier->SetValue<std::string>("filename", path);
            modifier->SetValue<std::string>("object", draws[d].name);
        }
        if (CLumoMesh* mesh = document.CreateMesh(name); mesh && modifier)
            mesh->AddModifier(std::move(modifier));
    }
    if (readyToPlay && main && main->m_Effects.empty())
    {
        const std::string name =
            FreeName(base + "_play", [&](const std::string& n) { return document.IsNameInUse(n); });
        if (IEffect* play =
                document.CreateEffect(kDrawGroupEffectType, name, "main", 0.0, main->m_Length, 0))
            play->SetValue<std::string>("group_id", base);
    }
    return true;
}

bool ImportFile(CDocument& document, const std::string& path, std::string* error,
                double animationStart)
{
    if (const std::optional<std::string> base = TrackFileBase(path))
        return ImportTracks(document, *base, error);
    if (IsShaderArtFile(path))
        return ImportShaderArt(document, path, error);
    return IsModelFile(path)
               ? ImportModel(document, path, error, EModelLook::BuiltInMaterial, animationStart)
               : ImportScene(document, path, error);
}

} // namespace Lumo

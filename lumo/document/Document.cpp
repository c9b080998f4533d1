/*
 * Makes, finds and changes the objects of the demo in hand. The create operations build an object,
 * hand it to the owning lists in m_Content and then index it by name in a registry or group;
 * effects, operate modifiers and curves also go into NamedObjects, which is shared between
 * contents. Lookups return null on a miss, and the add and remove operations start from them. What
 * leaves a modifier chain or registry stays owned by the content until ReplaceContent or the
 * destructor frees that content. Many changes end with a call through Editor(), so that a view can
 * refill its lists. Playback writes the time into the evaluation context before it runs the main
 * group.
 */
#include "lumo/document/Document.h"

#include "lumo/document/Curve.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/NamedObjects.h"
#include "orka/system/DebugOutput.h"

#include <algorithm>

namespace Lumo
{
namespace
{
// Set by the constructor and cleared by the destructor of the same document; not owning, and null
// while no document is current.
CDocument* g_CurrentDocument = nullptr;

// ImportTexture creates its modifier by this name and FindFileTexture recognises it by the same
// one, so both must keep using this constant.
constexpr std::string_view kFileModifierType = "Lumo::CTextureModifierFile";

template <typename T> T* Find(const TRegistry<T>& registry, std::string_view name)
{
    // The registries are std::map with the default comparison, which cannot look up a string_view
    // directly, hence the temporary string.
    const auto it = registry.find(std::string(name));
    return it == registry.end() ? nullptr : it->second;
}
} // namespace

CDocument* GetDocument()
{
    return g_CurrentDocument;
}

EvaluationContextPtr CurrentEvaluationContext()
{
    if (g_CurrentDocument != nullptr)
        return g_CurrentDocument->GetEvaluationContext();
    // With no current document callers still get a usable context: one default-constructed object,
    // made on first use and shared by later calls.
    static const EvaluationContextPtr idle = std::make_shared<const SEvaluationContext>();
    return idle;
}

CDocument::CDocument() : m_Content(std::make_unique<SDocumentContent>())
{
    g_CurrentDocument = this;
}

CDocument::~CDocument()
{
    // The content is freed while this document is still current and m_Evaluation is alive, so an
    // effect's hooks or destructor that call CurrentEvaluationContext still get this document's
    // context. m_Content itself already reads as null during that time.
    m_Content.reset();
    // A document constructed later may have become current; destroying this one must not clear
    // that.
    if (g_CurrentDocument == this)
        g_CurrentDocument = nullptr;
}

void CDocument::ShowMessage(std::string_view caption, std::string_view text)
{
    Editor().ShowMessage(caption, text);
}

// [SECTION] groups and effects

CGroup* CDocument::CreateGroup(const std::string& name)
{
    CGroup* group = m_Content->demo->AddGroup(name);
    if (!group)
    {
        ShowMessage("", "Already exists");
        return nullptr;
    }
    Editor().RefreshGroupList();
    return group;
}

IEffect* CDocument::CreateEffect(const std::string& type, const std::string& name,
                                 const std::string& groupName, double start, double end, int layer)
{
    // The group is looked up before anything is built, so an unknown group leaves no effect behind
    // to free.
    CGroup* group = FindGroup(groupName);
    if (!group)
        return nullptr;
    IEffect* effect = Orka::Patterns::IBuilder<IEffect>::CreateByName(type);
    if (!effect)
        return nullptr;
    // Ownership passes to the content here; the group and NamedObjects receive plain pointers that
    // stay valid because the list holds pointers, not the effects themselves.
    m_Content->ownedEffects.emplace_back(effect);
    effect->m_Name = name;
    effect->m_Start = start;
    effect->m_End = end;
    effect->m_Layer = layer;
    EnterNamedObject(name, effect);
    group->AddEffect(effect);
    // The hooks run last, when the effect already has its name, times and layer and can be found
    // through its group.
    effect->OnCreate();
    effect->OnRestoreDevice();
    return effect;
}

// The first object keeps the name: if an effect "a" is entered and then a curve "a", looking up
// "a" still gives the effect, and the curve is reachable only through its own registry.
void EnterNamedObject(const std::string& name, Orka::Patterns::CParametrizable* object)
{
    Orka::Patterns::NamedObjects().emplace(name, object);
}

// [SECTION] meshes

CLumoMesh* CDocument::CreateMesh(const std::string& name)
{
    SDocumentContent& content = *m_Content;
    if (content.meshes.contains(name))
    {
        ShowMessage("Error", "Already exists.");
        // A refused name also clears the selection, so code that goes on with the selected mesh
        // does not change the one selected before.
        content.selectedMesh = nullptr;
        return nullptr;
    }
    auto& mesh = content.ownedMeshes.emplace_back(std::make_unique<CLumoMesh>());
    mesh->m_Name = name;
    content.meshes.emplace(name, mesh.get());
    content.selectedMesh = mesh.get();
    Editor().RefreshMeshList();
    return content.selectedMesh;
}

CLumoMesh* CDocument::FindMesh(std::string_view name) const
{
    return Find(m_Content->meshes, name);
}

CLumoMesh* CDocument::SetMesh(std::string_view name)
{
    m_Content->selectedMesh = FindMesh(name);
    if (!m_Content->selectedMesh)
        Orka::DebugOutput("Error: indalid mesh id at setmesh\n");
    // Also runs after a miss, so the list does not go on showing the modifiers of the previously
    // selected mesh.
    Editor().RefreshMeshModifierList();
    return m_Content->selectedMesh;
}

IMeshModifier* CDocument::AddMeshModifier(std::string_view meshName, const std::string& type)
{
    CLumoMesh* mesh = FindMesh(meshName);
    if (!mesh)
        return nullptr;
    std::unique_ptr<IMeshModifier> modifier(
        Orka::Patterns::IBuilder<IMeshModifier>::CreateByName(type));
    if (!modifier)
        return nullptr;
    // The mesh takes ownership, which leaves modifier empty; the pointer to return therefore has
    // to come from AddModifier.
    IMeshModifier* added = mesh->AddModifier(std::move(modifier));
    Editor().RefreshMeshModifierList();
    return added;
}

IMeshModifier* CDocument::GetMeshModifier(std::string_view meshName, std::size_t index) const
{
    const CLumoMesh* mesh = FindMesh(meshName);
    return mesh ? mesh->GetModifier(index) : nullptr;
}

bool CDocument::RemoveMeshModifier(std::string_view meshName, std::size_t index)
{
    CLumoMesh* mesh = FindMesh(meshName);
    if (!mesh)
        return false;
    auto removed = mesh->RemoveModifier(index);
    if (!removed)
        return false;
    // The editor may still be editing its parameters.
    m_Content->removedMeshModifiers.push_back(std::move(removed));
    return true;
}

// [SECTION] textures

CTexture* CDocument::CreateTexture(const std::string& name)
{
    SDocumentContent& content = *m_Content;
    if (content.textures.contains(name))
    {
        ShowMessage("Error", "Already exists.");
        return nullptr;
    }
    auto& texture = content.ownedTextures.emplace_back(std::make_unique<CTexture>());
    texture->m_Name = name;
    content.textures.emplace(name, texture.get());
    Editor().AddTextureThumbnail(*texture);
    return texture.get();
}

CTexture* CDocument::FindFileTexture(std::string_view path) const
{
    // Walks in name order and returns the first match. A texture with a second modifier on top of
    // the file no longer counts as that file's texture, and the size test also keeps chain[0] from
    // being read on an empty chain.
    for (const auto& [key, texture] : m_Content->textures)
    {
        const auto& chain = texture->GetModifiers();
        if (chain.size() == 1 && chain[0]->GetModifierName() == kFileModifierType &&
            chain[0]->GetValue<std::string>("filename") == path)
            return texture;
    }
    return nullptr;
}

CTexture* CDocument::ImportTexture(const std::string& path)
{
    if (CTexture* texture = FindFileTexture(path))
    {
        ShowMessage("error", "already exists");
        return texture;
    }
    // "wood.png" becomes "Twood". The min keeps the subtraction from wrapping below zero for short
    // paths: "abc" gives just "T". Since the ending is dropped, "wood.jpg" leads to the same name
    // and CreateTexture refuses it while "Twood" exists.
    const std::string name =
        "T" + path.substr(0, path.size() - std::min<std::size_t>(4, path.size()));
    CTexture* texture = CreateTexture(name);
    if (!texture)
    {
        ShowMessage("", "Already exists");
        return nullptr;
    }
    std::unique_ptr<ITextureModifier> file(
        Orka::Patterns::IBuilder<ITextureModifier>::CreateByName(kFileModifierType));
    if (file)
    {
        file->SetValue<std::string>("filename", path);
        texture->AddModifier(std::move(file));
    }
    Editor().RefreshImageBrowser();
    return texture;
}

CTexture* CDocument::FindRegisteredTexture(std::string_view name) const
{
    return Find(m_Content->textures, name);
}

ITextureModifier* CDocument::AddTextureModifier(std::string_view textureName,
                                                const std::string& type)
{
    CTexture* texture = FindRegisteredTexture(textureName);
    if (!texture)
        return nullptr;
    std::unique_ptr<ITextureModifier> modifier(
        Orka::Patterns::IBuilder<ITextureModifier>::CreateByName(type));
    if (!modifier)
        return nullptr;
    ITextureModifier* added = texture->AddModifier(std::move(modifier));
    Editor().RefreshTextureModifierList();
    return added;
}

ITextureModifier* CDocument::GetTextureModifier(std::string_view textureName,
                                                std::size_t index) const
{
    const CTexture* texture = FindRegisteredTexture(textureName);
    return texture ? texture->GetModifier(index) : nullptr;
}

bool CDocument::RemoveTextureModifier(std::string_view textureName, std::size_t index)
{
    CTexture* texture = FindRegisteredTexture(textureName);
    if (!texture)
        return false;
    auto removed = texture->RemoveModifier(index);
    if (!removed)
        return false;
    // The editor may still be editing its parameters.
    m_Content->removedTextureModifiers.push_back(std::move(removed));
    Editor().RefreshTextureModifierList();
    return true;
}

// [SECTION] operate modifiers and curves

ILumoModifier* CDocument::CreateOperateModifier(const std::string& type, const std::string& name)
{
    SDocumentContent& content = *m_Content;
    ILumoModifier* modifier = nullptr;
    // The type is only built for a free name, so a taken name and an unknown type both arrive
    // below as null and share one message.
    if (!content.operateModifiers.contains(name))
        modifier = Orka::Patterns::IBuilder<ILumoModifier>::CreateByName(type);
    if (!modifier)
    {
        ShowMessage("", "Already exists or no type selected");
        return nullptr;
    }
    content.ownedOperateModifiers.emplace_back(modifier);
    modifier->m_Name = name;
    content.operateModifiers.emplace(name, modifier);
    EnterNamedObject(name, modifier);
    Editor().RefreshOperateModifierList();
    return modifier;
}

ILumoModifier* CDocument::FindOperateModifier(std::string_view name) const
{
    return Find(m_Content->operateModifiers, name);
}

bool CDocument::RemoveOperateModifier(std::string_view name)
{
    const auto it = m_Content->operateModifiers.find(std::string(name));
    if (it == m_Content->operateModifiers.end())
        return false;
    // The pointer is copied before the erase invalidates the iterator. NamedObjects is then
    // cleared by comparing pointers rather than names, because the entry under this name may
    // belong to another object that was entered first.
    const ILumoModifier* modifier = it->second;
    m_Content->operateModifiers.erase(it);
    // Still owned by the content: the editor may hold it until it is told.
    std::erase_if(Orka::Patterns::NamedObjects(),
                  [&](const auto& entry) { return entry.second == modifier; });
    Editor().RefreshOperateModifierList();
    return true;
}

CCurve* CDocument::CreateCurve(const std::string& name)
{
    SDocumentContent& content = *m_Content;
    // Looks only at the two curve registries: an effect of the same name does not stop the curve,
    // but keeps its entry in NamedObjects. CreateTimedCurve is stricter and refuses any name in
    // use, as well as an empty one.
    if (content.curves.contains(name) || content.timedCurves.contains(name))
        return nullptr;
    auto& curve = content.ownedCurves.emplace_back(std::make_unique<CCurve>());
    content.curves.emplace(name, curve.get());
    EnterNamedObject(name, curve.get());
    Editor().RefreshCurveList();
    return curve.get();
}

CCurve* CDocument::FindCurve(std::string_view name) const
{
    return Find(m_Content->curves, name);
}

CTimedCurve* CDocument::CreateTimedCurve(const std::string& name)
{
    if (name.empty() || IsNameInUse(name))
        return nullptr;
    SDocumentContent& content = *m_Content;
    auto& curve = content.ownedTimedCurves.emplace_back(std::make_unique<CTimedCurve>());
    content.timedCurves.emplace(name, curve.get());
    EnterNamedObject(name, curve.get());
    Editor().RefreshCurveList();
    return curve.get();
}

CTimedCurve* CDocument::FindTimedCurve(std::string_view name) const
{
    return Find(m_Content->timedCurves, name);
}

bool CDocument::SetTempo(const STempo& tempo)
{
    if (!IsValidTempo(tempo))
        return false;
    m_Content->tempo = tempo;
    return true;
}

bool CDocument::IsNameInUse(std::string_view name) const
{
    const std::string key(name);
    const SDocumentContent& content = *m_Content;
    if (Orka::Patterns::NamedObjects().contains(key) || content.meshes.contains(key) ||
        content.textures.contains(key) || content.operateModifiers.contains(key) ||
        content.curves.contains(key) || content.timedCurves.contains(key) ||
        content.demo->FindGroup(name) != nullptr)
        return true;
    // An effect's m_Name can be changed without touching NamedObjects, so the names held by the
    // effects are compared as well.
    for (const auto& group : content.demo->GetGroups())
        for (const IEffect* effect : group->m_Effects)
            if (effect->m_Name == name)
                return true;
    return false;
}

// [SECTION] playback

void CDocument::ResetMeshModifiers()
{
    for (const auto& [name, mesh] : m_Content->meshes)
        mesh->ResetModifiers();
}

void CDocument::RunDemo(double time)
{
    // The time is set before the group runs, so that values read through the evaluation context
    // during this frame belong to the same time. It is set even when there is no main group.
    m_Evaluation->demoTime = time;
    if (CGroup* main = FindGroup(kMainGroupName))
        main->Run(time);
}

bool CDocument::IsDemoOver(double time) const
{
    const CGroup* main = FindGroup(kMainGroupName);
    // The end itself still belongs to the demo: with a length of 60, time 60 is not over but 60.01
    // is. Without a main group the demo is never over.
    return main && main->m_Length < time;
}

// [SECTION] replacing the document

void CDocument::NewDemo()
{
    ReplaceContent(std::make_unique<SDocumentContent>());
}

void CDocument::ReplaceContent(std::unique_ptr<SDocumentContent> content)
{
    IDocumentEditor& editor = Editor();
    // Must come before the old content is freed, while the pointers the editor holds are still
    // valid.
    editor.ForgetDocumentObjects();
    // The old content goes now: nothing refers to it any more.
    std::swap(m_Content, content);
    // After the swap this is the old content. Its destructor takes its objects out of
    // NamedObjects, which frees their names for the new content.
    content.reset();

    // Has to follow the reset: a name still held by an object of the old content would have turned
    // the new curve away. For a curve that is already entered this changes nothing.
    for (const auto& [name, curve] : m_Content->curves)
        EnterNamedObject(name, curve);
    for (const auto& [name, texture] : m_Content->textures)
        texture->GetTexture();
    editor.ShowLoadedDemo(FindGroup(kMainGroupName));
    editor.RefreshCurveList();
    editor.RefreshOperateModifierList();
    editor.RefreshGroupList();
    editor.RefreshMeshList();
    editor.RefreshMeshModifierList();
    editor.RefreshImageBrowser();
    editor.RefreshTextureModifierList();
}

} // namespace Lumo

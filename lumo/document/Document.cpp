#include "lumo/document/Document.h"

#include "lumo/document/Curve.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/NamedObjects.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/MessageBox.h"

#include <algorithm>
#include <set>

namespace Lumo
{
namespace
{
CDocument* g_CurrentDocument = nullptr;

constexpr std::string_view kFileModifierType = "Lumo::CTextureModifierFile";

template <typename T> T* Find(const TRegistry<T>& registry, std::string_view name)
{
    const auto it = registry.find(std::string(name));
    return it == registry.end() ? nullptr : it->second;
}
} // namespace

CDocument* GetDocument()
{
    return g_CurrentDocument;
}

double GetDemoTime()
{
    return g_CurrentDocument ? g_CurrentDocument->m_DemoTime : 0.0;
}

CDocument::CDocument() : m_Demo(std::make_unique<CDemo>())
{
    g_CurrentDocument = this;
}

CDocument::~CDocument()
{
    // Take our objects out of NamedObjects before they go.
    std::set<const Orka::Patterns::CParametrizable*> ours;
    for (const auto& effect : m_OwnedEffects)
        ours.insert(effect.get());
    for (const auto& modifier : m_OwnedOperateModifiers)
        ours.insert(modifier.get());
    for (const auto& curve : m_OwnedCurves)
        ours.insert(curve.get());
    auto& named = Orka::Patterns::NamedObjects();
    std::erase_if(named, [&](const auto& entry) { return ours.contains(entry.second); });

    // Effects first: their device hooks and destructors may still look at
    // the document's other objects.
    m_OwnedEffects.clear();
    if (g_CurrentDocument == this)
        g_CurrentDocument = nullptr;
}

// [SECTION] groups and effects

CGroup* CDocument::CreateGroup(const std::string& name)
{
    CGroup* group = m_Demo->AddGroup(name);
    if (!group)
    {
        Orka::ShowMessageBox("", "Already exists");
        return nullptr;
    }
    Editor().RefreshGroupList();
    return group;
}

IEffect* CDocument::CreateEffect(const std::string& type, const std::string& name,
                                 const std::string& groupName, double start, double end, int layer)
{
    CGroup* group = FindGroup(groupName);
    if (!group)
        return nullptr;
    IEffect* effect = Orka::Patterns::IBuilder<IEffect>::CreateByName(type);
    if (!effect)
        return nullptr;
    AdoptEffect(effect);
    effect->m_Name = name;
    effect->m_Start = start;
    effect->m_End = end;
    effect->m_Layer = layer;
    EnterNamed(name, effect);
    group->AddEffect(effect);
    effect->OnCreate();
    effect->OnRestoreDevice();
    return effect;
}

IEffect* CDocument::AdoptEffect(IEffect* effect)
{
    m_OwnedEffects.emplace_back(effect);
    return effect;
}

void CDocument::EnterNamed(const std::string& name, Orka::Patterns::CParametrizable* object)
{
    Orka::Patterns::NamedObjects().emplace(name, object);
}

// [SECTION] meshes

CLumoMesh* CDocument::CreateMesh(const std::string& name)
{
    if (m_Meshes.contains(name))
    {
        Orka::ShowMessageBox("Error", "Already exists.");
        m_SelectedMesh = nullptr;
        return nullptr;
    }
    auto& mesh = m_OwnedMeshes.emplace_back(std::make_unique<CLumoMesh>());
    mesh->m_Name = name;
    m_Meshes.emplace(name, mesh.get());
    m_SelectedMesh = mesh.get();
    Editor().RefreshMeshList();
    return m_SelectedMesh;
}

CLumoMesh* CDocument::FindMesh(std::string_view name) const
{
    return Find(m_Meshes, name);
}

CLumoMesh* CDocument::SetMesh(std::string_view name)
{
    m_SelectedMesh = FindMesh(name);
    if (!m_SelectedMesh)
        Orka::DebugOutput("Error: indalid mesh id at setmesh\n");
    Editor().RefreshMeshModifierList();
    return m_SelectedMesh;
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
    m_RemovedMeshModifiers.push_back(std::move(removed));
    return true;
}

// [SECTION] textures

CTexture* CDocument::CreateTexture(const std::string& name)
{
    if (m_Textures.contains(name))
    {
        Orka::ShowMessageBox("Error", "Already exists.");
        return nullptr;
    }
    auto& texture = m_OwnedTextures.emplace_back(std::make_unique<CTexture>());
    texture->m_Name = name;
    m_Textures.emplace(name, texture.get());
    Editor().AddTextureThumbnail(*texture);
    return texture.get();
}

CTexture* CDocument::FindFileTexture(std::string_view path) const
{
    for (const auto& [key, texture] : m_Textures)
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
        Orka::ShowMessageBox("error", "already exists");
        return texture;
    }
    const std::string name =
        "T" + path.substr(0, path.size() - std::min<std::size_t>(4, path.size()));
    CTexture* texture = CreateTexture(name);
    if (!texture)
    {
        Orka::ShowMessageBox("", "Already exists");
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
    return Find(m_Textures, name);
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

// [SECTION] operate modifiers and curves

ILumoModifier* CDocument::CreateOperateModifier(const std::string& type, const std::string& name)
{
    ILumoModifier* modifier = nullptr;
    if (!m_OperateModifiers.contains(name))
        modifier = Orka::Patterns::IBuilder<ILumoModifier>::CreateByName(type);
    if (!modifier)
    {
        Orka::ShowMessageBox("", "Already exists or no type selected");
        return nullptr;
    }
    m_OwnedOperateModifiers.emplace_back(modifier);
    modifier->m_Name = name;
    m_OperateModifiers.emplace(name, modifier);
    EnterNamed(name, modifier);
    Editor().RefreshOperateModifierList();
    return modifier;
}

ILumoModifier* CDocument::FindOperateModifier(std::string_view name) const
{
    return Find(m_OperateModifiers, name);
}

CCurve* CDocument::CreateCurve(const std::string& name)
{
    if (m_Curves.contains(name))
        return nullptr;
    auto& curve = m_OwnedCurves.emplace_back(std::make_unique<CCurve>());
    m_Curves.emplace(name, curve.get());
    EnterNamed(name, curve.get());
    Editor().RefreshCurveList();
    return curve.get();
}

CCurve* CDocument::FindCurve(std::string_view name) const
{
    return Find(m_Curves, name);
}

// [SECTION] playback

void CDocument::ResetMeshModifiers()
{
    for (const auto& [name, mesh] : m_Meshes)
        mesh->ResetModifiers();
}

void CDocument::RunDemo(double time)
{
    if (CGroup* main = FindGroup(kMainGroupName))
        main->Run(time);
}

bool CDocument::IsDemoOver(double time) const
{
    const CGroup* main = FindGroup(kMainGroupName);
    return main && main->m_Length < time;
}

// [SECTION] replacing the document

void CDocument::ReplaceDocument()
{
    m_ReplacedDemos.push_back(std::exchange(m_Demo, std::make_unique<CDemo>()));
    m_OperateModifiers.clear();
    Orka::Patterns::NamedObjects().clear();
}

void CDocument::FinishLoad()
{
    for (const auto& [name, curve] : m_Curves)
        EnterNamed(name, curve);
    for (const auto& [name, texture] : m_Textures)
        texture->GetTexture();
    IDocumentEditor& editor = Editor();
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

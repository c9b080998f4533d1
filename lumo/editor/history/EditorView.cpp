/*
 * Carries what the editor shows across a reload of the document, which an undo or redo may need.
 * CaptureView turns the window's object pointers into names and indices through KeyOf and PlaceOf;
 * after the reload RestoreView looks them up again through FindGroup, ObjectAt and the document's
 * other finders. Nothing captured points into the document, so a view outlives the objects it
 * describes, and a place that no longer exists resolves to null or to a fallback.
 */
#include "lumo/editor/history/EditorView.h"

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/history/EditedWindow.h"
#include "lumo/editor/panels/ImageBrowser.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/VariableDescription.h"

namespace Lumo
{
namespace
{

using EKind = SObjectPlace::EKind;

// Searches by address, since an object is registered under a key it need not know. An object that
// no entry holds gives an empty key, which RestoreView reads as nothing shown for meshes and timed
// curves.
template <typename T> std::string KeyOf(const TRegistry<T>& registry, const T* object)
{
    for (const auto& [key, entry] : registry)
        if (entry == object)
            return key;
    return {};
}

// Tries each kind of owner in turn and compares addresses. An effect listed more than once gets
// the first place found; an object found nowhere gets the default place, as null does.
SObjectPlace PlaceOf(const CDocument& document, const Orka::Patterns::CParametrizable* object)
{
    if (object == nullptr)
        return {};
    for (const auto& group : document.GetDemo().GetGroups())
        for (std::size_t i = 0; i < group->m_Effects.size(); ++i)
            if (group->m_Effects[i] == object)
                return {EKind::Effect, group->m_Name, static_cast<int>(i)};
    // The key alone identifies an operate modifier, so its index stays -1 and ObjectAt ignores it.
    for (const auto& [key, modifier] : document.GetOperateModifiers())
        if (modifier == object)
            return {EKind::OperateModifier, key, -1};
    for (const auto& [key, mesh] : document.GetMeshes())
        for (std::size_t i = 0; i < mesh->GetModifiers().size(); ++i)
            if (mesh->GetModifiers()[i].get() == object)
                return {EKind::MeshModifier, key, static_cast<int>(i)};
    for (const auto& [key, texture] : document.GetTextures())
        for (std::size_t i = 0; i < texture->GetModifiers().size(); ++i)
            if (texture->GetModifiers()[i].get() == object)
                return {EKind::TextureModifier, key, static_cast<int>(i)};
    return {};
}

Orka::Patterns::CParametrizable* ObjectAt(const CDocument& document, const SObjectPlace& place)
{
    // An index of -1 wraps to a huge value here, so the cases that use it test place.index for a
    // negative value first.
    const auto index = static_cast<std::size_t>(place.index);
    switch (place.kind)
    {
    case EKind::Effect:
        // The restored group may be shorter than the captured one: index 4 in a group that now has
        // 4 effects gives null instead of a read past the end.
        if (const CGroup* group = document.FindGroup(place.name);
            group != nullptr && place.index >= 0 && index < group->m_Effects.size())
            return group->m_Effects[index];
        break;
    case EKind::OperateModifier:
        return document.FindOperateModifier(place.name);
    case EKind::MeshModifier:
        return place.index >= 0 ? document.GetMeshModifier(place.name, index) : nullptr;
    case EKind::TextureModifier:
        return place.index >= 0 ? document.GetTextureModifier(place.name, index) : nullptr;
    case EKind::None:
        break;
    }
    return nullptr;
}

} // namespace

SEditorView CaptureView(const IEditedWindow& window)
{
    const CDocument& document = window.GetDocument();
    SEditorView view;
    const CGroupEditorPanel* panel = window.GetGroupEditor()->GetPanel();
    if (const CGroup* group = panel->GetGroup())
    {
        view.group = group->m_Name;
        // The selection is kept as positions within the group, in the group's order, because the
        // effects' addresses do not last through a reload.
        for (std::size_t i = 0; i < group->m_Effects.size(); ++i)
            if (panel->m_Selection.Contains(group->m_Effects[i]))
                view.selection.push_back(static_cast<int>(i));
    }
    view.effect = PlaceOf(document, window.GetCurrentEffect());
    view.owner = PlaceOf(document, window.GetParameterOwner());
    if (const auto* parameter = window.GetCurrentParameter())
        view.parameter = parameter->GetName();
    view.mesh = KeyOf(document.GetMeshes(), window.GetCurrentMesh());
    view.texture =
        KeyOf(document.GetTextures(),
              static_cast<const CTexture*>(window.GetImageBrowser()->GetSelectedTexture()));
    view.curve = KeyOf(document.GetCurves(),
                       static_cast<const CCurve*>(window.GetCurveEditor()->GetShownCurve()));
    view.timedCurve =
        KeyOf(document.GetTimedCurves(),
              static_cast<const CTimedCurve*>(window.GetCurveEditor()->GetShownTimedCurve()));
    view.filePanel = window.GetFilePanel()->IsVisible();
    return view;
}

void RestoreView(IEditedWindow& window, const SEditorView& view)
{
    CDocument& document = window.GetDocument();
    CGroupEditorPanel* panel = window.GetGroupEditor()->GetPanel();
    CGroup* group = document.FindGroup(view.group);
    // The shown group may not exist in the restored state, for example after undoing its creation;
    // the main group is shown then.
    if (group == nullptr)
        group = document.FindGroup(kMainGroupName);
    panel->SetGroup(group);
    panel->m_Selection.Clear();
    // Positions mean something only in the group they came from, so the fallback group starts with
    // nothing selected. With positions 0 and 2 and only two effects left, just the first is
    // selected.
    if (group != nullptr && group->m_Name == view.group)
        for (int index : view.selection)
            if (index >= 0 && static_cast<std::size_t>(index) < group->m_Effects.size())
                panel->m_Selection.Add(group->m_Effects[static_cast<std::size_t>(index)]);

    window.SetCurrentEffect(dynamic_cast<IEffect*>(ObjectAt(document, view.effect)));
    // The owner is set before the parameter, since ChooseParameter looks the name up in the
    // current owner.
    window.SetParameterOwner(ObjectAt(document, view.owner));
    if (!view.parameter.empty())
        window.ChooseParameter(view.parameter);
    if (!view.mesh.empty())
        window.SetCurrentMesh(document.FindMesh(view.mesh));
    window.GetImageBrowser()->PickTexture(document.FindRegisteredTexture(view.texture));
    // Follows the pick, because rows of this list are used as modifier indices of the selected
    // texture.
    window.RefreshTextureModifierList();
    // A timed curve takes precedence; the plain curve is shown when none was captured or the
    // captured one can't be shown any more.
    if (view.timedCurve.empty() || !window.GetCurveEditor()->ShowTimedCurve(view.timedCurve))
        window.GetCurveEditor()->ShowCurve(document.FindCurve(view.curve));
    window.GetFilePanel()->SetVisible(view.filePanel);
}

} // namespace Lumo

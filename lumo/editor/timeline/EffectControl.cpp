#include "lumo/editor/timeline/EffectControl.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/timeline/BeatSnap.h"
#include "lumo/editor/timeline/EffectBoxLabel.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/editor/timeline/GroupEditorLayout.h"
#include "orka/gui/Keys.h"
#include "orka/pyre/Pyre.h"
#include "orka/shell/Application.h"

#include <algorithm>
#include <limits>

namespace Lumo
{

void CEffectControl::Draw()
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    const auto bounds = pyre->GetViewportRect();
    const float viewportPixels = static_cast<float>(bounds.right - bounds.left);
    // A box wholly left or right of the panel would be scissored away
    // entirely: it costs nothing.
    if (m_Panel != nullptr && BoxOutsidePanel(m_Placement, m_Panel->m_Placement, viewportPixels))
        return;
    if (m_Panel != nullptr)
        pyre->SetScissor(m_Panel->m_Placement);
    pyre->SetSceneTexture(nullptr);
    const bool selected =
        m_Panel != nullptr && m_Effect != nullptr && m_Panel->m_Selection.Contains(m_Effect);
    pyre->DrawQuad(m_Placement, selected ? 0x00C04000 : 0x00000000);
    pyre->DrawQuad(Orka::Gui::Inset(m_Placement, 0.0025f, 0.0033333334f),
                   selected ? 0x00FFD060 : 0x00FFFFFF);
    const float widthPixels = (m_Placement.right - m_Placement.left) * viewportPixels;
    if (BoxFitsLabel(widthPixels))
    {
        // Clipped to the box, within the panel.
        Orka::Gui::TRect clip = m_Placement;
        if (m_Panel != nullptr)
        {
            clip.left = std::max(clip.left, m_Panel->m_Placement.left);
            clip.right = std::min(clip.right, m_Panel->m_Placement.right);
        }
        pyre->SetScissor(clip);
        pyre->DrawText(m_Placement, m_Effect != nullptr ? EffectBoxLabel(*m_Effect) : m_TypeName,
                       0xFF000000);
    }
    pyre->SetScissor({0.0f, 1.0f, 0.0f, 1.0f});
}

void CEffectControl::OnMouseMove(float x, float y)
{
    if (!m_Dragging)
        m_DragMode = BoxHoverMode(m_Placement, x, y);
    // While dragging, the shape of what is dragged stays.
    Orka::Gui::RequestCursor(CursorForDragMode(m_DragMode));
    if (!m_Dragging)
        return;
    m_Placement = DragBox(m_Placement, m_DragMode, m_Grab, x, y);
    m_Moved = true;
    if (m_Effect == nullptr || m_Panel == nullptr)
        return;
    TEffectTimes times = {m_Panel->TimeAt(m_Placement.left), m_Panel->TimeAt(m_Placement.right)};
    if (const CDocument* document = GetDocument())
        times =
            SnapDraggedTimes(document->GetTempo(), times, m_DragMode, m_Panel->GetContext().keys);
    times = KeepDraggedTimesPossible(times, m_DragMode, m_Panel->GetLength());
    m_Effect->m_Start = times.start;
    m_Effect->m_End = times.end;
    if (m_DragMode == EBoxDragMode::Whole)
    {
        // A box dragged above or below the panel stays on the nearest track:
        // an effect outside tracks 0 to 7 would never run.
        m_Effect->m_Layer = ClampTrack(TrackAtY(m_Placement.top, m_Panel->m_Placement));
        MoveSelection();
    }
    // Every box where its effect's times put it, this one too once a time
    // stopped at a limit.
    m_Panel->Layout();
    if (IPanelWindow* window = m_Panel->GetContext().window)
        window->ShowTimes(m_Effect->m_Start, m_Effect->m_End);
}

void CEffectControl::MoveSelection()
{
    // The pressed box moved by (dt, dtrack); the others follow by as much as
    // keeps every one of them after 0 s, before the group's end (one past it
    // already moves no later) and on tracks 0 to 7.
    const auto self = std::find_if(m_Origins.begin(), m_Origins.end(),
                                   [&](const SOrigin& o) { return o.effect == m_Effect; });
    if (m_Origins.size() < 2 || self == m_Origins.end())
        return;
    const double length = m_Panel->GetLength();
    double dt = m_Effect->m_Start - self->start;
    int dtrack = m_Effect->m_Layer - self->track;
    double earliest = -std::numeric_limits<double>::max();
    double latest = std::numeric_limits<double>::max();
    for (const SOrigin& o : m_Origins)
    {
        earliest = std::max(earliest, -o.start);
        latest = std::min(latest, std::max(0.0, length - o.end));
        dtrack = std::clamp(dtrack, -o.track, kLayerCount - 1 - o.track);
    }
    // After 0 s comes first when a selection spans more than the group.
    dt = std::max(std::min(dt, latest), earliest);
    for (const SOrigin& o : m_Origins)
    {
        o.effect->m_Start = o.start + dt;
        o.effect->m_End = o.end + dt;
        o.effect->m_Layer = o.track + dtrack;
    }
}

void CEffectControl::OnLButtonDown(float x, float y)
{
    if (m_Panel != nullptr && m_Effect != nullptr)
    {
        CEffectSelection& selection = m_Panel->m_Selection;
        if (m_Panel->GetContext().keys.IsControlHeld())
            selection.Toggle(m_Effect);
        else if (!selection.Contains(m_Effect))
            selection.SelectOnly(m_Effect);
        m_Origins.clear();
        if (selection.Contains(m_Effect))
            for (IEffect* effect : selection.GetEffects())
                m_Origins.push_back({effect, effect->m_Start, effect->m_End, effect->m_Layer});
    }
    m_Moved = false;
    if (IPanelWindow* window = m_Panel != nullptr ? m_Panel->GetContext().window : nullptr)
    {
        window->SetCurrentEffect(m_Effect);
        if (m_Effect != nullptr)
            window->ShowTimes(m_Effect->m_Start, m_Effect->m_End);
    }
    m_Grab = TakeGrabOffsets(m_Placement, x, y);
    m_Dragging = true;
    m_Capture = true;
}

void CEffectControl::OnLButtonUp(float /*x*/, float /*y*/)
{
    if (m_Dragging && !m_Moved && m_Panel != nullptr && m_Effect != nullptr &&
        !m_Panel->GetContext().keys.IsControlHeld())
        m_Panel->m_Selection.SelectOnly(m_Effect);
    m_Dragging = false;
    m_Capture = false;
    m_Origins.clear();
}

void CEffectControl::OnRButtonDown(float /*x*/, float /*y*/)
{
    // Its times and its parameters: the boxes above and below speak of the
    // same effect.
    if (IPanelWindow* window = m_Panel != nullptr ? m_Panel->GetContext().window : nullptr)
    {
        window->SetCurrentEffect(m_Effect);
        window->SetParameterOwner(m_Effect);
    }
}

void CEffectControl::OnKeyDown(int key)
{
    if (key != Orka::Gui::Key::Delete || m_Panel == nullptr)
        return;
    // This box is destroyed by the rebuild: nothing of it is used afterwards.
    CGroupEditorPanel* panel = m_Panel;
    IEffect* effect = m_Effect;
    panel->m_Selection.Add(effect);
    if (IPanelCommands* commands = panel->GetContext().commands)
    {
        commands->DeleteSelection();
        return;
    }
    if (CGroup* group = panel->GetGroup(); group != nullptr && effect != nullptr)
        group->RemoveEffect(effect);
    panel->m_Selection.Clear();
    if (Orka::Shell::CApplication* app = Orka::Shell::GetApplication())
        app->SetFocusControl(nullptr);
    panel->Rebuild();
}

} // namespace Lumo

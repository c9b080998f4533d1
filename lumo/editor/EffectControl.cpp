#include "lumo/editor/EffectControl.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/BeatSnap.h"
#include "lumo/editor/EditorWindow.h"
#include "lumo/editor/GroupEditor.h"
#include "lumo/editor/GroupEditorLayout.h"
#include "lumo/editor/Lumo.h"
#include "orka/pyre/Pyre.h"
#include "orka/shell/Application.h"

namespace Lumo
{

namespace
{
constexpr int kKeyDelete = 46;

} // namespace

void CEffectControl::Draw()
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    if (m_Panel != nullptr)
        pyre->SetScissor(m_Panel->m_Placement);
    pyre->SetSceneTexture(nullptr);
    pyre->DrawQuad(m_Placement, 0x00000000);
    pyre->DrawQuad(Orka::Gui::Inset(m_Placement, 0.0025f, 0.0033333334f), 0x00FFFFFF);
    pyre->DrawText(m_Placement, m_TypeName, 0xFF000000);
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
    if (m_Effect == nullptr || m_Panel == nullptr)
        return;
    TEffectTimes times = {m_Panel->TimeAt(m_Placement.left), m_Panel->TimeAt(m_Placement.right)};
    if (const CDocument* document = GetDocument())
        times = SnapDraggedTimes(document->GetTempo(), times, m_DragMode);
    times = KeepDraggedTimesPossible(times, m_DragMode);
    m_Effect->m_Start = times.start;
    m_Effect->m_End = times.end;
    if (m_DragMode == EBoxDragMode::Whole)
    {
        // A box dragged above or below the panel stays on the nearest track:
        // an effect outside tracks 0 to 7 would never run.
        m_Effect->m_Layer = ClampTrack(TrackAtY(m_Placement.top, m_Panel->m_Placement));
    }
    // Every box where its effect's times put it, this one too once a time
    // stopped at a limit.
    m_Panel->Layout();
    if (CEditorWindow* window = GetLumoEditorWindow())
        window->ShowTimes(m_Effect->m_Start, m_Effect->m_End);
}

void CEffectControl::OnLButtonDown(float x, float y)
{
    if (CEditorWindow* window = GetLumoEditorWindow())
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
    m_Dragging = false;
    m_Capture = false;
}

void CEffectControl::OnRButtonDown(float /*x*/, float /*y*/)
{
    if (CEditorWindow* window = GetLumoEditorWindow())
        window->SetParameterOwner(m_Effect);
}

void CEffectControl::OnKeyDown(int key)
{
    if (key != kKeyDelete || m_Panel == nullptr)
        return;
    // This box is destroyed by the rebuild: nothing of it is used afterwards.
    CGroupEditorPanel* panel = m_Panel;
    IEffect* effect = m_Effect;
    if (CGroup* group = panel->GetGroup(); group != nullptr && effect != nullptr)
        group->RemoveEffect(effect);
    if (Orka::Shell::CApplication* app = Orka::Shell::GetApplication())
        app->SetFocusControl(nullptr);
    panel->Rebuild();
}

} // namespace Lumo

/*
 * Builds the timeline frame and wires its controls to the panel, which tells them apart by tag: 1
 * zooms in, 2 zooms out, 3 scrolls.
 */
#include "lumo/editor/GroupEditor.h"

namespace Lumo
{

using Orka::App::Controls::CButton;
using Orka::App::Controls::CHScrollBar;

CGroupEditor::CGroupEditor(const Orka::App::TRect& r) : CControl(r)
{
    // Made first, because the bar and both buttons take it as their handler.
    m_Panel =
        new CGroupEditorPanel({r.left + 0.015f, r.right - 0.015f, r.top + 0.04f, r.bottom - 0.07f});
    AddChild(m_Panel);
    auto* bar =
        new CHScrollBar({r.left, r.right - 0.1f, r.bottom - 0.05f, r.bottom}, 0.0, 1000.0, 1.0);
    bar->AddHandler(m_Panel, 3);
    m_Panel->m_ScrollBar = bar;
    AddChild(bar);
    auto* zoomIn = new CButton({r.right - 0.1f, r.right - 0.05f, r.bottom - 0.05f, r.bottom});
    zoomIn->m_Caption = "+";
    zoomIn->AddHandler(m_Panel, 1);
    AddChild(zoomIn);
    auto* zoomOut = new CButton({r.right - 0.05f, r.right, r.bottom - 0.05f, r.bottom});
    zoomOut->m_Caption = "-";
    zoomOut->AddHandler(m_Panel, 2);
    AddChild(zoomOut);
}

void CGroupEditorPanel::SetGroup(CGroup* group)
{
    if (group == m_Group)
        return;
    // The boxes belong to the group shown so far, so they go before another is recorded.
    DeleteChildren();
    if (group == nullptr)
        return;
    m_Group = group;
}

} // namespace Lumo

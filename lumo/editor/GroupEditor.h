#pragma once
// The group editor: the timeline of the bottom strip. CGroupEditor is the
// frame holding the track area (CGroupEditorPanel), a scroll bar and the zoom
// buttons "+" and "-"; the panel shows one group over eight tracks, with one
// box per effect as its children.

#include "orka/app/Controls.h"

namespace Lumo
{

class CGroup;
class CGroupEditorPanel;

class CGroupEditor : public Orka::App::CControl
{
public:
    explicit CGroupEditor(const Orka::App::TRect& placement);
    // Clicks on the frame itself reach no handler.
    void OnLButtonDown(float /*x*/, float /*y*/) override {}

    CGroupEditorPanel* GetPanel() const { return m_Panel; }

private:
    CGroupEditorPanel* m_Panel = nullptr;
};

class CGroupEditorPanel : public Orka::App::Controls::CPanel
{
public:
    explicit CGroupEditorPanel(const Orka::App::TRect& placement) : CPanel(placement) {}

    // Shows a group: its effect boxes are made anew. None deletes the boxes
    // and keeps the group recorded.
    virtual void SetGroup(CGroup* group);
    CGroup* GetGroup() const { return m_Group; }
    // Places every box from its effect's times and track.
    virtual void Layout() {}

    Orka::App::Controls::CHScrollBar* m_ScrollBar = nullptr;
    // The visible part of the group, as fractions of its length.
    float m_ViewStart = 0.0f;
    float m_ViewEnd = 1.0f;

protected:
    CGroup* m_Group = nullptr;
};

} // namespace Lumo

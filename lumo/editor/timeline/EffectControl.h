#pragma once
// An effect box of the group editor: its extent across is the effect's
// window, its row the effect's track, its text the effect's name. Hovering
// picks what a drag moves (left edge, right edge or the whole box); a press
// makes the effect the current one, shows its times and selects the box
// (Ctrl+press adds or removes it; a press on a selected box keeps the
// selection, and a release without a drag then selects it alone); dragging
// the body of a selected box moves the whole selection, kept within the
// tracks, after 0 s and before the group's end; a right click shows its
// parameters; Delete removes the selected effects (this one at least) from
// the group. The effect is not owned.

#include "lumo/editor/timeline/EffectBoxDrag.h"
#include "orka/gui/Control.h"

#include <string>
#include <vector>

namespace Lumo
{

class CGroupEditorPanel;
class IEffect;

class CEffectControl : public Orka::Gui::CControl
{
public:
    explicit CEffectControl(const Orka::Gui::TRect& placement) : CControl(placement) {}

    void Draw() override;
    void OnLButtonDown(float x, float y) override;
    void OnLButtonUp(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnRButtonDown(float x, float y) override;
    // Delete: the effect leaves the shown group and the boxes are made anew.
    void OnKeyDown(int key) override;

    IEffect* m_Effect = nullptr;
    std::string m_TypeName = "no type";
    EBoxDragMode m_DragMode = EBoxDragMode::None;
    bool m_Dragging = false;
    TGrabOffsets m_Grab;
    CGroupEditorPanel* m_Panel = nullptr;

private:
    // Where the selection's effects were at the press.
    struct SOrigin
    {
        IEffect* effect;
        double start;
        double end;
        int track;
    };
    void MoveSelection();

    std::vector<SOrigin> m_Origins;
    bool m_Moved = false;
};

} // namespace Lumo

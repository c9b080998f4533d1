#pragma once
// The group editor: the timeline of the bottom strip. CGroupEditor is the
// frame holding the track area (CGroupEditorPanel), a scroll bar and the zoom
// buttons "+" and "-"; the strip above the tracks is the ruler, where a press
// or a drag seeks the demo time. The panel shows one group over eight
// tracks, with one box per effect (CEffectControl) as its children; a click
// on an empty place with an effect type selected creates an effect there.

#include "lumo/editor/panels/PanelContext.h"
#include "lumo/editor/timeline/EffectSelection.h"
#include "lumo/editor/timeline/GroupEditorLayout.h"
#include "lumo/editor/timeline/WaveformStrip.h"
#include "orka/gui/Controls.h"

#include <functional>
#include <string>

namespace Lumo
{

class CDocument;
class CGroup;
class CGroupEditorPanel;

class CGroupEditor : public Orka::Gui::CControl
{
public:
    // The context's modifier keys decide how the ruler seeks (Alt: off the
    // grid); the panel and its boxes use the whole context.
    CGroupEditor(const Orka::Gui::TRect& placement, const SPanelContext& context);
    // Clicks on the frame reach no handler; on the ruler they seek, and the
    // frame holds the pointer until release so that a drag scrubs.
    void OnLButtonDown(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnLButtonUp(float x, float y) override;

    CGroupEditorPanel* GetPanel() const { return m_Panel; }
    // Called with the time under the pointer while the ruler is pressed.
    std::function<void(double)> m_OnSeek;

private:
    void Seek(float x);

    CGroupEditorPanel* m_Panel = nullptr;
    bool m_Scrubbing = false;
};

class CGroupEditorPanel : public Orka::Gui::Controls::CPanel
{
public:
    CGroupEditorPanel(const Orka::Gui::TRect& placement, const SPanelContext& context)
        : CPanel(placement), m_Context(context)
    {
    }

    using Orka::Gui::CControl::OnKeyDown;
    using Orka::Gui::CControl::OnKeyUp;
    using Orka::Gui::CControl::OnLButtonDown;
    using Orka::Gui::CControl::OnLButtonUp;
    using Orka::Gui::CControl::OnMouseMove;
    using Orka::Gui::CControl::OnRButtonDown;
    using Orka::Gui::CHandler::OnLButtonUp;
    using Orka::Gui::CHandler::OnMouseMove;

    // Shows a group: its effect boxes are made anew. None deletes the boxes
    // and keeps the group recorded.
    void SetGroup(CGroup* group);
    // Deletes the boxes and forgets the group (it is about to be freed).
    void ForgetGroup();
    CGroup* GetGroup() const { return m_Group; }
    // Makes the boxes anew from the shown group's effects.
    void Rebuild();
    // Places every box from its effect's times and track; boxes that overlap
    // on a track share its row in slices (AssignLanes).
    void Layout();

    // Background, ruler, tracks and play head, then the boxes.
    void Draw() override;
    // A press on an empty place clears the selection and, with an effect
    // type selected, creates an effect there; with Shift held it starts a
    // selection rectangle instead, which selects the boxes it touches when
    // the button is released.
    void OnLButtonDown(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnLButtonUp(float x, float y) override;
    // Tag 1 "+" zooms in, tag 2 "-" zooms out.
    void OnLButtonDown(int tag, float x, float y) override;
    // Tag 3, the scroll bar: pans the view.
    void OnValueChanged(int tag, double* value) override;

    // The shown group's length (60 without a group).
    double GetLength() const;
    // Time at x and x of a time in the current view.
    double TimeAt(float x) const;
    float XOf(double time) const;
    TGroupView GetView() const { return {m_ViewStart, m_ViewEnd}; }
    // The window, the editing commands and the modifier keys.
    const SPanelContext& GetContext() const { return m_Context; }

    Orka::Gui::Controls::CHScrollBar* m_ScrollBar = nullptr;
    // The visible part of the group, as fractions of its length.
    float m_ViewStart = 0.0f;
    float m_ViewEnd = 1.0f;
    // Where the play head is drawn: the demo time, set every frame.
    double m_PlayHeadTime = 0.0;
    float m_PlayHeadX = 0.0f;
    // The loop region (drawn on the ruler, brighter while looping) and the
    // playback speed's label (empty at normal speed), set every frame.
    double m_LoopIn = 0.0;
    double m_LoopOut = 0.0;
    bool m_Looping = false;
    std::string m_SpeedLabel;
    // The music's waveform drawn under the tracks.
    CWaveformStrip m_Waveform;

    // The selected boxes' effects; cleared when another group is shown.
    CEffectSelection m_Selection;
    // Called when another group is shown.
    std::function<void()> m_OnGroupShown;

    // The selection rectangle while Shift-dragging.
    bool m_Selecting = false;
    Orka::Gui::TRect m_SelectionRect;

protected:
    const SPanelContext& m_Context;
    CGroup* m_Group = nullptr;
};

// "Effect" followed by a process-wide counter (0 first, one more per name),
// skipping the names the document already uses.
std::string NextEffectName(const CDocument& document);

} // namespace Lumo

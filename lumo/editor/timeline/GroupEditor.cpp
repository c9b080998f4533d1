/*
 * Turns presses, drags and scroll bar moves on the timeline into seeks, selections, new effects
 * and view changes, and draws the result. The frame connects the zoom buttons and the scroll bar
 * to the panel by tags 1, 2 and 3 and handles the ruler itself. The panel keeps its view as
 * fractions of the group's length, and a zoom, pan, rebuild or new effect ends in Layout, which
 * works out the box places again from the effects. Boxes and selection both hold plain effect
 * pointers, so ForgetGroup has to run before the group is freed.
 */
#include "lumo/editor/timeline/GroupEditor.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/timeline/BeatRuler.h"
#include "lumo/editor/timeline/BeatSnap.h"
#include "lumo/editor/timeline/EffectControl.h"
#include "orka/pyre/Pyre.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{

using Orka::Gui::TRect;
using Orka::Gui::Controls::CButton;
using Orka::Gui::Controls::CHScrollBar;

// The counter never steps back, so a number once tried is not tried again even if its name comes
// free. With Effect0 and Effect1 in use, the first call returns Effect2 and the next starts at
// Effect3.
std::string NextEffectName(const CDocument& document)
{
    static unsigned long long counter = 0;
    std::string name;
    do
        name = "Effect" + std::to_string(counter++);
    while (document.IsNameInUse(name));
    return name;
}

// [SECTION] the frame

CGroupEditor::CGroupEditor(const TRect& r, const SPanelContext& context) : CControl(r)
{
    const TGroupEditorParts parts = LayoutGroupEditor(r);
    // The panel comes first because the bar and both buttons take it as their handler.
    m_Panel = new CGroupEditorPanel(parts.panel, context);
    AddChild(m_Panel);
    auto* bar = new CHScrollBar(parts.scrollBar, 0.0, 1000.0, 1.0);
    bar->AddHandler(m_Panel, 3);
    m_Panel->m_ScrollBar = bar;
    AddChild(bar);
    auto* zoomIn = new CButton(parts.zoomIn);
    zoomIn->m_Caption = "+";
    zoomIn->AddHandler(m_Panel, 1);
    AddChild(zoomIn);
    auto* zoomOut = new CButton(parts.zoomOut);
    zoomOut->m_Caption = "-";
    zoomOut->AddHandler(m_Panel, 2);
    AddChild(zoomOut);
}

void CGroupEditor::OnLButtonDown(float x, float y)
{
    // The strip's bottom is the panel's top and counts as outside, so a press exactly on that edge
    // does not seek.
    const TRect strip = RulerStrip(m_Panel->m_Placement);
    if (x < strip.left || x >= strip.right || y < strip.top || y >= strip.bottom)
        return;
    m_Scrubbing = true;
    m_Capture = true;
    Seek(x);
}

void CGroupEditor::OnMouseMove(float x, float /*y*/)
{
    // The strip is not tested again here: a scrub goes on when the pointer leaves the ruler, and
    // Seek limits the time.
    if (m_Scrubbing)
        Seek(x);
}

void CGroupEditor::OnLButtonUp(float /*x*/, float /*y*/)
{
    m_Scrubbing = false;
    m_Capture = false;
}

void CGroupEditor::Seek(float x)
{
    if (m_Panel->GetGroup() == nullptr || !m_OnSeek)
        return;
    // TimeAt does not limit its result, so a pointer left of the panel can give a negative time.
    // The clamp comes after snapping so that neither the pointer nor the grid can send a time
    // outside the group.
    double time = m_Panel->TimeAt(x);
    if (const CDocument* document = GetDocument())
        time = SnapTime(document->GetTempo(), time, m_Panel->GetContext().keys);
    m_OnSeek(std::clamp(time, 0.0, m_Panel->GetLength()));
}

// [SECTION] the panel: boxes

void CGroupEditorPanel::SetGroup(CGroup* group)
{
    if (group == m_Group)
        return;
    DeleteChildren();
    // The selected effects belong to the group shown so far, so they must not stay selected under
    // another one.
    m_Selection.Clear();
    if (group == nullptr)
        return;
    // Rebuild reads m_Group, so it is set first; the callback comes last and finds the new boxes
    // in place.
    m_Group = group;
    Rebuild();
    if (m_OnGroupShown)
        m_OnGroupShown();
}

void CGroupEditorPanel::ForgetGroup()
{
    DeleteChildren();
    m_Selection.Clear();
    m_Group = nullptr;
}

// The selection outlives the boxes because it holds effects, not controls. It is walked through a
// copy, since Remove erases from the very vector that GetEffects refers to.
void CGroupEditorPanel::Rebuild()
{
    DeleteChildren();
    if (m_Group == nullptr)
        return;
    // Effects that left the group leave the selection.
    for (IEffect* effect : std::vector<IEffect*>(m_Selection.GetEffects()))
        if (std::find(m_Group->m_Effects.begin(), m_Group->m_Effects.end(), effect) ==
            m_Group->m_Effects.end())
            m_Selection.Remove(effect);
    for (IEffect* effect : m_Group->m_Effects)
    {
        // The empty placement is only a start; Layout below places all boxes together, as a box's
        // slice depends on its neighbours.
        auto* box = new CEffectControl({});
        box->m_TypeName = effect->GetTypeName();
        box->m_Effect = effect;
        box->m_Panel = this;
        AddChild(box);
    }
    Layout();
}

// Boxes and spans are filled in step, so index i means the same effect in boxes, spans and lanes.
// Children that are not boxes, or have no effect, are skipped in both.
void CGroupEditorPanel::Layout()
{
    std::vector<CEffectControl*> boxes;
    std::vector<TEffectSpan> spans;
    for (CControl* child : m_Children)
        if (auto* box = dynamic_cast<CEffectControl*>(child); box && box->m_Effect)
        {
            boxes.push_back(box);
            spans.push_back({box->m_Effect->m_Start, box->m_Effect->m_End, box->m_Effect->m_Layer});
        }
    // Boxes that overlap on a track share its row, so none hides another.
    const std::vector<TBoxLane> lanes = AssignLanes(spans);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->m_Placement = EffectBoxPlace(spans[i].start, spans[i].end, spans[i].track,
                                               m_Placement, GetView(), GetLength(), lanes[i]);
}

void CGroupEditorPanel::OnLButtonDown(float x, float y)
{
    if (HitsDescendant(x, y) || m_Group == nullptr)
        return;
    if (m_Context.keys.IsShiftHeld())
    {
        // The rectangle starts with no size at the press. This path returns before the Clear
        // below, so the old selection stays until the button is released.
        m_Selecting = true;
        m_SelectionRect = {x, x, y, y};
        m_Capture = true;
        return;
    }
    // Clearing comes before the checks for a window and a type, so a click on an empty place
    // deselects even when it creates nothing.
    m_Selection.Clear();
    IPanelWindow* window = m_Context.window;
    if (window == nullptr)
        return;
    Orka::Gui::Controls::CList* types = window->GetEffectTypes();
    const Orka::Gui::Controls::CList::SItem& type = types->GetSelectedItem();
    if (types->GetSelection() < 0 || type.text.empty())
        return;
    // A group too short for the shortest box has no room for a new one.
    if (!(GetLength() >= kShortestEffect))
    {
        // The test is written as a negation so that a length that is not a number is refused too.
        window->ShowNotice("no box made: the group is " + FormatTimeText(GetLength()) +
                           " s long, shorter than the shortest box (" +
                           FormatTimeText(kShortestEffect) + " s)");
        return;
    }

    window->GetEffectName()->SetText(NextEffectName(window->GetDocument()));
    // The name is read back from the control, so the effect gets what the box really holds after
    // SetText.
    const std::string name = window->GetEffectName()->GetText();
    // A new effect spans 0.1 of screen width, so its duration follows the zoom. On a panel 0.8
    // wide showing all of a 60 s group that is 7.5 s, and with half the group in view 3.75 s.
    TEffectTimes times{TimeAt(x), TimeAt(x + 0.1f)};
    if (const CDocument* document = GetDocument())
        times = SnapNewBox(document->GetTempo(), times, m_Context.keys);
    // Runs after snapping so that the group's limits have the last word over the grid.
    times = KeepNewBoxInGroup(times, GetLength());
    // TrackAtY may answer a track that is not shown: a press exactly on the panel's bottom edge
    // gives 8, which becomes 7.
    const int track = ClampTrack(TrackAtY(y, m_Placement));
    IEffect* effect =
        window->CreateEffect(type.text, name, m_Group->m_Name, times.start, times.end, track);
    if (effect == nullptr)
        return;
    // This placement is provisional. Layout replaces it and also moves boxes on the same track
    // that now have to share their row with the new one.
    auto* box = new CEffectControl({x, x + 0.1f, y, y + 0.05f});
    box->m_TypeName = type.text;
    box->m_Effect = effect;
    box->m_Panel = this;
    AddChild(box);
    Layout();
}

void CGroupEditorPanel::OnMouseMove(float x, float y)
{
    if (!m_Selecting)
        return;
    // Only the moving corner follows the pointer, so right may be smaller than left and bottom
    // smaller than top during the drag.
    m_SelectionRect.right = x;
    m_SelectionRect.bottom = y;
}

void CGroupEditorPanel::OnLButtonUp(float x, float y)
{
    if (!m_Selecting)
        return;
    m_Selecting = false;
    m_Capture = false;
    m_SelectionRect.right = x;
    m_SelectionRect.bottom = y;
    // Puts the corners in order for the overlap test: a drag from x 0.6 back to 0.2 gives left 0.2
    // and right 0.6.
    const float left = std::min(m_SelectionRect.left, m_SelectionRect.right);
    const float right = std::max(m_SelectionRect.left, m_SelectionRect.right);
    const float top = std::min(m_SelectionRect.top, m_SelectionRect.bottom);
    const float bottom = std::max(m_SelectionRect.top, m_SelectionRect.bottom);
    // The rectangle replaces the selection, so one that touches no box leaves it empty.
    m_Selection.Clear();
    for (CControl* child : m_Children)
        if (auto* box = dynamic_cast<CEffectControl*>(child); box != nullptr && box->m_Effect)
        {
            const TRect& p = box->m_Placement;
            // The comparisons include equality, so sharing an edge is enough, and a box that lies
            // wholly inside the rectangle or wholly around it counts too.
            if (p.left <= right && left <= p.right && p.top <= bottom && top <= p.bottom)
                m_Selection.Add(box->m_Effect);
        }
}

// [SECTION] the panel: view

void CGroupEditorPanel::OnLButtonDown(int tag, float /*x*/, float /*y*/)
{
    TGroupView view = GetView();
    if (tag == 1)
        view = ZoomIn(view);
    else if (tag == 2)
        view = ZoomOut(view);
    else
        return;
    m_ViewStart = view.start;
    m_ViewEnd = view.end;
    Layout();
    if (m_ScrollBar != nullptr)
        m_ScrollBar->SetCurrent(
            ScrollValueForView(view, m_ScrollBar->GetMinimum(), m_ScrollBar->GetMaximum()));
}

void CGroupEditorPanel::OnValueChanged(int tag, double* value)
{
    // The handler serves the scroll bar alone; other tags and a missing value leave the view as it
    // is.
    if (tag != 3 || value == nullptr)
        return;
    const TGroupView view = Pan(GetView(), *value);
    m_ViewStart = view.start;
    m_ViewEnd = view.end;
    Layout();
}

double CGroupEditorPanel::GetLength() const
{
    return m_Group != nullptr ? m_Group->m_Length : 60.0;
}

double CGroupEditorPanel::TimeAt(float x) const
{
    return TimeAtX(x, m_Placement, GetView(), GetLength());
}

float CGroupEditorPanel::XOf(double time) const
{
    return XOfTime(time, m_Placement, GetView(), GetLength());
}

// [SECTION] the panel: drawing

void CGroupEditorPanel::Draw()
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    const TRect& p = m_Placement;
    pyre->SetSceneTexture(nullptr);
    pyre->DrawQuad(p, 0x016464FF);
    if (m_Group == nullptr)
        return;
    // Clips the marks at the panel's sides but starts at 0 instead of the panel's top, because the
    // ruler labels stand above the panel.
    pyre->SetScissor({p.left, p.right, 0.0f, p.bottom});
    m_Waveform.Draw(*pyre, *this);

    const CDocument* document = GetDocument();
    // With a tempo set the range stays at its default, 0 to -1, so the loop over seconds draws
    // nothing and the beat ruler takes its place.
    const TRulerSeconds seconds = document != nullptr && document->GetTempo().HasBpm()
                                      ? TRulerSeconds{}
                                      : RulerSeconds(GetView(), GetLength());
    if (document != nullptr && document->GetTempo().HasBpm())
        DrawBeatRuler(*pyre, *this, document->GetTempo());
    for (int i = seconds.first; i <= seconds.last; ++i)
    {
        const float x = XOf(i);
        if (!IsLabelledSecond(i))
        {
            pyre->DrawLine({x, x, p.top, p.bottom}, 0xFF969696);
            continue;
        }
        pyre->DrawText({x - 0.05f, x + 0.05f, p.top - 0.04f, p.top}, RulerLabel(i), 0xFFFF0000);
        pyre->DrawLine({x, x, p.top - 0.02f, p.bottom}, 0xFF000000);
    }
    // Eight tracks need nine lines, hence the inclusive end.
    for (int n = 0; n <= kTrackCount; ++n)
    {
        const float y = p.top + static_cast<float>(n) * (p.bottom - p.top) / kTrackCount;
        pyre->DrawLine({p.left, p.right, y, y}, 0xFF969696);
    }
    if (m_LoopOut > m_LoopIn)
    {
        const TRect strip = RulerStrip(p);
        pyre->DrawQuad({XOf(m_LoopIn), XOf(m_LoopOut), strip.bottom - 0.008f, strip.bottom},
                       m_Looping ? 0xFFFFC000 : 0xFF806020);
    }
    // The position is not limited to the view; outside it, the scissor cuts the line off.
    m_PlayHeadX = XOf(m_PlayHeadTime);
    pyre->DrawLine({m_PlayHeadX, m_PlayHeadX, p.top, p.bottom}, 0xFFFF0000);
    // Back to the whole viewport before the boxes, which are drawn without the panel's clipping
    // and over the play head.
    pyre->SetScissor({0.0f, 1.0f, 0.0f, 1.0f});

    for (CControl* child : m_Children)
        if (child->IsVisible())
            child->Draw();
    if (!m_SpeedLabel.empty())
    {
        // At the ruler's right end, above the tracks where no box can
        // cover it, on a chip over the ruler's own marks.
        const TRect strip = RulerStrip(p);
        const TRect chip{p.right - 0.05f, p.right, strip.top + 0.004f, strip.bottom - 0.01f};
        pyre->SetSceneTexture(nullptr);
        pyre->DrawQuad(chip, 0xFF303030);
        pyre->DrawText(chip, m_SpeedLabel, 0xFFFFFF00);
    }
    if (m_Selecting)
    {
        const TRect& r = m_SelectionRect;
        pyre->SetSceneTexture(nullptr);
        // Four separate lines look the same whichever way the drag went, so the corners need no
        // sorting here.
        pyre->DrawLine({r.left, r.right, r.top, r.top}, 0xFFFFD060);
        pyre->DrawLine({r.left, r.right, r.bottom, r.bottom}, 0xFFFFD060);
        pyre->DrawLine({r.left, r.left, r.top, r.bottom}, 0xFFFFD060);
        pyre->DrawLine({r.right, r.right, r.top, r.bottom}, 0xFFFFD060);
    }
}

} // namespace Lumo

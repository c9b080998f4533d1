/*
 * Draws a timed-key curve with its beat grid and play head, and passes pointer and key input to
 * the key editor it owns. Drawing and presses both take their scale from CurrentView, so a press
 * lands on the key seen there. Times in the view are curve times, while the play head and the grid
 * lines are in seconds and are converted before they are placed.
 */
#include "lumo/editor/curves/TimedCurvePlot.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/TimedCurve.h"
#include "orka/pyre/Pyre.h"

#include <algorithm>

namespace Lumo
{
namespace
{
// Lines drawn per segment between two keys.
constexpr int kSegmentSteps = 24;
} // namespace

STimedPlotView CTimedCurvePlot::CurrentView() const
{
    if (m_Curve == nullptr)
        return {};
    // The view of the press holds for the whole drag. A fresh one would widen as the dragged key
    // passes the edge and shift the other keys.
    if (m_Editor.IsDragging())
        return m_Editor.GetPressView();
    // Without a main group the plot spans 60 seconds, or up to the last key if that is later.
    const CGroup* main = m_Document.FindGroup(kMainGroupName);
    return TimedPlotView(*m_Curve, m_Document.GetTempo(), main ? main->m_Length : 60.0);
}

void CTimedCurvePlot::SetCurve(CTimedCurve* curve)
{
    m_Curve = curve;
    // Drops the selection and any drag, which belong to the previous curve. The clipboard
    // survives, so a key copied from one curve can be pasted into another.
    m_Editor.Reset();
}

void CTimedCurvePlot::Draw()
{
    CControl::Draw();
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr || m_Curve == nullptr)
        return;
    pyre->SetSceneTexture(nullptr);
    const Orka::Gui::TRect& p = m_Placement;
    const STimedPlotView view = CurrentView();
    const STempo& tempo = m_Document.GetTempo();
    pyre->SetScissor(p);

    // The beats (bars darker) and the zero line.
    for (const SGridLine& line :
         GridLines(tempo, BeatsToSeconds(tempo, view.from), BeatsToSeconds(tempo, view.to), 400))
    {
        if (!line.beat)
            continue;
        const float x = TimedKeyX(p, view, SecondsToBeats(tempo, line.seconds));
        pyre->DrawLine({x, x, p.top, p.bottom}, line.bar ? 0xFF505050 : 0xFFA0A0A0);
    }
    const float zero = TimedKeyY(p, view, 0.0f);
    pyre->DrawLine({p.left, p.right, zero, zero}, 0xFF808080);
    const float head = TimedKeyX(p, view, SecondsToBeats(tempo, m_PlayHeadTime));
    pyre->DrawLine({head, head, p.top, p.bottom}, 0xFFFF0000);

    // The curve as the interpolation gives it, sampled across.
    const auto& keys = m_Curve->GetKeys();
    if (!keys.empty())
    {
        // The samples are spread evenly across the plot's width, not key by key: 3 keys give 72
        // lines, and from 64 keys on the number stays at 1536.
        const int steps = kSegmentSteps * static_cast<int>(std::min<std::size_t>(keys.size(), 64));
        float px = p.left;
        float py = TimedKeyY(p, view, m_Curve->EvaluateAt(view.from).x);
        for (int i = 1; i <= steps; ++i)
        {
            const float x = p.left + (p.right - p.left) * static_cast<float>(i) / steps;
            const float y = TimedKeyY(p, view, m_Curve->EvaluateAt(TimedTimeAt(p, view, x)).x);
            pyre->DrawLine({px, x, py, y}, 0xFF0000C0);
            px = x;
            py = y;
        }
    }
    // This is -1 when nothing is selected in this curve, so no quad matches and no label is drawn.
    const int selected = m_Editor.GetSelected(*m_Curve);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const float x = TimedKeyX(p, view, keys[i].time);
        const float y = TimedKeyY(p, view, keys[i].value.x);
        const bool chosen = static_cast<int>(i) == selected;
        pyre->DrawQuad({x - 0.003f, x + 0.003f, y - 0.004f, y + 0.004f},
                       chosen ? 0x00FF0000 : 0x000064FF);
    }
    if (selected >= 0)
    {
        const STimedKey& key = keys[static_cast<std::size_t>(selected)];
        pyre->DrawText({p.left, p.right, p.top, p.top + 0.03f},
                       std::string(TimedKindName(key.kind)) + " (K: next kind)", 0xFF000000);
    }
    // Opens the clip area to the full 0 to 1 range again; otherwise later drawing would stay cut
    // to the plot.
    pyre->SetScissor({0.0f, 1.0f, 0.0f, 1.0f});
}

void CTimedCurvePlot::OnLButtonDown(float x, float y)
{
    // CurrentView is evaluated before OnPress sets the drag flag, so a new press gets a view
    // fitted to the keys as they are now.
    if (m_Curve != nullptr)
        m_Editor.OnPress(*m_Curve, m_Placement, CurrentView(), m_Document.GetTempo(), x, y);
    m_Capture = true;
}

void CTimedCurvePlot::OnLButtonUp(float /*x*/, float /*y*/)
{
    m_Editor.OnRelease();
    m_Capture = false;
}

void CTimedCurvePlot::OnMouseMove(float x, float y)
{
    if (m_Curve != nullptr)
        m_Editor.OnMove(*m_Curve, m_Placement, m_Document.GetTempo(), x, y);
}

void CTimedCurvePlot::OnKeyDown(int key)
{
    if (m_Curve != nullptr)
        m_Editor.OnKeyDown(*m_Curve, key, m_Document.GetTempo(), m_PlayHeadTime);
}

} // namespace Lumo

/*
 * Edits a timed-key curve from pointer and key input, using a view that maps curve times across
 * and values upwards. A press finds or adds a key and starts a drag, moves then shift that key
 * within the view stored at the press, and the release ends it. The selection is an index tied to
 * one curve's address, and it is replaced whenever an edit returns the key's new index.
 */
#include "lumo/editor/curves/TimedKeyEditor.h"

#include "lumo/document/TimedCurve.h"
#include "lumo/editor/timeline/BeatSnap.h"
#include "orka/gui/Keys.h"
#include "orka/gui/ModifierKeys.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{
namespace
{
using Orka::Pyre::TRect;
} // namespace

STimedPlotView TimedPlotView(const CTimedCurve& curve, const STempo& tempo, double demoSeconds)
{
    STimedPlotView view;
    // The small floor keeps the time span above zero for a demo of no length, since the mappings
    // divide by it. The value span starts at -1 to 1 and only widens, so it cannot be zero either.
    view.to = std::max(SecondsToBeats(tempo, demoSeconds), 1e-3);
    for (const STimedKey& key : curve.GetKeys())
    {
        view.to = std::max(view.to, key.time);
        view.low = std::min(view.low, key.value.x);
        view.high = std::max(view.high, key.value.x);
    }
    return view;
}

float TimedKeyX(const TRect& plot, const STimedPlotView& view, double time)
{
    // With a view from 0 to 120 and a plot from 0.2 to 1.0, time 30 is a quarter of the way and
    // lands at 0.4.
    return plot.left + static_cast<float>((time - view.from) / (view.to - view.from)) *
                           (plot.right - plot.left);
}

float TimedKeyY(const TRect& plot, const STimedPlotView& view, float value)
{
    // Screen y grows downwards, so low sits at the bottom edge and high at the top.
    return plot.bottom - (value - view.low) / (view.high - view.low) * (plot.bottom - plot.top);
}

double TimedTimeAt(const TRect& plot, const STimedPlotView& view, float x)
{
    // Inverse of TimedKeyX, without clamping: a pointer left of the plot gives a time before
    // view.from, which is why callers limit the result to 0.
    return view.from +
           static_cast<double>((x - plot.left) / (plot.right - plot.left)) * (view.to - view.from);
}

float TimedValueAt(const TRect& plot, const STimedPlotView& view, float y)
{
    return view.low + (plot.bottom - y) / (plot.bottom - plot.top) * (view.high - view.low);
}

int FindTimedKeyNear(const CTimedCurve& curve, const TRect& plot, const STimedPlotView& view,
                     float x, float y)
{
    const auto& keys = curve.GetKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (std::fabs(TimedKeyX(plot, view, keys[i].time) - x) < 0.006f &&
            std::fabs(TimedKeyY(plot, view, keys[i].value.x) - y) < 0.008f)
            return static_cast<int>(i);
    return -1;
}

// A curve time on the grid: the time is taken to seconds, snapped there
// (SnapTime, so Alt leaves it) and taken back.
double CTimedKeyEditor::SnapCurveTime(const STempo& tempo, double curveTime) const
{
    return SecondsToBeats(tempo, SnapTime(tempo, BeatsToSeconds(tempo, curveTime), m_Keys));
}

void CTimedKeyEditor::OnPress(CTimedCurve& curve, const TRect& plot, const STimedPlotView& view,
                              const STempo& tempo, float x, float y)
{
    m_Curve = &curve;
    m_PressView = view;
    m_Selected = FindTimedKeyNear(curve, plot, view, x, y);
    if (m_Selected < 0)
    {
        // The limit comes after the snap, so the stored time cannot be negative whatever the grid
        // gives.
        const double time = std::max(0.0, SnapCurveTime(tempo, TimedTimeAt(plot, view, x)));
        STimedKey key;
        key.time = time;
        key.value.x = TimedValueAt(plot, view, y);
        key.kind = ETimedKind::Linear;
        // The index AddKey returns becomes the selection, so the new key can be dragged within the
        // same press.
        m_Selected = static_cast<int>(curve.AddKey(key));
    }
    m_Dragging = true;
}

void CTimedKeyEditor::OnMove(CTimedCurve& curve, const TRect& plot, const STempo& tempo, float x,
                             float y)
{
    if (!m_Dragging || GetSelected(curve) < 0)
        return;
    const auto index = static_cast<std::size_t>(m_Selected);
    // Copies the whole value and changes only x, so the key's other components survive the drag.
    auto value = curve.GetKeys()[index].value;
    value.x = TimedValueAt(plot, m_PressView, y);
    const double time = std::max(0.0, SnapCurveTime(tempo, TimedTimeAt(plot, m_PressView, x)));
    // Moving a key in time can change its index; keeping the returned one lets the next move act
    // on the same key.
    m_Selected = static_cast<int>(curve.MoveKey(index, time, value));
}

void CTimedKeyEditor::OnKeyDown(CTimedCurve& curve, int key, const STempo& tempo, double playHead)
{
    const bool control = m_Keys.IsControlHeld();
    const int selected = GetSelected(curve);
    // Paste comes before the selection check because it needs no selected key. The copy keeps its
    // value and kind and takes only its time from the play head.
    if (control && key == 'V' && m_Clipboard)
    {
        STimedKey pasted = *m_Clipboard;
        pasted.time = std::max(0.0, SnapCurveTime(tempo, SecondsToBeats(tempo, playHead)));
        m_Curve = &curve;
        m_Selected = static_cast<int>(curve.AddKey(pasted));
        return;
    }
    if (selected < 0)
        return;
    const auto index = static_cast<std::size_t>(selected);
    if (control && key == 'C')
        m_Clipboard = curve.GetKeys()[index];
    else if (!control && key == 'K')
        curve.SetKind(index, NextTimedKind(curve.GetKeys()[index].kind));
    else if (key == Orka::Gui::Key::Delete)
    {
        curve.RemoveKey(index);
        m_Selected = -1;
        // Ends the drag as well, because the plot would otherwise keep the old press view until
        // the button is released.
        m_Dragging = false;
    }
}

int CTimedKeyEditor::GetSelected(const CTimedCurve& curve) const
{
    if (m_Curve != &curve || m_Selected < 0 ||
        static_cast<std::size_t>(m_Selected) >= curve.GetKeys().size())
        return -1;
    return m_Selected;
}

void CTimedKeyEditor::Reset()
{
    m_Curve = nullptr;
    m_Selected = -1;
    m_Dragging = false;
}

} // namespace Lumo

#pragma once
// Editing a timed-key curve in the curve editor's plotting area, with no
// drawing: keys stand at their times across (the demo's length, in the
// curve's beats or seconds) and at their first component's value down. A
// press on a key selects and drags it, a press elsewhere adds a linear key
// there; both snap to the beat grid (not while Alt is held). K cycles the
// selected key's interpolation, Delete removes it, Ctrl+C copies it and
// Ctrl+V pastes a copy at the play head.

#include "lumo/document/Tempo.h"
#include "lumo/document/TimedKeys.h"
#include "orka/pyre/Rect.h"

#include <optional>

namespace Orka::Gui
{
class CModifierKeys;
}

namespace Lumo
{

class CTimedCurve;

// What the plotting area shows: curve times from..to across, values
// low..high upwards.
struct STimedPlotView
{
    double from = 0.0;
    double to = 1.0;
    float low = -1.0f;
    float high = 1.0f;
};
// Times 0 to the demo's length (or the last key, if later), values -1 to 1
// widened to every key's first component.
STimedPlotView TimedPlotView(const CTimedCurve& curve, const STempo& tempo, double demoSeconds);

float TimedKeyX(const Orka::Pyre::TRect& plot, const STimedPlotView& view, double time);
float TimedKeyY(const Orka::Pyre::TRect& plot, const STimedPlotView& view, float value);
double TimedTimeAt(const Orka::Pyre::TRect& plot, const STimedPlotView& view, float x);
float TimedValueAt(const Orka::Pyre::TRect& plot, const STimedPlotView& view, float y);
// The key drawn within 0.006 across and 0.008 down of the point, or -1.
int FindTimedKeyNear(const CTimedCurve& curve, const Orka::Pyre::TRect& plot,
                     const STimedPlotView& view, float x, float y);

// The plot's pointer and key state, with the modifier keys it is handed.
// The curve is not owned.
class CTimedKeyEditor
{
public:
    explicit CTimedKeyEditor(const Orka::Gui::CModifierKeys& keys) : m_Keys(keys) {}

    // The view is taken at the press and kept until the release, so that
    // the keys do not move under the pointer while one is dragged.
    void OnPress(CTimedCurve& curve, const Orka::Pyre::TRect& plot, const STimedPlotView& view,
                 const STempo& tempo, float x, float y);
    void OnMove(CTimedCurve& curve, const Orka::Pyre::TRect& plot, const STempo& tempo, float x,
                float y);
    void OnRelease() { m_Dragging = false; }
    // Keys by their numbers (orka/gui/Keys.h); playHead is the demo time
    // (seconds).
    void OnKeyDown(CTimedCurve& curve, int key, const STempo& tempo, double playHead);

    // The selected key of this curve, or -1.
    int GetSelected(const CTimedCurve& curve) const;
    bool IsDragging() const { return m_Dragging; }
    const STimedPlotView& GetPressView() const { return m_PressView; }
    const std::optional<STimedKey>& GetClipboard() const { return m_Clipboard; }
    // Forget the selection (another curve is shown).
    void Reset();

private:
    double SnapCurveTime(const STempo& tempo, double curveTime) const;

    const Orka::Gui::CModifierKeys& m_Keys;
    const CTimedCurve* m_Curve = nullptr;
    int m_Selected = -1;
    bool m_Dragging = false;
    STimedPlotView m_PressView;
    std::optional<STimedKey> m_Clipboard;
};

} // namespace Lumo

#pragma once
// The curve editor's figures and its plotting area's pointer rules, with no
// drawing: where the editor's parts sit, the mapping between curve keys
// (fractions of the plotting area) and the screen, and hover-to-select,
// press-to-append-or-drag and release.

#include "orka/math/Vector3.h"
#include "orka/pyre/Rect.h"

#include <vector>

namespace Lumo
{

class CCurve;

// The parts of a curve editor placed at editor: the curves list, the name
// box, the "New Curve" and "Delete Curve" buttons and the plotting area.
struct TCurveEditorParts
{
    Orka::Pyre::TRect list;
    Orka::Pyre::TRect nameBox;
    Orka::Pyre::TRect newCurve;
    Orka::Pyre::TRect deleteCurve;
    Orka::Pyre::TRect shiftBox;
    Orka::Pyre::TRect shiftCurve;
    Orka::Pyre::TRect shiftModel;
    Orka::Pyre::TRect stretchModel;
    Orka::Pyre::TRect plot;
};
TCurveEditorParts LayoutCurveEditor(const Orka::Pyre::TRect& editor);

// A key's place on screen and the key for a screen place.
struct TPlotPoint
{
    float x = 0.0f;
    float y = 0.0f;
};
TPlotPoint KeyToScreen(const Orka::Pyre::TRect& plot, float x, float y);
TPlotPoint ScreenToKey(const Orka::Pyre::TRect& plot, float x, float y);

// The first key drawn strictly within 0.005 across and 0.006666667 down of
// (x, y), or -1.
int FindKeyNear(const std::vector<Orka::Math::TVector3<float>>& keys, const Orka::Pyre::TRect& plot,
                float x, float y);

// The plotting area's state: the hovered (selected) key and whether it is
// being dragged. The curve is not owned; null means none is shown, and then
// nothing changes.
class CCurvePointEditor
{
public:
    // Dragging: the selected key follows the pointer (not limited to 0..1).
    // Otherwise: the key under the pointer becomes the selected one (or none).
    void OnMouseMove(CCurve* curve, const Orka::Pyre::TRect& plot, float x, float y);
    // With no key selected, appends a key at the pointer; else starts dragging.
    void OnLButtonDown(CCurve* curve, const Orka::Pyre::TRect& plot, float x, float y);
    void OnLButtonUp() { m_Dragging = false; }

    // The selected key, when it is one of this curve's keys; else -1.
    int GetSelectedKey(const CCurve* curve) const;
    bool IsDragging() const { return m_Dragging; }

private:
    int m_Selected = -1;
    bool m_Dragging = false;
};

} // namespace Lumo

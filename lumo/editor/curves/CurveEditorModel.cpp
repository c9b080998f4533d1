/*
 * Places the curve editor's parts and turns pointer events over the plot into edits of a curve.
 * Keys are held as fractions of the plot, and a pair of mapping functions converts them to and
 * from screen places. A mouse move picks the key under the pointer, and a press acts on that
 * earlier pick without searching again, so moves must arrive before the press they prepare.
 */
#include "lumo/editor/curves/CurveEditorModel.h"

#include "lumo/document/Curve.h"

#include <cmath>
#include <cstddef>

namespace Lumo
{

using Orka::Pyre::TRect;

TCurveEditorParts LayoutCurveEditor(const TRect& e)
{
    const float l = e.left + 0.005f;
    const float r = e.right - 0.005f;
    const float t = e.top + 0.006666667f;
    const float b = e.bottom - 0.006666667f;
    const float w = r - l;
    TCurveEditorParts parts;
    // The left fifth holds the list above four rows 0.025 high, and the plot takes the rest. For
    // an editor spanning 0 to 1, w is 0.99 and the column runs from 0.005 to 0.203.
    parts.list = {l, l + 0.2f * w, t, b - 0.1f};
    parts.shiftBox = {l, l + 0.1f * w, b - 0.1f, b - 0.075f};
    parts.stretchModel = {l + 0.1f * w, l + 0.2f * w, b - 0.1f, b - 0.075f};
    parts.shiftCurve = {l, l + 0.1f * w, b - 0.075f, b - 0.05f};
    parts.shiftModel = {l + 0.1f * w, l + 0.2f * w, b - 0.075f, b - 0.05f};
    parts.nameBox = {l, l + 0.2f * w, b - 0.025f, b};
    parts.newCurve = {l, l + 0.1f * w, b - 0.05f, b - 0.025f};
    parts.deleteCurve = {l + 0.1f * w, l + 0.2f * w, b - 0.05f, b - 0.025f};
    parts.plot = {l + 0.2f * w, r, t, b};
    return parts;
}

TPlotPoint KeyToScreen(const TRect& plot, float x, float y)
{
    return {plot.left + (plot.right - plot.left) * x, plot.top + (plot.bottom - plot.top) * y};
}

TPlotPoint ScreenToKey(const TRect& plot, float x, float y)
{
    return {(x - plot.left) / (plot.right - plot.left), (y - plot.top) / (plot.bottom - plot.top)};
}

int FindKeyNear(const std::vector<Orka::Math::TVector3<float>>& keys, const TRect& plot, float x,
                float y)
{
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const TPlotPoint p = KeyToScreen(plot, keys[i].x, keys[i].y);
        if (std::fabs(p.x - x) < 0.005f && std::fabs(p.y - y) < 0.006666667f)
            return static_cast<int>(i);
    }
    return -1;
}

void CCurvePointEditor::OnMouseMove(CCurve* curve, const TRect& plot, float x, float y)
{
    if (curve == nullptr)
        return;
    // A drag makes no new search, so it keeps its key even when the pointer passes over another.
    if (m_Dragging)
    {
        const TPlotPoint key = ScreenToKey(plot, x, y);
        if (m_Selected >= 0)
            curve->MoveKey(static_cast<std::size_t>(m_Selected), key.x, key.y);
        return;
    }
    m_Selected = FindKeyNear(curve->m_Keys, plot, x, y);
}

void CCurvePointEditor::OnLButtonDown(CCurve* curve, const TRect& plot, float x, float y)
{
    if (curve == nullptr)
        return;
    // A press that appends starts no drag; the new key becomes selected by a later move over it.
    if (GetSelectedKey(curve) < 0)
    {
        const TPlotPoint key = ScreenToKey(plot, x, y);
        curve->AddKey(key.x, key.y);
        return;
    }
    m_Dragging = true;
}

int CCurvePointEditor::GetSelectedKey(const CCurve* curve) const
{
    if (curve == nullptr || m_Selected < 0 ||
        static_cast<std::size_t>(m_Selected) >= curve->m_Keys.size())
        return -1;
    return m_Selected;
}

} // namespace Lumo

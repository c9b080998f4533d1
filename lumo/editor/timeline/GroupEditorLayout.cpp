#include "lumo/editor/timeline/GroupEditorLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Lumo
{

using Orka::Pyre::TRect;

TGroupEditorParts LayoutGroupEditor(const TRect& e)
{
    TGroupEditorParts parts;
    parts.panel = {e.left + 0.015f, e.right - 0.015f, e.top + 0.04f, e.bottom - 0.07f};
    parts.scrollBar = {e.left, e.right - 0.1f, e.bottom - 0.05f, e.bottom};
    parts.zoomIn = {e.right - 0.1f, e.right - 0.05f, e.bottom - 0.05f, e.bottom};
    parts.zoomOut = {e.right - 0.05f, e.right, e.bottom - 0.05f, e.bottom};
    return parts;
}

TRect RulerStrip(const TRect& panel)
{
    return {panel.left, panel.right, panel.top - 0.04f, panel.top};
}

TGroupView ZoomIn(TGroupView view)
{
    const float d = view.end - view.start;
    view.start = static_cast<float>(view.start + 0.1 * d);
    view.end = static_cast<float>(view.end - 0.1 * d);
    if (view.start > 1.0f)
        view.start = 1.0f;
    if (view.end < 0.0f)
        view.end = 0.0f;
    if (view.end - view.start < 0.001f)
    {
        const float width = view.end - view.start;
        view.end = static_cast<float>(view.end + 0.0005);
        view.start = static_cast<float>(view.start - width - 0.0005);
    }
    return view;
}

TGroupView ZoomOut(TGroupView view)
{
    const float c = static_cast<float>(0.11 * (view.end - view.start));
    view.start = std::max(0.0f, view.start - c);
    view.end = std::min(1.0f, view.end + c);
    return view;
}

TGroupView Pan(TGroupView view, double value)
{
    const float width = view.end - view.start;
    view.start = static_cast<float>((1.0f - width) * value);
    view.end = view.start + width;
    return view;
}

double ScrollValueForView(TGroupView view, double minimum, double maximum)
{
    return minimum + (view.start + view.end) * 0.5 * (maximum - minimum);
}

double TimeAtX(float x, const TRect& panel, TGroupView view, double length)
{
    const double across = (x - panel.left) / (panel.right - panel.left);
    return (view.start + across * (view.end - view.start)) * length;
}

float XOfTime(double time, const TRect& panel, TGroupView view, double length)
{
    const double first = view.start * length;
    const double last = view.end * length;
    if (last == first)
        return panel.left;
    return static_cast<float>(panel.left +
                              (time - first) / (last - first) * (panel.right - panel.left));
}

int TrackAtY(float y, const TRect& panel)
{
    const double track = (y - panel.top) / (panel.bottom - panel.top) * kTrackCount;
    // Far outside the panel the track only has to stay outside 0..7.
    const double limit = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(std::trunc(track), -limit, limit));
}

int ClampTrack(int track)
{
    return std::clamp(track, 0, kTrackCount - 1);
}

TRect EffectBoxPlace(double start, double end, int track, const TRect& panel, TGroupView view,
                     double length)
{
    const float row = (panel.bottom - panel.top) / kTrackCount;
    return {XOfTime(start, panel, view, length), XOfTime(end, panel, view, length),
            panel.top + row * static_cast<float>(track),
            panel.top + row * static_cast<float>(track + 1)};
}

bool BoxOutsidePanel(const TRect& box, const TRect& panel, float viewportPixels)
{
    if (!(viewportPixels > 0.0f))
        return false;
    const float margin = 2.0f / viewportPixels;
    return box.right < panel.left - margin || box.left > panel.right + margin;
}

TRulerSeconds RulerSeconds(TGroupView view, double length)
{
    TRulerSeconds seconds;
    const double first = std::trunc(view.start * length);
    const double last = std::trunc(view.end * length);
    // A length that cannot be a timeline (not finite, absurdly long) marks nothing.
    if (!std::isfinite(first) || !std::isfinite(last) || last > 1e7)
        return seconds;
    seconds.first = std::max(0, static_cast<int>(first));
    seconds.last = static_cast<int>(last);
    return seconds;
}

std::string RulerLabel(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return std::to_string(minutes) + (rest > 9 ? ":" : ":0") + std::to_string(rest);
}

} // namespace Lumo

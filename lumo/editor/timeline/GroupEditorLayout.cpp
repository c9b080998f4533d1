/*
 * Computes placements, view windows and the mappings between time and x and between track and y
 * from its arguments alone, with no state kept between calls. TimeAtX and XOfTime undo each other
 * for the same panel, view and length, which is what lets a pointer position and a drawn box
 * agree. Box placing takes two steps: AssignLanes needs all spans at once to find the slices, then
 * EffectBoxPlace turns each span and its slice into a rectangle. Rectangles are written left,
 * right, top, bottom, with y growing downwards.
 */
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
    // The 0.04 left free above the panel is the height RulerStrip gives the ruler, so the two must
    // change together.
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

// Works on the current width, so steps shrink as the view does: 0 to 1 becomes 0.1 to 0.9, then
// 0.18 to 0.82.
TGroupView ZoomIn(TGroupView view)
{
    const float d = view.end - view.start;
    view.start = static_cast<float>(view.start + 0.1 * d);
    view.end = static_cast<float>(view.end - 0.1 * d);
    if (view.start > 1.0f)
        view.start = 1.0f;
    if (view.end < 0.0f)
        view.end = 0.0f;
    // Too narrow a result is widened again, by 0.0005 at the end and by its own width plus 0.0005
    // at the start: a width of 0.0008 becomes 0.0026.
    if (view.end - view.start < 0.001f)
    {
        const float width = view.end - view.start;
        view.end = static_cast<float>(view.end + 0.0005);
        view.start = static_cast<float>(view.start - width - 0.0005);
    }
    return view;
}

// Does not exactly undo ZoomIn: 0.1 to 0.9 becomes 0.012 to 0.988. A side that meets the border
// stops there and the other gets no extra, so 0 to 0.5 becomes 0 to 0.555.
TGroupView ZoomOut(TGroupView view)
{
    const float c = static_cast<float>(0.11 * (view.end - view.start));
    view.start = std::max(0.0f, view.start - c);
    view.end = std::min(1.0f, view.end + c);
    return view;
}

// Only the width of the old view matters. At width 0.25, value 0 gives 0 to 0.25 and value 1 gives
// 0.75 to 1; a full view stays put.
TGroupView Pan(TGroupView view, double value)
{
    const float width = view.end - view.start;
    view.start = static_cast<float>((1.0f - width) * value);
    view.end = view.start + width;
    return view;
}

// A view of 0.2 to 0.4 has its centre at 0.3, which is 300 on a bar from 0 to 1000.
double ScrollValueForView(TGroupView view, double minimum, double maximum)
{
    return minimum + (view.start + view.end) * 0.5 * (maximum - minimum);
}

// An x outside the panel gives a time outside the view; callers limit it. A quarter across a view
// of 0.5 to 1 in a 60 s group is 37.5 s. The panel must have a width.
double TimeAtX(float x, const TRect& panel, TGroupView view, double length)
{
    const double across = (x - panel.left) / (panel.right - panel.left);
    return (view.start + across * (view.end - view.start)) * length;
}

float XOfTime(double time, const TRect& panel, TGroupView view, double length)
{
    const double first = view.start * length;
    const double last = view.end * length;
    // A zero length or an empty view would divide by zero, so every time then falls on the left
    // edge.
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
    // Limited before the cast, because converting a double that does not fit an int is undefined.
    return static_cast<int>(std::clamp(std::trunc(track), -limit, limit));
}

int ClampTrack(int track)
{
    return std::clamp(track, 0, kTrackCount - 1);
}

// Sorts by track and start, then goes through runs of overlapping boxes. Windows 0 to 4, 2 to 6
// and 5 to 8 on one track form one run: the first takes slice 0, the second slice 1, and the third
// slice 0 again, free since 4, so all three get two slices.
std::vector<TBoxLane> AssignLanes(const std::vector<TEffectSpan>& spans)
{
    std::vector<TBoxLane> lanes(spans.size());
    std::vector<std::size_t> order(spans.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stable sort keeps boxes with equal starts in the order given, so the same input gives
    // the same slices.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b)
                     {
                         return spans[a].track != spans[b].track ? spans[a].track < spans[b].track
                                                                 : spans[a].start < spans[b].start;
                     });
    // One run of boxes that overlap each other, directly or through others:
    // the end of each slice, the run's end and where the run begins.
    std::vector<double> sliceEnds;
    double runEnd = 0.0;
    std::size_t runBegin = 0;
    // The number of slices is known only when a run is over, so it is written to all its boxes
    // afterwards.
    const auto endRun = [&](std::size_t end)
    {
        for (std::size_t k = runBegin; k < end; ++k)
            lanes[order[k]].lanes = static_cast<int>(sliceEnds.size());
        sliceEnds.clear();
        runBegin = end;
    };
    for (std::size_t k = 0; k < order.size(); ++k)
    {
        const TEffectSpan& span = spans[order[k]];
        if (k > 0 && (span.track != spans[order[k - 1]].track || span.start >= runEnd))
            endRun(k);
        // The first box of a run replaces the old end, which may come from another track and lie
        // much later.
        if (sliceEnds.empty())
            runEnd = span.end;
        runEnd = std::max(runEnd, span.end);
        std::size_t slice = 0;
        while (slice < sliceEnds.size() && sliceEnds[slice] > span.start)
            ++slice;
        if (slice == sliceEnds.size())
            sliceEnds.push_back(span.end);
        else
            sliceEnds[slice] = span.end;
        lanes[order[k]].lane = static_cast<int>(slice);
    }
    // No further box closes the last run. With no spans this does nothing.
    endRun(order.size());
    return lanes;
}

TRect EffectBoxPlace(double start, double end, int track, const TRect& panel, TGroupView view,
                     double length, TBoxLane lane)
{
    const float row = (panel.bottom - panel.top) / kTrackCount;
    const float top = panel.top + row * static_cast<float>(track);
    const float slice = row / static_cast<float>(std::max(1, lane.lanes));
    // The last slice ends at the row's own bottom instead of a multiple of the slice height, so
    // rounding leaves no gap.
    return {XOfTime(start, panel, view, length), XOfTime(end, panel, view, length),
            top + slice * static_cast<float>(lane.lane),
            lane.lane + 1 >= lane.lanes ? top + row
                                        : top + slice * static_cast<float>(lane.lane + 1)};
}

bool BoxOutsidePanel(const TRect& box, const TRect& panel, float viewportPixels)
{
    // Without a usable viewport width nothing is called outside. At 1000 pixels the margin is
    // 0.002.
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
    // A 60 s group viewed from 0.1 to 0.2 marks seconds 6 to 12. The limit checked above keeps the
    // last second within int and the drawing loop short.
    seconds.first = std::max(0, static_cast<int>(first));
    seconds.last = static_cast<int>(last);
    return seconds;
}

// Minutes run on past 59: 3725 gives "62:05".
std::string RulerLabel(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return std::to_string(minutes) + (rest > 9 ? ":" : ":0") + std::to_string(rest);
}

} // namespace Lumo

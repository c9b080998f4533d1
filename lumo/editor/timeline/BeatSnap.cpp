/*
 * Applies the beat grid to edited times, with one function per kind of edit. Each returns its
 * input unchanged while Alt is held; otherwise SnapToGrid and GridStep supply the lines. The
 * group's limits are not considered here, so callers must apply them after snapping.
 */
#include "lumo/editor/timeline/BeatSnap.h"

#include "orka/gui/ModifierKeys.h"

#include <algorithm>

namespace Lumo
{

double SnapTime(const STempo& tempo, double seconds, const Orka::Gui::CModifierKeys& keys)
{
    return keys.IsAltHeld() ? seconds : SnapToGrid(tempo, seconds);
}

TEffectTimes SnapDraggedTimes(const STempo& tempo, TEffectTimes times, EBoxDragMode mode,
                              const Orka::Gui::CModifierKeys& keys)
{
    if (keys.IsAltHeld() || !tempo.HasBpm())
        return times;
    switch (mode)
    {
    case EBoxDragMode::Whole:
    {
        // Taken before the start changes. On a 0.5 s grid, 1.1 to 1.8 becomes 1.0 to 1.7.
        const double length = times.end - times.start;
        times.start = SnapToGrid(tempo, times.start);
        times.end = times.start + length;
        break;
    }
    case EBoxDragMode::LeftEdge:
        times.start = SnapToGrid(tempo, times.start);
        break;
    case EBoxDragMode::RightEdge:
        times.end = SnapToGrid(tempo, times.end);
        break;
    case EBoxDragMode::None:
        break;
    }
    return times;
}

TEffectTimes SnapNewBox(const STempo& tempo, TEffectTimes times,
                        const Orka::Gui::CModifierKeys& keys)
{
    if (keys.IsAltHeld() || !tempo.HasBpm())
        return times;
    times.start = SnapToGrid(tempo, times.start);
    const double end = SnapToGrid(tempo, times.end);
    // Start and end can snap to the same line: with a 0.5 s step, 1.1 to 1.2 gives 1.0 twice, so
    // the end moves to 1.5.
    times.end = end > times.start ? end : SnapToGrid(tempo, times.start + GridStep(tempo));
    return times;
}

double SnapTimeAfter(const STempo& tempo, double seconds, const Orka::Gui::CModifierKeys& keys)
{
    if (keys.IsAltHeld() || !tempo.HasBpm())
        return seconds;
    // The nearest line may lie before the time: with a 0.5 s step, 1.3 gives 1.5 at once, but 1.2
    // gives 1.0 and has to go one step on.
    const double line = SnapToGrid(tempo, seconds);
    // A line a hair before the time (rounding) counts as at it.
    return line >= seconds - GridStep(tempo) * 1e-6 ? line
                                                    : SnapToGrid(tempo, line + GridStep(tempo));
}

} // namespace Lumo

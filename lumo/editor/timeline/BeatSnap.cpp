#include "lumo/editor/timeline/BeatSnap.h"

#include "orka/gui/ModifierKeys.h"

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

} // namespace Lumo

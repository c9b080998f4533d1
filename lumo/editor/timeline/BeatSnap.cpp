#include "lumo/editor/timeline/BeatSnap.h"

namespace Lumo
{
namespace
{
bool g_SnapSuspended = false;
} // namespace

void SetSnapSuspended(bool suspended)
{
    g_SnapSuspended = suspended;
}

bool IsSnapSuspended()
{
    return g_SnapSuspended;
}

double SnapTime(const STempo& tempo, double seconds)
{
    return g_SnapSuspended ? seconds : SnapToGrid(tempo, seconds);
}

TEffectTimes SnapDraggedTimes(const STempo& tempo, TEffectTimes times, EBoxDragMode mode)
{
    if (g_SnapSuspended || !tempo.HasBpm())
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

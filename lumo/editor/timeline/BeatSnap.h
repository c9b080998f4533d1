#pragma once
// Snapping to the beat grid while editing: a dragged box's start, end or
// whole window, the play head sought on the ruler and dragged curve keys go
// to the nearest grid line when the demo has a BPM. Holding Alt during a drag
// leaves that drag unsnapped; the editor reports Alt here as it is pressed
// and released (the editor is single-threaded).

#include "lumo/document/Tempo.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"

namespace Lumo
{

// Alt is held: nothing snaps.
void SetSnapSuspended(bool suspended);
bool IsSnapSuspended();

// The time on the grid, unless Alt is held or there is no BPM.
double SnapTime(const STempo& tempo, double seconds);

// A dragged box's times on the grid: a moved box keeps its length with its
// start on a grid line, a dragged edge goes to the nearest line. Unchanged
// without a BPM or with Alt held. KeepDraggedTimesPossible still applies
// afterwards.
TEffectTimes SnapDraggedTimes(const STempo& tempo, TEffectTimes times, EBoxDragMode mode);

} // namespace Lumo

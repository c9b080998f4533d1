#pragma once
// Snapping to the beat grid while editing: a dragged box's start, end or
// whole window, the play head sought on the ruler and dragged curve keys go
// to the nearest grid line when the demo has a BPM. Holding Alt during a drag
// leaves that drag unsnapped.

#include "lumo/document/Tempo.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"

namespace Orka::Gui
{
class CModifierKeys;
}

namespace Lumo
{

// The time on the grid, unless Alt is held or there is no BPM.
double SnapTime(const STempo& tempo, double seconds, const Orka::Gui::CModifierKeys& keys);

// A dragged box's times on the grid: a moved box keeps its length with its
// start on a grid line, a dragged edge goes to the nearest line. Unchanged
// without a BPM or with Alt held. KeepDraggedTimesPossible still applies
// afterwards.
TEffectTimes SnapDraggedTimes(const STempo& tempo, TEffectTimes times, EBoxDragMode mode,
                              const Orka::Gui::CModifierKeys& keys);

} // namespace Lumo

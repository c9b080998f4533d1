#pragma once
// Snapping to the beat grid while editing: a dragged box's start, end or
// whole window, a box made by a click, copies made by Ctrl+D, the play head
// sought on the ruler and dragged curve keys go to the grid when the demo
// has a BPM. Holding Alt leaves them free.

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

// A new box's window on the grid: its start on the nearest line and its
// end on the line nearest the end it would have, at least one step after
// the start. Unchanged without a BPM or with Alt held.
TEffectTimes SnapNewBox(const STempo& tempo, TEffectTimes times,
                        const Orka::Gui::CModifierKeys& keys);

// The first grid line at or after the time (copies placed after a
// selection go there), unless Alt is held or there is no BPM.
double SnapTimeAfter(const STempo& tempo, double seconds, const Orka::Gui::CModifierKeys& keys);

} // namespace Lumo

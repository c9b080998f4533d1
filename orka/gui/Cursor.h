#pragma once
// The pointer's shape, as the controls under it ask for it. Before each mouse
// move the router asks for the arrow; a control that wants another shape over
// the place it handles asks for it while it handles the move (an effect box:
// a horizontal resize arrow over its edges, a four-way arrow over its body).
// The shell shows what was asked for (SystemCursors.h).

namespace Orka::Gui
{

enum class ECursor
{
    Arrow,
    SizeWE,
    SizeAll,
};

void RequestCursor(ECursor cursor);
ECursor GetRequestedCursor();

} // namespace Orka::Gui

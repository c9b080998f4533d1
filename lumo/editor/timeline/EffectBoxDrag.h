#pragma once
// How an effect box reacts to the pointer, with no drawing: which part of
// the box the pointer hovers (left edge, right edge, body) and the cursor
// shown there, how a drag moves the box, which effect times are possible,
// and the six-significant-digit text in which the start and end boxes show
// the times.

#include "orka/gui/Cursor.h"
#include "orka/pyre/Rect.h"

#include <string>

namespace Lumo
{

enum class EBoxDragMode
{
    LeftEdge = 0,
    RightEdge = 1,
    Whole = 2,
    None = 3,
};

// The edges are 0.005 wide, inside the box; elsewhere inside it is the body.
EBoxDragMode BoxHoverMode(const Orka::Pyre::TRect& box, float x, float y);

// The cursor over that part: a horizontal resize arrow over an edge, a
// four-way arrow over the body, the arrow elsewhere.
Orka::Gui::ECursor CursorForDragMode(EBoxDragMode mode);

// The box's edges relative to the pointer at the press.
struct TGrabOffsets
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};
TGrabOffsets TakeGrabOffsets(const Orka::Pyre::TRect& box, float x, float y);

// The box after the pointer moved to (x, y) while dragging: an edge follows x
// but stays at least 0.01 from the other edge (a box is never inverted);
// the body keeps the grab offsets.
Orka::Pyre::TRect DragBox(const Orka::Pyre::TRect& box, EBoxDragMode mode, const TGrabOffsets& grab,
                          float x, float y);

// An effect's window in seconds.
struct TEffectTimes
{
    double start = 0.0;
    double end = 0.0;
};
// The shortest window an effect keeps, in seconds.
inline constexpr double kShortestEffect = 0.01;
// The times a drag gave, made possible within a group of groupLength
// seconds: a start is 0 or later and an end no later than the group's end
// (a whole box stops at either with its length kept, a box longer than the
// group starts at 0), and an end stays kShortestEffect after the start (a
// dragged edge stops there).
TEffectTimes KeepDraggedTimesPossible(TEffectTimes times, EBoxDragMode mode, double groupLength);
// Why typed times are impossible for a box now at `current` in a group of
// groupLength seconds, on one line; empty when they are possible. An end
// past the group's end could be neither seen nor reached; a box already
// past it (a file saved so) may keep its own end.
std::string ProblemWithTimes(TEffectTimes times, TEffectTimes current, double groupLength);
// A box made by a click within a group of groupLength seconds: its end no
// later than the group's end, and its start moved back only as far as it
// must to keep kShortestEffect (at 0, its end moves on). A group shorter
// than kShortestEffect has no room for one: the caller refuses the click.
TEffectTimes KeepNewBoxInGroup(TEffectTimes times, double groupLength);
// Why a typed length is impossible for a group now `current` seconds long
// whose last box ends at lastEnd, on one line; empty when it is possible. A
// length that ends the group before a box it still reaches would put that
// box where no scroll reaches it; a group already shorter than its boxes
// (a file saved so) may keep any length up to them.
std::string ProblemWithLength(double length, double current, double lastEnd);

// A time as the start and end boxes show it: six significant digits.
std::string FormatTimeText(double seconds);

} // namespace Lumo

/*
 * Does the arithmetic of dragging a box and of checking its times, in functions that keep no
 * state. In a drag, BoxHoverMode picks the part, TakeGrabOffsets records the press, DragBox moves
 * the box, and KeepDraggedTimesPossible corrects the times that result. Times from the pointer are
 * corrected, while typed ones are refused with a message.
 */
#include "lumo/editor/timeline/EffectBoxDrag.h"

#include <algorithm>
#include <sstream>

namespace Lumo
{

using Orka::Pyre::TRect;

namespace
{
constexpr float kEdgeWidth = 0.005f;
constexpr float kSmallestWidth = 0.01f;
} // namespace

EBoxDragMode BoxHoverMode(const TRect& box, float x, float y)
{
    // The edges are tested before the body, which would otherwise claim them. Where the two strips
    // of a narrow box overlap, the left edge wins.
    if (box.left <= x && x <= box.left + kEdgeWidth)
        return EBoxDragMode::LeftEdge;
    if (box.right - kEdgeWidth <= x && x <= box.right)
        return EBoxDragMode::RightEdge;
    if (box.left <= x && x < box.right && box.top <= y && y < box.bottom)
        return EBoxDragMode::Whole;
    return EBoxDragMode::None;
}

Orka::Gui::ECursor CursorForDragMode(EBoxDragMode mode)
{
    switch (mode)
    {
    case EBoxDragMode::LeftEdge:
    case EBoxDragMode::RightEdge:
        return Orka::Gui::ECursor::SizeWE;
    case EBoxDragMode::Whole:
        return Orka::Gui::ECursor::SizeAll;
    case EBoxDragMode::None:
        break;
    }
    return Orka::Gui::ECursor::Arrow;
}

TGrabOffsets TakeGrabOffsets(const TRect& box, float x, float y)
{
    return {box.left - x, box.right - x, box.top - y, box.bottom - y};
}

TRect DragBox(const TRect& box, EBoxDragMode mode, const TGrabOffsets& grab, float x, float y)
{
    TRect moved = box;
    switch (mode)
    {
    case EBoxDragMode::LeftEdge:
        // A pointer beyond the limit leaves the edge where it last was; the edge does not jump to
        // the limit.
        if (x < box.right - kSmallestWidth)
            moved.left = x;
        break;
    case EBoxDragMode::RightEdge:
        if (x > box.left + kSmallestWidth)
            moved.right = x;
        break;
    case EBoxDragMode::Whole:
        // The offsets are signed: a box from 0.2 to 0.4 pressed at 0.25 has -0.05 and 0.15, so
        // with the pointer at 0.35 it spans 0.3 to 0.5.
        moved = {x + grab.left, x + grab.right, y + grab.top, y + grab.bottom};
        break;
    case EBoxDragMode::None:
        break;
    }
    return moved;
}

TEffectTimes KeepDraggedTimesPossible(TEffectTimes times, EBoxDragMode mode, double groupLength)
{
    switch (mode)
    {
    case EBoxDragMode::Whole:
    {
        // Back inside the group's end, as far as the start allows, then
        // after 0: a box past the end could be neither seen nor reached.
        const double past = std::min(times.end - groupLength, times.start);
        // In a group of 10 s, a box at 9 to 12 is 2 past and becomes 7 to 10. One at 3 to 15 can
        // only go back by 3 and becomes 0 to 12.
        if (past > 0.0)
        {
            times.start -= past;
            times.end -= past;
        }
        // Subtracting the negative start moves the end later by the same amount: -1 to 2 becomes 0
        // to 3.
        if (times.start < 0.0)
        {
            times.end -= times.start;
            times.start = 0.0;
        }
        break;
    }
    case EBoxDragMode::LeftEdge:
        times.start = std::max(0.0, std::min(times.start, times.end - kShortestEffect));
        // Changes the end only when the start was held at 0 and the end lies less than
        // kShortestEffect after it.
        times.end = std::max(times.end, times.start + kShortestEffect);
        break;
    case EBoxDragMode::RightEdge:
        times.start = std::max(0.0, times.start);
        times.end = std::max(std::min(times.end, groupLength), times.start + kShortestEffect);
        break;
    case EBoxDragMode::None:
        break;
    }
    return times;
}

std::string ProblemWithTimes(TEffectTimes times, TEffectTimes current, double groupLength)
{
    if (times.start < 0.0)
        return "start " + FormatTimeText(times.start) + " is before 0: times unchanged";
    // Written as a negated comparison so that a NaN time, for which every comparison is false, is
    // refused too.
    if (!(times.end - times.start >= kShortestEffect))
        return "end " + FormatTimeText(times.end) + " is not after start " +
               FormatTimeText(times.start) + ": times unchanged";
    // For a box now ending at 12 in a group of 10 s, an end of 11 or 12 is accepted and 13 is
    // refused.
    if (times.end > std::max(groupLength, current.end))
        return "end " + FormatTimeText(times.end) + " is past the group's end " +
               FormatTimeText(groupLength) + ": times unchanged";
    return {};
}

std::string ProblemWithLength(double length, double current, double lastEnd)
{
    if (length < 0.0)
        return "length " + FormatTimeText(length) + " is before 0: length unchanged";
    // With the last box ending at 8, a group of 10 s may shrink to 8 but not to 7; a group already
    // at 5 s may take 5 or more.
    if (length < std::min(current, lastEnd))
        return "length " + FormatTimeText(length) +
               " would leave boxes past the group's end (the " + "last ends at " +
               FormatTimeText(lastEnd) + " s): length unchanged";
    return {};
}

TEffectTimes KeepNewBoxInGroup(TEffectTimes times, double groupLength)
{
    times.end = std::min(times.end, groupLength);
    // Uses the end already cut to the group: in 10 s, a box at 9.995 to 11 becomes 9.99 to 10.
    times.start = std::max(0.0, std::min(times.start, times.end - kShortestEffect));
    // A start held at 0 moves the end on instead.
    times.end = std::min(std::max(times.end, times.start + kShortestEffect), groupLength);
    return times;
}

std::string FormatTimeText(double seconds)
{
    std::ostringstream out;
    // The stream's default precision gives the six digits: 12.3456789 becomes 12.3457.
    out << seconds;
    return out.str();
}

} // namespace Lumo

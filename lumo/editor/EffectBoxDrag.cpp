/*
 * Works out what part of an effect box the mouse is on and where a drag puts the box. The mode and
 * the grab offsets are taken before the drag, then DragBox is called for each mouse move.
 */
#include "lumo/editor/EffectBoxDrag.h"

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
    // Edges are tested before the inside, which overlaps them.
    if (box.left <= x && x <= box.left + kEdgeWidth)
        return EBoxDragMode::LeftEdge;
    if (box.right - kEdgeWidth <= x && x <= box.right)
        return EBoxDragMode::RightEdge;
    if (box.left <= x && x < box.right && box.top <= y && y < box.bottom)
        return EBoxDragMode::Whole;
    return EBoxDragMode::None;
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
        // A move that would leave the box 0.01 wide or less is ignored, and the edge stays put.
        if (x < box.right - kSmallestWidth)
            moved.left = x;
        break;
    case EBoxDragMode::RightEdge:
        if (x > box.left + kSmallestWidth)
            moved.right = x;
        break;
    case EBoxDragMode::Whole:
        // A box from 0.2 to 0.3 grabbed at 0.25 has offsets -0.05 and 0.05; at 0.4 it spans 0.35
        // to 0.45.
        moved = {x + grab.left, x + grab.right, y + grab.top, y + grab.bottom};
        break;
    case EBoxDragMode::None:
        break;
    }
    return moved;
}

std::string FormatTimeText(double seconds)
{
    std::ostringstream out;
    // Default stream precision gives six significant digits: 12.345678 becomes "12.3457".
    out << seconds;
    return out.str();
}

} // namespace Lumo

#pragma once
// The rules that let a screen batch keep part of a GUI as pixels between
// frames (see ScreenBatch.h): which pixels a recorded region owns, and
// which of them can change from one recording of it to the next.
//
// A vertex at x, y lies on the centre of pixel x, y; a triangle may cover
// the pixels whose centres lie inside or on its edges.

#include "orka/pyre/ScreenRuns.h"

namespace Orka::Pyre
{

// True when the rectangle holds no pixel.
bool IsEmptyRect(const Device::TPixelRect& r);
Device::TPixelRect IntersectRects(const Device::TPixelRect& a, const Device::TPixelRect& b);
// The smallest rectangle holding both; an empty one is left out.
Device::TPixelRect UniteRects(const Device::TPixelRect& a, const Device::TPixelRect& b);

// The upright rectangle a region's first shape covers, and its scissor.
struct TRegionBackground
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    Device::TPixelRect scissor;
};

// The pixels a recorded region owns: those its first shape, an untextured
// opaque rectangle, surely covers (centres strictly inside, within its
// scissor), so that nothing drawn before the region shows through. Empty
// when the region can't be kept: a textured shape (its texture may change
// without the recording changing), or anything that may reach a pixel
// outside that rectangle.
Device::TPixelRect KeptRegionRect(const TScreenLayer& region, const TRegionBackground& background);

// A rectangle within whole holding every pixel whose colour may differ
// between drawing before and now (the triangles that differ, as they were
// and as they are, a pixel wider); whole when their runs differ in number,
// texture, scissor or size, or in their painter's order count; empty when
// the two recordings are the same.
Device::TPixelRect ChangedRegionRect(const TScreenLayer& before, const TScreenLayer& now,
                                     const Device::TPixelRect& whole);

// Whether the triangle starting at v may cover a pixel of the rectangle.
bool TriangleMayTouch(const Device::TScreenVertex* v, const Device::TPixelRect& r);

} // namespace Orka::Pyre

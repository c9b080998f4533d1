#pragma once
// Where the image browser puts its thumbnails: a grid filled row by row from
// the browser's top-left corner, and the fixed step by which the "U" and "D"
// buttons move every thumbnail. Plain geometry, no drawing.

#include "orka/pyre/Rect.h"

#include <cstddef>
#include <vector>

namespace Lumo
{

// Vertical distance one press of "U" or "D" moves every thumbnail.
inline constexpr float kThumbnailScrollStep = 0.044f;

// The places of count thumbnails in the browser's placement, in order: each
// 0.05 wide and 0.04 high, 0.055 apart across and 0.044 apart down; a row
// ends when the next place would pass the browser's right edge.
std::vector<Orka::Pyre::TRect> LayoutThumbnailGrid(const Orka::Pyre::TRect& browser,
                                                   std::size_t count);

// The place moved by dy (top and bottom; left and right stay).
Orka::Pyre::TRect ScrollThumbnail(const Orka::Pyre::TRect& place, float dy);

} // namespace Lumo

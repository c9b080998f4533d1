#pragma once
// The 4:3 demo area fitted into a back buffer, and the screen font height that
// follows from its width.

#include <cstdint>

namespace Orka::Pyre
{

struct SFittedArea
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const SFittedArea&, const SFittedArea&) = default;
};

// Back buffers of 4:3 shape or taller get a 4:3 area of the full width centred
// vertically. Wider ones are trimmed on the left and on the right by half the
// number of rows a 4:3 area of their width would lack, which narrows them but
// not to exactly 4:3. 640x640 gives (0, 80, 640, 480); 1280x720 gives
// (120, 0, 1040, 720).
SFittedArea FitViewport(std::uint32_t width, std::uint32_t height);

// Dots per inch the font height is computed for (the usual screen setting).
inline constexpr int kScreenDotsPerInch = 96;

// Character height of the screen font for a fitted area of the given width, as
// a negative number (a negative height selects the character height): -6 for
// 640 at 96 dots per inch, -10 for 1024.
int ScreenFontHeight(std::int32_t fittedWidth, int dotsPerInch = kScreenDotsPerInch);

} // namespace Orka::Pyre

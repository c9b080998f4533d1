/*
 * Fits the 4:3 area by comparing the height with three quarters of the width, and scales the font
 * height from the fitted width.
 */
#include "orka/pyre/Fitting.h"

namespace Orka::Pyre
{

SFittedArea FitViewport(std::uint32_t width, std::uint32_t height)
{
    SFittedArea area;
    if (width == 0 || height == 0)
        return area;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Half the surplus rows, truncated toward zero: 640x640 gives 80, 1280x720 gives -120.
    const auto g = static_cast<std::int32_t>((h - h * (w / h * 0.75f)) * 0.5f);
    const auto W = static_cast<std::int32_t>(width);
    const auto H = static_cast<std::int32_t>(height);
    if (g > 0)
        area = {0, g, W, H - 2 * g};
    else
        area = {-g, 0, W + 2 * g, H};
    return area;
}

int ScreenFontHeight(std::int32_t fittedWidth, int dotsPerInch)
{
    // Truncates toward zero: 640 at 96 dots gives about -6.67, so -6.
    return static_cast<int>(static_cast<float>(dotsPerInch) * static_cast<float>(fittedWidth) *
                            -0.000108506945f);
}

} // namespace Orka::Pyre

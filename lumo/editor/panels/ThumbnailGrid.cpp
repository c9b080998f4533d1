/*
 * Computes thumbnail rectangles from the browser's rectangle and a count, and shifts single ones
 * for scrolling.
 */
#include "lumo/editor/panels/ThumbnailGrid.h"

namespace Lumo
{

std::vector<Orka::Pyre::TRect> LayoutThumbnailGrid(const Orka::Pyre::TRect& browser,
                                                   std::size_t count)
{
    constexpr float kMarginX = 0.010000001f;
    constexpr float kMarginY = 0.008f;
    constexpr float kStepX = 0.055000003f;
    constexpr float kWidth = 0.05f;
    constexpr float kHeight = 0.04f;

    std::vector<Orka::Pyre::TRect> places;
    places.reserve(count);
    float x = browser.left + kMarginX;
    float y = browser.top + kMarginY;
    for (std::size_t i = 0; i < count; ++i)
    {
        places.push_back({x, x + kWidth, y, y + kHeight});
        x += kStepX;
        // Tested after placing, so even a very narrow browser gets one per row. With left 0 and
        // right 0.2, x runs 0.01, 0.065, 0.12; at 0.175 the sum 0.23 passes the edge and a new row
        // starts.
        if (x + kStepX > browser.right)
        {
            y += kThumbnailScrollStep;
            x = browser.left + kMarginX;
        }
    }
    return places;
}

Orka::Pyre::TRect ScrollThumbnail(const Orka::Pyre::TRect& place, float dy)
{
    return {place.left, place.right, place.top + dy, place.bottom + dy};
}

} // namespace Lumo

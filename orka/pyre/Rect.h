#pragma once
// A rectangle in fractions of a reference rectangle: 0 is the left or top edge,
// 1 the right or bottom edge; x grows to the right, y downward. Controls keep
// their placement in it and every screen-space drawing call takes one.

namespace Orka::Pyre
{

struct TRect
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    friend bool operator==(const TRect&, const TRect&) = default;
};

} // namespace Orka::Pyre

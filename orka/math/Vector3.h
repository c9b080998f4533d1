#pragma once
// A plain three-component vector: x, y, z in that order and nothing else.
// Copied by value; its bytes are exactly the three components.

namespace Orka::Math
{

template <typename T> struct TVector3
{
    T x{};
    T y{};
    T z{};

    friend bool operator==(const TVector3&, const TVector3&) = default;
};

} // namespace Orka::Math

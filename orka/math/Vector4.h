#pragma once
// A plain four-component vector (x, y, z, w): the float4 that shaders receive
// and the row vector the matrix helpers transform.

namespace Orka::Math
{

struct TVector4
{
    float x{};
    float y{};
    float z{};
    float w{};

    friend bool operator==(const TVector4&, const TVector4&) = default;
};

} // namespace Orka::Math

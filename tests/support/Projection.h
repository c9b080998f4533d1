#pragma once
// Where a point lands on screen: through a world-view-projection matrix to
// pixel coordinates of a w x h viewport (row 0 at the top). Header-only; link
// orka_math.

#include "orka/math/Matrix.h"
#include "orka/math/Transform.h"
#include "orka/math/Vector3.h"

namespace PyreTest
{

// False when the point is behind the camera; x and y may lie outside the
// viewport (see InViewport).
inline bool ToPixel(const Orka::Math::TVector3<float>& p, const Orka::Math::TMatrix& wvp, int w,
                    int h, int& x, int& y)
{
    const Orka::Math::TVector4 c = Orka::Math::Transform({p.x, p.y, p.z, 1.0f}, wvp);
    if (c.w <= 0.0f)
        return false;
    x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * float(w));
    y = static_cast<int>((0.5f - c.y / c.w * 0.5f) * float(h));
    return true;
}

inline bool InViewport(int x, int y, int w, int h)
{
    return x >= 0 && x < w && y >= 0 && y < h;
}

} // namespace PyreTest

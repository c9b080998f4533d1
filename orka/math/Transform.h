#pragma once
// Builders for the usual transformation matrices, left-handed coordinates with
// row vectors (v' = v * M) and a projection that maps visible depth to 0..1.

#include "orka/math/Matrix.h"
#include "orka/math/Vector3.h"

namespace Orka::Math
{

TMatrix MatrixTranslation(float x, float y, float z);

// Rotations by angle radians, clockwise when looking along the axis towards the
// origin (left-handed). About y: x' = x cos a + z sin a, z' = z cos a - x sin a.
TMatrix MatrixRotationY(float angle);
TMatrix MatrixRotationX(float angle);
TMatrix MatrixRotationZ(float angle);

// Roll about z first, then pitch about x, then yaw about y.
TMatrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);

TMatrix MatrixScaling(float x, float y, float z);

// View matrix of a camera at eye looking at at, with up as the rough up direction.
TMatrix MatrixLookAtLH(const TVector3<float>& eye, const TVector3<float>& at,
                       const TVector3<float>& up);

// Perspective projection: vertical field of view fovY (radians), aspect = width /
// height, near and far planes zn < zf; depth zn maps to 0 and zf to 1.
TMatrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);

} // namespace Orka::Math

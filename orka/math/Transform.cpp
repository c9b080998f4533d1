/*
 * Builds transformation matrices by filling in cells directly, starting from the identity or from
 * the all-zero default matrix. Small vector helpers supply the camera axes for the view matrix.
 * The signs and cell positions assume row vectors, so each of the first three rows is the image of
 * one axis.
 */
#include "orka/math/Transform.h"

#include <cmath>

namespace Orka::Math
{

namespace
{

TVector3<float> Sub(const TVector3<float>& a, const TVector3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TVector3<float> Cross(const TVector3<float>& a, const TVector3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const TVector3<float>& a, const TVector3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TVector3<float> Normalize(const TVector3<float>& v)
{
    const float len = std::sqrt(Dot(v, v));
    // A zero vector has no direction; returning it as it is avoids dividing 0 by 0.
    if (len == 0.0f)
    {
        return v;
    }
    return {v.x / len, v.y / len, v.z / len};
}

} // namespace

TMatrix MatrixTranslation(float x, float y, float z)
{
    TMatrix m = MatrixIdentity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

TMatrix MatrixScaling(float x, float y, float z)
{
    TMatrix m;
    m._11 = x;
    m._22 = y;
    m._33 = z;
    m._44 = 1.0f;
    return m;
}

TMatrix MatrixRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    TMatrix m = MatrixIdentity();
    // A quarter turn makes this row (0, 0, 1), so +y goes to +z.
    m._22 = c;
    m._23 = s;
    m._32 = -s;
    m._33 = c;
    return m;
}

TMatrix MatrixRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    TMatrix m = MatrixIdentity();
    // Here a quarter turn takes +x to -z, which is why the minus sits in the first row.
    m._11 = c;
    m._13 = -s;
    m._31 = s;
    m._33 = c;
    return m;
}

TMatrix MatrixRotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    TMatrix m = MatrixIdentity();
    m._11 = c;
    m._12 = s;
    m._21 = -s;
    m._22 = c;
    return m;
}

TMatrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // With row vectors the leftmost factor acts first.
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

TMatrix MatrixLookAtLH(const TVector3<float>& eye, const TVector3<float>& at,
                       const TVector3<float>& up)
{
    const TVector3<float> zaxis = Normalize(Sub(at, eye));
    const TVector3<float> xaxis = Normalize(Cross(up, zaxis));
    // Needs no normalizing, being the cross product of two perpendicular unit vectors. If eye
    // equals at, or up is parallel to the view direction, xaxis is zero and the matrix cannot be
    // inverted.
    const TVector3<float> yaxis = Cross(zaxis, xaxis);
    TMatrix m;
    m._11 = xaxis.x;
    m._12 = yaxis.x;
    m._13 = zaxis.x;
    m._21 = xaxis.y;
    m._22 = yaxis.y;
    m._23 = zaxis.y;
    m._31 = xaxis.z;
    m._32 = yaxis.z;
    m._33 = zaxis.z;
    m._41 = -Dot(xaxis, eye);
    m._42 = -Dot(yaxis, eye);
    m._43 = -Dot(zaxis, eye);
    m._44 = 1.0f;
    return m;
}

TMatrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf)
{
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    TMatrix m;
    m._11 = xScale;
    m._22 = yScale;
    // With zn = 1 and zf = 5 this is 1.25 and _43 is -1.25: z = 1 gives 0, and z = 5 gives 5,
    // which becomes 1 after dividing by w = 5.
    m._33 = zf / (zf - zn);
    // Copies the view depth into w; _44 stays 0, so the later divide by w is a divide by depth.
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

} // namespace Orka::Math

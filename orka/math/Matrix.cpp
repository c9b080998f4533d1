/*
 * Implements the matrix type's element access and the arithmetic on it. The (r, c) operators and
 * the comparison go through one table of member pointers, and the product, transpose and inverse
 * are built on those operators. The point and direction transforms share the four-component
 * Transform and differ in the w they feed it.
 */
#include "orka/math/Matrix.h"

#include <cmath>

namespace Orka::Math
{

namespace
{

// Member pointers in memory order, so that (r, c) access needs no pointer
// arithmetic across members.
constexpr float TMatrix::*kCells[16] = {&TMatrix::_11, &TMatrix::_12, &TMatrix::_13, &TMatrix::_14,
                                        &TMatrix::_21, &TMatrix::_22, &TMatrix::_23, &TMatrix::_24,
                                        &TMatrix::_31, &TMatrix::_32, &TMatrix::_33, &TMatrix::_34,
                                        &TMatrix::_41, &TMatrix::_42, &TMatrix::_43, &TMatrix::_44};

} // namespace

float& TMatrix::operator()(int r, int c)
{
    // Masking keeps the table index within 0 to 15: row 5 reads row 1, and -1 reads row 3.
    return this->*kCells[(r & 3) * 4 + (c & 3)];
}

float TMatrix::operator()(int r, int c) const
{
    return this->*kCells[(r & 3) * 4 + (c & 3)];
}

TMatrix MatrixIdentity()
{
    TMatrix m;
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

TMatrix MatrixMultiply(const TMatrix& a, const TMatrix& b)
{
    TMatrix out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            out(r, c) =
                a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
        }
    }
    return out;
}

TMatrix MatrixTranspose(const TMatrix& m)
{
    TMatrix out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            out(r, c) = m(c, r);
        }
    }
    return out;
}

// Reduces the left half of a 4x8 array [m | identity] to the identity; the same row operations
// turn the right half into the inverse.
bool MatrixInverse(TMatrix& out, const TMatrix& m, float* det)
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = m(r, c);
            a[r][c + 4] = (r == c) ? 1.0 : 0.0;
        }
    }
    double determinant = 1.0;
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
        {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
            {
                pivot = r;
            }
        }
        // The limit applies to each pivot, not to the determinant: a uniform scale of 1e-5 still
        // inverts although its determinant is about 1e-15. A NaN pivot would pass the less-than
        // test, hence the separate finite check.
        if (std::fabs(a[pivot][col]) < 1e-12 || !std::isfinite(a[pivot][col]))
        {
            if (det)
            {
                *det = 0.0f;
            }
            return false;
        }
        if (pivot != col)
        {
            for (int c = 0; c < 8; ++c)
            {
                std::swap(a[pivot][c], a[col][c]);
            }
            // Swapping two rows flips the determinant's sign.
            determinant = -determinant;
        }
        const double p = a[col][col];
        // The determinant is the product of the pivots: a diagonal of 2, 3, 4, 1 gives 24.
        determinant *= p;
        for (int c = 0; c < 8; ++c)
        {
            a[col][c] /= p;
        }
        // Clears the column above the pivot as well as below it, so no back substitution is
        // needed.
        for (int r = 0; r < 4; ++r)
        {
            if (r != col && a[r][col] != 0.0)
            {
                // Copied first, because the inner loop overwrites a[r][col] while the factor is
                // still in use.
                const double f = a[r][col];
                for (int c = 0; c < 8; ++c)
                {
                    a[r][c] -= f * a[col][c];
                }
            }
        }
    }
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The result is written only after every pivot passed, so out may be the same matrix
            // as m.
            out(r, c) = static_cast<float>(a[r][c + 4]);
        }
    }
    if (det)
    {
        *det = static_cast<float>(determinant);
    }
    return true;
}

TVector4 Transform(const TVector4& v, const TMatrix& m)
{
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41,
            v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43,
            v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44};
}

TVector3<float> TransformCoord(const TVector3<float>& v, const TMatrix& m)
{
    const TVector4 r = Transform({v.x, v.y, v.z, 1.0f}, m);
    // With w at zero there is no finite point to divide down to, so the undivided components are
    // returned.
    if (r.w == 0.0f)
    {
        return {r.x, r.y, r.z};
    }
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

TVector3<float> TransformNormal(const TVector3<float>& v, const TMatrix& m)
{
    const TVector4 r = Transform({v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}

bool NearlyEqual(const TMatrix& a, const TMatrix& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written as a negated <= so that a NaN difference counts as unequal.
        if (!(std::fabs(a.*kCells[i] - b.*kCells[i]) <= tolerance))
        {
            return false;
        }
    }
    return true;
}

} // namespace Orka::Math

#pragma once
// A 4x4 float matrix stored row by row (_11 _12 _13 _14 _21 ... _44, 64 bytes,
// no padding, trivially copyable so it can be written as one plain record).
// Conventions: row vectors, v' = v * M; translation lives in the fourth row
// (_41 _42 _43).

#include "orka/math/Vector3.h"
#include "orka/math/Vector4.h"

#include <type_traits>

namespace Orka::Math
{

struct TMatrix
{
    float _11{}, _12{}, _13{}, _14{};
    float _21{}, _22{}, _23{}, _24{};
    float _31{}, _32{}, _33{}, _34{};
    float _41{}, _42{}, _43{}, _44{};

    // Element in row r, column c (both 0..3).
    float& operator()(int r, int c);
    float operator()(int r, int c) const;

    friend bool operator==(const TMatrix&, const TMatrix&) = default;
};

static_assert(sizeof(TMatrix) == 64);
static_assert(std::is_trivially_copyable_v<TMatrix>);
static_assert(std::is_standard_layout_v<TMatrix>);

// The identity matrix.
TMatrix MatrixIdentity();

// a * b: applying the result equals applying a first, then b.
TMatrix MatrixMultiply(const TMatrix& a, const TMatrix& b);
inline TMatrix operator*(const TMatrix& a, const TMatrix& b)
{
    return MatrixMultiply(a, b);
}

TMatrix MatrixTranspose(const TMatrix& m);

// Writes the inverse of m to out and returns true; returns false and leaves out
// unchanged when m is singular. The determinant is stored when det is given.
bool MatrixInverse(TMatrix& out, const TMatrix& m, float* det = nullptr);

// v * m for a full four-component row vector.
TVector4 Transform(const TVector4& v, const TMatrix& m);

// (x, y, z, 1) * m, divided by the resulting w (a point through a projection).
TVector3<float> TransformCoord(const TVector3<float>& v, const TMatrix& m);

// (x, y, z, 0) * m: a direction, unaffected by translation.
TVector3<float> TransformNormal(const TVector3<float>& v, const TMatrix& m);

// Element-wise comparison with an absolute tolerance.
bool NearlyEqual(const TMatrix& a, const TMatrix& b, float tolerance = 1e-5f);

} // namespace Orka::Math

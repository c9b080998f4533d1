#include "orka/math/Matrix.h"

#include "orka/math/Transform.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

using namespace Orka::Math;

namespace
{

TMatrix FromRows(const float (&v)[16])
{
    TMatrix m;
    static_assert(sizeof(v) == sizeof(m));
    std::memcpy(&m, v, sizeof(m));
    return m;
}

void ExpectNear(const TVector3<float>& a, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, x, tol);
    EXPECT_NEAR(a.y, y, tol);
    EXPECT_NEAR(a.z, z, tol);
}

constexpr float kPi = std::numbers::pi_v<float>;

} // namespace

TEST(Matrix, MemoryLayoutIsRowByRow)
{
    TMatrix m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(m._12, 2.0f);
    EXPECT_EQ(m._21, 5.0f);
    EXPECT_EQ(m._43, 15.0f);
    EXPECT_EQ(m(3, 2), 15.0f);
    m(1, 3) = 99.0f;
    EXPECT_EQ(m._24, 99.0f);
}

TEST(Matrix, MultiplyByHand)
{
    const TMatrix a = FromRows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1});
    const TMatrix b = FromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 5, 0, 1});
    // Row 0 of a*b: (1*2, 2*3, 0, 0); row 3: (3*2, 5, 0, 1).
    const TMatrix expected = FromRows({2, 6, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 6, 5, 0, 1});
    EXPECT_EQ(a * b, expected);
    EXPECT_EQ(MatrixIdentity() * a, a);
    EXPECT_EQ(a * MatrixIdentity(), a);
}

TEST(Matrix, TransposeSwapsRowsAndColumns)
{
    const TMatrix m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const TMatrix t = MatrixTranspose(m);
    EXPECT_EQ(t._12, 5.0f);
    EXPECT_EQ(t._41, 4.0f);
    EXPECT_EQ(MatrixTranspose(t), m);
}

TEST(Matrix, InverseOfAffineAndSingular)
{
    const TMatrix m = MatrixScaling(2, 4, 8) * MatrixTranslation(1, 2, 3);
    TMatrix inv;
    float det = 0;
    ASSERT_TRUE(MatrixInverse(inv, m, &det));
    EXPECT_FLOAT_EQ(det, 64.0f);
    const TMatrix expected =
        FromRows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1});
    EXPECT_TRUE(NearlyEqual(inv, expected)) << inv._41 << " " << inv._42 << " " << inv._43;
    EXPECT_TRUE(NearlyEqual(m * inv, MatrixIdentity()));

    const TMatrix singular = FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    TMatrix untouched = MatrixIdentity();
    EXPECT_FALSE(MatrixInverse(untouched, singular, &det));
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, MatrixIdentity());
}

TEST(Matrix, TranslationMovesPointsNotNormals)
{
    const TMatrix t = MatrixTranslation(1, -2, 3);
    EXPECT_EQ(t._41, 1.0f);
    EXPECT_EQ(t._42, -2.0f);
    EXPECT_EQ(t._43, 3.0f);
    ExpectNear(TransformCoord({1, 1, 1}, t), 2, -1, 4);
    ExpectNear(TransformNormal({1, 1, 1}, t), 1, 1, 1);
}

TEST(Matrix, RotationsAreLeftHanded)
{
    // About y by 90 degrees: +x goes to -z, +z goes to +x.
    const TMatrix ry = MatrixRotationY(kPi / 2);
    ExpectNear(TransformNormal({1, 0, 0}, ry), 0, 0, -1);
    ExpectNear(TransformNormal({0, 0, 1}, ry), 1, 0, 0);
    EXPECT_NEAR(ry._13, -1.0f, 1e-6f);
    EXPECT_NEAR(ry._31, 1.0f, 1e-6f);
    // About x: +y goes to +z. About z: +x goes to +y.
    ExpectNear(TransformNormal({0, 1, 0}, MatrixRotationX(kPi / 2)), 0, 0, 1);
    ExpectNear(TransformNormal({1, 0, 0}, MatrixRotationZ(kPi / 2)), 0, 1, 0);
}

TEST(Matrix, YawPitchRollAppliesRollThenPitchThenYaw)
{
    const float yaw = 0.3f, pitch = -0.7f, roll = 1.1f;
    const TMatrix m = MatrixRotationYawPitchRoll(yaw, pitch, roll);
    const TMatrix expected = MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
    EXPECT_TRUE(NearlyEqual(m, expected));
    // Only yaw: the same as a rotation about y.
    EXPECT_TRUE(NearlyEqual(MatrixRotationYawPitchRoll(0.5f, 0, 0), MatrixRotationY(0.5f)));
    // Roll 90 then yaw 90: +x -> +y (roll) -> +y (yaw leaves y).
    ExpectNear(TransformNormal({1, 0, 0}, MatrixRotationYawPitchRoll(kPi / 2, 0, kPi / 2)), 0, 1,
               0);
}

TEST(Matrix, LookAtPutsTargetOnPositiveZ)
{
    const TMatrix view = MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    // Camera at z=-5 looking at the origin: the view matrix is a translation by +5.
    EXPECT_TRUE(NearlyEqual(view, MatrixTranslation(0, 0, 5)));
    ExpectNear(TransformCoord({0, 0, 0}, view), 0, 0, 5);

    // Looking from +x towards the origin: the target is straight ahead; right is
    // up x forward = y x (-x) = +z in a left-handed system.
    const TMatrix side = MatrixLookAtLH({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(TransformCoord({0, 0, 0}, side), 0, 0, 10);
    ExpectNear(TransformCoord({0, 0, 1}, side), 1, 0, 10);
    ExpectNear(TransformCoord({10, 1, 0}, side), 0, 1, 0);
}

TEST(Matrix, PerspectiveMapsNearToZeroAndFarToOne)
{
    const float zn = 1.0f, zf = 101.0f;
    const TMatrix p = MatrixPerspectiveFovLH(kPi / 2, 2.0f, zn, zf);
    // fov 90 degrees: yScale = 1/tan(45) = 1, xScale = yScale / aspect = 0.5.
    EXPECT_NEAR(p._11, 0.5f, 1e-6f);
    EXPECT_NEAR(p._22, 1.0f, 1e-6f);
    EXPECT_NEAR(p._33, 101.0f / 100.0f, 1e-6f);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_NEAR(p._43, -101.0f / 100.0f, 1e-6f);
    EXPECT_EQ(p._44, 0.0f);
    ExpectNear(TransformCoord({0, 0, zn}, p), 0, 0, 0);
    ExpectNear(TransformCoord({0, 0, zf}, p), 0, 0, 1);
    // A point on the top edge of the view at depth 10 lands on y = 1.
    ExpectNear(TransformCoord({0, 10, 10}, p), 0, 1, TransformCoord({0, 0, 10}, p).z);
    const TVector4 clip = Transform({4, 0, 10, 1}, p);
    EXPECT_NEAR(clip.x / clip.w, 0.2f, 1e-6f);
}

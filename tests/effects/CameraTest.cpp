// The camera effect: its parameters and the engine matrices it sets.

#include "lumo/effects/EffectCamera.h"
#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace Lumo;
using Orka::Math::TMatrix;
using Vector = Orka::Math::TVector3<float>;

namespace
{
// The camera is never handed the engine, yet each test reads the result from pyre, so pyre has to
// exist before the camera runs. The member order sees to that, and on the way out the camera is
// destroyed first. The capture comes before both and so also takes what they print while being
// built. Each test gets a new fixture, so parameters set in one do not reach another.
class CCameraTest : public ::testing::Test
{
protected:
    PyreTest::CDebugCapture debug;
    Orka::Pyre::CPyre pyre;
    CEffectCamera camera;
};
} // namespace

// The variables are read by index, so adding or reordering a parameter of the same type breaks
// this test even if every name is kept.
TEST_F(CCameraTest, ParametersInOrder)
{
    EXPECT_EQ(camera.m_TypeName, "Lumo::CEffectCamera");
    EXPECT_TRUE(camera.GetValue<bool>("IsLookAtCamera"));
    const auto& vectors = camera.GetVariables<Vector>();
    ASSERT_EQ(vectors.size(), 3u);
    EXPECT_EQ(vectors[0].m_Name, "Position");
    EXPECT_EQ(vectors[0].m_Value, (Vector{0, 1, -13}));
    EXPECT_EQ(vectors[1].m_Name, "LookAt");
    EXPECT_EQ(vectors[1].m_Value, (Vector{0, 2, 0}));
    EXPECT_EQ(vectors[2].m_Name, "UpVector");
    EXPECT_EQ(vectors[2].m_Value, (Vector{0, 1, 0}));
    const auto& floats = camera.GetVariables<float>();
    ASSERT_EQ(floats.size(), 4u);
    EXPECT_EQ(floats[0].m_Name, "Znear");
    EXPECT_EQ(floats[1].m_Name, "Zfar");
    EXPECT_EQ(floats[2].m_Name, "Aspect");
    EXPECT_EQ(floats[3].m_Name, "fov");
    EXPECT_EQ(floats[2].m_Value, 1.3333334f);
    EXPECT_EQ(floats[3].m_Value, 0.78539819f);
}

TEST_F(CCameraTest, DefaultsGiveTheDocumentedView)
{
    // Drops what construction printed, so the check below covers only the next three calls.
    debug.Clear();
    camera.OnRestoreDevice();
    camera.OnLostDevice();
    // The first Update starts the effect and runs it at local time 0, which fills the matrices
    // checked below.
    camera.Update(0.0, false); // OnStart is silent too
    EXPECT_EQ(debug.Text(), "");

    EXPECT_TRUE(Orka::Math::NearlyEqual(pyre.GetWorld(), Orka::Math::MatrixIdentity()));
    EXPECT_EQ(pyre.GetEye().x, 0.0f);
    EXPECT_EQ(pyre.GetEye().y, 1.0f);
    EXPECT_EQ(pyre.GetEye().z, -13.0f);
    EXPECT_EQ(pyre.GetEye().w, 0.0f);
    // LookAt - Position, not normalised.
    EXPECT_EQ(pyre.GetViewDirection().x, 0.0f);
    EXPECT_EQ(pyre.GetViewDirection().y, 1.0f);
    // (0, 2, 0) - (0, 1, -13) = (0, 1, 13).
    EXPECT_EQ(pyre.GetViewDirection().z, 13.0f);
    EXPECT_EQ(pyre.GetViewDirection().w, 0.0f);

    // The eye maps to the origin and the looked-at point onto +z.
    const Vector eye = Orka::Math::TransformCoord({0, 1, -13}, pyre.GetView());
    EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
    const Vector at = Orka::Math::TransformCoord({0, 2, 0}, pyre.GetView());
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    // The view matrix keeps distances, so the point lies as far along z as it is from the eye:
    // sqrt(1 + 169), about 13.04.
    EXPECT_NEAR(at.z, std::sqrt(170.0f), 1e-4f);

    // 45 degrees vertically, aspect 4/3, near 1, far 100.
    const TMatrix& p = pyre.GetProjection();
    const float yScale = 1.0f / std::tan(0.78539819f / 2.0f); // 2.4142137
    EXPECT_NEAR(p._11, yScale / 1.3333334f, 1e-5f);
    EXPECT_NEAR(p._22, yScale, 1e-5f);
    // far / (far - near) = 100 / 99, and _43 is the same value times -near. This also pins the
    // defaults of Znear and Zfar, of which the parameter test checks only the names.
    EXPECT_NEAR(p._33, 100.0f / 99.0f, 1e-5f);
    EXPECT_NEAR(p._34, 1.0f, 1e-6f);
    EXPECT_NEAR(p._43, -100.0f / 99.0f, 1e-5f);
    EXPECT_NEAR(p._44, 0.0f, 1e-6f);
}

TEST_F(CCameraTest, WorldTurnsOneRadianPerSecond)
{
    // At pi/2 seconds the turn is a quarter circle about Y, which takes +x to -z.
    camera.Run(std::numbers::pi / 2.0);
    const Vector x = Orka::Math::TransformCoord({1, 0, 0}, pyre.GetWorld());
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.y, 0.0f, 1e-6f);
    EXPECT_NEAR(x.z, -1.0f, 1e-6f);
}

TEST_F(CCameraTest, ParametersAreReadEveryFrame)
{
    camera.SetValue("Position", Vector{3, 4, 5});
    camera.SetValue("fov", 1.0f);
    // The view expected below is still a look-at matrix, although the flag is off.
    camera.SetValue("IsLookAtCamera", false); // changes nothing
    camera.Run(0.0);
    EXPECT_EQ(pyre.GetEye().x, 3.0f);
    EXPECT_TRUE(Orka::Math::NearlyEqual(
        pyre.GetView(), Orka::Math::MatrixLookAtLH({3, 4, 5}, {0, 2, 0}, {0, 1, 0})));
    // Only fov was changed, so aspect, near and far must still be the defaults.
    EXPECT_TRUE(Orka::Math::NearlyEqual(
        pyre.GetProjection(), Orka::Math::MatrixPerspectiveFovLH(1.0f, 1.3333334f, 1, 100)));
}

// Curves: the key maths with the values chosen where the keys give none, and
// the computed parameters that read the demo time.

#include "lumo/document/Curve.h"

#include "lumo/document/Document.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>

using namespace Lumo;
using Vector = Orka::Math::TVector3<float>;

namespace
{
void ExpectNear(const Vector& actual, const Vector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}
} // namespace

TEST(Curve, NewCurveDefaults)
{
    CCurve curve;
    EXPECT_TRUE(curve.m_Keys.empty());
    EXPECT_EQ(curve.m_Start, 0.0);
    EXPECT_EQ(curve.m_End, 60.0);
    EXPECT_EQ(curve.m_Scale, 1.0f);
    // No keys: (0, 0, 0) at every time.
    EXPECT_EQ(curve.Evaluate(-5.0), (Vector{}));
    EXPECT_EQ(curve.Evaluate(30.0), (Vector{}));
}

TEST(Curve, SingleKeyIsReturnedAsStored)
{
    CCurve curve;
    curve.AddKey(0.25f, 0.75f);
    curve.m_Scale = 3.0f;
    for (double t : {-1.0, 0.0, 30.0, 100.0})
        EXPECT_EQ(curve.Evaluate(t), (Vector{0.25f, 0.75f, 0.0f}));
}

TEST(Curve, SegmentsScaleAndTheHeldEnds)
{
    CCurve curve;
    curve.AddKey(0, 0);
    curve.AddKey(1, 1);
    curve.AddKey(0, 1);
    curve.m_Scale = 2.0f;
    curve.m_End = 30.0;
    struct Case
    {
        double time;
        Vector value;
    };
    const Case cases[] = {
        {0.0, {-2, 2, -2}},   // first key
        {5.0, {0, 0, -2}},    // halfway between the first two keys
        {10.0, {2, -2, -2}},  // second key
        {15.0, {0, -2, -2}},  // halfway between the second and the last
        {-3.0, {-2, 2, -2}},  // before the window: first key
        {20.0, {-2, -2, -2}}, // last segment on: last key
        {45.0, {-2, -2, -2}}, // after the window: last key
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        ExpectNear(curve.Evaluate(c.time), c.value);
    }
}

TEST(Curve, WindowOfNoLengthGivesAnEndKey)
{
    CCurve curve;
    curve.AddKey(0, 0);
    curve.AddKey(1, 1);
    curve.m_Start = curve.m_End = 5.0;
    ExpectNear(curve.Evaluate(5.0), {-1, 1, -1}); // no position: first key
    ExpectNear(curve.Evaluate(6.0), {1, -1, -1});
    ExpectNear(curve.Evaluate(4.0), {-1, 1, -1});
}

TEST(Curve, KeysMoveAndKeepTheirOrder)
{
    CCurve curve;
    curve.AddKey(0.5f, 0.5f);
    curve.AddKey(0.1f, 0.2f);
    EXPECT_TRUE(curve.MoveKey(0, 0.3f, 0.4f));
    EXPECT_FALSE(curve.MoveKey(2, 0.0f, 0.0f));
    EXPECT_EQ(curve.m_Keys, (std::vector<Vector>{{0.3f, 0.4f, 0}, {0.1f, 0.2f, 0}}));
}

TEST(Curve, ComputedParametersFollowTheDemoTime)
{
    CDocument doc;
    CCurve* curve = doc.CreateCurve("c");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(doc.CreateCurve("c"), nullptr);
    curve->AddKey(0, 0);
    curve->AddKey(1, 1);
    curve->m_End = 20.0;
    doc.SetDemoTime(5.0); // halfway: f = 0.5
    EXPECT_FLOAT_EQ(curve->GetValue<float>("x"), 0.0f);
    doc.SetDemoTime(0.0);
    EXPECT_FLOAT_EQ(curve->GetValue<float>("x"), -1.0f);
    EXPECT_FLOAT_EQ(curve->GetValue<float>("y"), -1.0f); // the first component too
    EXPECT_FLOAT_EQ(curve->GetValue<float>("z"), -1.0f);
    EXPECT_EQ(curve->GetValue<Vector>("v"), (Vector{-1, 1, -1}));
}

// Timed-key curves: every interpolation kind against values worked out by
// hand, the held ends, a kind change, keys kept in time order, binding a
// parameter through the tempo, and the keys' text form.

#include "lumo/document/TimedCurve.h"

#include "lumo/document/Document.h"
#include "tests/document/DocumentTestTypes.h"
#include "tests/support/Capture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace Lumo;
using Vector = Orka::Math::TVector3<float>;

namespace
{
// Checks timed-key curves in three layers: the free evaluation function on plain key lists, the
// curve class that edits such a list and is bound to effect parameters through a document, and the
// text form that encodes and decodes the keys. This helper feeds the evaluation tests: it puts
// each value in x, leaves y and z at 0 and gives all keys one kind. It keeps the order it is given
// and does not sort, which the refusal of an unsorted list in a later test relies on.
std::vector<STimedKey> Keys(std::initializer_list<std::pair<double, float>> points, ETimedKind kind)
{
    std::vector<STimedKey> keys;
    for (const auto& [t, v] : points)
        keys.push_back({t, {v, 0.0f, 0.0f}, kind});
    return keys;
}
} // namespace

TEST(TimedKeys, EveryKindBetweenTwoKeys)
{
    // From 0 at t = 0 to 10 at t = 2; u = 0.25 at t = 0.5, u = 0.5 at t = 1.
    struct Case
    {
        ETimedKind kind;
        float atQuarter;
        float atHalf;
    };
    const Case cases[] = {
        {ETimedKind::Step, 0.0f, 0.0f},
        {ETimedKind::Linear, 2.5f, 5.0f},
        {ETimedKind::Smooth, 1.5625f, 5.0f}, // 0.0625 * 2.5 = 0.15625
        {ETimedKind::Ramp, 0.625f, 2.5f},    // u * u
        // Catmull-Rom with the ends repeated: p0 = p1 = 0, p2 = p3 = 10:
        // 0.5 * (10u + 30u^2 - 20u^3).
        {ETimedKind::Spline, 2.03125f, 5.0f},
    };
    for (const Case& c : cases)
    {
        // Names the kind in a failure message, since the same assertions run for each row.
        SCOPED_TRACE(TimedKindName(c.kind));
        const auto keys = Keys({{0.0, 0.0f}, {2.0, 10.0f}}, c.kind);
        EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 0.5).x, c.atQuarter);
        EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 1.0).x, c.atHalf);
        // On the keys themselves and past the ends: the keys' values.
        EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 0.0).x, 0.0f);
        // For Step this is where the value changes: the segment holds 0 up to t = 2, and at that
        // time the last key's own 10 takes over.
        EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 2.0).x, 10.0f);
        EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, -3.0).x, 0.0f);
        EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 99.0).x, 10.0f);
    }
}

TEST(TimedKeys, SplineUsesTheNeighbouringKeys)
{
    // The middle segment of 0, 4, 10, 2 (times 0..3), where the neighbours
    // pull it: u = 0.5 gives
    // 0.5 * (2*4 + (10-0)*0.5 + (0 - 20 + 40 - 2)*0.25 + (12 - 0 - 30 + 2)*0.125) = 7.75
    const auto keys =
        Keys({{0.0, 0.0f}, {1.0, 4.0f}, {2.0, 10.0f}, {3.0, 2.0f}}, ETimedKind::Spline);
    // The outer keys matter here: with the segment's ends repeated instead, u = 0.5 between 4 and
    // 10 would give the midpoint 7.
    EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 1.5).x, 7.75f);
    EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 1.0).x, 4.0f);
    EXPECT_FLOAT_EQ(EvaluateTimedKeys(keys, 2.0).x, 10.0f);
}

TEST(TimedKeys, NoKeysOneKeyAndKeysAtTheSameTime)
{
    // An empty list is valid input and gives a default vector.
    EXPECT_EQ(EvaluateTimedKeys({}, 1.0), (Vector{}));
    const auto one = Keys({{5.0, 3.0f}}, ETimedKind::Linear);
    for (double t : {-1.0, 5.0, 9.0})
        EXPECT_EQ(EvaluateTimedKeys(one, t).x, 3.0f);
    // A jump: at the shared time the later key holds.
    const auto jump =
        Keys({{0.0, 0.0f}, {1.0, 1.0f}, {1.0, 5.0f}, {2.0, 5.0f}}, ETimedKind::Linear);
    // Before the jump the segment runs towards the first key at t = 1, so halfway gives 0.5 and
    // not a share of 5.
    EXPECT_FLOAT_EQ(EvaluateTimedKeys(jump, 0.5).x, 0.5f);
    EXPECT_FLOAT_EQ(EvaluateTimedKeys(jump, 1.0).x, 5.0f);
}

TEST(TimedCurve, AKindChangeChangesOnlyItsSegment)
{
    CTimedCurve curve;
    curve.AddKey({0.0, {0, 0, 0}, ETimedKind::Linear});
    curve.AddKey({2.0, {20, 0, 0}, ETimedKind::Linear}); // added out of order
    // A key's kind governs the segment that starts at it. Once sorted, this Step key sits at index
    // 1 and shapes t = 1 to 2, while the key at 0 shapes t = 0 to 1.
    curve.AddKey({1.0, {10, 0, 0}, ETimedKind::Step});
    ASSERT_EQ(curve.GetKeys().size(), 3u);
    EXPECT_EQ(curve.GetKeys()[1].time, 1.0);
    EXPECT_FLOAT_EQ(curve.EvaluateAt(0.5).x, 5.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateAt(1.5).x, 10.0f);
    EXPECT_TRUE(curve.SetKind(1, ETimedKind::Ramp));
    EXPECT_FLOAT_EQ(curve.EvaluateAt(0.5).x, 5.0f);
    // Ramp from 10 to 20 at u = 0.5: 10 + 10 * 0.25 = 12.5.
    EXPECT_FLOAT_EQ(curve.EvaluateAt(1.5).x, 12.5f);
    // The cycle of kinds wraps from Spline to Step.
    EXPECT_EQ(NextTimedKind(ETimedKind::Spline), ETimedKind::Step);

    // Moving a key past another keeps the order; removing and bad indices.
    EXPECT_EQ(curve.MoveKey(0, 3.0, {7, 0, 0}), 2u);
    EXPECT_EQ(curve.GetKeys().front().time, 1.0);
    // A bad index is reported as the largest size_t, because 0 would be a valid position.
    EXPECT_EQ(curve.MoveKey(9, 0.0, {}), std::numeric_limits<std::size_t>::max());
    EXPECT_FALSE(curve.SetKind(9, ETimedKind::Step));
    EXPECT_TRUE(curve.RemoveKey(0));
    EXPECT_FALSE(curve.RemoveKey(9));
    EXPECT_EQ(curve.GetKeys().size(), 2u);
    EXPECT_FALSE(curve.SetKeys(Keys({{1.0, 0.0f}, {0.0, 0.0f}}, ETimedKind::Linear)));
    EXPECT_EQ(curve.GetKeys().size(), 2u);
}

TEST(TimedCurve, BoundParametersFollowItInBeatsOrSeconds)
{
    PyreTest::CDebugCapture quiet;
    CDocument doc;
    CTimedCurve* curve = doc.CreateTimedCurve("beat");
    ASSERT_NE(curve, nullptr);
    // Names must be unique, and curves share them with groups: a taken name gives a null pointer.
    EXPECT_EQ(doc.CreateTimedCurve("beat"), nullptr);
    EXPECT_EQ(doc.CreateTimedCurve("main"), nullptr); // the group's name
    curve->SetComponents(3);
    curve->AddKey({0.0, {0, 1, 2}, ETimedKind::Linear});
    curve->AddKey({4.0, {8, 5, 6}, ETimedKind::Linear});
    IEffect* effect = doc.CreateEffect("Lumo::CRecordingEffect", "e", "main", 0.0, 10.0, 0);
    effect->FindVariable("speed")->SetFromText(".beat.y");
    effect->FindVariable("pos")->SetFromText(".beat.v");

    doc.SetDemoTime(1.0); // seconds; no BPM: the keys are in seconds
    // A quarter of the way from 0 to 4: y = 1 + (5 - 1) * 0.25 = 2.
    EXPECT_FLOAT_EQ(effect->GetValue<float>("speed"), 2.0f);
    STempo tempo;
    tempo.bpm = 120.0f; // 1 s = 2 beats
    ASSERT_TRUE(doc.SetTempo(tempo));
    // The same second is now beat 2, halfway between the keys, so y = 3. The demo time is not set
    // again: the new tempo alone changes what the parameter reads.
    EXPECT_FLOAT_EQ(effect->GetValue<float>("speed"), 3.0f);
    const Vector pos = effect->GetValue<Vector>("pos");
    EXPECT_FLOAT_EQ(pos.x, 4.0f);
    EXPECT_FLOAT_EQ(pos.z, 4.0f);
    // Fewer components: the others read 0.
    curve->SetComponents(1);
    EXPECT_FLOAT_EQ(effect->GetValue<float>("speed"), 0.0f);
}

TEST(TimedKeysText, RoundTripsBitForBit)
{
    std::vector<STimedKey> keys = {
        {0.1, {1e-30f, -0.0f, 3.4e38f}, ETimedKind::Step},
        {1.0 / 3.0, {0.1f, 2.0f, -7.5f}, ETimedKind::Spline},
        {1e6, {1.0f, 0.0f, 0.0f}, ETimedKind::Ramp},
    };
    const std::string text = EncodeTimedKeys(keys, 3);
    std::vector<STimedKey> back;
    std::string reason;
    ASSERT_TRUE(DecodeTimedKeys(text, 3, back, reason)) << reason;
    ASSERT_EQ(back.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        // Bytes are compared because == would accept 0.0 for -0.0. The values also include
        // fractions with no exact binary form and floats near the ends of the range, which need
        // enough digits in the text.
        EXPECT_EQ(std::memcmp(&back[i].time, &keys[i].time, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&back[i].value, &keys[i].value, sizeof(Vector)), 0);
        EXPECT_EQ(back[i].kind, keys[i].kind);
    }
    // With one component only x is written; both 9s are left out.
    EXPECT_EQ(EncodeTimedKeys({{2.0, {0.5f, 9.0f, 9.0f}, ETimedKind::Smooth}}, 1),
              "2 0.5 smooth\n");
}

TEST(TimedKeysText, DamagedTextIsRefused)
{
    struct Case
    {
        const char* text;
        int components;
        const char* reason;
    };
    // Reasons count keys from 1. In the third row two components are expected, so "linear" is read
    // as the second number and fails as a value. A bad component count concerns the whole text, so
    // its reason names no key.
    const Case cases[] = {
        {"x 1 linear\n", 1, "timed key 1: bad time"},
        {"0 1\n", 1, "timed key 1: no interpolation"},
        {"0 1 linear\n", 2, "timed key 1: bad value"},
        {"0 1 wobble\n", 1, "timed key 1: unknown interpolation"},
        {"0 1 linear", 1, "timed key 1: unterminated"},
        {"0 nan linear\n", 1, "timed key 1: bad value"},
        {"0 inf linear\n", 1, "timed key 1: bad value"},
        {"1 1 linear\n0 1 linear\n", 1, "timed key 2: out of time order"},
        {"0 1 linear\n", 4, "timed keys with 4 components"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts with one key, so that the emptiness check below proves that a failed decode
        // clears the output.
        std::vector<STimedKey> keys = {STimedKey{}};
        std::string reason;
        EXPECT_FALSE(DecodeTimedKeys(c.text, c.components, keys, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(keys.empty());
    }
}

TEST(TimedKeysText, AtMostKMaxTimedKeys)
{
    std::string text;
    // All keys share time 0, which is accepted: only a time that goes backwards is out of order.
    for (std::size_t i = 0; i < kMaxTimedKeys; ++i)
        text += "0 0 step\n";
    std::vector<STimedKey> keys;
    std::string reason;
    ASSERT_TRUE(DecodeTimedKeys(text, 1, keys, reason)) << reason;
    EXPECT_EQ(keys.size(), kMaxTimedKeys);
    // One key over the limit fails the whole decode. The list, still full from the successful
    // call, must come back empty and not cut to the limit.
    text += "0 0 step\n";
    EXPECT_FALSE(DecodeTimedKeys(text, 1, keys, reason));
    EXPECT_EQ(reason, "timed key " + std::to_string(kMaxTimedKeys + 1) + ": more than " +
                          std::to_string(kMaxTimedKeys) + " keys");
    EXPECT_TRUE(keys.empty());
}

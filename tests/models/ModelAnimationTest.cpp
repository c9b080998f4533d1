// A model's node animation and camera: each interpolation gives the value
// glTF defines at times between and beyond its keys, a child moves with its
// parent, the sampled keys keep the file's keys (steps as steps, a turn at
// an even speed without samples between), and damaged or absurd animations
// are refused with one reason.

#include "orka/models/ModelAnimation.h"

#include "orka/math/Transform.h"
#include "orka/models/GltfBuilder.h"
#include "orka/models/ModelFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using namespace Orka::Models;

namespace
{

// A triangle drawn by node "base" and by its child "arm", one up from it,
// and a camera node; base's translation has keys at 0 and 2 s from (0, 0, 0)
// to (4, 0, 0) in `interpolation` (the cubic's out-tangent of the first key
// is 6 per second), and when `turn` base turns about z by a quarter over the
// same two seconds.
CGltfBuilder TwoNodes(const std::string& interpolation, bool turn)
{
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    const int mesh = b.AddMesh("", {p});
    const int arm = b.AddNode({.name = "arm", .mesh = mesh, .translation = {0, 1, 0}});
    const int base = b.AddNode({.name = "base", .mesh = mesh, .children = {arm}});
    const int camera = b.AddNode(
        {.name = "eye", .camera = b.AddCamera(0.5, 0.1, 50.0, 1.5), .translation = {0, 0, 5}});
    b.SetScene({base, camera});
    std::vector<CGltfBuilder::TChannel> channels;
    if (interpolation == "CUBICSPLINE")
        channels.push_back({base,
                            "translation",
                            interpolation,
                            {0, 2},
                            {0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0}});
    else
        channels.push_back({base, "translation", interpolation, {0, 2}, {0, 0, 0, 4, 0, 0}});
    const float s = float(std::sin(std::numbers::pi / 4)),
                c = float(std::cos(std::numbers::pi / 4));
    if (turn)
        channels.push_back({base, "rotation", "LINEAR", {0, 2}, {0, 0, 0, 1, 0, 0, s, c}});
    b.AddAnimation(channels);
    return b;
}

TModel Read(const CGltfBuilder& b)
{
    TModel model;
    std::string error;
    EXPECT_TRUE(
        ReadModelBytes("m.gltf", b.GltfText("").data(), b.GltfText("").size(), model, error))
        << error;
    return model;
}

// Where the world transform puts a point.
std::array<double, 3> Apply(const TMatrix4d& m, double x, double y, double z)
{
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

int NodeOf(const TModel& model, const std::string& name)
{
    for (const TModelObject& object : model.objects)
        if (object.node == name)
            return object.nodeIndex;
    return -1;
}

} // namespace

TEST(ModelAnimation, EachInterpolationPlaysAsTheFileSaysAndAChildFollowsItsParent)
{
    const struct
    {
        const char* interpolation;
        // base's x at 0.5 s, 1 s and 3 s (after the last key)
        double x[3];
    } cases[] = {
        {"STEP", {0, 0, 4}},
        {"LINEAR", {1, 2, 4}},
        // Hermite at u = 1/4 and 1/2 with the tangents 6 and 0 over 2 s.
        {"CUBICSPLINE", {2.3125, 2.0 + 0.125 * 2 * 6, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.interpolation);
        const TModel model = Read(TwoNodes(c.interpolation, false));
        const int base = NodeOf(model, "base"), arm = NodeOf(model, "arm");
        ASSERT_GE(base, 0);
        ASSERT_GE(arm, 0);
        const double times[3] = {0.5, 1.0, 3.0};
        for (int i = 0; i < 3; ++i)
        {
            const auto at = Apply(NodeWorldAt(model.animation, base, times[i]), 0, 0, 0);
            EXPECT_NEAR(at[0], c.x[i], 1e-9) << times[i];
            const auto child = Apply(NodeWorldAt(model.animation, arm, times[i]), 0, 0, 0);
            EXPECT_NEAR(child[0], c.x[i], 1e-9) << times[i];
            EXPECT_NEAR(child[1], 1.0, 1e-9) << times[i];
        }
        // Before the first key: the first key's value.
        EXPECT_NEAR(Apply(NodeWorldAt(model.animation, base, -1.0), 0, 0, 0)[0], 0.0, 1e-12);
    }

    // A turn about z slerps: at 1 s an eighth; the child, one up from its
    // parent, swings with it.
    const TModel model = Read(TwoNodes("LINEAR", true));
    const int arm = NodeOf(model, "arm");
    const auto child = Apply(NodeWorldAt(model.animation, arm, 1.0), 0, 0, 0);
    const double r = std::sqrt(0.5);
    EXPECT_NEAR(child[0], 2.0 - r, 1e-9);
    EXPECT_NEAR(child[1], r, 1e-9);
    const auto end = Apply(NodeWorldAt(model.animation, arm, 2.0), 0, 0, 0);
    EXPECT_NEAR(end[0], 3.0, 1e-9);
    EXPECT_NEAR(end[1], 0.0, 1e-9);

    // The camera: the first one, with its projection.
    EXPECT_EQ(model.animation.camera.node, 2);
    EXPECT_EQ(model.animation.camera.yfov, 0.5);
    EXPECT_EQ(model.animation.camera.aspectRatio, 1.5);
    EXPECT_EQ(model.animation.camera.zfar, 50.0);
    EXPECT_TRUE(model.warnings.empty());
}

TEST(ModelAnimation, SampledKeysKeepTheFilesKeysAndStepsStaySteps)
{
    std::string error;
    TSampledPlacement step, linear, cubic, turn;
    auto sample = [&](const char* interpolation, bool turns, TSampledPlacement& out)
    {
        const TModel model = Read(TwoNodes(interpolation, turns));
        CAnimationSampler sampler(model.animation);
        EXPECT_TRUE(sampler.IsAnimated(NodeOf(model, "arm")));
        EXPECT_TRUE(sampler.SamplePlacement(NodeOf(model, "arm"), out, error)) << error;
        return kMaxSampledKeys - sampler.KeysLeft();
    };
    EXPECT_EQ(sample("STEP", false, step), 2u);
    EXPECT_EQ(sample("LINEAR", false, linear), 2u);
    EXPECT_EQ(sample("CUBICSPLINE", false, cubic), 61u);
    EXPECT_EQ(sample("LINEAR", true, turn), 2u);

    // Steps: the two keys, the first a step. A straight move: the two keys.
    ASSERT_EQ(step.keys.size(), 2u);
    EXPECT_TRUE(step.keys[0].step);
    EXPECT_EQ(step.keys[1].time, 2.0);
    EXPECT_EQ(step.keys[1].value.position[0], 4.0f);
    ASSERT_EQ(linear.keys.size(), 2u);
    EXPECT_FALSE(linear.keys[0].step);
    // A cubic between its keys: samples 1/30 s apart, on the curve.
    ASSERT_EQ(cubic.keys.size(), 61u);
    EXPECT_NEAR(cubic.keys[15].time, 0.5, 1e-12);
    EXPECT_NEAR(cubic.keys[15].value.position[0], 2.3125, 1e-6);
    // A quarter turn at an even speed: the file's two keys, a roll (about
    // z) of a quarter; the arm's vertices are turned about base's origin.
    ASSERT_EQ(turn.keys.size(), 2u);
    EXPECT_NEAR(std::abs(turn.keys[1].value.yawPitchRoll[2]), std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(turn.keys[1].value.position[0], 4.0, 1e-6);
    EXPECT_NEAR(turn.keys[1].value.position[1], 0.0, 1e-6);
    EXPECT_FALSE(turn.scaled);
    EXPECT_FALSE(turn.sheared);

    // A key so late that sampling up to it passes the limit is refused.
    CGltfBuilder late = TwoNodes("LINEAR", true);
    late.Json()["animations"][0]["samplers"][1]["input"] =
        late.AddFloats({0, 1e6f}, 1); // the turn takes a million seconds
    const TModel lateModel = Read(late);
    EXPECT_FALSE(CAnimationSampler(lateModel.animation)
                     .SamplePlacement(NodeOf(lateModel, "base"), turn, error));
    EXPECT_NE(error.find("needs more than 1048576 keys"), std::string::npos) << error;
}

TEST(ModelAnimation, DamagedAnimationsAndCamerasAreRefusedWithOneReason)
{
    using Mutate = std::function<void(CGltfBuilder&)>;
    auto animation = [](CGltfBuilder& b) -> nlohmann::json& { return b.Json()["animations"][0]; };
    const struct
    {
        const char* what;
        Mutate mutate;
        const char* reason;
    } cases[] = {
        {"node that does not exist",
         [&](CGltfBuilder& b) { animation(b)["channels"][0]["target"]["node"] = 40; },
         "animation 0 channel 0 animates node 40, which does not exist"},
        {"sampler that does not exist",
         [&](CGltfBuilder& b) { animation(b)["channels"][0]["sampler"] = 7; },
         "names sampler 7, which does not exist"},
        {"unknown interpolation",
         [&](CGltfBuilder& b) { animation(b)["samplers"][0]["interpolation"] = "BOUNCE"; },
         "unknown interpolation 'BOUNCE'"},
        {"times going back",
         [&](CGltfBuilder& b) {
             animation(b)["samplers"][0]["input"] = b.AddFloats({2, 1}, 1);
         },
         "not finite and increasing"},
        {"values of another count",
         [&](CGltfBuilder& b) {
             animation(b)["samplers"][0]["output"] = b.AddFloats({1, 2, 3}, 3);
         },
         "has 1 values for 2 keys"},
        {"cubic without tangents",
         [&](CGltfBuilder& b) { animation(b)["samplers"][0]["interpolation"] = "CUBICSPLINE"; },
         "has 2 values for 2 keys"},
        {"times of vectors",
         [&](CGltfBuilder& b) {
             animation(b)["samplers"][0]["input"] = b.AddFloats({1, 2, 3}, 3);
         },
         "animation time accessor"},
        {"infinite value",
         [&](CGltfBuilder& b)
         {
             animation(b)["samplers"][0]["output"] =
                 b.AddFloats({0, 0, 0, std::numeric_limits<float>::infinity(), 0, 0}, 3);
         },
         "values that are not finite"},
        {"camera that does not exist", [](CGltfBuilder& b) { b.Json()["nodes"][2]["camera"] = 3; },
         "camera 3 does not exist"},
        {"camera without a field of view",
         [](CGltfBuilder& b) { b.Json()["cameras"][0]["perspective"]["yfov"] = 0; },
         "camera 0 has a malformed projection"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGltfBuilder b = TwoNodes("LINEAR", true);
        c.mutate(b);
        const std::string text = b.GltfText("");
        TModel model;
        std::string error;
        EXPECT_FALSE(ReadModelBytes("bad.gltf", text.data(), text.size(), model, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(model.objects.empty());
    }

    // Valid but not imported: said once each, the rest read.
    CGltfBuilder b = TwoNodes("LINEAR", true);
    animation(b)["channels"].push_back(
        {{"sampler", 0}, {"target", {{"node", 0}, {"path", "weights"}}}});
    animation(b)["channels"].push_back(
        {{"sampler", 0}, {"target", {{"node", 1}, {"path", "translation"}}}});
    b.Json()["nodes"].push_back({{"camera", 0}});
    b.Json()["scenes"][0]["nodes"].push_back(3);
    const TModel model = Read(b);
    EXPECT_EQ(model.warnings,
              (std::vector<std::string>{
                  "only the first camera is imported", "morph targets are ignored",
                  "a node's property animated a second time keeps its first animation"}));
    EXPECT_EQ(model.animation.channels.size(), 2u);
}

TEST(ModelAnimation, PlacementsPutEveryPointWhereTheFilesTransformDoesWhateverTheTurn)
{
    // A parent turning about a slanted axis and scaled evenly, and a child
    // scaled along its own axes stepping through turns about every axis (a
    // pitch of a quarter turn first, where yaw and roll meet).
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    const int mesh = b.AddMesh("", {p});
    const int child =
        b.AddNode({.name = "child", .mesh = mesh, .translation = {0, 1, 0}, .scale = {1, 0.5, 2}});
    const int parent = b.AddNode({.name = "parent",
                                  .mesh = mesh,
                                  .children = {child},
                                  .translation = {1, 2, 3},
                                  .scale = {2, 2, 2}});
    b.SetScene({parent});
    auto turn = [](double x, double y, double z, double angle)
    {
        const double n = std::sqrt(x * x + y * y + z * z), s = std::sin(angle / 2) / n;
        return std::vector<float>{float(x * s), float(y * s), float(z * s),
                                  float(std::cos(angle / 2))};
    };
    std::vector<float> parentTurns, childTurns;
    for (double a : {0.0, 1.0, 2.5})
    {
        const auto q = turn(1, 2, 3, a);
        parentTurns.insert(parentTurns.end(), q.begin(), q.end());
    }
    const double quarter = std::numbers::pi / 2;
    // A quarter turn about x after and before a turn about y: a pitch of a
    // quarter with a yaw or a roll.
    auto product = [](const std::vector<float>& a, const std::vector<float>& b)
    {
        return std::vector<float>{a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                                  a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                                  a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                                  a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    };
    for (const auto& q :
         {product(turn(0, 1, 0, 0.5), turn(1, 0, 0, quarter)), turn(1, 0, 0, quarter),
          product(turn(1, 0, 0, -quarter), turn(0, 1, 0, 0.5)), turn(0, 0, 1, 3.0),
          turn(3, -1, 2, 1.7), turn(1, 1, 0, 3.1)})
        childTurns.insert(childTurns.end(), q.begin(), q.end());
    b.AddAnimation({{parent, "rotation", "LINEAR", {0, 1, 2}, parentTurns},
                    {child, "rotation", "STEP", {0, 0.4, 0.8, 1.2, 1.6, 2.0}, childTurns}});
    const TModel model = Read(b);
    const int node = NodeOf(model, "child");

    std::string error;
    TSampledPlacement placement;
    ASSERT_TRUE(CAnimationSampler(model.animation).SamplePlacement(node, placement, error))
        << error;
    // The scales do not change: the placement only turns and moves.
    EXPECT_FALSE(placement.sheared);
    EXPECT_FALSE(placement.scaled);
    const TMatrix4d rest = NodeRestWorld(model.animation, node);
    ASSERT_GT(placement.keys.size(), 60u);
    for (const auto& key : placement.keys)
    {
        SCOPED_TRACE(key.time);
        using namespace Orka::Math;
        const TPlacement& v = key.value;
        const TMatrix world =
            MatrixScaling(v.scale[0], v.scale[1], v.scale[2]) *
            MatrixRotationYawPitchRoll(v.yawPitchRoll[0], v.yawPitchRoll[1], v.yawPitchRoll[2]) *
            MatrixTranslation(v.position[0], v.position[1], v.position[2]);
        // The parent's turn leaves no segment a step: a step key is the
        // value just before the child's turn steps.
        const TMatrix4d now = NodeWorldAt(model.animation, node, key.time, key.step);
        for (const auto& local : {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})
        {
            auto stored = Apply(rest, local[0], local[1], local[2]);
            stored[2] = -stored[2];
            auto expected = Apply(now, local[0], local[1], local[2]);
            expected[2] = -expected[2];
            const double got[3] = {
                stored[0] * world._11 + stored[1] * world._21 + stored[2] * world._31 + world._41,
                stored[0] * world._12 + stored[1] * world._22 + stored[2] * world._32 + world._42,
                stored[0] * world._13 + stored[1] * world._23 + stored[2] * world._33 + world._43};
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], expected[i], 1e-4) << local[0] << local[1] << local[2];
        }
    }
}

TEST(ModelAnimation, ADeepHierarchyUnderATurnIsRefusedBeforeItTakesLong)
{
    // 3000 nodes, each the child of the one before and each drawing the
    // triangle, under a root that turns: every object's keys cost a
    // transform per level above it.
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    const int mesh = b.AddMesh("", {p});
    constexpr int kDepth = 3000;
    int child = -1;
    for (int i = 0; i < kDepth; ++i)
    {
        CGltfBuilder::TNode node{.name = "n" + std::to_string(i), .mesh = mesh};
        if (child >= 0)
            node.children = {child};
        child = b.AddNode(node);
    }
    b.SetScene({child});
    b.AddAnimation({{child, "rotation", "LINEAR", {0, 2}, {0, 0, 0, 1, 0, 1, 0, 0}}});
    const TModel model = Read(b);
    CAnimationSampler sampler(model.animation);
    std::string error;
    bool refused = false;
    for (const TModelObject& object : model.objects)
    {
        TSampledPlacement placement;
        if (!sampler.SamplePlacement(object.nodeIndex, placement, error))
        {
            refused = true;
            break;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_NE(error.find("too large to import (more than 16777216 node transforms"),
              std::string::npos)
        << error;
}

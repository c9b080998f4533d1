// Importing a model's animation and camera: the draws' placements follow
// timed-key curves that put each object where the file says at any time (a
// child with its parent, a step in its scale as a step), in seconds or in
// beats as the demo's keys are; the first camera becomes a camera effect
// that follows the file's; the demo saves and loads back the same.

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/ModelImport.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/document/TimedKeyShift.h"
#include "lumo/effects/EffectCamera.h"
#include "lumo/effects/EffectDrawMesh.h"
#include "lumo/effects/EffectMaterial.h"
#include "lumo/modifiers/MeshModifierModel.h"
#include "orka/math/Transform.h"
#include "orka/models/GltfBuilder.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>
#include <string>

using namespace Lumo;
using Orka::Models::CGltfBuilder;
using Vector = Orka::Math::TVector3<float>;

namespace
{

// "base" moves from x = 0 to 4 and turns a quarter about z over 2 s; its
// child "arm", one up, doubles in size at 1 s (a step); the camera "eye"
// moves from z = 5 to 10 over 2 s. Both draw the triangle (0,0,0) (1,0,0)
// (0,1,0).
CGltfBuilder Animated()
{
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    const int mesh = b.AddMesh("", {p});
    const int arm = b.AddNode({.name = "arm", .mesh = mesh, .translation = {0, 1, 0}});
    const int base = b.AddNode({.name = "base", .mesh = mesh, .children = {arm}});
    const int eye = b.AddNode(
        {.name = "eye", .camera = b.AddCamera(0.5, 0.1, 50.0, 1.5), .translation = {0, 0, 5}});
    b.SetScene({base, eye});
    const float s = float(std::sin(std::numbers::pi / 4)),
                c = float(std::cos(std::numbers::pi / 4));
    b.AddAnimation({
        {base, "translation", "", {0, 2}, {0, 0, 0, 4, 0, 0}},
        {base, "rotation", "LINEAR", {0, 2}, {0, 0, 0, 1, 0, 0, s, c}},
        {arm, "scale", "STEP", {0, 1}, {1, 1, 1, 2, 2, 2}},
        {eye, "translation", "LINEAR", {0, 2}, {0, 0, 5, 0, 0, 10}},
    });
    return b;
}

// Where the draw's parameters put a point of its mesh (engine space).
Vector Placed(const IEffect& draw, Vector point)
{
    using namespace Orka::Math;
    const Vector position = draw.GetValue<Vector>("position");
    const Vector ypr = draw.GetValue<Vector>("yawpitchroll");
    const Vector scale =
        draw.Kind<Vector>().Find("scale") ? draw.GetValue<Vector>("scale") : Vector{1, 1, 1};
    const TMatrix world = MatrixScaling(scale.x, scale.y, scale.z) *
                          MatrixRotationYawPitchRoll(ypr.x, ypr.y, ypr.z) *
                          MatrixTranslation(position.x, position.y, position.z);
    return {point.x * world._11 + point.y * world._21 + point.z * world._31 + world._41,
            point.x * world._12 + point.y * world._22 + point.z * world._32 + world._42,
            point.x * world._13 + point.y * world._23 + point.z * world._33 + world._43};
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const IEffect* Find(const CGroup& group, const std::string& name)
{
    for (const IEffect* effect : group.m_Effects)
        if (effect->m_Name == name)
            return effect;
    return nullptr;
}

class ModelMotionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Animated().WriteGltf("anim.gltf", "anim.bin")); }

    PyreTest::CTempDir dir{"pyre-model-motion"};
    PyreTest::CInDirectory in{dir.Path()};
    Orka::Patterns::CBuilder<IEffect, CEffectMaterial> m_Material;
    Orka::Patterns::CBuilder<IEffect, CEffectDrawMesh> m_DrawMesh;
    Orka::Patterns::CBuilder<IEffect, CEffectCamera> m_Camera;
    Orka::Patterns::CBuilder<IMeshModifier, CMeshModifierModel> m_Model;
};

} // namespace

TEST_F(ModelMotionTest, DrawsAndTheCameraFollowTheFileInSecondsOrBeats)
{
    for (const float bpm : {0.0f, 120.0f})
    {
        SCOPED_TRACE(bpm);
        CDocument document;
        STempo tempo;
        tempo.bpm = bpm;
        ASSERT_TRUE(document.SetTempo(tempo));
        PyreTest::CLoadErrorCapture warnings;
        ASSERT_TRUE(ImportModel(document, "anim.gltf"));
        EXPECT_TRUE(warnings.Lines().empty());
        const CGroup* group = document.FindGroup("MODEL_anim");
        ASSERT_NE(group, nullptr);
        const IEffect* base = Find(*group, "MODEL_anim_base");
        const IEffect* arm = Find(*group, "MODEL_anim_arm");
        const IEffect* camera = Find(*group, "MODEL_anim_camera");
        ASSERT_TRUE(base && arm && camera);
        EXPECT_EQ(camera->m_Layer, 0);
        EXPECT_EQ(base->GetValue<int>("parametric_position"), 1);
        EXPECT_EQ(camera->GetValue<float>("fov"), 0.5f);
        EXPECT_EQ(camera->GetValue<float>("Aspect"), 1.5f);
        EXPECT_EQ(camera->GetValue<float>("Zfar"), 50.0f);
        // Only the arm is scaled, so only it has a scale.
        EXPECT_EQ(base->Kind<Vector>().Find("scale"), nullptr);
        ASSERT_NE(arm->Kind<Vector>().Find("scale"), nullptr);
        // The curves' keys are on the demo's axis: 2 s is 4 beats at 120.
        const CTimedCurve* position = document.FindTimedCurve("MODEL_anim_base_position");
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(position->GetKeys().back().time, bpm > 0.0f ? 4.0 : 2.0);
        // The step of the arm's scale jumps at its key: two keys at 1 s,
        // the value before and after.
        const CTimedCurve* scale = document.FindTimedCurve("MODEL_anim_arm_scale");
        ASSERT_NE(scale, nullptr);
        std::vector<float> atOne;
        for (const STimedKey& key : scale->GetKeys())
            if (key.time == (bpm > 0.0f ? 2.0 : 1.0))
                atOne.push_back(key.value.x);
        EXPECT_EQ(atOne, (std::vector<float>{1.0f, 2.0f}));

        for (const double t : {0.0, 0.5, 0.99, 1.0, 1.25, 2.0, 3.0})
        {
            SCOPED_TRACE(t);
            document.SetDemoTime(t);
            const double turn = std::numbers::pi / 4 * std::min(t, 2.0);
            const double x = 2 * std::min(t, 2.0), size = t < 1.0 ? 1.0 : 2.0;
            // base's corner (1, 0, 0) turns about its origin as it moves.
            const Vector corner = Placed(*base, {1, 0, 0});
            EXPECT_NEAR(corner.x, x + std::cos(turn), 1e-4);
            EXPECT_NEAR(corner.y, std::sin(turn), 1e-4);
            EXPECT_NEAR(corner.z, 0.0, 1e-4);
            // The arm's corner (1, 1, 0) as stored (its own (1, 0, 0)) goes
            // with its parent and its own scale.
            const Vector armCorner = Placed(*arm, {1, 1, 0});
            EXPECT_NEAR(armCorner.x, x + size * std::cos(turn) - std::sin(turn), 1e-3);
            EXPECT_NEAR(armCorner.y, size * std::sin(turn) + std::cos(turn), 1e-3);
            // The camera goes back along the file's z (the engine's -z)
            // looking along the file's -z.
            const Vector eye = camera->GetValue<Vector>("Position");
            const Vector at = camera->GetValue<Vector>("LookAt");
            EXPECT_NEAR(eye.z, -(5.0 + 2.5 * std::min(t, 2.0)), 1e-4);
            EXPECT_NEAR(at.z - eye.z, 1.0, 1e-5);
            EXPECT_NEAR(camera->GetValue<Vector>("UpVector").y, 1.0, 1e-6);
        }
    }
}

// An animated model plays as long as "main", or until its animation (2 s
// here) ends where that is later; its effects span the whole group.
TEST_F(ModelMotionTest, AnAnimatedModelsGroupHoldsItsAnimationAndMain)
{
    const struct
    {
        double main, animationStart, group;
    } cases[] = {{12.0, 0.0, 12.0}, {1.0, 0.0, 2.0}, {1.0, 3.0, 5.0}, {4.0, 1.5, 4.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.main << " " << c.animationStart);
        CDocument document;
        document.FindGroup("main")->m_Length = c.main;
        ASSERT_TRUE(ImportModel(document, "anim.gltf", nullptr, EModelLook::BuiltInMaterial,
                                c.animationStart));
        const CGroup* group = document.FindGroup("MODEL_anim");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->m_Length, c.group);
        for (const IEffect* effect : group->m_Effects)
            EXPECT_TRUE(effect->m_Start == 0.0 && effect->m_End == c.group) << effect->m_Name;
    }
}

TEST_F(ModelMotionTest, AnAnimatedDemoSavesAndLoadsBackTheSame)
{
    {
        CDocument document;
        ASSERT_TRUE(ImportModel(document, "anim.gltf"));
        ASSERT_TRUE(document.SaveDemo("demo.dem"));
    }
    CDocument loaded;
    ASSERT_EQ(loaded.LoadDemo("demo.dem"), ELoadResult::Complete);
    const CGroup* group = loaded.FindGroup("MODEL_anim");
    ASSERT_NE(group, nullptr);
    const IEffect* arm = Find(*group, "MODEL_anim_arm");
    ASSERT_NE(arm, nullptr);
    loaded.SetDemoTime(2.0);
    const Vector corner = Placed(*arm, {1, 1, 0});
    EXPECT_NEAR(corner.x, 4.0 - 1.0, 1e-4);
    EXPECT_NEAR(corner.y, 2.0, 1e-4);
    ASSERT_TRUE(loaded.SaveDemo("again.dem"));
    EXPECT_EQ(ReadBytes("again.dem"), ReadBytes("demo.dem"));
}

TEST_F(ModelMotionTest, AnAnimationTooLongToSampleChangesNothingAndSaysWhy)
{
    CGltfBuilder b = Animated();
    b.Json()["animations"][0]["samplers"][1]["input"] = b.AddFloats({0, 1e6f}, 1);
    ASSERT_TRUE(b.WriteGltf("long.gltf", "long.bin"));
    CDocument document;
    std::string error;
    EXPECT_FALSE(ImportModel(document, "long.gltf", &error));
    EXPECT_EQ(error.rfind("long.gltf: the animation needs more than", 0), 0u) << error;
    EXPECT_EQ(document.FindGroup("MODEL_long"), nullptr);
    EXPECT_TRUE(document.GetTimedCurves().empty());
}

// Shifting a model's curves moves its whole animation, camera included, in
// the demo's axis (beats at a BPM), and stretching them slows it from its
// start; the curves of a model whose group's name starts the same stay; a
// shift that cannot be made changes no curve.
TEST_F(ModelMotionTest, AShiftedAnimationPlaysAtItsNewTimes)
{
    ASSERT_TRUE(Animated().WriteGltf("anim_b.gltf", "anim_b.bin"));
    ASSERT_TRUE(Animated().WriteGltf("walk.v2.gltf", "walk.v2.bin"));
    for (const float bpm : {0.0f, 120.0f})
    {
        SCOPED_TRACE(bpm);
        CDocument document;
        STempo tempo;
        tempo.bpm = bpm;
        ASSERT_TRUE(document.SetTempo(tempo));
        ASSERT_TRUE(ImportModel(document, "anim.gltf"));
        ASSERT_TRUE(ImportModel(document, "anim_b.gltf"));
        EXPECT_EQ(TimedCurveGroup(document, "MODEL_anim_base_position"), "MODEL_anim");
        EXPECT_EQ(TimedCurveGroup(document, "MODEL_anim_b_base_position"), "MODEL_anim_b");
        EXPECT_EQ(TimedCurveGroup(document, "MODEL_animbase"), "");
        // A dot in the group's name is '_' in its curves' names.
        ASSERT_TRUE(ImportModel(document, "walk.v2.gltf"));
        EXPECT_EQ(GroupTimedCurves(document, "MODEL_walk.v2").size(), 7u);
        const std::vector<std::string> names = GroupTimedCurves(document, "MODEL_anim");
        EXPECT_EQ(names.size(), 7u); // the camera's up does not move
        for (const std::string& name : names)
            EXPECT_FALSE(name.starts_with("MODEL_anim_b_")) << name;

        const auto bytes = [&document]
        {
            EXPECT_TRUE(document.SaveDemo("shifted.dem"));
            return ReadBytes("shifted.dem");
        };
        // A key already far out cannot move on to a finite time.
        CTimedCurve* far = document.CreateTimedCurve("Far");
        ASSERT_TRUE(far->SetKeys({{.time = 1.7e308, .value = {1, 1, 1}}}));
        const std::string before = bytes();
        std::string reason;
        for (const double bad : {std::nan(""), HUGE_VAL})
            EXPECT_FALSE(ShiftTimedCurves(document, names, bad, reason));
        EXPECT_FALSE(
            ShiftTimedCurves(document, {"MODEL_anim_base_position", "Far"}, 1e308, reason));
        EXPECT_FALSE(
            ShiftTimedCurves(document, {"MODEL_anim_base_position", "nothing"}, 1.0, reason));
        EXPECT_EQ(reason, "no timed-key curve nothing");
        EXPECT_EQ(bytes(), before);

        // 26 s later: 52 beats at 120.
        ASSERT_TRUE(ShiftTimedCurves(document, names, SecondsToBeats(tempo, 26.0), reason));
        EXPECT_EQ(document.FindTimedCurve("MODEL_anim_b_base_position")->GetKeys().back().time,
                  bpm > 0.0f ? 4.0 : 2.0);
        const CGroup* group = document.FindGroup("MODEL_anim");
        const IEffect* arm = Find(*group, "MODEL_anim_arm");
        const IEffect* camera = Find(*group, "MODEL_anim_camera");
        for (const double t : {0.0, 0.5, 1.0, 2.0, 3.0})
        {
            SCOPED_TRACE(t);
            const double x = 2 * std::min(t, 2.0);
            const double turn = std::numbers::pi / 4 * std::min(t, 2.0);
            const double size = t < 1.0 ? 1.0 : 2.0;
            document.SetDemoTime(26.0 + t);
            const Vector armCorner = Placed(*arm, {1, 1, 0});
            EXPECT_NEAR(armCorner.x, x + size * std::cos(turn) - std::sin(turn), 1e-3);
            EXPECT_NEAR(armCorner.y, size * std::sin(turn) + std::cos(turn), 1e-3);
            EXPECT_NEAR(camera->GetValue<Vector>("Position").z, -(5.0 + 2.5 * std::min(t, 2.0)),
                        1e-4);
        }
        // Before its new start the model holds its first pose.
        document.SetDemoTime(20.0);
        EXPECT_NEAR(Placed(*arm, {1, 1, 0}).x, 1.0, 1e-4);

        // Stretched twice as long from its start: what was at 26 + t is at
        // 26 + 2t; a factor that is not above 0 changes nothing.
        for (const double bad : {0.0, -1.0, std::nan("")})
            EXPECT_FALSE(StretchTimedCurves(document, names, bad, reason));
        double from = 0.0;
        ASSERT_TRUE(StretchTimedCurves(document, names, 2.0, reason, &from));
        EXPECT_EQ(from, SecondsToBeats(tempo, 26.0));
        for (const double t : {0.5, 1.5, 2.0})
        {
            SCOPED_TRACE(t);
            const double x = 2 * t, turn = std::numbers::pi / 4 * t;
            const double size = t < 1.0 ? 1.0 : 2.0;
            document.SetDemoTime(26.0 + 2 * t);
            const Vector armCorner = Placed(*arm, {1, 1, 0});
            EXPECT_NEAR(armCorner.x, x + size * std::cos(turn) - std::sin(turn), 1e-3);
            EXPECT_NEAR(armCorner.y, size * std::sin(turn) + std::cos(turn), 1e-3);
        }
    }
}

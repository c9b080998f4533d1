// The mesh drawing effects: frame selection of recorded mesh and camera
// animations, parametric placement, playing a group inside a group, the
// computed-once rule across effects, and a demo frame that shows a mesh
// loaded from a scene file where the default camera puts it.

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/effects/Effect3DShape.h"
#include "lumo/effects/EffectDrawGroup.h"
#include "lumo/effects/EffectDrawMesh.h"
#include "lumo/modifiers/MeshModifierDeform.h"
#include "lumo/modifiers/MeshModifierQSX2Lumo.h"
#include "orka/math/Transform.h"
#include "orka/objects/SceneBuilder.h"
#include "orka/objects/SceneFile.h"
#include "orka/pyre/Pyre.h"
#include "orka/shell/Shell.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/GlEngine.h"
#include "tests/support/Projection.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace Lumo;
using Orka::Math::TMatrix;
using Vector = Orka::Math::TVector3<float>;

namespace
{

// Every creatable type, as at start-up.
const PyreApp::CStartupBuilders g_Builders{};

// Local times of every Run of a recorder, in order.
std::vector<double>& RunLog()
{
    // The log is shared by the whole process, because the document creates the recorders and a
    // test has no other way to reach their calls. SetUp clears it, and a test that runs several
    // frames clears it in between so that the counts belong to one frame.
    static std::vector<double> log;
    return log;
}

// Turns the time arithmetic of nested groups into something a test can compare: the time handed to
// Run is what the document has left after subtracting effect starts and wrapping group lengths.
class CRunRecorder : public CEffect<CRunRecorder>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CRunRecorder");
    void Run(double t) override { RunLog().push_back(t); }
};
// At namespace scope, so the type is registered before a test asks CreateEffect for it by name.
// The counting modifier below needs no builder because its test constructs it directly.
const Orka::Patterns::CBuilder<IEffect, CRunRecorder> g_RecorderBuilder;

// Counts its computations; passes its input on.
class CCountingModifier : public CMeshModifier<CCountingModifier>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CCountingModifier");
    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) override
    {
        ++m_Computations;
        // Handing the input on unchanged keeps the mesh drawable, so the counter can sit among the
        // modifiers without changing what is drawn.
        return input;
    }
    int m_Computations = 0;
};

// A scene with a 4-unit box "Box01" (node frames: translation (i, 0, 0) for
// frame i, `nodeFrames` of them) and a camera of `cameraFrames` frames.
std::string WriteScene(const PyreTest::CTempDir& dir, int nodeFrames, int cameraFrames)
{
    // The file name is fixed, so a second call with the same directory replaces the first scene,
    // and a path returned earlier then leads to the new content.
    Orka::Objects::CScene scene;
    Orka::Objects::CModel& box = Orka::Objects::AddModel(scene, "Box01");
    Orka::Objects::AddBox(*box.m_Mesh, 4.0f, 4.0f, 4.0f);
    // The callback gets a time, not a frame number. Multiplying by 30 and rounding gives whole
    // positions, such as 0.5 s to x = 15, so the tests can compare matrices exactly.
    Orka::Objects::SetNodeAnimation(
        box, nodeFrames,
        [](double t) { return Orka::Math::MatrixTranslation(float(std::round(t * 30.0)), 0, 0); });
    Orka::Objects::SCameraPath path;
    // The eye slides along x while still looking at the origin, so that the frames have different
    // views and a wrong frame index shows up.
    path.eye = [](double t) { return Vector{float(t), 0.0f, -10.0f}; };
    path.at = [](double) { return Vector{0.0f, 0.0f, 0.0f}; };
    Orka::Objects::SetCameraAnimation(scene, cameraFrames, path);
    const std::string file = (dir / "scene.qsx").string();
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a string.
    EXPECT_TRUE(Orka::Objects::WriteSceneFile(file, scene));
    return file;
}

// Gives each test its own GL context, engine and document. Tests either call Run on an effect with
// a local time of their choice, or go through RunDemo when the document's timing and group
// handling matter.
class DrawEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, but TearDown still runs,
        // possibly with no engine.
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = PyreTest::StartEngine(gl);
        RunLog().clear();
    }
    void TearDown() override
    {
        // The document goes before the engine, and the GL context, declared ahead of both,
        // outlives them.
        doc.reset();
        pyre.reset();
    }

    // Returns null both when the document cannot create the type and when the created object is
    // not a T. Tests that need just the common interface pass IEffect.
    template <typename T>
    T* Effect(const std::string& type, const std::string& name, const std::string& group,
              double start, double end, int layer = 0)
    {
        return dynamic_cast<T*>(doc->CreateEffect(type, name, group, start, end, layer));
    }

    CLumoMesh* SceneMesh(const std::string& name, const std::string& file)
    {
        CLumoMesh* mesh = doc->CreateMesh(name);
        IMeshModifier* source = doc->AddMeshModifier(name, "Lumo::CMeshModifierQSX2Lumo");
        source->SetValue<std::string>("filename", file);
        // Has to be the model name that WriteScene gives its box.
        source->SetValue<std::string>("object", "Box01");
        return mesh;
    }

    PyreTest::CGlTestContext gl{64, 48};
    std::unique_ptr<Orka::Pyre::CPyre> pyre;
    PyreTest::CDebugCapture debug;
    PyreTest::CMessageCapture messages;
    std::unique_ptr<CDocument> doc = std::make_unique<CDocument>();
    PyreTest::CTempDir dir{"pyre-drawmesh"};
};

} // namespace

TEST_F(DrawEffects, DrawMeshFollowsTheRecordedAnimationUnlessParametric)
{
    // 90 node frames at 30 per second make an animation of 3 seconds, with no camera in the scene.
    const std::string file = WriteScene(dir, 90, 0);
    SceneMesh("MyMesh", file);
    // The effect's mesh_id is left at its default, which has to be "MyMesh" for the mesh above to
    // be found. The check of m_Mesh further down confirms it.
    auto* draw = Effect<CEffectDrawMesh>("Lumo::CEffectDrawMesh", "draw", "main", 0.0, 100.0);
    ASSERT_NE(draw, nullptr);

    struct Case
    {
        int parametric;
        double t;
        float expectedX; // the translation of the frame used
    };
    // The frame is the time times 30, wrapped at the 90 recorded frames: 3.0 s gives 90 and so
    // frame 0, while 0.5 s gives frame 15. The last case shows that a parametric_position of 2
    // still follows the recording; the value 1 switches it off.
    const Case cases[] = {{0, 3.0, 0.0f}, {0, 1.0, 30.0f}, {0, 0.5, 15.0f}, {2, 1.0, 30.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.parametric << " at " << c.t);
        draw->SetValue("parametric_position", c.parametric);
        // A scaled world beforehand shows that the effect replaces the world matrix. If it
        // multiplied instead, the factor 2 would remain in the result.
        pyre->SetWorld(Orka::Math::MatrixScaling(2, 2, 2));
        draw->Run(c.t);
        EXPECT_EQ(pyre->GetWorld(), Orka::Math::MatrixTranslation(c.expectedX, 0, 0));
    }

    // Parametric: a quarter turn about Y, then moved to x = 5.
    draw->SetValue("parametric_position", 1);
    draw->SetValue("yawpitchroll", Vector{1.5707964f, 0.0f, 0.0f});
    draw->SetValue("position", Vector{5.0f, 0.0f, 0.0f});
    draw->Run(1.0);
    // The turn takes (1, 0, 0) to (0, 0, -1) and the move then gives (5, 0, -1). Moving first
    // would give (6, 0, 0) and, after the turn, (0, 0, -6). The recorded frame for 1.0 s would
    // have moved the point by 30.
    const Vector p = Orka::Math::TransformCoord({1.0f, 0.0f, 0.0f}, pyre->GetWorld());
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, -1.0f, 1e-5f);
    EXPECT_EQ(draw->m_Mesh, doc->FindMesh("MyMesh"));

    // An unknown mesh draws nothing and leaves the world alone.
    draw->SetValue<std::string>("mesh_id", "NoSuchMesh");
    // The parametric placement is still switched on, so the world would no longer be the identity
    // if the effect set it before finding out that there is no mesh.
    pyre->SetWorld(Orka::Math::MatrixIdentity());
    draw->Run(1.0);
    EXPECT_EQ(draw->m_Mesh, nullptr);
    EXPECT_EQ(pyre->GetWorld(), Orka::Math::MatrixIdentity());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(DrawEffects, TwoDrawsOfOneMeshComputeItsModifiersOncePerFrame)
{
    const std::string file = WriteScene(dir, 1, 0);
    SceneMesh("Shared", file);
    // The mesh takes ownership of the modifier; the returned pointer is kept just to read the
    // counter.
    auto* counter = static_cast<CCountingModifier*>(
        doc->FindMesh("Shared")->AddModifier(std::make_unique<CCountingModifier>()));
    for (const char* name : {"a", "b"})
        Effect<CEffectDrawMesh>("Lumo::CEffectDrawMesh", name, "main", 0.0, 10.0)
            ->SetValue<std::string>("mesh_id", "Shared");
    doc->RunDemo(1.0);
    EXPECT_EQ(counter->m_Computations, 1);
    // A second frame without a reset reuses the earlier result, so RunDemo does not reset the
    // modifiers by itself.
    doc->RunDemo(1.0);
    EXPECT_EQ(counter->m_Computations, 1);
    doc->ResetMeshModifiers();
    doc->RunDemo(2.0);
    // After the reset the first draw computes again and the second one reuses that, which makes 2
    // and not 3.
    EXPECT_EQ(counter->m_Computations, 2);
}

TEST_F(DrawEffects, DrawGroupLoopsItsGroupWithTheGroupLength)
{
    CGroup* piece = doc->CreateGroup("piece");
    ASSERT_NE(piece, nullptr);
    piece->m_Length = 4.0;
    Effect<IEffect>("Lumo::CRunRecorder", "rec", "piece", 0.0, 4.0);
    auto* play = Effect<CEffectDrawGroup>("Lumo::CEffectDrawGroup", "play", "main", 0.0, 100.0);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetValue<std::string>("group_id"), "QSX_fenna");
    play->SetValue<std::string>("group_id", "piece");

    struct Case
    {
        double length, t, expected;
    };
    // The time wraps at the group length: 9.5 leaves 1.5 after two periods of 4, and 8.0 lands on
    // 0 again. A length of 0 means no wrapping, so 2.5 passes through. The recorder spans 0 to 4,
    // which covers the expected times.
    const Case cases[] = {{4.0, 9.5, 1.5}, {4.0, 3.0, 3.0}, {4.0, 8.0, 0.0}, {0.0, 2.5, 2.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.length << ", " << c.t);
        piece->m_Length = c.length;
        RunLog().clear();
        doc->RunDemo(c.t);
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(RunLog().size(), 1u);
        EXPECT_DOUBLE_EQ(RunLog()[0], c.expected);
    }

    // An unknown group plays nothing.
    play->SetValue<std::string>("group_id", "none");
    RunLog().clear();
    doc->RunDemo(1.0);
    EXPECT_TRUE(RunLog().empty());
}

TEST_F(DrawEffects, DrawGroupPlaysAGroupInsideAGroup)
{
    doc->CreateGroup("outer")->m_Length = 4.0;
    doc->CreateGroup("inner")->m_Length = 0.75;
    Effect<IEffect>("Lumo::CEffectDrawGroup", "playOuter", "main", 0.0, 100.0)
        ->SetValue<std::string>("group_id", "outer");
    // The start of 0.5 checks that it is subtracted before inner wraps. Without that, outer times
    // 1.5 and 2.25 would both wrap to 0 instead of 0.25.
    Effect<IEffect>("Lumo::CEffectDrawGroup", "playInner", "outer", 0.5, 4.0, 3)
        ->SetValue<std::string>("group_id", "inner");
    Effect<IEffect>("Lumo::CRunRecorder", "rec", "inner", 0.0, 1.0);

    // main 9.5 -> outer 1.5 -> playInner local 1.0 -> inner 0.25.
    doc->RunDemo(9.5);
    ASSERT_EQ(RunLog().size(), 1u);
    EXPECT_DOUBLE_EQ(RunLog()[0], 0.25);
    // main 2.25 -> outer 2.25 -> local 1.75 -> inner 0.25 (two periods in).
    RunLog().clear();
    doc->RunDemo(2.25);
    ASSERT_EQ(RunLog().size(), 1u);
    EXPECT_NEAR(RunLog()[0], 0.25, 1e-12);
}

TEST_F(DrawEffects, DrawGroupThatLeadsBackToItselfEndsAfterOneRound)
{
    doc->CreateGroup("loop");
    Effect<IEffect>("Lumo::CEffectDrawGroup", "toLoop", "main", 0.0, 100.0, 1)
        ->SetValue<std::string>("group_id", "loop");
    Effect<IEffect>("Lumo::CEffectDrawGroup", "toMain", "loop", 0.0, 100.0, 1)
        ->SetValue<std::string>("group_id", "main");
    Effect<IEffect>("Lumo::CRunRecorder", "rec", "main", 0.0, 100.0, 0);
    // Without the stop, main and loop would enter each other until the stack ran out.
    doc->RunDemo(1.0);
    // main runs rec and enters loop, loop enters main once more (rec again),
    // whose toLoop is still playing and stops there.
    EXPECT_EQ(RunLog().size(), 2u);
}

TEST_F(DrawEffects, ShapeReplaysTheSceneCameraAtThirtyFramesPerSecond)
{
    const std::string file = WriteScene(dir, 1, 100);
    // Reading the scene back gives the expected matrices exactly as stored in the file, with no
    // camera arithmetic repeated here.
    Orka::Objects::CScene scene;
    ASSERT_TRUE(Orka::Objects::ReadSceneFile(file, scene));

    auto* shape = Effect<CEffect3DShape>("Lumo::CEffect3DShape", "cam", "main", 0.0, 100.0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetValue<std::string>("filename"), "fenna.qsx");
    shape->SetValue<std::string>("filename", file);
    Orka::Pyre::TCameraRecord before;
    // A direction that the recorded camera does not set, chosen so that the checks below can tell
    // it was left alone.
    before.direction = {0.0f, 0.6f, 0.8f};
    pyre->SetView(before);

    struct Case
    {
        double t;
        std::size_t frame;
    };
    // With 100 camera frames at 30 per second, 4.0 s gives 120 and wraps to frame 20, and 3.34 s
    // gives 100.2, which wraps to frame 0. The times jump back and forth because the frame depends
    // on the time alone, not on earlier calls.
    for (const Case c : {Case{4.0, 20}, Case{0.0, 0}, Case{1.0, 30}, Case{3.34, 0}})
    {
        SCOPED_TRACE(c.t);
        shape->Update(c.t, false); // loads the scene the first time
        const TMatrix& view = (*scene.m_Views)[c.frame];
        EXPECT_EQ(pyre->GetView(), view);
        EXPECT_EQ(pyre->GetProjection(), (*scene.m_Projections)[c.frame]);
        // The engine's eye is compared with the translation row of the view matrix, not with the
        // eye of the camera path.
        EXPECT_EQ(pyre->GetEye().x, view._41);
        EXPECT_EQ(pyre->GetEye().y, view._42);
        EXPECT_EQ(pyre->GetEye().z, view._43);
        EXPECT_EQ(pyre->GetViewDirection().y, 0.6f); // left as it was
        EXPECT_EQ(pyre->GetViewDirection().z, 0.8f);
    }
    EXPECT_EQ(debug.Text().find("Error"), std::string::npos);
}

TEST_F(DrawEffects, ShapeWithoutACameraUsesTheBuiltInOne)
{
    const TMatrix projection = Orka::Math::MatrixPerspectiveFovLH(1.5f, 1.3f, 0.0f, 1000.0f);
    const TMatrix view =
        Orka::Math::MatrixLookAtLH({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // The two files reach the built-in camera in different ways: one loads but holds no camera
    // frames, the other does not exist.
    const std::string empty = WriteScene(dir, 1, 0);
    for (const std::string& file : {empty, (dir / "missing.qsx").string()})
    {
        SCOPED_TRACE(file);
        // Otherwise the output of one round could answer the check of the next.
        debug.Clear();
        CEffect3DShape shape;
        shape.SetValue<std::string>("filename", file);
        // This shape belongs to no document, so the test makes the calls itself: OnStart loads the
        // file, and Run then sets the camera.
        shape.OnStart();
        // Wipes the projection left by the previous round, so that a match can come just from this
        // Run.
        pyre->SetProjection(Orka::Math::MatrixIdentity());
        shape.Run(2.0);
        EXPECT_EQ(pyre->GetProjection(), projection);
        EXPECT_EQ(pyre->GetView(), view);
        EXPECT_EQ(pyre->GetEye().z, view._43);
        // Both sides are bools: the message has to appear for the missing file and must not appear
        // for the one without a camera. The text is matched letter for letter, spelling included.
        EXPECT_EQ(debug.Text().find("Error, file doens't exist\n") != std::string::npos,
                  file != empty);
    }

    // A later load that fails drops the camera of the earlier one.
    CEffect3DShape shape;
    // Replaces the camera-less scene under the same file name, so this has to come after the loop
    // that uses it.
    shape.SetValue<std::string>("filename", WriteScene(dir, 1, 10));
    shape.OnStart();
    shape.SetValue<std::string>("filename", (dir / "missing.qsx").string());
    shape.OnStart();
    // If the ten frames of the first load had survived, this would set the first recorded
    // projection instead of the built-in one.
    shape.Run(0.0);
    EXPECT_EQ(pyre->GetProjection(), projection);
}

// Runs a whole frame through the program object and the shell instead of calling effects directly,
// then checks pixels at places computed from the camera's default values.
TEST(DemoFrame, ShowsTheSceneMeshWhereTheDefaultCameraPutsIt)
{
    PyreTest::CTempDir dir{"pyre-drawmesh"};
    const std::string file = WriteScene(dir, 0, 0); // no node frames: the camera's world stays
    PyreTest::CGlTestContext gl(64, 48);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    PyreTest::CMessageCapture messages;
    PyreTest::CDebugCapture debug;
    CLumo lumo;
    lumo.SetDevice(gl.Device());
    Orka::Shell::ShellDeviceReset(lumo);

    CDocument& doc = lumo.m_Document;
    doc.CreateMesh("Box");
    IMeshModifier* source = doc.AddMeshModifier("Box", "Lumo::CMeshModifierQSX2Lumo");
    ASSERT_NE(source, nullptr);
    source->SetValue<std::string>("filename", file);
    source->SetValue<std::string>("object", "Box01");
    // The camera is on layer 0 and the draw on layer 1, so the view is set before the mesh is
    // drawn.
    ASSERT_NE(doc.CreateEffect("Lumo::CEffectCamera", "camera", "main", 0.0, 60.0, 0), nullptr);
    IEffect* draw = doc.CreateEffect("Lumo::CEffectDrawMesh", "draw", "main", 0.0, 60.0, 1);
    ASSERT_NE(draw, nullptr);
    draw->SetValue<std::string>("mesh_id", "Box");
    // A mesh nobody draws: its modifiers are reset by the frame all the same.
    doc.CreateMesh("Idle");
    IMeshModifier* idle = doc.AddMeshModifier("Idle", "Lumo::CMeshModifierDeform");
    // Computed by hand first, since the check after the frame would otherwise pass without a reset
    // having happened.
    doc.FindMesh("Idle")->Evaluate();
    ASSERT_TRUE(idle->IsComputed());

    ASSERT_EQ(Orka::Shell::ShellFrameRender(lumo, *gl.Device(), 0.0), 0);
    EXPECT_FALSE(idle->IsComputed());
    // Reset by the frame like the idle one, but computed again because the draw effect needs its
    // mesh.
    EXPECT_TRUE(source->IsComputed());
    const Orka::Pyre::Device::TImage img = gl.Device()->ReadPixels();

    // The camera's defaults at local time 0 (world = identity).
    const TMatrix wvp =
        Orka::Math::MatrixLookAtLH({0.0f, 1.0f, -13.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}) *
        Orka::Math::MatrixPerspectiveFovLH(0.78539819f, 1.3333334f, 1.0f, 100.0f);
    const std::uint32_t white = 0xFFFFFF, grey = 0x969696;
    struct Probe
    {
        Vector point;
        std::uint32_t colour;
    };
    // The 4-unit box reaches from -2 to 2, so its front face lies at z = -2. The white probes at
    // 1.5 stay half a unit inside the edges, and the grey ones at 4.5 and 5 lie well outside the
    // box but still in view.
    const Probe probes[] = {{{0.0f, 0.0f, -2.0f}, white}, // front face centre
                            {{1.5f, 1.5f, -2.0f}, white}, {{-1.5f, -1.5f, -2.0f}, white},
                            {{0.0f, 5.0f, -2.0f}, grey}, // above the box
                            {{4.5f, 0.0f, -2.0f}, grey}, // beside it
                            {{-4.5f, 0.0f, -2.0f}, grey}};
    for (const Probe& p : probes)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(PyreTest::ToPixel(p.point, wvp, 64, 48, x, y));
        // Keeps the pixel read below inside the image.
        ASSERT_TRUE(PyreTest::InViewport(x, y, 64, 48));
        SCOPED_TRACE(::testing::Message()
                     << p.point.x << "," << p.point.y << " -> " << x << "," << y);
        // The mask drops the alpha, so the colours alone are compared.
        EXPECT_EQ(img.At(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF, p.colour);
    }
    // The device belongs to the GL context, so the program lets go of it before either is
    // destroyed.
    lumo.SetDevice(nullptr);
}

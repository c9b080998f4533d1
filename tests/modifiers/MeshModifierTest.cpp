// The mesh modifiers on real vertex buffers: the vertex results of each type,
// the computed-once rule between resets, the scene-file and model-file
// sources and the chain of a document mesh.

#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/modifiers/MeshModifierCacheVertices.h"
#include "lumo/modifiers/MeshModifierDeform.h"
#include "lumo/modifiers/MeshModifierModel.h"
#include "lumo/modifiers/MeshModifierQSX2Lumo.h"
#include "lumo/modifiers/MeshModifierTwist.h"
#include "orka/math/Transform.h"
#include "orka/models/GltfBuilder.h"
#include "orka/objects/SceneBuilder.h"
#include "orka/objects/SceneFile.h"
#include "orka/pyre/Pyre.h"
#include "tests/support/Capture.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Lumo;
using Orka::Pyre::CMeshBuffer;
using Orka::Pyre::Device::TMeshVertex;

namespace
{

using Vertices = std::vector<TMeshVertex>;

// Gives each test a GL context, a renderer using its device, and an input buffer. The usual course
// is to Fill the input, Apply a modifier and Read the buffer it returns into plain vertices that
// can be compared.
class MeshModifiers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test's body, so no test touches a buffer without a
        // device.
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = std::make_unique<Orka::Pyre::CPyre>();
        pyre->SetDevice(gl.Device());
    }
    void TearDown() override
    {
        // `input` is a member and outlives TearDown, so it is emptied here while the renderer
        // still exists.
        input.Resize(0);
        pyre.reset();
    }

    // Replaces the buffer's vertices with the given ones. A failed lock ends only this helper, not
    // the test that called it.
    static void Fill(CMeshBuffer& buffer, const Vertices& vertices)
    {
        buffer.Resize(static_cast<std::uint32_t>(vertices.size()));
        // Vertices are written only between the lock and the Unlock below.
        ASSERT_TRUE(buffer.LockForWrite());
        for (std::uint32_t i = 0; i < vertices.size(); ++i)
        {
            const TMeshVertex& v = vertices[i];
            buffer.SetVertex(i, v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
        }
        buffer.Unlock();
    }

    // Returns a copy, so the result stays as it was when the modifier computes again into the same
    // buffer. A buffer that cannot be locked reads as empty, which the tests' size checks then
    // report.
    static Vertices Read(CMeshBuffer& buffer)
    {
        Vertices out;
        if (!buffer.LockForRead())
            return out;
        for (std::uint32_t i = 0; i < buffer.GetVertexCount(); ++i)
        {
            // The eight floats come in the order of TMeshVertex: position, normal, texture
            // coordinates.
            const float* f = buffer.GetVertex(i);
            out.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
        }
        buffer.Unlock();
        return out;
    }

    // The buffer's indices; empty when it has none.
    static std::vector<std::uint32_t> ReadIndices(const CMeshBuffer& buffer)
    {
        // The index buffer may be null, and locking it may fail; both are reported as no indices.
        const auto& indices = buffer.GetIndexBuffer();
        const std::uint32_t* data =
            indices ? indices->Lock(Orka::Pyre::Device::kLockReadOnly) : nullptr;
        if (data == nullptr)
            return {};
        // The copy has to be made before Unlock, after which the pointer must not be used.
        std::vector<std::uint32_t> out(data, data + buffer.GetIndexCount());
        indices->Unlock();
        return out;
    }

    // Four vertices with distinct normals and texture coordinates.
    static Vertices Sample()
    {
        // The second vertex has z = 0, the one height that twist replaces by a small number.
        return {{1.0f, 2.0f, 0.5f, 0.0f, 0.0f, -1.0f, 0.25f, 0.75f},
                {-3.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f},
                {0.0f, 4.0f, 2.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
                {2.5f, -1.0f, -1.5f, 0.6f, 0.8f, 0.0f, 0.0f, 1.0f}};
    }

    // A scene file whose only model is a unit box "Box01"; scene holds what was written.
    static void WriteUnitBoxScene(const std::filesystem::path& file, Orka::Objects::CScene& scene)
    {
        Orka::Objects::AddBox(*Orka::Objects::AddModel(scene, "Box01").m_Mesh, 1, 1, 1);
        // The assertion returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(Orka::Objects::WriteSceneFile(file, scene));
    }

    // Puts a scene-file source reading `file` at the start of the mesh's chain.
    static CMeshModifierQSX2Lumo* AddSceneSource(CLumoMesh& mesh, const std::filesystem::path& file)
    {
        // The mesh takes ownership, and the returned pointer is valid only as long as the mesh
        // keeps the modifier. The cast is right because the object is created in the same
        // expression. The caller still has to set "object".
        auto* source = static_cast<CMeshModifierQSX2Lumo*>(
            mesh.AddModifier(std::make_unique<CMeshModifierQSX2Lumo>()));
        source->SetValue<std::string>("filename", file.string());
        return source;
    }

    // Declared first so that it is destroyed last, after the renderer and the input buffer that
    // use its device.
    PyreTest::CGlTestContext gl{16, 16};
    // Where a test writes its scene file; removed after each test.
    PyreTest::CTempDir dir{"pyre-meshmod"};
    // Built from `dir`, which therefore has to be declared before it.
    const std::filesystem::path sceneFile = dir / "scene.qsx";
    std::unique_ptr<Orka::Pyre::CPyre> pyre;
    CMeshBuffer input;
};

} // namespace

// Seeds the generator twice with the same number: once to learn the raw draw, once to let
// RandomBetween make that draw itself.
TEST(RandomBetween, TakesTenThousandStepsFromTheSmallerBound)
{
    struct Case
    {
        float a, b;
    };
    // Covers bounds in both orders, a range away from zero, and an empty range.
    for (const Case c : {Case{-1.0f, 1.0f}, Case{1.0f, -1.0f}, Case{2.0f, 7.0f}, Case{3.0f, 3.0f}})
    {
        SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b);
        std::srand(11);
        const int r = std::rand();
        std::srand(11);
        const float got = RandomBetween(c.a, c.b);
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        // For -1 and 1 a step is 2 * 0.0001 = 0.0002, and r % 10000 is at most 9999, so the
        // largest result is 0.9998. Swapped bounds give the same value.
        EXPECT_FLOAT_EQ(got, lo + static_cast<float>(r % 10000) * (hi - lo) * 0.0001f);
        EXPECT_GE(got, lo);
        // The upper bound itself is not reached, except when both bounds are equal and the only
        // possible result is that value.
        if (hi > lo)
        {
            EXPECT_LT(got, hi);
        }
    }
}

TEST_F(MeshModifiers, DeformJittersPositionsWithinHalfTheNoise)
{
    Fill(input, Sample());
    // A frame matrix that is not the identity, so that the check of the output's frames below
    // means something.
    input.GetFrames() = {Orka::Math::MatrixTranslation(1, 2, 3)};
    CMeshModifierDeform deform;
    deform.SetValue("noise", 0.2f);

    // The seed is set directly before Apply, so the draws can be repeated below from the same
    // start.
    std::srand(5);
    CMeshBuffer* out = deform.Apply(&input);
    ASSERT_EQ(out, &deform.m_Output);
    const Vertices got = Read(*out), in = Sample();
    ASSERT_EQ(got.size(), in.size());

    // The draws for each vertex go z, y, x.
    std::srand(5);
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Three separate statements fix the order of the draws. As arguments of one call they
        // could be evaluated in any order. With noise 0.2 each draw lies between -0.1 and 0.1.
        const float rz = RandomBetween(-0.1f, 0.1f);
        const float ry = RandomBetween(-0.1f, 0.1f);
        const float rx = RandomBetween(-0.1f, 0.1f);
        EXPECT_FLOAT_EQ(got[i].x, in[i].x + rx);
        EXPECT_FLOAT_EQ(got[i].y, in[i].y + ry);
        EXPECT_FLOAT_EQ(got[i].z, in[i].z + rz);
        for (float d : {got[i].x - in[i].x, got[i].y - in[i].y, got[i].z - in[i].z})
        {
            // The small allowance covers the rounding of adding the offset to a float and
            // subtracting the position again.
            EXPECT_LE(d, 0.1f + 1e-6f);
            EXPECT_GE(d, -0.1f - 1e-6f);
        }
        EXPECT_EQ(got[i].nx, in[i].nx);
        EXPECT_EQ(got[i].ny, in[i].ny);
        EXPECT_EQ(got[i].nz, in[i].nz);
        EXPECT_EQ(got[i].u, in[i].u);
        EXPECT_EQ(got[i].v, in[i].v);
    }
    EXPECT_EQ(out->GetFrames(), input.GetFrames());

    // Noise 0 copies the positions.
    CMeshModifierDeform still;
    still.SetValue("noise", 0.0f);
    const Vertices same = Read(*still.Apply(&input));
    ASSERT_EQ(same.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_TRUE(same[i].x == in[i].x && same[i].y == in[i].y && same[i].z == in[i].z) << i;
}

TEST_F(MeshModifiers, TwoDeformsInARowJitterTheAlreadyJitteredOutput)
{
    Fill(input, Sample());
    CMeshModifierDeform first, second;
    first.SetValue("noise", 0.5f);
    second.SetValue("noise", 2.0f);
    std::srand(3);
    // The inner Apply is finished before the outer one starts, so the first modifier makes all its
    // twelve draws for the four vertices before the second makes any.
    const Vertices got = Read(*second.Apply(first.Apply(&input)));

    std::srand(3);
    Vertices expected = Sample();
    // Half of each noise, 0.5 and 2.0, in the order of the chain. The loop over modifiers is the
    // outer one to match the order of the draws, and the second round adds to positions already
    // moved.
    for (float amp : {0.25f, 1.0f})
        for (TMeshVertex& v : expected)
        {
            const float rz = RandomBetween(-amp, amp);
            const float ry = RandomBetween(-amp, amp);
            const float rx = RandomBetween(-amp, amp);
            v.x += rx;
            v.y += ry;
            v.z += rz;
        }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(got[i].z, expected[i].z) << i;
    }
}

TEST_F(MeshModifiers, TwistTurnsEachVertexByItsHeightAndTheDemoTime)
{
    Fill(input, Sample());
    CDocument document; // the demo time comes from the current document
    struct Case
    {
        double time;
        float speed, size, multiplier, anglespeed;
    };
    // The first case has time 0, which leaves only the sine term; the last has a size other than
    // 1, a negative multiplier and a slow even turn.
    const Case cases[] = {{0.0, 1.0f, 1.0f, 2.0f, 1.0f},
                          {1.25, 1.0f, 1.0f, 2.0f, 1.0f},
                          {3.5, 0.5f, 4.0f, -1.0f, 0.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        document.SetDemoTime(c.time);
        // A new modifier for each case, since one that has computed would return its old output
        // until reset.
        CMeshModifierTwist twist;
        twist.SetValue("speed", c.speed);
        twist.SetValue("size", c.size);
        twist.SetValue("multiplier", c.multiplier);
        twist.SetValue("anglespeed", c.anglespeed);
        twist.SetValue("offset", 123.0f); // no effect
        const Vertices got = Read(*twist.Apply(&input));
        const Vertices in = Sample();
        ASSERT_EQ(got.size(), in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            SCOPED_TRACE(i);
            const double z = in[i].z == 0.0f ? 0.00001 : in[i].z;
            // The height, measured from half the size, and the time give the phase of a sine, to
            // which an even turn is added. In the last case the vertex at z = 2 has (2 - 2) / 4 +
            // 3.5 = 3.5, times 0.5 is 1.75; its sine, about 0.984, times -1 plus 3.5 * 0.3 gives
            // about 0.066.
            const double angle =
                std::sin(((z - c.size * 0.5) / c.size + c.time) * c.speed) * c.multiplier +
                c.time * c.anglespeed;
            const double s = std::sin(angle), co = std::cos(angle);
            // The expected values are computed in double, so the turned coordinates get a
            // tolerance.
            EXPECT_NEAR(got[i].x, co * in[i].y + s * in[i].x, 1e-4);
            EXPECT_NEAR(got[i].y, s * in[i].y - co * in[i].x, 1e-4);
            EXPECT_FLOAT_EQ(got[i].z, static_cast<float>(z));
            // Only the position turns; the normal's x is passed on exactly as it came in.
            EXPECT_EQ(got[i].nx, in[i].nx);
            EXPECT_EQ(got[i].u, in[i].u);
            EXPECT_EQ(got[i].v, in[i].v);
        }
        if (c.time == 0.0)
        {
            // At z = 0.5 the angle is 0: (x, y) becomes (y, -x); z = 0 leaves as 0.00001.
            EXPECT_FLOAT_EQ(got[0].x, 2.0f);
            EXPECT_FLOAT_EQ(got[0].y, -1.0f);
            EXPECT_EQ(got[1].z, 0.00001f);
        }
    }
}

TEST_F(MeshModifiers, SizeZeroSwitchesTwistAndCacheOffKeepingTheLastOutput)
{
    CDocument document;
    Fill(input, Sample());

    // Never computed: the output stays empty.
    CMeshModifierTwist off;
    // The twist's formula divides by size, so 0 cannot be a real size and serves as the off
    // switch.
    off.SetValue("size", 0.0f);
    EXPECT_EQ(off.Apply(&input), &off.m_Output);
    EXPECT_EQ(off.m_Output.GetVertexCount(), 0u);

    // Switched off after a run: keeps showing the last twisted shape.
    CMeshModifierTwist twist;
    // The size is left at its default here, so this Apply does compute.
    const Vertices twisted = Read(*twist.Apply(&input));
    twist.SetValue("size", 0.0f);
    // Without the reset the second Apply would return the old output simply because it is marked
    // as computed, and the switch would not be tested.
    twist.ResetComputed();
    // The new input has one vertex instead of four, so an output computed from it would be
    // noticed.
    Fill(input, {{9, 9, 9, 0, 0, 0, 0, 0}});
    const Vertices kept = Read(*twist.Apply(&input));
    ASSERT_EQ(kept.size(), twisted.size());
    EXPECT_EQ(kept[0].x, twisted[0].x);

    // The cache copies its input while on and keeps its snapshot while off.
    Fill(input, Sample());
    // Two frames, to show that the cache takes over the whole list with the vertices.
    input.GetFrames() = {Orka::Math::MatrixIdentity(), Orka::Math::MatrixTranslation(0, 1, 0)};
    CMeshModifierCacheVertices cache;
    cache.SetValue("probability", 0.0f); // no effect
    const Vertices copy = Read(*cache.Apply(&input));
    ASSERT_EQ(copy.size(), 4u);
    // Compares bytes, so the copy must be exact. Each temporary Sample() lives until the end of
    // the statement, long enough for its address to be used.
    for (std::size_t i = 0; i < copy.size(); ++i)
        EXPECT_EQ(std::memcmp(&copy[i], &Sample()[i], sizeof(TMeshVertex)), 0) << i;
    EXPECT_EQ(cache.m_Output.GetFrames(), input.GetFrames());
    // The same steps as for the twist: off, reset, a smaller input. Four vertices afterwards mean
    // that the snapshot was kept.
    cache.SetValue("size", 0.0f);
    cache.ResetComputed();
    Fill(input, {{9, 9, 9, 0, 0, 0, 0, 0}});
    EXPECT_EQ(Read(*cache.Apply(&input)).size(), 4u);
}

TEST_F(MeshModifiers, ComputesAtMostOnceBetweenResets)
{
    Fill(input, Sample());
    CMeshModifierDeform deform;
    const Vertices first = Read(*deform.Apply(&input));
    EXPECT_TRUE(deform.IsComputed());
    // Computed: returns its output without drawing random numbers.
    std::srand(17);
    // If this call drew a number, the next std::rand() would be the second of the sequence for
    // seed 17 and not the first, which is what the lines below compare.
    EXPECT_EQ(deform.Apply(&input), &deform.m_Output);
    const int next = std::rand();
    std::srand(17);
    EXPECT_EQ(next, std::rand());
    EXPECT_EQ(Read(deform.m_Output)[0].x, first[0].x);

    deform.ResetComputed();
    EXPECT_FALSE(deform.IsComputed());
    // The generator is not seeded again, so the new computation uses other draws and the vertex
    // lands elsewhere.
    EXPECT_NE(Read(*deform.Apply(&input))[0].x, first[0].x);
}

// The empty buffer is one shared object, which a source returns when it finds nothing. A
// transforming modifier must neither pass that object on nor write to it, but return its own
// output with no vertices and no frames.
TEST_F(MeshModifiers, TransformingModifierGivenTheEmptyBufferGivesAnEmptyOutput)
{
    // The twist takes its time from the current document, so one has to exist.
    CDocument document;
    CMeshModifierDeform deform;
    CMeshModifierTwist twist;
    CMeshModifierCacheVertices cache;
    for (IMeshModifier* m : std::initializer_list<IMeshModifier*>{&deform, &twist, &cache})
    {
        CMeshBuffer* out = m->Apply(&Orka::Pyre::GetEmptyMeshBuffer());
        EXPECT_EQ(out, &m->m_Output);
        EXPECT_EQ(out->GetVertexCount(), 0u);
        EXPECT_TRUE(out->GetFrames().empty());
    }
    // The shared buffer must still be empty after three modifiers had it as their input.
    EXPECT_EQ(Orka::Pyre::GetEmptyMeshBuffer().GetVertexCount(), 0u);
}

TEST_F(MeshModifiers, SceneSourceCopiesTheFirstModelOfThatName)
{
    {
        Orka::Objects::CScene scene;
        Orka::Objects::CModel& box = Orka::Objects::AddModel(scene, "Box01");
        Orka::Objects::AddBox(*box.m_Mesh, 1.0f, 2.0f, 3.0f);
        for (std::size_t i = 0; i < box.m_Mesh->m_Vertices->size(); ++i)
            (*box.m_Mesh->m_Vertices)[i].m_Aux[0] = 99.0f; // not copied
        // Seven frames moving along x, so the copied matrices can be told from a missing or
        // constant animation.
        Orka::Objects::SetNodeAnimation(
            box, 7, [](double t) { return Orka::Math::MatrixTranslation(float(t), 0, 0); });
        // A second model of the same name but another size: if it were chosen instead of the
        // first, the vertices would differ.
        Orka::Objects::CModel& twin = Orka::Objects::AddModel(scene, "Box01");
        Orka::Objects::AddBox(*twin.m_Mesh, 5.0f, 5.0f, 5.0f);
        Orka::Objects::CModel& torus = Orka::Objects::AddModel(scene, "Torus");
        Orka::Objects::AddTorus(*torus.m_Mesh, 2.0f, 0.5f, 8, 6);
        ASSERT_TRUE(Orka::Objects::WriteSceneFile(sceneFile, scene));
    }
    // The comparison is with the scene as read back from the file, which is what the source sees
    // too.
    Orka::Objects::CScene scene;
    ASSERT_TRUE(Orka::Objects::ReadSceneFile(sceneFile, scene));
    const auto& model = (*scene.m_Models)[0];

    CMeshModifierQSX2Lumo source;
    source.SetValue<std::string>("filename", sceneFile.string());
    source.SetValue<std::string>("object", "Box01");
    // `input` was never filled: a source makes its own vertices and needs none from the chain.
    CMeshBuffer* out = source.Apply(&input);
    ASSERT_EQ(out, &source.m_Output);
    const Vertices got = Read(*out);
    const auto& vertices = *model.m_Mesh->m_Vertices;
    ASSERT_EQ(got.size(), vertices.size());
    // Only as many bytes as TMeshVertex has are compared of each scene vertex, whose type has
    // further members such as m_Aux.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(std::memcmp(&got[i], &vertices[i], sizeof(TMeshVertex)), 0) << i;
    EXPECT_EQ(out->GetFrames(), *model.m_Matrices);

    // Same names: no file access, even when the file is gone.
    std::filesystem::remove(sceneFile);
    source.ResetComputed();
    EXPECT_EQ(source.Apply(&input), &source.m_Output);
    EXPECT_EQ(Read(source.m_Output).size(), vertices.size());

    // A file that cannot be opened keeps the output; nothing is retried with the same names.
    source.SetValue<std::string>("object", "Torus");
    // The new object name makes this Apply try the file, which was removed above. The output still
    // has the box's vertices, while m_LastObject already holds the new name, so the names count as
    // tried.
    source.ResetComputed();
    EXPECT_EQ(source.Apply(&input), &source.m_Output);
    EXPECT_EQ(source.m_Output.GetVertexCount(), vertices.size());
    EXPECT_EQ(source.m_LastObject, "Torus");
}

TEST_F(MeshModifiers, SceneSourceWithUnknownObjectOrDamagedFile)
{
    Orka::Objects::CScene scene;
    ASSERT_NO_FATAL_FAILURE(WriteUnitBoxScene(sceneFile, scene));

    CMeshModifierQSX2Lumo source;
    source.SetValue<std::string>("filename", sceneFile.string());
    source.SetValue<std::string>("object", "box01"); // names match exactly
    // Looking up an unknown name gives the shared empty buffer and not the modifier's own, so the
    // pointer itself is compared.
    EXPECT_EQ(source.Apply(&input), &Orka::Pyre::GetEmptyMeshBuffer());
    EXPECT_EQ(source.m_Output.GetVertexCount(), 0u);
    // Remembered: the next computation returns the (empty) output.
    source.ResetComputed();
    // The names are unchanged, so the lookup is skipped and the modifier's own output comes back:
    // also empty, but another object than before.
    EXPECT_EQ(source.Apply(&input), &source.m_Output);

    // A truncated file: whatever could be read, and no crash.
    const auto size = std::filesystem::file_size(sceneFile);
    std::filesystem::resize_file(sceneFile, size / 2);
    // Changing the name is what makes the source open the shortened file; with the old name it
    // would not be read.
    source.SetValue<std::string>("object", "Box01");
    source.ResetComputed();
    CMeshBuffer* out = source.Apply(&input);
    // Both results are right: the box may or may not have been complete in the half that is left.
    EXPECT_TRUE(out == &source.m_Output || out == &Orka::Pyre::GetEmptyMeshBuffer());
}

// The chain here is a scene source followed by a deform. The deform's fresh random offsets show
// whether the chain really ran again or a stored result was returned.
TEST_F(MeshModifiers, DocumentMeshRunsItsChainOncePerFrame)
{
    Orka::Objects::CScene scene;
    ASSERT_NO_FATAL_FAILURE(WriteUnitBoxScene(sceneFile, scene));

    CLumoMesh mesh;
    CMeshModifierQSX2Lumo* source = AddSceneSource(mesh, sceneFile);
    source->SetValue<std::string>("object", "Box01");
    auto* deform = mesh.AddModifier(std::make_unique<CMeshModifierDeform>());

    CMeshBuffer* result = mesh.Evaluate();
    // The mesh's result is the last modifier's output buffer itself, not a copy.
    EXPECT_EQ(result, &deform->m_Output);
    EXPECT_EQ(mesh.m_Result, result);
    const Vertices first = Read(*result);
    ASSERT_EQ(first.size(), (*scene.m_Models)[0].m_Mesh->m_Vertices->size());
    // Within the frame: the same result, not jittered again.
    mesh.Evaluate();
    EXPECT_EQ(Read(*mesh.m_Result)[0].x, first[0].x);
    // Next frame: jittered anew from the (cached) source output.
    mesh.ResetModifiers();
    EXPECT_FALSE(deform->IsComputed());
    mesh.Evaluate();
    EXPECT_NE(Read(*mesh.m_Result)[0].x, first[0].x);
}

TEST_F(MeshModifiers, ChainThatYieldsTheEmptyBufferStopsDrawingUntilEvaluated)
{
    Orka::Objects::CScene scene;
    ASSERT_NO_FATAL_FAILURE(WriteUnitBoxScene(sceneFile, scene));

    CLumoMesh mesh;
    CMeshModifierQSX2Lumo* source = AddSceneSource(mesh, sceneFile);
    // The scene has no object of this name, so the mesh's result after drawing is the shared empty
    // buffer.
    source->SetValue<std::string>("object", "Nothing");
    mesh.Draw(0.0, false);
    EXPECT_EQ(mesh.m_Result, &Orka::Pyre::GetEmptyMeshBuffer());

    source->SetValue<std::string>("object", "Box01");
    // The reset leaves the source marked as not computed, so the check after the next draw can
    // tell whether the chain ran.
    mesh.ResetModifiers();
    mesh.Draw(0.0, false);
    EXPECT_FALSE(source->IsComputed()); // drawing did not run the chain
    EXPECT_EQ(mesh.m_Result, &Orka::Pyre::GetEmptyMeshBuffer());

    // Evaluate runs the chain whatever the earlier result was, and so picks up the corrected name.
    EXPECT_EQ(mesh.Evaluate(), &source->m_Output);
    EXPECT_EQ(source->m_Output.GetVertexCount(), (*scene.m_Models)[0].m_Mesh->m_Vertices->size());
}

TEST_F(MeshModifiers, ModelSourceKeepsTheObjectsSharedCornersAndReadsOnlyWhenNamesChange)
{
    // A square of two triangles sharing two corners, and a second object.
    Orka::Models::CGltfBuilder b;
    Orka::Models::CGltfBuilder::TPrimitive square;
    square.position = b.AddFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 3);
    square.normal = b.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
    square.texcoord = b.AddFloats({0, 1, 1, 1, 1, 0, 0, 0}, 2);
    square.indices = b.AddIndices({0, 1, 2, 0, 2, 3}, 2);
    // Shares the square's vertex data; an index accessor of -1 means none, so its vertices are
    // taken in file order.
    Orka::Models::CGltfBuilder::TPrimitive other = square;
    other.indices = -1;
    b.SetScene({b.AddNode({.name = "square", .mesh = b.AddMesh("", {square})}),
                b.AddNode({.name = "other", .mesh = b.AddMesh("", {other})})});
    const std::filesystem::path file = dir / "square.gltf";
    ASSERT_TRUE(b.WriteGltf(file, "square.bin"));

    CMeshModifierModel source;
    source.SetValue<std::string>("filename", file.string());
    source.SetValue<std::string>("object", "square");
    CMeshBuffer* out = source.Apply(&input);
    ASSERT_EQ(out, &source.m_Output);
    // Four corners, z mirrored, drawn as (0 2 1) and (0 3 2): windings reversed.
    const TMeshVertex v0{0, 0, 0, 0, 0, -1, 0, 1}, v1{1, 0, 0, 0, 0, -1, 1, 1},
        v2{1, 1, 0, 0, 0, -1, 1, 0}, v3{0, 1, 0, 0, 0, -1, 0, 0};
    const Vertices expected = {v0, v1, v2, v3};
    EXPECT_EQ(ReadIndices(*out), (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(out->GetTriangleCount(), 2u);
    const Vertices got = Read(*out);
    ASSERT_EQ(got.size(), expected.size());
    // Each vertex is walked as eight floats starting at x, so positions, normals and texture
    // coordinates are all compared.
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ((&got[i].x)[k] + 0.0f, (&expected[i].x)[k] + 0.0f) << i << " " << k;
    EXPECT_TRUE(out->GetFrames().empty());
    // The files that were read, the model first and then the buffer it refers to.
    EXPECT_EQ(source.m_Sources,
              (std::vector<std::string>{file.string(), (dir / "square.bin").string()}));

    // Same names: no file access, even when the files are gone.
    std::filesystem::remove(dir / "square.bin");
    source.ResetComputed();
    EXPECT_EQ(source.Apply(&input), &source.m_Output);
    EXPECT_EQ(source.m_Output.GetVertexCount(), 4u);

    // A model that cannot be read keeps the output and says why, once.
    PyreTest::CLoadErrorCapture errors;
    source.SetValue<std::string>("object", "other");
    source.ResetComputed();
    EXPECT_EQ(source.Apply(&input), &source.m_Output);
    EXPECT_EQ(source.m_Output.GetVertexCount(), 4u);
    ASSERT_EQ(errors.Lines().size(), 1u);
    EXPECT_EQ(errors.Lines()[0], file.string() + ": buffer 'square.bin': file doesn't exist\n");

    // An object the model does not have gives the empty buffer.
    ASSERT_TRUE(b.WriteGltf(file, "square.bin"));
    // Differs from "square" only in the capital, so names must match exactly. Each name set from
    // here on differs from the one before, so each Apply reads the file again.
    source.SetValue<std::string>("object", "Square");
    source.ResetComputed();
    EXPECT_EQ(source.Apply(&input), &Orka::Pyre::GetEmptyMeshBuffer());
    source.SetValue<std::string>("object", "other");
    source.ResetComputed();
    // Not indexed in the file: the first three of its four vertices.
    EXPECT_EQ(source.Apply(&input)->GetTriangleCount(), 1u);
}

// A mesh of three parts can be named in two ways: by draw, which joins the parts of one material,
// or by a single part's own name.
TEST_F(MeshModifiers, ModelSourceDrawsTheObjectsOfADrawOneAfterTheOtherAndKeepsTheirOwnNames)
{
    // One node, two triangles of one material and one of another.
    Orka::Models::CGltfBuilder b;
    Orka::Models::CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    p.indices = b.AddIndices({0, 1, 2});
    Orka::Models::CGltfBuilder::TPrimitive other = p;
    // `other` was copied before this line, so the two share their triangle and differ only in
    // material.
    p.material = b.AddMaterial({.name = "paint"});
    other.material = b.AddMaterial({.name = "chrome"});
    b.SetScene({b.AddNode({.name = "car", .mesh = b.AddMesh("", {p, other, p})})});
    const std::filesystem::path file = dir / "car.gltf";
    ASSERT_TRUE(b.WriteGltf(file, "car.bin"));

    CMeshModifierModel source;
    source.SetValue<std::string>("filename", file.string());
    // Joining shifts the indices of each further part by the vertices before it: both painted
    // parts have 0 2 1, and the second, after three vertices, becomes 3 5 4.
    const struct
    {
        const char* object;
        std::uint32_t vertices;
        std::vector<std::uint32_t> indices;
    } cases[] = {
        {"car_paint", 6, {0, 2, 1, 3, 5, 4}}, // the draw: both painted parts
        {"car_chrome", 3, {0, 2, 1}},
        {"car_2", 3, {0, 2, 1}}, // a part by its own name, as demos imported before name it
        {"car", 0, {}},          // neither
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.object);
        // One source serves all rows, so each result must replace the one before: going from six
        // vertices to three may leave none behind.
        source.SetValue<std::string>("object", c.object);
        source.ResetComputed();
        CMeshBuffer* out = source.Apply(&input);
        EXPECT_EQ(out->GetVertexCount(), c.vertices);
        EXPECT_EQ(ReadIndices(*out), c.indices);
    }
}

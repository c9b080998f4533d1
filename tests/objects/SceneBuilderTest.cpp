/*
 * Checks the mesh builders, the sampling of animations and the demo scenes. Generated meshes are
 * judged by their vertex and face counts and by ExpectWellFormed, which tests index range and
 * winding. Animations are compared with the value their function has at a known frame time. The
 * demo scenes also go through WriteScene and ReadSceneMemory, so what the builders produce must
 * survive the file format.
 */
#include "orka/objects/SceneBuilder.h"

#include "orka/math/Transform.h"
#include "orka/objects/SceneFile.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace Orka::Objects;
using V3 = Orka::Math::TVector3<float>;

namespace
{
V3 Sub(const float* a, const float* b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Every face indexes existing vertices and is wound so that its geometric
// normal agrees with the vertex normals (front side outwards).
void ExpectWellFormed(const CMeshImpl& mesh)
{
    const auto& v = *mesh.m_Vertices;
    for (const CFace& f : *mesh.m_Faces)
    {
        // The range check comes first because a failed ASSERT_LT leaves this helper, which keeps
        // the lookups below from reading past the end of v.
        for (auto i : f.m_Indices)
            ASSERT_LT(i, v.size());
        const auto& a = v[f.m_Indices[0]];
        const auto& b = v[f.m_Indices[1]];
        const auto& c = v[f.m_Indices[2]];
        const V3 e1 = Sub(b.m_Position, a.m_Position), e2 = Sub(c.m_Position, a.m_Position);
        // The cross product of the two edges gives the face normal implied by the corner order;
        // swapping two corners would reverse its sign.
        const V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        // Only the sign matters, so nothing is normalised. The first corner's normal stands for
        // the face, and a product of zero is accepted, so a triangle without area passes.
        const float dot = n.x * a.m_Normal[0] + n.y * a.m_Normal[1] + n.z * a.m_Normal[2];
        EXPECT_GE(dot, 0.0f);
    }
}
} // namespace

TEST(SceneBuilderTest, ProceduralMeshesAreWellFormed)
{
    CMesh box, torus, cylinder;
    ASSERT_TRUE(AddBox(box, 2, 2, 2));
    // Four corners for each of the six sides make 24 vertices, and two triangles per side make 12
    // faces.
    EXPECT_EQ(box.m_Vertices->size(), 24u);
    EXPECT_EQ(box.m_Faces->size(), 12u);
    // An edge length of 2 centred on the origin puts each coordinate at 1 or -1.
    for (const CVertice& v : *box.m_Vertices)
        for (float p : v.m_Position)
            EXPECT_FLOAT_EQ(std::fabs(p), 1.0f);
    ExpectWellFormed(box);

    ASSERT_TRUE(AddTorus(torus, 1.0f, 0.25f, 8, 6));
    // A grid of 8 by 6 segments has 9 by 7 = 63 vertices, since the closing row in each direction
    // has vertices of its own, and 8 * 6 * 2 = 96 triangles.
    EXPECT_EQ(torus.m_Vertices->size(), 9u * 7u);
    EXPECT_EQ(torus.m_Faces->size(), 8u * 6u * 2u);
    ExpectWellFormed(torus);

    ASSERT_TRUE(AddCylinder(cylinder, 1.0f, 2.0f, 10));
    // Two triangles for each of the 10 side segments and 10 for each of the two caps, 40 in all.
    EXPECT_EQ(cylinder.m_Faces->size(), 10u * 2u + 2u * 10u);
    ExpectWellFormed(cylinder);
}

TEST(SceneBuilderTest, MeshesBeyondSixteenBitIndicesAreRefused)
{
    CMesh mesh;
    EXPECT_TRUE(AddTorus(mesh, 1, 0.3f, 249, 249));  // 62,500 vertices
    // Builders append to the mesh they are given: another 101 * 101 = 10,201 vertices would bring
    // the total to 72,701, beyond what a 16-bit index can reach.
    EXPECT_FALSE(AddTorus(mesh, 1, 0.3f, 100, 100)); // would pass 65,536
    // A refused call adds nothing, not even part of the shape.
    EXPECT_EQ(mesh.m_Vertices->size(), 62500u);
}

TEST(SceneBuilderTest, AnimationsAreSampledAtThirtyFramesPerSecond)
{
    CScene scene;
    CModel& model = AddModel(scene, "m", "t.png");
    SetNodeAnimation(model, 31,
                     [](double t) { return Orka::Math::MatrixTranslation(float(t), 0, 0); });
    ASSERT_EQ(model.m_Matrices->size(), 31u);
    // Frame i is sampled at i / 30 seconds, so frame 15 lies at 0.5 and frame 30 at 1.0; the x
    // translation is found in _41.
    EXPECT_FLOAT_EQ((*model.m_Matrices)[15]._41, 0.5f);
    EXPECT_FLOAT_EQ((*model.m_Matrices)[30]._41, 1.0f);

    SCameraPath path;
    path.eye = [](double t) { return V3{0, 0, -float(t)}; };
    path.at = [](double) { return V3{0, 0, 1}; };
    SetCameraAnimation(scene, 3, path);
    ASSERT_EQ(scene.m_Views->size(), 3u);
    ASSERT_EQ(scene.m_Projections->size(), 3u);
    // The last of three frames is at 2/30 seconds, where the eye has moved to z = -2/30. The path
    // sets only eye and at, and the expected view has (0, 1, 0) as its up direction.
    EXPECT_TRUE(Orka::Math::NearlyEqual(
        (*scene.m_Views)[2],
        Orka::Math::MatrixLookAtLH({0, 0, -2.0f / 30.0f}, {0, 0, 1}, {0, 1, 0})));
}

TEST(SceneBuilderTest, DemoScenesBuildAndRoundTrip)
{
    for (const std::string& name : DemoSceneNames())
    {
        if (name == "large")
            continue; // exercised by the benchmark
        CScene scene;
        ASSERT_TRUE(BuildDemoScene(name, scene)) << name;
        EXPECT_EQ(scene.m_Projections->size(), scene.m_Views->size());
        std::string bytes;
        CArchiveWriter out(bytes);
        ASSERT_TRUE(WriteScene(out, scene));
        CScene back;
        ASSERT_TRUE(ReadSceneMemory(bytes.data(), bytes.size(), back)) << name;
        EXPECT_EQ(back.m_Models->size(), scene.m_Models->size());
        for (std::size_t i = 0; i < scene.m_Models->size(); ++i)
            EXPECT_EQ(*(*back.m_Models)[i].m_Mesh->m_Vertices,
                      *(*scene.m_Models)[i].m_Mesh->m_Vertices);
    }
    CScene scene;
    EXPECT_FALSE(BuildDemoScene("nope", scene));
}

TEST(SceneBuilderTest, ExpandToTriangleListWritesEveryFaceCornerInOrder)
{
    CMesh box;
    ASSERT_TRUE(AddBox(box, 2, 2, 2));
    // Both lists are copied first because the expansion rewrites them in place.
    const std::vector<CVertice> shared = *box.m_Vertices;
    const std::vector<CFace> faces = *box.m_Faces;
    ASSERT_TRUE(ExpandToTriangleList(box));
    ASSERT_EQ(box.m_Vertices->size(), faces.size() * 3);
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(std::memcmp(&(*box.m_Vertices)[f * 3 + k], &shared[faces[f].m_Indices[k]],
                                  sizeof(CVertice)),
                      0);
            // Corners are no longer shared, so the indices simply count upwards: face 2 uses 6, 7
            // and 8.
            EXPECT_EQ((*box.m_Faces)[f].m_Indices[k], f * 3 + k);
        }

    CMesh broken;
    ASSERT_TRUE(AddBox(broken, 1, 1, 1));
    (*broken.m_Faces)[0].m_Indices[1] = 999;
    // The box has 24 vertices, so index 999 refers to none; the call must fail before it changes
    // the vertex list.
    const std::size_t before = broken.m_Vertices->size();
    EXPECT_FALSE(ExpandToTriangleList(broken));
    EXPECT_EQ(broken.m_Vertices->size(), before);
}

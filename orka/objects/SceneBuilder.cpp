/*
 * Generates meshes, samples animations into per-frame matrices and assembles the demo scenes from
 * both. A shape function first checks that its vertices fit, then appends them and then the
 * triangles that index them; this order matters because the winding of a triangle is decided from
 * the positions and normals already stored. New vertices go after the existing ones, so several
 * shapes can share a mesh. Expansion into a triangle list comes last, since it replaces the
 * vertices and renumbers the faces.
 */
#include "orka/objects/SceneBuilder.h"

#include "orka/math/Transform.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace Orka::Objects
{
namespace
{
using V3 = Math::TVector3<float>;

// A 16-bit index reaches 0 to 65535, hence 65536 vertices. The narrowing casts to std::uint16_t
// below lose nothing only while this limit holds.
constexpr std::size_t MaxVertices = 65536;
constexpr float Pi = std::numbers::pi_v<float>;

V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CVertice MakeVertex(V3 p, V3 n, float u, float v)
{
    CVertice vertex;
    vertex.m_Position[0] = p.x;
    vertex.m_Position[1] = p.y;
    vertex.m_Position[2] = p.z;
    vertex.m_Normal[0] = n.x;
    vertex.m_Normal[1] = n.y;
    vertex.m_Normal[2] = n.z;
    vertex.m_TexCoord[0] = u;
    vertex.m_TexCoord[1] = v;
    return vertex;
}

V3 Position(const CVertice& v)
{
    return {v.m_Position[0], v.m_Position[1], v.m_Position[2]};
}
V3 Normal(const CVertice& v)
{
    return {v.m_Normal[0], v.m_Normal[1], v.m_Normal[2]};
}

// Adds triangle a, b, c wound so that (b - a) x (c - a) points along the
// vertices' normals (clockwise seen from the front, left-handed). A
// degenerate triangle keeps the given order.
void AddTriangle(CMeshImpl& mesh, std::size_t a, std::size_t b, std::size_t c)
{
    const auto& v = *mesh.m_Vertices;
    const V3 n = Normal(v[a]) + Normal(v[b]) + Normal(v[c]);
    const V3 cross = Cross(Position(v[b]) - Position(v[a]), Position(v[c]) - Position(v[a]));
    // Example with normals along +z: a (0,0,0), b (0,1,0), c (1,0,0) give the cross product
    // (0,0,-1), so the dot product is negative and b and c swap. The strict comparison leaves
    // zero-area triangles alone.
    if (Dot(cross, n) < 0.0f)
        std::swap(b, c);
    mesh.m_Faces->push_back(CFace{{std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)}});
}

void AddQuad(CMeshImpl& mesh, std::size_t a, std::size_t b, std::size_t c, std::size_t d)
{
    // Splits along the diagonal a-c, so the corners must follow the outline. Either direction
    // works, because each half gets its winding separately.
    AddTriangle(mesh, a, b, c);
    AddTriangle(mesh, a, c, d);
}

bool Fits(const CMeshImpl& mesh, std::size_t added)
{
    return mesh.m_Vertices->size() + added <= MaxVertices;
}

// Adds a (columns + 1) x (rows + 1) grid of vertices from point(u, v) and
// normal(u, v), u and v in 0..1, and its quads.
template <typename Point, typename Normal>
void AddGrid(CMeshImpl& mesh, int columns, int rows, Point point, Normal normal)
{
    // Taken before anything is appended, so that the indices below start at this grid's first
    // vertex.
    const std::size_t base = mesh.m_Vertices->size();
    for (int j = 0; j <= rows; ++j)
    {
        for (int i = 0; i <= columns; ++i)
        {
            // Needs at least one column and one row. On a closed shape the columns at u = 0 and u
            // = 1 coincide in position but stay separate vertices, so the texture does not run
            // backwards across the last segment.
            const float u = float(i) / float(columns);
            const float v = float(j) / float(rows);
            mesh.m_Vertices->push_back(MakeVertex(point(u, v), normal(u, v), u, v));
        }
    }
    const std::size_t stride = std::size_t(columns) + 1;
    for (int j = 0; j < rows; ++j)
    {
        for (int i = 0; i < columns; ++i)
        {
            // With base 0 and 3 columns the stride is 4; j = 1, i = 2 gives a = 6 and the quad 6,
            // 7, 11, 10.
            const std::size_t a = base + std::size_t(j) * stride + std::size_t(i);
            AddQuad(mesh, a, a + 1, a + 1 + stride, a + stride);
        }
    }
}
} // namespace

bool AddBox(CMeshImpl& mesh, float sizeX, float sizeY, float sizeZ)
{
    // Six faces of four vertices: corners are not shared between faces because each face needs its
    // own normal.
    if (!Fits(mesh, 24))
        return false;
    const V3 half{sizeX * 0.5f, sizeY * 0.5f, sizeZ * 0.5f};
    // Outward normal and the face's up direction seen from outside.
    const V3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // An up direction must be perpendicular to its normal, or the cross product below would not
    // give a full-length right vector; the y faces therefore use z.
    const V3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}};
    for (int f = 0; f < 6; ++f)
    {
        const V3 n = normals[f];
        const V3 up = ups[f];
        const V3 right = Cross(n, up); // left-handed: right = up x forward, forward = -n
        const V3 scale{half.x, half.y, half.z};
        auto corner = [&](float su, float sv)
        {
            // This is a corner of the cube from -1 to 1, which the half sizes then scale. For size
            // 1.5, normal +x and su = sv = -1, (1,-1,-1) becomes (0.75,-0.75,-0.75).
            const V3 p = n + right * su + up * sv;
            return V3{p.x * scale.x, p.y * scale.y, p.z * scale.z};
        };
        const std::size_t base = mesh.m_Vertices->size();
        // The corners run bottom left, top left, top right, bottom right, following the outline as
        // AddQuad needs; texture v is 0 at the top.
        mesh.m_Vertices->push_back(MakeVertex(corner(-1, -1), n, 0.0f, 1.0f));
        mesh.m_Vertices->push_back(MakeVertex(corner(-1, 1), n, 0.0f, 0.0f));
        mesh.m_Vertices->push_back(MakeVertex(corner(1, 1), n, 1.0f, 0.0f));
        mesh.m_Vertices->push_back(MakeVertex(corner(1, -1), n, 1.0f, 1.0f));
        AddQuad(mesh, base, base + 1, base + 2, base + 3);
    }
    return true;
}

bool AddTorus(CMeshImpl& mesh, float majorRadius, float minorRadius, int rings, int sides)
{
    // The minimum tests come first, so negative counts never reach the unsigned conversion. 48
    // rings and 24 sides need 49 * 25 = 1225 vertices.
    if (rings < 3 || sides < 3 || !Fits(mesh, (std::size_t(rings) + 1) * (std::size_t(sides) + 1)))
        return false;
    auto normal = [](float u, float v)
    {
        const float theta = u * 2.0f * Pi, phi = v * 2.0f * Pi;
        return V3{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
    };
    auto point = [&](float u, float v)
    {
        const float theta = u * 2.0f * Pi;
        const V3 centre{majorRadius * std::cos(theta), 0.0f, majorRadius * std::sin(theta)};
        // The tube's centre lies on the major circle; the unit normal scaled by the minor radius
        // leads from there to the surface.
        return centre + normal(u, v) * minorRadius;
    };
    AddGrid(mesh, rings, sides, point, normal);
    return true;
}

bool AddCylinder(CMeshImpl& mesh, float radius, float height, int segments)
{
    // The first term is the wall's two rows, the second a centre and a rim for each cap: 32
    // segments need 66 + 66 = 132 vertices.
    if (segments < 3 ||
        !Fits(mesh, (std::size_t(segments) + 1) * 2 + 2 * (std::size_t(segments) + 1)))
        return false;
    const float halfHeight = height * 0.5f;
    auto normal = [](float u, float)
    {
        const float a = u * 2.0f * Pi;
        return V3{std::cos(a), 0.0f, std::sin(a)};
    };
    auto point = [&](float u, float v)
    {
        const V3 n = normal(u, v);
        return V3{n.x * radius, halfHeight - v * height, n.z * radius};
    };
    AddGrid(mesh, segments, 1, point, normal);

    // The caps repeat the rim positions because their normals point along y, while the wall's
    // point outwards.
    for (const float side : {1.0f, -1.0f})
    {
        const V3 n{0.0f, side, 0.0f};
        const std::size_t centre = mesh.m_Vertices->size();
        mesh.m_Vertices->push_back(MakeVertex({0.0f, side * halfHeight, 0.0f}, n, 0.5f, 0.5f));
        for (int i = 0; i < segments; ++i)
        {
            const float a = float(i) / float(segments) * 2.0f * Pi;
            const float c = std::cos(a), s = std::sin(a);
            mesh.m_Vertices->push_back(MakeVertex({c * radius, side * halfHeight, s * radius}, n,
                                                  0.5f + 0.5f * c, 0.5f - 0.5f * s));
        }
        for (int i = 0; i < segments; ++i)
        {
            const std::size_t a = centre + 1 + std::size_t(i);
            // The modulo closes the fan: the last segment joins the last rim vertex to the first.
            const std::size_t b = centre + 1 + std::size_t((i + 1) % segments);
            // Both caps pass the same order, which suits the bottom one; AddTriangle swaps it for
            // the top.
            AddTriangle(mesh, centre, a, b);
        }
    }
    return true;
}

CModel& AddModel(CSceneImpl& scene, std::string name, std::string texture)
{
    // The reference holds only until another model is appended, since growing the vector can move
    // its elements.
    CModel& model = scene.m_Models->emplace_back();
    *model.m_Name = std::move(name);
    *model.m_Texture = std::move(texture);
    return model;
}

void SetNodeAnimation(CNodeImpl& node, int frames, const FMatrixAnimation& animation)
{
    // Old samples are dropped, so a count of zero or less leaves the node without matrices.
    node.m_Matrices->clear();
    for (int i = 0; i < frames; ++i)
        node.m_Matrices->push_back(animation(double(i) / SceneFramesPerSecond));
}

void SetCameraAnimation(CSceneImpl& scene, int frames, const SCameraPath& path)
{
    scene.m_Projections->clear();
    scene.m_Views->clear();
    // The perspective does not depend on time, so one matrix is computed and repeated for each
    // frame.
    const Math::TMatrix projection =
        Math::MatrixPerspectiveFovLH(path.fovY, path.aspect, path.nearPlane, path.farPlane);
    for (int i = 0; i < frames; ++i)
    {
        // Time comes from the frame index, not from a running sum, so rounding errors do not build
        // up: frame 45 is at 1.5 s.
        const double t = double(i) / SceneFramesPerSecond;
        scene.m_Projections->push_back(projection);
        // Both arrays grow together, which keeps their lengths equal. The path's eye and at must
        // be set, as calling an empty std::function throws.
        scene.m_Views->push_back(Math::MatrixLookAtLH(path.eye(t), path.at(t), path.up));
    }
}

// The player draws a scene mesh's vertex records as a plain triangle list (the
// faces are kept but not used), so every face's corners are written out in
// order, three records per triangle, and the faces renumbered to match.
bool ExpandToTriangleList(CMeshImpl& mesh)
{
    // At most 21845 faces pass, giving 65535 records.
    if (mesh.m_Faces->size() * 3 > MaxVertices)
        return false;
    // Collected aside so that a bad index can return with the mesh still unchanged. Vertices that
    // no face uses are dropped.
    std::vector<CVertice> corners;
    corners.reserve(mesh.m_Faces->size() * 3);
    for (const CFace& face : *mesh.m_Faces)
        for (const std::uint16_t index : face.m_Indices)
            if (index < mesh.m_Vertices->size())
                corners.push_back((*mesh.m_Vertices)[index]);
            else
                return false;
    *mesh.m_Vertices = std::move(corners);
    // The old indices refer to the replaced vertices; face 2 now gets 6, 7, 8.
    for (std::size_t i = 0; i < mesh.m_Faces->size(); ++i)
        for (std::size_t k = 0; k < 3; ++k)
            (*mesh.m_Faces)[i].m_Indices[k] = std::uint16_t(i * 3 + k);
    return true;
}

std::vector<std::string> DemoSceneNames()
{
    return {"shapes", "empty", "large"};
}

namespace
{
void BuildShapes(CSceneImpl& scene)
{
    const int frames = 300;
    CModel& box = AddModel(scene, "box");
    AddBox(*box.m_Mesh, 1.5f, 1.5f, 1.5f);
    SetNodeAnimation(box, frames,
                     [](double t) {
                         return Math::MatrixRotationY(float(t)) * Math::MatrixTranslation(-3, 0, 0);
                     });

    CModel& torus = AddModel(scene, "torus");
    AddTorus(*torus.m_Mesh, 1.0f, 0.35f, 48, 24);
    SetNodeAnimation(torus, frames,
                     [](double t)
                     { return Math::MatrixRotationYawPitchRoll(0.0f, float(t) * 1.3f, 0.0f); });

    CModel& cylinder = AddModel(scene, "cylinder");
    AddCylinder(*cylinder.m_Mesh, 0.6f, 2.0f, 32);
    SetNodeAnimation(cylinder, frames,
                     [](double t)
                     { return Math::MatrixTranslation(3, float(std::sin(t * 2.0)) * 0.5f, 0); });

    SCameraPath camera;
    camera.eye = [](double t)
    {
        const float a = float(t) * 0.6f;
        // Circles at radius 8 and height 3, starting from (0, 3, -8); 0.6 radians per second makes
        // almost one turn in ten seconds.
        return V3{8.0f * std::sin(a), 3.0f, -8.0f * std::cos(a)};
    };
    camera.at = [](double) { return V3{0.0f, 0.0f, 0.0f}; };
    SetCameraAnimation(scene, frames, camera);

    // Runs over all models in the scene, including those present before this build.
    for (CModel& model : *scene.m_Models)
        ExpandToTriangleList(*model.m_Mesh);
}

void BuildLarge(CSceneImpl& scene)
{
    for (int i = 0; i < 16; ++i)
    {
        CModel& model = AddModel(scene, "torus" + std::to_string(i));
        AddTorus(*model.m_Mesh, 1.0f, 0.3f, 249, 249); // 250 x 250 vertices
        // Lays out a 4 x 4 grid centred on the origin: i = 6 gives x = 1.5, z = -1.5. The spacing
        // of 3 exceeds the torus diameter of 2.6.
        const float x = float(i % 4) * 3.0f - 4.5f, z = float(i / 4) * 3.0f - 4.5f;
        SetNodeAnimation(
            model, 30,
            [x, z](double t)
            { return Math::MatrixRotationY(float(t)) * Math::MatrixTranslation(x, 0, z); });
    }
    SCameraPath camera;
    camera.eye = [](double) { return V3{0.0f, 12.0f, -12.0f}; };
    camera.at = [](double) { return V3{0.0f, 0.0f, 0.0f}; };
    SetCameraAnimation(scene, 30, camera);
}
} // namespace

bool BuildDemoScene(std::string_view name, CSceneImpl& scene)
{
    // Nothing clears the scene first: models are added to those present, the camera is replaced,
    // and "empty" changes nothing.
    if (name == "shapes")
        BuildShapes(scene);
    else if (name == "large")
        BuildLarge(scene);
    else if (name != "empty")
        return false;
    return true;
}

} // namespace Orka::Objects

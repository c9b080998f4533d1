#pragma once
// Builds scenes from code: procedural meshes (box, torus, cylinder) with
// positions, normals, texture coordinates and triangles, per-frame node
// matrices and an animated look-at camera, all sampled at 30 frames per second.
// Used by the scene writer tool, tests and benchmarks.

#include "orka/math/Matrix.h"
#include "orka/math/Vector3.h"
#include "orka/objects/Scene.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Objects
{

constexpr double SceneFramesPerSecond = 30.0;

// Procedural meshes, appended to the mesh's vertices and faces. Triangles are
// wound clockwise seen from outside (the front side with left-handed
// coordinates). A mesh indexes at most 65536 vertices with its 16-bit faces:
// a call that would need more adds nothing and returns false.
bool AddBox(CMeshImpl& mesh, float sizeX, float sizeY, float sizeZ);
// Around the y axis: `rings` segments around the ring, `sides` around the tube.
bool AddTorus(CMeshImpl& mesh, float majorRadius, float minorRadius, int rings, int sides);
// Along the y axis, centred on the origin, with both caps.
bool AddCylinder(CMeshImpl& mesh, float radius, float height, int segments);
// Rewrites the vertices as a triangle list, three records per face in face
// order, which is how the player draws a scene mesh. False (mesh unchanged)
// when the result would pass 65536 vertices or a face indexes no vertex.
bool ExpandToTriangleList(CMeshImpl& mesh);

// Appends a model with an empty mesh and returns it.
CModel& AddModel(CSceneImpl& scene, std::string name, std::string texture = {});

// Fills the node's matrices with `frames` samples of animation(t), t = i / 30 s.
using FMatrixAnimation = std::function<Math::TMatrix(double seconds)>;
void SetNodeAnimation(CNodeImpl& node, int frames, const FMatrixAnimation& animation);

// A camera following eye(t), looking at at(t), with a fixed perspective.
struct SCameraPath
{
    std::function<Math::TVector3<float>(double seconds)> eye;
    std::function<Math::TVector3<float>(double seconds)> at;
    Math::TVector3<float> up{0.0f, 1.0f, 0.0f};
    float fovY = 0.785398163f; // 45 degrees
    float aspect = 4.0f / 3.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
};
// Replaces the scene's camera with `frames` samples of the path.
void SetCameraAnimation(CSceneImpl& scene, int frames, const SCameraPath& path);

// Demo scenes by name:
//  "shapes" - a box, a torus and a cylinder, animated, orbiting camera, 10 s;
//  "empty"  - no models and no camera;
//  "large"  - 16 tori of 62,500 vertices each (1,000,000 vertices), 1 s.
std::vector<std::string> DemoSceneNames();
// False (and the scene untouched) for an unknown name.
bool BuildDemoScene(std::string_view name, CSceneImpl& scene);

} // namespace Orka::Objects

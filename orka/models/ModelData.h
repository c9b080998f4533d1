#pragma once
// What a model file gives the engine: named objects, each an indexed triangle
// list in the engine's mesh vertex layout (position, normal, one texture
// coordinate; left-handed, v downwards) with its material (base colour
// factor, image and alpha mode), plus the list of files the model was read
// from (for reloading when one of them changes) and the warnings about what
// of the file was left out.
//
// Invariants a reader guarantees: every index is below the object's vertex
// count, the index count is a multiple of three, object names are unique and
// non-empty, and the totals stay within kMaxModelVertices and
// kMaxModelTriangles.

#include "orka/models/ModelAnimation.h"
#include "orka/system/FileAccess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orka::Models
{

// The same 32 bytes as a mesh vertex of the engine.
struct TModelVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(TModelVertex) == 32);

// The readers write every element they make room for (a large model's
// arrays are not set to zero first).
using Orka::TUnsetAllocator;

using VertexList = std::vector<TModelVertex, TUnsetAllocator<TModelVertex>>;
using IndexList = std::vector<std::uint32_t, TUnsetAllocator<std::uint32_t>>;

enum class EAlphaMode
{
    Opaque, // alpha ignored
    Mask,   // texels below the cutoff are not drawn
    Blend,  // blended over what is behind
};

// How an object's surface looks, as the file says.
struct TModelMaterial
{
    std::string name;                              // the file's name for it; may be empty
    int index = -1;                                // in the file; -1: none (the default material)
    float baseColor[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // linear RGBA factor
    EAlphaMode alphaMode = EAlphaMode::Opaque;
    float alphaCutoff = 0.5f;
};

struct TModelObject
{
    std::string name;
    VertexList vertices;
    IndexList indices;
    // The file's vertex colours (COLOR_0), 0xAARRGGBB, one per vertex, which
    // multiply the base colour; empty when it has none.
    std::vector<std::uint32_t> colors;
    // The base-colour image, as a path relative to the working directory
    // (the model's folder joined with the file's reference); empty when the
    // object has none or its image is stored inside the model file.
    std::string texture;
    // The base-colour image stored inside the model file (a glTF image held
    // in a buffer view or a data: URI): its index among the file's images,
    // read by ReadModelImage (ModelFile.h); -1 for none.
    int image = -1;
    TModelMaterial material;
    // The name of the node that places the object (empty for an OBJ shape
    // or a mesh outside the scene).
    std::string node;
    // Its index in TModel::animation.nodes; -1 for none.
    int nodeIndex = -1;
};

// What one draw of an import shows: the objects of one placed mesh that
// share a material, their vertices and indices one after the other in file
// order. Its name says the node (or mesh) and, where that has parts of
// several materials, the material; it is never the name of another object
// (an object's own name still gives just that object, as demos imported
// before name them).
struct TModelDraw
{
    std::string name;
    std::vector<std::size_t> objects; // indices into TModel::objects, in order
};

// One file a model was read from and its identity at the time.
struct TModelSource
{
    std::string path;
    Orka::TFileIdentity identity;
};

struct TModel
{
    std::vector<TModelObject> objects;
    // Empty when every object is drawn alone (an OBJ).
    std::vector<TModelDraw> draws;
    // The model file first, then the files it names (buffers, materials).
    std::vector<TModelSource> sources;
    // What of a valid file was left out or could not be used (an image that
    // is not there, point primitives, skins), each said once.
    std::vector<std::string> warnings;
    // The nodes, their animation and the first camera (empty for an OBJ).
    TModelAnimation animation;
};

// Totals over all objects of one model, so that a small file that names the
// same data many times cannot make an unbounded model.
inline constexpr std::uint64_t kMaxModelVertices = 1ull << 24;
inline constexpr std::uint64_t kMaxModelTriangles = 1ull << 24;

// The draws of an import: the model's, or one per object when it has none.
std::vector<TModelDraw> DrawsOf(const TModel& model);

// The objects `name` gives: the object of that name, else the draw's
// objects; empty when it is neither.
std::vector<const TModelObject*> FindDrawnObjects(const TModel& model, std::string_view name);

// Normals for the vertices whose `missing` entry is set: the area-weighted
// sum of the normals of the triangles that use the vertex, normalised
// (0, 1, 0 when they cancel out). Triangles are taken in the engine's
// left-handed, clockwise-front convention.
void ComputeNormals(TModelObject& object, const std::vector<bool>& missing);

// A name fit for the document: control characters and dots become '_', at
// most 64 bytes (never cutting a UTF-8 sequence); `fallback` when empty.
std::string CleanObjectName(std::string_view name, std::string_view fallback);

// Hands out unique object names: `name`, or name_2, name_3, ... when it was
// handed out before.
class CObjectNames
{
public:
    std::string Take(const std::string& name);

private:
    std::unordered_set<std::string> m_Taken;
    // Per name, the number its next try starts at: every lower one is taken
    // (names are never given back), so many parts of one name cost no
    // search through the earlier ones.
    std::unordered_map<std::string, int> m_Next;
};

} // namespace Orka::Models

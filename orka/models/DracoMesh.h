#pragma once
// Draco-compressed triangle meshes (the glTF extension
// KHR_draco_mesh_compression): a primitive's triangles and attributes
// decoded from its compressed buffer view. libdraco is included only by
// DracoMesh.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orka::Models
{

// What DecodeDracoMesh is asked for: per attribute its Draco id (0 or more;
// the caller refuses a negative one as malformed) and how many float
// components a vertex of it gets.
struct TDracoRequest
{
    int id = -1;
    int components = 0;
};

struct TDracoMesh
{
    std::size_t vertices = 0;
    std::vector<std::uint32_t> indices; // three a triangle, each below vertices
    // Per requested attribute, in the order asked: `components` floats a
    // vertex (normalised integers made 0..1 or -1..1).
    std::vector<std::vector<float>> values;
};

// Decodes a compressed mesh. False with the reason in `error` when the bytes
// are no Draco triangle mesh, do not decode, lack an attribute asked for, or
// hold more vertices or triangles than allowed (checked before anything of
// that size is made here).
bool DecodeDracoMesh(const unsigned char* data, std::size_t size,
                     const std::vector<TDracoRequest>& requests, std::uint64_t maxVertices,
                     std::uint64_t maxTriangles, TDracoMesh& mesh, std::string& error);

// A Draco triangle mesh of the given corners (three a triangle) with the
// attributes given as floats, `components` a vertex; each attribute's Draco
// id is its position in the list. For tools and tests that write compressed
// models. Empty on failure.
struct TDracoAttributeValues
{
    int components = 0;
    std::vector<float> values;
    bool position = false; // a position attribute (else a generic one)
};
std::string EncodeDracoMesh(const std::vector<std::uint32_t>& indices,
                            const std::vector<TDracoAttributeValues>& attributes);

} // namespace Orka::Models

#pragma once
// glTF 2.0 into a TModel, through tinygltf. One object per triangle
// primitive of every mesh placed by a node of the default scene (the first
// scene when none is named; every mesh once, untransformed, when the file
// has no scene), with the node's world transform applied. Names come from
// the node, else the mesh, else "mesh<N>"; a mesh with several triangle
// primitives adds "_<primitive>". Points and lines are skipped.

#include "orka/models/ModelData.h"
#include "orka/models/ModelFiles.h"

#include <cstddef>
#include <string>

namespace Orka::Models
{

// Reads the .gltf text or .glb bytes; buffers it names come through files.
bool ReadGltf(const char* data, std::size_t size, CModelFiles& files, TModel& model,
              std::string& error);

} // namespace Orka::Models

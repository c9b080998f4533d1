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
#include <cstdint>
#include <string>
#include <vector>

namespace Orka::Models
{

// Reads the .gltf text or .glb bytes; buffers it names come through files.
bool ReadGltf(const char* data, std::size_t size, CModelFiles& files, TModel& model,
              std::string& error);

// The encoded bytes (PNG, JPEG, ...) of image `index` of the .gltf text or
// .glb bytes, when it is stored inside the model: in a buffer view (of the
// binary chunk, of a data: URI buffer or of a buffer file, read through
// files) or as a data: URI. At most limit bytes. False with the reason.
bool ReadGltfImage(const char* data, std::size_t size, CModelFiles& files, int index,
                   std::uint64_t limit, std::vector<unsigned char>& bytes, std::string& error);

} // namespace Orka::Models

#pragma once
// Wavefront OBJ into a TModel, through tinyobjloader. One object per group
// or object ("g", "o") and material used in it, named after the group
// (else "object<N>"), with "_<material>" added when the group uses several
// materials. Polygons become triangle fans; corners without a normal get a
// computed one. The material libraries it names ("mtllib") are read
// through files; a library that does not exist only costs the textures.

#include "orka/models/ModelData.h"
#include "orka/models/ModelFiles.h"

#include <cstddef>
#include <string>

namespace Orka::Models
{

bool ReadObj(const char* data, std::size_t size, CModelFiles& files, TModel& model,
             std::string& error);

} // namespace Orka::Models

#pragma once
// Where a camera stands to show a whole model at rest: in front of the
// centre of its bounds (the engine looks along +z), a little above, far
// enough that the bounding sphere fits the vertical field of view, with
// near and far planes taken from the distance and the size.

#include "orka/math/Vector3.h"
#include "orka/models/ModelData.h"

namespace Lumo
{

struct TModelFraming
{
    Orka::Math::TVector3<float> eye, at, up;
    float fov = 0.78539819f; // radians, vertical
    float znear = 0.1f, zfar = 100.0f;
};

// The framing of every vertex of the model; a model without vertices or of
// no size is framed as a unit sphere about its centre.
TModelFraming FrameModel(const Orka::Models::TModel& model);

} // namespace Lumo

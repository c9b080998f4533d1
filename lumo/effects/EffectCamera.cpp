/*
 * Turns the parameters into the engine's world, view and projection matrices on each Run. The
 * values are read afresh every time, so a changed parameter takes effect in the next frame.
 * Nothing is restored afterwards.
 */
#include "lumo/effects/EffectCamera.h"

#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"

namespace Lumo
{
namespace
{
using Vector = Orka::Math::TVector3<float>;
}

CEffectCamera::CEffectCamera()
{
    Add("IsLookAtCamera", true);
    Add("Position", Vector{0.0f, 1.0f, -13.0f});
    Add("LookAt", Vector{0.0f, 2.0f, 0.0f});
    Add("UpVector", Vector{0.0f, 1.0f, 0.0f});
    Add("Znear", 1.0f);
    Add("Zfar", 100.0f);
    Add("Aspect", 1.3333334f);
    // The angle is in radians: 0.78539819 is a quarter of pi, or 45 degrees.
    Add("fov", 0.78539819f);
}

void CEffectCamera::Run(double t)
{
    using namespace Orka::Math;
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (!pyre)
        return;
    pyre->SetWorld(MatrixRotationY(static_cast<float>(t)));

    const Vector up = GetValue<Vector>("UpVector");
    const Vector at = GetValue<Vector>("LookAt");
    const Vector eye = GetValue<Vector>("Position");
    Orka::Pyre::TCameraRecord camera;
    camera.view = MatrixLookAtLH(eye, at, up);
    camera.eye = eye;
    // The direction is not normalised: the default eye and target give (0, 1, 13).
    camera.direction = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
    pyre->SetView(camera);

    const float aspect = GetValue<float>("Aspect");
    const float zn = GetValue<float>("Znear");
    const float zf = GetValue<float>("Zfar");
    const float fov = GetValue<float>("fov");
    pyre->SetProjection(MatrixPerspectiveFovLH(fov, aspect, zn, zf));
}

} // namespace Lumo

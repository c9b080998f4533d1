#pragma once
// Selects how the meshes drawn after it in the same frame look, with a
// material built into the engine (no effect file needed): the base colour
// image "texture" times the colour "color" and "alpha", lit simply by the
// camera's light, and one of three alpha modes as model files define them:
// 0 opaque (alpha ignored), 1 mask (texels with alpha below "alphacutoff"
// are not drawn), 2 blend (blended over what is behind, without writing
// depth). Imported models use it, so they look as their files say in a
// folder that holds nothing but the model.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/device/ShaderEffect.h"

namespace Lumo
{

class CEffectMaterial : public CEffect<CEffectMaterial>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectMaterial");

    // Parameters: "texture" (""), "color" (1, 1, 1), "alpha" (1.0),
    // "alphamode" (0), "alphacutoff" (0.5).
    CEffectMaterial();
    ~CEffectMaterial() override;

    void OnRestoreDevice() override;
    void OnLostDevice() override;
    void OnStart() override {}
    // Drops the material from the engine: later draws use the built-in pipeline.
    void OnEnd() override;
    // Sets the material with the world reset to the identity and binds the
    // texture named by "texture" (none: white) as the scene texture.
    void Run(double t) override;

    // The built-in material's effect-file text (techniques "Opaque", which
    // masks by the cutoff uniform, and "Blend"), for tests.
    static const char* Source();

private:
    void Release();

    Orka::Pyre::Device::ShaderEffectPtr m_Effect;
    bool m_Failed = false; // the material did not compile on this device: not tried again
};

} // namespace Lumo

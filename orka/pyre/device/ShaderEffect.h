#pragma once
// A compiled effect file: named techniques, each an ordered list of passes with
// their own programs and render states, and parameters addressed by name.
// The effect-file format is described in EffectFile.h.

#include "orka/math/Matrix.h"
#include "orka/math/Vector4.h"
#include "orka/pyre/device/Resources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Pyre::Device
{

class IShaderEffect
{
public:
    virtual ~IShaderEffect() = default;

    // Selects a technique by name. An unknown name returns false and keeps the
    // current one (the first technique of the file until another is chosen).
    virtual bool SetTechnique(std::string_view name) = 0;
    virtual const std::string& GetTechnique() const = 0;
    virtual std::vector<std::string> GetTechniqueNames() const = 0;

    // Starts the current technique and returns its number of passes (0 on
    // failure). Render states the passes set are saved here and restored by End.
    virtual std::uint32_t Begin() = 0;
    // Binds pass i's program and applies its render states; draws until EndPass
    // use this pass instead of the built-in pipeline. False for a bad index.
    virtual bool BeginPass(std::uint32_t pass) = 0;
    virtual void EndPass() = 0;
    virtual void End() = 0;

    // Parameters by name; a name no program of the file uses is ignored.
    // Values take effect for the current pass too (no separate commit needed).
    virtual void SetMatrix(std::string_view name, const Orka::Math::TMatrix& value) = 0;
    virtual void SetVector(std::string_view name, const Orka::Math::TVector4& value) = 0;
    virtual void SetFloat(std::string_view name, float value) = 0;
    // A null texture unbinds (the sampler then reads opaque white).
    virtual void SetTexture(std::string_view name, const TexturePtr& texture) = 0;

    // Device-reset hooks. The effect keeps its programs across a reset, so both
    // do nothing; they exist for callers that follow the lost/reset protocol.
    virtual void OnLostDevice() {}
    virtual void OnResetDevice() {}
};

using ShaderEffectPtr = std::unique_ptr<IShaderEffect>;

} // namespace Orka::Pyre::Device

#pragma once
// Selects how the meshes drawn after it in the same frame are shaded: an
// effect file and one of its techniques (or the built-in pipeline), the scene
// texture, and one of six blend modes set on the device every frame.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/device/ShaderEffect.h"
#include "orka/system/FileAccess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orka::Pyre::Device
{
class IDevice;
}

namespace Lumo
{

class CEffectShader : public CEffect<CEffectShader>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectShader");

    // Parameters: "texture" ("tex2"), "FixedPipeline" (false), "FXFile"
    // ("BasicShaders.fx"), "Technique" ("Specular"), "blend" (0),
    // "blendfactor" (1.0).
    CEffectShader();
    ~CEffectShader() override;

    // Compiles "FXFile" (a missing or broken file leaves no effect and is
    // reported once); an effect compiled from the same unchanged file since
    // the last loss is kept.
    void OnRestoreDevice() override;
    // Releases the compiled effect.
    void OnLostDevice() override;
    void OnStart() override {}
    // Drops the shader from the engine: later draws use the built-in pipeline.
    void OnEnd() override;
    // Sets the blend states, then the shader and technique (recompiling when
    // "FXFile" changed) with the world reset to the identity, or the built-in
    // pipeline, and binds the texture named by "texture" as the scene texture.
    void Run(double t) override;

    // Render states of a blend mode: 1 colour, 2 constant factor, 3 and 4
    // inverted colours, 5 alpha, 6 inverted alpha over inverted colour; any
    // other mode switches blending off and leaves the factors as they are.
    static void ApplyBlendMode(Orka::Pyre::Device::IDevice& device, int mode, float blendFactor);
    // The constant blend colour of mode 2: k * 0x01010101 with k the integer
    // part of factor * 255, at most 255, low 8 bits.
    static std::uint32_t BlendFactorColor(float factor);

    // Compiles the effect file again (it changed on disk). A file that no
    // longer compiles keeps the effect compiled before, and error holds the
    // compiler's message.
    bool ReloadFromDisk(std::string& error);

    // Files: the compiled effect file, compiled again by ReloadFromDisk.
    std::vector<std::string> GetFiles() const override { return {m_FileName}; }
    // Why the effect file did not load, until it does (the editor's title).
    std::string GetLoadProblem() const override
    {
        return m_LoadProblem.substr(0, m_LoadProblem.find('\n'));
    }
    bool ReloadFile(const std::string& path, std::string& error) override;

    // The compiled effect (null when there is none) and its file name.
    Orka::Pyre::Device::IShaderEffect* GetCompiledEffect() const { return m_Effect.get(); }
    const std::string& GetCompiledFileName() const { return m_FileName; }

private:
    void Compile();
    void Release();

    Orka::Pyre::Device::ShaderEffectPtr m_Effect;
    std::string m_FileName;
    std::string m_LoadProblem;                   // "file: reason" while the file does not load
    std::optional<Orka::TFileIdentity> m_Source; // of the file compiled
};

} // namespace Lumo

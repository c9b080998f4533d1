// The shader effect on a real device: blend states of every mode, the
// technique and effect file it hands the engine, the built-in pipeline, the
// scene texture, and what the engine is left with when the effect goes away.

#include "lumo/document/Texture.h"
#include "lumo/effects/EffectShader.h"
#include "lumo/modifiers/TextureModifierEmptyTexture.h"
#include "orka/math/Transform.h"
#include "orka/pyre/Pyre.h"
#include "tests/support/Capture.h"
#include "tests/support/GlEngine.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <unistd.h>

using namespace Lumo;
using Orka::Pyre::CPyre;
using namespace Orka::Pyre::Device;

namespace
{

using EffectPtr = std::unique_ptr<IEffect, SEffectDeleter>;

class ShaderEffect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = PyreTest::StartEngine(gl);
    }
    void TearDown() override
    {
        effect.reset();
        Orka::Pyre::LoseAllResources();
        Orka::Pyre::DestroyAllResources();
        pyre.reset();
    }

    // A shader effect made the way its creators make it: defaults, then
    // OnCreate and OnRestoreDevice; then "FXFile" points at the sample file.
    CEffectShader& Make()
    {
        // The fixture owns the effect from the next line on, so the returned reference is valid
        // until effect is reset or Make runs again. The sample path is set after OnRestoreDevice,
        // so a test must call Update before it looks at the compiled effect.
        auto* shader = new CEffectShader;
        effect.reset(shader);
        shader->OnCreate();
        shader->OnRestoreDevice();
        shader->SetValue("FXFile", SampleFx());
        return *shader;
    }

    static std::string SampleFx()
    {
        return PyreTest::CGlTestContext::SourceDir() + "/samples/demo/BasicShaders.fx";
    }

    std::uint32_t State(ERenderState s) const { return gl.Device()->GetRenderState(s); }

    // Declared first and so destroyed last: the device outlives the engine and the effect that use
    // it.
    PyreTest::CGlTestContext gl{64, 48};
    std::unique_ptr<CPyre> pyre;
    EffectPtr effect;
};

} // namespace

TEST_F(ShaderEffect, ParametersInOrderWithTheirDefaults)
{
    PyreTest::CDebugCapture capture;
    // Built without OnCreate or a SetValue, so the values read below are the constructor's
    // defaults. The size is asserted first because the next lines index the list.
    CEffectShader shader;
    ASSERT_EQ(shader.GetVariables<std::string>().size(), 3u);
    EXPECT_EQ(shader.GetVariables<std::string>()[0].GetName(), "texture");
    EXPECT_EQ(shader.GetVariables<std::string>()[1].GetName(), "FXFile");
    EXPECT_EQ(shader.GetVariables<std::string>()[2].GetName(), "Technique");
    EXPECT_EQ(shader.GetValue<std::string>("texture"), "tex2");
    EXPECT_EQ(shader.GetValue<bool>("FixedPipeline"), false);
    EXPECT_EQ(shader.GetValue<std::string>("FXFile"), "BasicShaders.fx");
    EXPECT_EQ(shader.GetValue<std::string>("Technique"), "Specular");
    EXPECT_EQ(shader.GetValue<int>("blend"), 0);
    EXPECT_EQ(shader.GetValue<float>("blendfactor"), 1.0f);
    EXPECT_EQ(shader.m_TypeName, "Lumo::CEffectShader");
    EXPECT_EQ(shader.GetTypeName(), "Lumo::CEffectShader");
    // The hooks it overrides write no lifecycle lines (the device may still
    // report the missing default effect file).
    capture.Clear();
    shader.Update(0.0, false);
    shader.OnRestoreDevice();
    shader.OnLostDevice();
    EXPECT_EQ(capture.Text().find("On"), std::string::npos) << capture.Text();
}

TEST_F(ShaderEffect, BlendModesSetTheirRenderStates)
{
    CEffectShader& shader = Make();
    struct Case
    {
        int mode;
        std::uint32_t enable, source, destination;
    };
    // 0 for source/destination: left as they were before (preset 1 and 1).
    const Case cases[] = {
        {1, 1, 3, 4},  {2, 1, 14, 14}, {3, 1, 4, 10}, {4, 1, 4, 10}, {5, 1, 12, 2},
        {6, 1, 6, 10}, {0, 0, 0, 0},   {7, 0, 0, 0},  {-1, 0, 0, 0},
    };
    // Blending is preset to the opposite of the expected value, so a case passes only if Update
    // really wrote the state. Modes outside 1 to 6, here 0, 7 and -1, switch blending off and
    // leave both factors at their preset 1.
    for (const Case& c : cases)
    {
        IDevice& dev = *gl.Device();
        dev.SetRenderState(ERenderState::AlphaBlendEnable, c.enable ? 0 : 1);
        dev.SetRenderState(ERenderState::SrcBlend, 1);
        dev.SetRenderState(ERenderState::DestBlend, 1);
        dev.SetRenderState(ERenderState::BlendFactor, 0x12345678);
        shader.SetValue("blend", c.mode);
        shader.SetValue("blendfactor", 0.5f);
        shader.Update(0.0, false);
        EXPECT_EQ(State(ERenderState::AlphaBlendEnable), c.enable) << "mode " << c.mode;
        EXPECT_EQ(State(ERenderState::SrcBlend), c.source ? c.source : 1u) << "mode " << c.mode;
        EXPECT_EQ(State(ERenderState::DestBlend), c.destination ? c.destination : 1u)
            << "mode " << c.mode;
        // Only mode 2 writes the blend factor: 0.5 * 255 is 127.5, cut to 127 or 0x7F, and
        // repeated in all four bytes. The other modes must leave the preset marker value alone.
        EXPECT_EQ(State(ERenderState::BlendFactor), c.mode == 2 ? 0x7F7F7F7Fu : 0x12345678u)
            << "mode " << c.mode;
    }
}

TEST(ShaderBlendFactor, ScaledTruncatedCappedAndCutToEightBits)
{
    struct Case
    {
        float factor;
        std::uint32_t colour;
    };
    // The factor is multiplied by 255, cut toward zero and capped at 255: 0.999 gives 254.7 and so
    // 0xFE, while 3.0 gives 765 and so 0xFF. There is no lower cap, so a negative factor wraps
    // into its low byte. Infinities and NaN have fixed results of their own, since casting them
    // straight to an integer is undefined in C++.
    const Case cases[] = {
        {0.5f, 0x7F7F7F7F},
        {1.0f, 0xFFFFFFFF},
        {0.0f, 0x00000000},
        {3.0f, 0xFFFFFFFF},
        {0.999f, 0xFEFEFEFE},
        {-0.5f, 0x81818181}, // -127, low 8 bits
        {std::numeric_limits<float>::infinity(), 0xFFFFFFFF},
        {-std::numeric_limits<float>::infinity(), 0x00000000},
        {std::nanf(""), 0x00000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CEffectShader::BlendFactorColor(c.factor), c.colour) << c.factor;
}

TEST_F(ShaderEffect, HandsTheEngineTheTechniqueWithTheWorldReset)
{
    CEffectShader& shader = Make();
    // A world that is not the identity, so the exact comparison below can succeed only if Update
    // reset it.
    pyre->SetWorld(Orka::Math::MatrixTranslation(1.0f, 2.0f, 3.0f));
    shader.Update(0.0, false);
    IShaderEffect* compiled = shader.GetCompiledEffect();
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(shader.GetCompiledFileName(), SampleFx());
    EXPECT_EQ(pyre->GetShader(), compiled);
    EXPECT_EQ(pyre->GetTechnique(), "Specular");
    EXPECT_TRUE(Orka::Math::NearlyEqual(pyre->GetWorld(), Orka::Math::MatrixIdentity(), 0.0f));
    EXPECT_EQ(State(ERenderState::AlphaBlendEnable), 0u);

    // The technique is selected when meshes start shading.
    for (const char* technique : {"Textured", "Additive", "Specular"})
    {
        // Update only gives the engine the new name. The compiled effect's own technique is read
        // after the BeginShading and EndShading pair, which must stay balanced. The list starts
        // with a name other than the current "Specular", so the first round already needs a real
        // change.
        shader.SetValue("Technique", technique);
        shader.Update(0.1, false);
        EXPECT_EQ(pyre->GetTechnique(), technique);
        EXPECT_GE(pyre->BeginShading(), 1u);
        pyre->EndShading();
        EXPECT_EQ(compiled->GetTechnique(), technique);
    }
    // The same file is not compiled again.
    shader.Update(0.2, false);
    // The same pointer as after the first Update shows that the effect was kept, through technique
    // changes and further frames.
    EXPECT_EQ(shader.GetCompiledEffect(), compiled);
}

TEST_F(ShaderEffect, ChangedEffectFileCompilesOnTheNextFrame)
{
    // The process id in the name keeps test runs at the same time from sharing the file. The copy
    // has the same content as the sample, so only the changed path can cause the new compile.
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                       ("pyre-shader-" + std::to_string(::getpid()) + ".fx");
    std::filesystem::copy_file(SampleFx(), copy, std::filesystem::copy_options::overwrite_existing);
    CEffectShader& shader = Make();
    shader.Update(0.0, false);
    ASSERT_NE(shader.GetCompiledEffect(), nullptr);

    shader.SetValue("FXFile", copy.string());
    shader.Update(0.1, false);
    EXPECT_EQ(shader.GetCompiledFileName(), copy.string());
    ASSERT_NE(shader.GetCompiledEffect(), nullptr);
    EXPECT_EQ(pyre->GetShader(), shader.GetCompiledEffect());

    shader.SetValue("FXFile", SampleFx());
    shader.Update(0.2, false);
    EXPECT_EQ(shader.GetCompiledFileName(), SampleFx());
    EXPECT_EQ(pyre->GetShader(), shader.GetCompiledEffect());

    // A file that does not exist leaves no effect: the engine falls back to
    // the built-in pipeline (and keeps the technique name unchecked).
    PyreTest::CDebugCapture capture;
    shader.SetValue("FXFile", "no-such-file.fx");
    shader.Update(0.3, false);
    EXPECT_EQ(shader.GetCompiledEffect(), nullptr);
    EXPECT_EQ(pyre->GetShader(), nullptr);
    EXPECT_EQ(pyre->BeginShading(), 1u);
    std::filesystem::remove(copy);
}

TEST_F(ShaderEffect, FixedPipelineDropsTheShaderAndKeepsTheWorld)
{
    CEffectShader& shader = Make();
    shader.Update(0.0, false);
    ASSERT_NE(pyre->GetShader(), nullptr);
    const auto world = Orka::Math::MatrixTranslation(1.0f, 2.0f, 3.0f);
    // Set after the first Update, because a run with the shader resets the world and would wipe
    // it. The fixed pipeline run must then leave it untouched.
    pyre->SetWorld(world);
    shader.SetValue("FixedPipeline", true);
    shader.Update(0.1, false);
    EXPECT_EQ(pyre->GetShader(), nullptr);
    EXPECT_EQ(pyre->GetTechnique(), "");
    EXPECT_TRUE(Orka::Math::NearlyEqual(pyre->GetWorld(), world, 0.0f));
}

TEST_F(ShaderEffect, BindsTheNamedTextureAsSceneTexture)
{
    // The effect gets only the name, so it has to find this local texture by lookup, without a
    // document.
    CTexture grown;
    grown.m_Name = "shader-test-grown";
    grown.AddModifier(std::make_unique<CTextureModifierEmptyTexture>());
    CEffectShader& shader = Make();
    shader.SetValue("texture", grown.m_Name);
    for (bool fixed : {false, true})
    {
        // Cleared in both rounds, so the fixed pipeline round cannot pass on the binding left by
        // the shader round.
        pyre->SetSceneTexture(nullptr);
        shader.SetValue("FixedPipeline", fixed);
        shader.Update(0.0, false);
        EXPECT_EQ(pyre->GetSceneTexture(), &CTextureModifierEmptyTexture::GetSharedTexture());
        // With the fixed pipeline the texture must also sit in the device's stage 0, as no shader
        // is there to fetch it.
        if (fixed)
        {
            EXPECT_EQ(gl.Device()->GetTexture(0),
                      CTextureModifierEmptyTexture::GetSharedTexture().GetDeviceTexture());
        }
    }
    // An unknown name binds the engine's empty texture.
    shader.SetValue("texture", "no texture has this name");
    // FixedPipeline is still true from the last round, so stage 0 is written here too: the engine
    // holds its empty texture while the device slot becomes null.
    shader.Update(0.1, false);
    EXPECT_EQ(pyre->GetSceneTexture(), pyre->GetEmptyTexture());
    EXPECT_EQ(gl.Device()->GetTexture(0), nullptr);
}

TEST_F(ShaderEffect, EngineNeverKeepsAReleasedShader)
{
    CEffectShader& shader = Make();
    shader.Update(0.0, false);
    ASSERT_NE(pyre->GetShader(), nullptr);

    // A device loss releases the compiled effect: the engine draws with the
    // built-in pipeline until the effect runs again after the reset.
    Orka::Pyre::LoseAllResources();
    EXPECT_EQ(shader.GetCompiledEffect(), nullptr);
    EXPECT_EQ(pyre->GetShader(), nullptr);
    EXPECT_EQ(pyre->BeginShading(), 1u);
    // Restoring recompiles the effect without an Update, but the engine gets the shader back only
    // when the effect runs again.
    Orka::Pyre::RestoreAllResources();
    EXPECT_NE(shader.GetCompiledEffect(), nullptr);
    shader.Update(0.1, false);
    EXPECT_EQ(pyre->GetShader(), shader.GetCompiledEffect());

    // Deleting the effect drops its shader from the engine too.
    effect.reset();
    EXPECT_EQ(pyre->GetShader(), nullptr);
    EXPECT_EQ(pyre->BeginShading(), 1u);
}

TEST_F(ShaderEffect, EndDropsTheShaderButKeepsTheBlendStates)
{
    CEffectShader& shader = Make();
    shader.SetValue("blend", 5);
    shader.Update(0.0, false);
    ASSERT_NE(pyre->GetShader(), nullptr);
    // The second argument marks the end of the effect's run. Shader and technique are withdrawn,
    // but the blend states of mode 5 stay on the device and affect later drawing until something
    // else sets them.
    shader.Update(0.0, true);
    EXPECT_EQ(pyre->GetShader(), nullptr);
    EXPECT_EQ(pyre->GetTechnique(), "");
    EXPECT_EQ(State(ERenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(State(ERenderState::SrcBlend), 12u);
    // The compiled effect stays for the next run.
    EXPECT_NE(shader.GetCompiledEffect(), nullptr);
}

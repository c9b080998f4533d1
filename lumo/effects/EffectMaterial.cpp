/*
 * Builds one shader effect from the text embedded here and makes it the engine's current shader
 * for the meshes drawn afterwards. Run creates the effect on first use, then on each call passes
 * the parameters to its uniforms, picks a technique by alpha mode and binds the texture. Losing
 * the device and destroying the object both go through Release, which detaches the shader from the
 * engine before freeing it.
 */
#include "lumo/effects/EffectMaterial.h"

#include "lumo/document/Texture.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/DebugOutput.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Lumo
{
namespace
{

// The engine sets the matrices, vecLightDir and txScene before every mesh
// draw (white when no texture is bound); the material adds its colour and
// cutoff.
constexpr const char* kMaterialSource = R"(common
<<<
uniform mat4 matWorldViewProj;
uniform mat4 matInvTransposeWorld;
uniform vec4 vecLightDir;
uniform vec4 vecBaseColor;
uniform float fAlphaCutoff;
uniform sampler2D txScene;
>>>

vertex VS_Material
<<<
in vec3 inPosition;
in vec3 inNormal;
in vec2 inTexCoord;
in vec4 inColor;
out vec3 vNormal;
out vec2 vTexCoord;
out vec4 vColor;
void main()
{
    gl_Position = vec4(inPosition, 1.0) * matWorldViewProj;
    vNormal = (vec4(inNormal, 0.0) * matInvTransposeWorld).xyz;
    vTexCoord = inTexCoord;
    vColor = inColor;
}
>>>

fragment PS_Material
<<<
in vec3 vNormal;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 outColor;
void main()
{
    // The vertex colour is white where the model has none.
    vec4 color = texture(txScene, vTexCoord) * vecBaseColor * vColor;
    if (color.a < fAlphaCutoff)
        discard;
    // Light from the camera: faces towards it fully lit, faces at a right
    // angle (and away) at the ambient level, so no side goes black.
    vec3 n = normalize(vNormal);
    float light = 0.35 + 0.65 * abs(dot(n, normalize(vecLightDir.xyz)));
    outColor = vec4(clamp(color.rgb * light, 0.0, 1.0), color.a);
}
>>>

technique Opaque
{
    pass P0
    {
        VertexShader = VS_Material;
        FragmentShader = PS_Material;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
    }
}

technique Blend
{
    pass P0
    {
        VertexShader = VS_Material;
        FragmentShader = PS_Material;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}
)";

// Limits a parameter to 0 to 1, so 1.7 gives 1 and -0.2 gives 0. NaN and infinities take the
// fallback, because clamping alone would not turn a NaN into a usable number.
float Unit(float v, float fallback)
{
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
}

} // namespace

CEffectMaterial::CEffectMaterial()
{
    using Vector = Orka::Math::TVector3<float>;
    Add<std::string>("texture", "");
    Add("color", Vector{1.0f, 1.0f, 1.0f});
    Add("alpha", 1.0f);
    Add("alphamode", 0);
    Add("alphacutoff", 0.5f);
}

CEffectMaterial::~CEffectMaterial()
{
    Release();
}

const char* CEffectMaterial::Source()
{
    return kMaterialSource;
}

void CEffectMaterial::Release()
{
    // Makes a repeated call harmless, such as the destructor running after the device was lost.
    if (m_Effect == nullptr)
        return;
    // The engine keeps the shader it was given until told otherwise; it must
    // not keep one that is about to be destroyed.
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
        pyre->ForgetShader(m_Effect.get());
    m_Effect.reset();
}

void CEffectMaterial::OnRestoreDevice()
{
    // Gives the compile another chance on the restored device; the next Run does the actual
    // creation.
    m_Failed = false;
}

void CEffectMaterial::OnLostDevice()
{
    Release();
    m_Failed = false;
}

void CEffectMaterial::OnEnd()
{
    // The compiled effect is kept, so running again after the end needs no new compile.
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
        pyre->SetShader(nullptr, std::string());
}

void CEffectMaterial::Run(double)
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    // A missing device leaves both members unchanged, so the next Run tries again; only a failed
    // compile stops the attempts.
    if (!m_Effect && !m_Failed)
        if (Orka::Pyre::Device::IDevice* device = GetDevice())
        {
            std::string error;
            m_Effect = device->CreateEffectFromText(kMaterialSource, "built-in material", &error);
            m_Failed = m_Effect == nullptr;
            if (m_Failed)
                Orka::DebugOutput("Error, the built-in material does not compile: " + error + "\n");
        }
    const int mode = GetValue<int>("alphamode");
    // After a failed compile the uniforms are skipped and SetShader gets null, so meshes fall back
    // to the built-in pipeline, still with the texture bound below.
    if (m_Effect)
    {
        const Orka::Math::TVector3<float> color = GetValue<Orka::Math::TVector3<float>>("color");
        const float alpha = Unit(GetValue<float>("alpha"), 1.0f);
        // Mode 0 forces alpha to 1. In mode 1 "alpha" scales the texel before the cutoff test:
        // with white vertex colour, a texel alpha of 0.8 times an "alpha" of 0.5 gives 0.4, which
        // a cutoff of 0.5 drops.
        m_Effect->SetVector("vecBaseColor", {Unit(color.x, 1.0f), Unit(color.y, 1.0f),
                                             Unit(color.z, 1.0f), mode == 0 ? 1.0f : alpha});
        // Opaque and blended surfaces draw every texel; a mask drops those
        // below its cutoff.
        m_Effect->SetFloat("fAlphaCutoff",
                           mode == 1 ? Unit(GetValue<float>("alphacutoff"), 0.5f) : -1.0f);
    }
    // A mask draws as opaque does, its cutoff dropping the texels below it.
    pyre->SetShader(m_Effect.get(), mode == 2 ? "Blend" : "Opaque");
    // Clears the world left by an earlier draw, which a later mesh that sets none of its own would
    // otherwise inherit.
    pyre->SetWorldTranslation({0.0f, 0.0f, 0.0f});
    pyre->SetSceneTexture(FindTextureInList(GetValue<std::string>("texture")).GetTexture());
}

} // namespace Lumo

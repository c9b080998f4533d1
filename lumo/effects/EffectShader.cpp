/*
 * Compiles an effect file and, on each Run, sets the blend states on the device and gives the
 * engine the shader, technique and scene texture for later draws. The engine is handed a raw
 * pointer to an effect owned here, so the destructor, device loss and recompilation go through
 * Release, which makes the engine forget the pointer before the effect dies. Compile records the
 * file's name and identity, and OnRestoreDevice and Run compare against them to decide whether the
 * effect must be built again.
 */
#include "lumo/effects/EffectShader.h"

#include "lumo/document/Texture.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/ResourceFile.h"
#include "orka/pyre/device/Device.h"

#include <climits>
#include <cmath>

namespace Lumo
{
namespace
{
namespace Device = Orka::Pyre::Device;

void SetBlend(Device::IDevice& device, Device::EBlend source, Device::EBlend destination)
{
    device.SetRenderState(Device::ERenderState::AlphaBlendEnable, 1);
    device.SetRenderState(Device::ERenderState::SrcBlend, static_cast<std::uint32_t>(source));
    device.SetRenderState(Device::ERenderState::DestBlend, static_cast<std::uint32_t>(destination));
}
} // namespace

CEffectShader::CEffectShader()
{
    Add<std::string>("texture", "tex2");
    Add("FixedPipeline", false);
    Add<std::string>("FXFile", "BasicShaders.fx");
    Add<std::string>("Technique", "Specular");
    Add("blend", 0);
    Add("blendfactor", 1.0f);
}

CEffectShader::~CEffectShader()
{
    Release();
}

void CEffectShader::Compile()
{
    Release();
    // The name is recorded before loading and whatever the outcome, so Run does not compile a
    // broken file again on every frame; it tries again only when "FXFile" changes.
    m_FileName = GetValue<std::string>("FXFile");
    if (Device::IDevice* device = GetDevice())
        m_Effect = Orka::Pyre::LoadEffectResource(*device, m_FileName, m_Source, &m_LoadProblem);
}

void CEffectShader::Release()
{
    if (m_Effect == nullptr)
        return;
    // The engine keeps the shader it was given until told otherwise; it must
    // not keep one that is about to be destroyed.
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
        pyre->ForgetShader(m_Effect.get());
    m_Effect.reset();
}

void CEffectShader::OnRestoreDevice()
{
    // An effect compiled since the last loss from an unchanged file is kept.
    if (m_Effect && m_FileName == GetValue<std::string>("FXFile") &&
        Orka::GetFileIdentity(m_FileName) == m_Source)
        return;
    Compile();
}

void CEffectShader::OnLostDevice()
{
    Release();
}

void CEffectShader::OnEnd()
{
    // Only the engine's selection is dropped; the compiled effect stays in m_Effect, ready for the
    // next Run.
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
        pyre->SetShader(nullptr, std::string());
}

std::uint32_t CEffectShader::BlendFactorColor(float factor)
{
    const float scaled = factor * 255.0f;
    std::int32_t k = 0;
    // The range is tested before the cast because converting a NaN or a float outside the range of
    // int is undefined behaviour.
    if (std::isnan(scaled))
        k = 0;
    else if (scaled >= 255.0f)
        k = 255;
    else if (scaled > static_cast<float>(INT_MIN))
        k = static_cast<std::int32_t>(scaled);
    else
        k = INT_MIN;
    // Copies the low byte of k into the four colour channels: a factor of 0.5 gives 127.5, k = 127
    // and 0x7F7F7F7F. Negative factors wrap instead of clamping: -0.5 gives k = -127, whose low
    // byte is 0x81.
    return (static_cast<std::uint32_t>(k) & 0xFFu) * 0x01010101u;
}

void CEffectShader::ApplyBlendMode(Device::IDevice& device, int mode, float blendFactor)
{
    using Device::EBlend;
    switch (mode)
    {
    case 1:
        SetBlend(device, EBlend::SrcColor, EBlend::InvSrcColor);
        break;
    case 2:
        SetBlend(device, EBlend::BlendFactor, EBlend::BlendFactor);
        device.SetRenderState(Device::ERenderState::BlendFactor, BlendFactorColor(blendFactor));
        break;
    case 3:
    case 4:
        SetBlend(device, EBlend::InvSrcColor, EBlend::InvDestColor);
        break;
    case 5:
        SetBlend(device, EBlend::BothSrcAlpha, EBlend::One);
        break;
    case 6:
        SetBlend(device, EBlend::InvSrcAlpha, EBlend::InvDestColor);
        break;
    default:
        device.SetRenderState(Device::ERenderState::AlphaBlendEnable, 0);
        break;
    }
}

void CEffectShader::Run(double)
{
    const int blend = GetValue<int>("blend");
    if (Device::IDevice* device = GetDevice())
        ApplyBlendMode(*device, blend, blend == 2 ? GetValue<float>("blendfactor") : 1.0f);

    const bool fixedPipeline = GetValue<bool>("FixedPipeline");
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    // The blend states go straight to the device, so they are already in effect when there is no
    // engine.
    if (pyre == nullptr)
        return;
    if (fixedPipeline)
    {
        pyre->SetShader(nullptr, std::string());
    }
    else
    {
        if (GetValue<std::string>("FXFile") != m_FileName)
            Compile();
        // With no compiled effect the engine draws with the built-in pipeline.
        pyre->SetShader(m_Effect.get(), GetValue<std::string>("Technique"));
        pyre->SetWorldTranslation({0.0f, 0.0f, 0.0f});
    }
    pyre->SetSceneTexture(FindTextureInList(GetValue<std::string>("texture")).GetTexture());
}

} // namespace Lumo

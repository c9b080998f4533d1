/*
 * Draws a textured screen quad, with the blend states set first when a fade is wanted. Run binds
 * the texture, switches depth off, turns the local time into a blend factor through FadeFactor,
 * draws, and switches depth on again for the effects that follow.
 */
#include "lumo/effects/EffectDrawVisual.h"

#include "lumo/effects/ScreenDrawing.h"
#include "orka/pyre/device/Device.h"

#include <string>

namespace Lumo
{

CEffectDrawVisual::CEffectDrawVisual()
{
    Add("x1", 0.0f);
    Add("y1", 0.0f);
    Add("x2", 1.0f);
    Add("y2", 1.0f);
    Add("startfade", 0.0f);
    Add("endfade", 1.0f);
    Add("dofade", false);
    Add("isin", false);
    Add<std::string>("texture", "0");
}

std::uint32_t CEffectDrawVisual::FadeFactor(double t, float start, float end, bool fadeIn)
{
    // Equal bounds would divide by zero below.
    if (end == start)
        end = start + 0.001f;
    // The fade starts with the effect; "startfade" only shortens it. A value
    // that is not a number (a curve gone wrong) counts as 0.
    float a = static_cast<float>(t / static_cast<double>(end - start));
    // The test is negated because a < 0 is false for a value that is not a number, which would
    // then reach the integer conversion.
    if (!(a >= 0.0f))
        a = 0.0f;
    if (a > 1.0f)
        a = 1.0f;
    if (!fadeIn)
        a = 1.0f - a;
    std::uint32_t k = static_cast<std::uint32_t>(a * 255.0f);
    if (k > 255)
        k = 255;
    // The multiplication copies k into all four bytes. Halfway through a fade a is 0.5, k is 127
    // (0x7F) and the result is 0x7F7F7F7F.
    return k * 0x01010101u;
}

void CEffectDrawVisual::Run(double t)
{
    using Orka::Pyre::Device::EBlend;
    using Orka::Pyre::Device::ERenderState;
    BindSceneTexture(GetValue<std::string>("texture"));
    SetDepthEnabled(false);

    const float start = GetValue<float>("startfade");
    const float end = GetValue<float>("endfade");
    Orka::Pyre::Device::IDevice* device = GetDevice();
    // Without a device only the fade setup is skipped; the quad is still requested below.
    if (GetValue<bool>("dofade") && device != nullptr)
    {
        device->SetRenderState(ERenderState::AlphaBlendEnable, 1);
        device->SetRenderState(ERenderState::BlendFactor,
                               FadeFactor(t, start, end, GetValue<bool>("isin")));
        device->SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::BlendFactor));
        device->SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::BlendFactor));
    }

    const float right = GetValue<float>("x2");
    const float top = GetValue<float>("y1");
    const float left = GetValue<float>("x1");
    const float bottom = GetValue<float>("y2");
    DrawScreenQuad({left, right, top, bottom});
    SetDepthEnabled(true);
}

} // namespace Lumo

/*
 * Drawing helpers that look the engine up on each call and skip the drawing or state change when
 * there is none, so effects need no checks of their own. Depth states stay set on the device, so a
 * caller that switches them off has to switch them on again.
 */
#include "lumo/effects/ScreenDrawing.h"

#include "lumo/document/Texture.h"
#include "orka/pyre/Pyre.h"

namespace Lumo
{

void BindSceneTexture(std::string_view name)
{
    CTexture& texture = FindTextureInList(name);
    Orka::Pyre::CTexture* image = texture.GetTexture();
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
        pyre->SetSceneTexture(image);
}

void SetDepthEnabled(bool enabled)
{
    using Orka::Pyre::Device::ERenderState;
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    Orka::Pyre::Device::IDevice* device = pyre != nullptr ? pyre->GetDevice() : nullptr;
    if (device == nullptr)
        return;
    device->SetRenderState(ERenderState::ZEnable, enabled ? 1u : 0u);
    device->SetRenderState(ERenderState::ZWriteEnable, enabled ? 1u : 0u);
}

void DrawScreenQuad(const Orka::Pyre::TRect& r)
{
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
        pyre->DrawQuad(r, kQuadColor);
}

} // namespace Lumo

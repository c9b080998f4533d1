#pragma once
// A texture modifier that yields no texture: whatever it receives, the chain
// continues with null.

#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CTextureModifierRenderTarget : public CTextureModifier<CTextureModifierRenderTarget>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTextureModifierRenderTarget");

    // Returns its texture, which is always null.
    Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture* input) override;

private:
    Orka::Pyre::CTexture* m_Texture = nullptr;
};

} // namespace Lumo

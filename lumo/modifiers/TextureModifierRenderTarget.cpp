/*
 * Returns the member pointer, which keeps its null initial value.
 */
#include "lumo/modifiers/TextureModifierRenderTarget.h"

namespace Lumo
{

Orka::Pyre::CTexture* CTextureModifierRenderTarget::ApplyTexture(Orka::Pyre::CTexture*)
{
    return m_Texture;
}

} // namespace Lumo

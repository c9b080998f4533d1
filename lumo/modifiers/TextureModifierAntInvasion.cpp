/*
 * Hands back the very pointer it receives, null included, untouched.
 */
#include "lumo/modifiers/TextureModifierAntInvasion.h"

namespace Lumo
{

Orka::Pyre::CTexture* CTextureModifierAntInvasion::ApplyTexture(Orka::Pyre::CTexture* input)
{
    return input;
}

} // namespace Lumo

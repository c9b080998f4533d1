#pragma once
// A texture modifier that passes the texture it receives on unchanged.

#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/RegisteredName.h"

#include <string>

namespace Lumo
{

class CTextureModifierAntInvasion : public CTextureModifier<CTextureModifierAntInvasion>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTextureModifierAntInvasion");

    // The name shown in the editor's lists (files keep the registered name).
    std::string GetTypeName() const override { return "Ant Invasion"; }

    Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture* input) override;
};

} // namespace Lumo

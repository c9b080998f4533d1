#pragma once
// The texture-modifier family. A document texture runs its modifiers in
// order; each receives the engine texture produced so far and returns the one
// it passes on. Concrete types derive from CTextureModifier<C> and name
// themselves with ORKA_REGISTERED_NAME.

#include "lumo/document/Modifier.h"
#include "orka/patterns/AutoRegisteredFactory.h"

#include <string>

namespace Orka::Pyre
{
class CTexture;
}

namespace Lumo
{

class ITextureModifier : public CModifier,
                         public Orka::Patterns::IAutoRegisteredFactory<ITextureModifier>
{
public:
    // The texture to pass on (may be null) given the one produced so far
    // (may be null).
    virtual Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture* input) = 0;
    // The name the type goes by where the system recognises a modifier's
    // kind (the registered name unless the type says otherwise).
    virtual std::string GetModifierName() const = 0;
};

// The per-type base: C -> CTextureModifier<C> ->
// CAutoRegisteredFactory<ITextureModifier, C> -> ITextureModifier.
template <typename C>
class CTextureModifier : public Orka::Patterns::CAutoRegisteredFactory<ITextureModifier, C>
{
public:
    std::string GetModifierName() const override { return this->GetTypeName(); }
};

} // namespace Lumo

#pragma once
// The mesh-modifier family. A document mesh runs its modifiers in order, each
// fed the previous one's output; a modifier computes its output at most once
// between two resets of its computed flag (once per frame). Concrete types
// derive from CMeshModifier<C> and name themselves with ORKA_REGISTERED_NAME.

#include "lumo/document/Modifier.h"
#include "orka/patterns/AutoRegisteredFactory.h"
#include "orka/pyre/MeshBuffer.h"

#include <string>

namespace Lumo
{

class IMeshModifier : public CModifier, public Orka::Patterns::IAutoRegisteredFactory<IMeshModifier>
{
public:
    // The name the type goes by where the system recognises a modifier's kind.
    virtual std::string GetModifierName() const = 0;
    // Computes the result from the input; normally returns &m_Output.
    virtual Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) = 0;

    // The output without computing when computed since the last reset;
    // otherwise marks computed first (a re-entrant Apply gets the current
    // output) and computes.
    Orka::Pyre::CMeshBuffer* Apply(Orka::Pyre::CMeshBuffer* input)
    {
        if (m_Computed)
            return &m_Output;
        m_Computed = true;
        return Compute(input);
    }
    void ResetComputed() { m_Computed = false; }
    bool IsComputed() const { return m_Computed; }

    Orka::Pyre::CMeshBuffer m_Output;

protected:
    bool m_Computed = false;
};

// C -> CMeshModifier<C> -> CAutoRegisteredFactory<IMeshModifier, C> -> IMeshModifier.
template <typename C>
class CMeshModifier : public Orka::Patterns::CAutoRegisteredFactory<IMeshModifier, C>
{
public:
    std::string GetModifierName() const override { return this->GetTypeName(); }
};

} // namespace Lumo

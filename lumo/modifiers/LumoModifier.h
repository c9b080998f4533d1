#pragma once
// The operate-modifier family: named nodes of the demo's value network whose
// results are computed variables of their parameter set. Concrete types derive
// from CLumoModifier<C> and name themselves with ORKA_REGISTERED_NAME.

#include "lumo/document/Modifier.h"
#include "orka/patterns/AutoRegisteredFactory.h"

#include <string>

namespace Lumo
{

class ILumoModifier : public CModifier, public Orka::Patterns::IAutoRegisteredFactory<ILumoModifier>
{
public:
    // The modifier's name, under which the document registers it.
    std::string m_Name;
};

// C -> CLumoModifier<C> -> CAutoRegisteredFactory<ILumoModifier, C> -> ILumoModifier.
template <typename C>
class CLumoModifier : public Orka::Patterns::CAutoRegisteredFactory<ILumoModifier, C>
{
};

} // namespace Lumo

#pragma once
// The common base of effects and of the three modifier families: a parameter
// set that can tell the registered name of its concrete type.

#include "orka/patterns/Parametrizable.h"

#include <string>

namespace Lumo
{

class CModifier : public Orka::Patterns::CParametrizable
{
public:
    CModifier() = default;
    CModifier(const CModifier&) = delete;
    CModifier& operator=(const CModifier&) = delete;
    virtual ~CModifier() = default;

    // The registered name of the concrete type (empty here; the factory base
    // of each concrete type returns its name).
    virtual std::string GetTypeName() const { return {}; }
};

} // namespace Lumo

#pragma once
// The parameter editor's list: one row per parameter of the current owner
// (an effect's or a modifier's parameter set), showing "name = value"; the
// row's data is the parameter.

#include "orka/gui/Controls.h"

namespace Orka::Patterns
{
class CParametrizable;
class IVariableDescription;
} // namespace Orka::Patterns

namespace Lumo
{

// Clears the list (selection -1) and, with an owner, adds its parameters:
// booleans, strings, floats, integers, then vectors, each kind in its
// declaration order.
void FillParameterList(Orka::Gui::Controls::CList& list, Orka::Patterns::CParametrizable* owner);

// The parameter a row of that list stands for.
inline Orka::Patterns::IVariableDescription*
ParameterOfRow(const Orka::Gui::Controls::CList::SItem& row)
{
    return reinterpret_cast<Orka::Patterns::IVariableDescription*>(row.data);
}

} // namespace Lumo

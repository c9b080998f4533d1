/*
 * Lists an owner's parameters as text rows, one value type after another. The text is fixed when
 * the list is filled, so a later change of value needs another fill.
 */
#include "lumo/editor/panels/ParameterEditor.h"

#include "orka/patterns/Parametrizable.h"

namespace Lumo
{
namespace
{

template <Orka::Patterns::ValueKind T>
void AddRows(Orka::Gui::Controls::CList& list, Orka::Patterns::CParametrizable& owner)
{
    // The cast to the base comes first because ParameterOfRow turns the number back into exactly
    // that pointer type. The row holds a bare address, valid only while the variable exists.
    for (auto& variable : owner.GetVariables<T>())
        list.AddItem(variable.GetName() + " = " + variable.GetText(),
                     reinterpret_cast<std::uintptr_t>(
                         static_cast<Orka::Patterns::IVariableDescription*>(&variable)));
}

} // namespace

void FillParameterList(Orka::Gui::Controls::CList& list, Orka::Patterns::CParametrizable* owner)
{
    list.Clear();
    if (owner == nullptr)
        return;
    AddRows<bool>(list, *owner);
    AddRows<std::string>(list, *owner);
    AddRows<float>(list, *owner);
    AddRows<int>(list, *owner);
    AddRows<Orka::Math::TVector3<float>>(list, *owner);
}

} // namespace Lumo

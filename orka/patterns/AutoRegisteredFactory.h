#pragma once
// Products of the builder families carry their own registered name, put there
// by CAutoRegisteredFactory<T, C>, the template base between the family
// interface T and the concrete class C. Writers read it back to tag the
// object in files.

#include "orka/patterns/RegisteredName.h"
#include "orka/system/DebugOutput.h"

#include <string>
#include <string_view>
#include <utility>

namespace Orka::Patterns
{

// Base of every product of family T (the family interface derives from it).
template <typename T> class IAutoRegisteredFactory
{
public:
    // A view of the registered name, which lives as long as the program.
    std::string_view m_TypeName;
};

// The family tag of the serializer for name->object maps whose objects are
// written with their registered name.
template <typename T> class IAutoRegisteredFactoryWithID
{
public:
    using Family = T;
};

template <typename T, typename C> class CAutoRegisteredFactory : public T
{
public:
    // Sets the registered name and writes "<name>Instanced \n" to the debug output.
    template <typename... Args>
    explicit CAutoRegisteredFactory(Args&&... args) : T(std::forward<Args>(args)...)
    {
        this->m_TypeName = RegisteredNameOf<C>();
        DebugOutput(this->m_TypeName);
        DebugOutput("Instanced \n");
    }

    // Overrides the family's virtual `std::string GetTypeName() const`
    // when it declares one.
    std::string GetTypeName() const { return std::string(RegisteredNameOf<C>()); }
};

} // namespace Orka::Patterns
